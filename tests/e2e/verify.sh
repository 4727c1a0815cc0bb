# The check of the game file and the confirmation on a mismatch, driven with piped answers:
# altered and unchanged stand-in files, declined and accepted installs and restores.
source "$(dirname "$0")/lib.sh" "$@"

# The texts, as stored golden bytes (see console in lib.sh).
installprompt=@texts/install-prompt
restoreprompt=@texts/restore-prompt
checking=@texts/checking
invalid=@texts/answer-reprompt

newgame "$work/template"
template=$work/template/Data/sharedassets0.assets
english=$(digestof "$template")
tablehex=$(head -c 64 "$rvk_chinese_csv" | od -An -v -tx1 | tr -d ' \n')

# A game folder at $1 whose asset file is the stand-in with one byte outside the text region
# changed, so that it matches neither expected digest.
altered() {
    mkdir -p "$1/Data"
    cp --sparse=always "$template" "$1/Data/sharedassets0.assets"
    printf 'X' | dd of="$1/Data/sharedassets0.assets" bs=1 seek=100 conv=notrunc status=none
}
# The same with this version's Chinese table in the text region, as an install leaves it.
alteredchinese() {
    altered "$1"
    local size
    size=$(stat -c %s "$rvk_chinese_csv")
    dd if="$rvk_chinese_csv" of="$1/Data/sharedassets0.assets" bs=1M oflag=seek_bytes seek="$rvk_region_start" \
        conv=notrunc status=none
    head -c $((rvk_region_end - rvk_region_start - size)) /dev/zero |
        dd of="$1/Data/sharedassets0.assets" bs=1M oflag=seek_bytes seek=$((rvk_region_start + size)) conv=notrunc status=none
}
fresh() {
    mkdir -p "$1/Data"
    cp --sparse=always "$template" "$1/Data/sharedassets0.assets"
}

# How often the console bytes of the pieces $2... occur in the output of the run in $1.
count() {
    local dir=$1
    shift
    console "$@" >"$work/.count"
    python3 -c '
import sys
print(open(sys.argv[1], "rb").read().count(open(sys.argv[2], "rb").read()))' "$dir/.out" "$work/.count"
}

# The installer writes nowhere but in the text region and keeps the length: a file whose region
# and length are those of the stand-in was left alone.
unchanged() {
    cmp -s -i "$rvk_region_start" -n $((rvk_region_end - rvk_region_start)) "$1/Data/sharedassets0.assets" "$template" &&
        [ "$(stat -c %s "$1/Data/sharedassets0.assets")" = "$(stat -c %s "$template")" ] ||
        fail "$1: the asset file was changed"
}
installed() {
    [ "$(hexat "$1/Data/sharedassets0.assets" "$rvk_region_start" 64)" = "$tablehex" ] || fail "$1: the Chinese table was not written"
}
# The run in $1 asked with prompt $2 right after the checking line and then ended quietly.
declined() {
    expect_status "$1" 0
    expect_has "$1" "$checking" "$2"
    expect_lacks "$1" '完成！'
    expect_lacks "$1" '按任意键退出程序'
    unchanged "$1"
}
accepted() {
    expect_status "$1" 0
    expect_has "$1" "$checking" "$2"
    expect_has "$1" @texts/done
}

# Each run holds its dedication for seconds: start them all, then check.
runs=()
start() { runin "$1" "$2" & runs+=("$1"); }

altered "$work/yes";        start "$work/yes" '1\ny\n'
altered "$work/no";         start "$work/no" '1\nn\n'
altered "$work/upperno";    start "$work/upperno" '1\nN\n'
altered "$work/sameline";   start "$work/sameline" '1yes\n'
altered "$work/samelineno"; start "$work/samelineno" '1 y\nn\n'
altered "$work/restoreline"; start "$work/restoreline" '2n\ny\n'
altered "$work/eof";        start "$work/eof" '1\n'
altered "$work/eofblank";   start "$work/eofblank" '1\n\n  \n'
altered "$work/others";     start "$work/others" '1\nabc\n\n  \t\nY\n'
altered "$work/words";      start "$work/words" '1\nwhy\nokay\nmaybe\n YES \n'
altered "$work/notyes";     start "$work/notyes" '1\nwhy\nokay\nmaybe\nn\n'
altered "$work/paste";      start "$work/paste" "1\\n$(head -c 50000 /dev/zero | tr '\0' y)\\nn\\n"
altered "$work/doublebyte"; start "$work/doublebyte" '1\n\326\320\nn\n'
# (A declined restore starts from a Chinese region, which a restore that wrote would change.)
alteredchinese "$work/restoreno"
restorenobefore=$(digestof "$work/restoreno/Data/sharedassets0.assets")
start "$work/restoreno" '2\nn\n'
alteredchinese "$work/restoreyes"; start "$work/restoreyes" '2\ny\n'
fresh "$work/match";        start "$work/match" '1y\n'
if [ "$(id -u)" != 0 ]; then
    fresh "$work/unreadable"
    chmod 000 "$work/unreadable/Data/sharedassets0.assets"
    start "$work/unreadable" '1\ny\n'
fi
wait

accepted "$work/yes" "$installprompt"
installed "$work/yes"
[ "$(count "$work/yes" "$invalid")" = 0 ] || fail "yes: an answer was re-prompted"

declined "$work/no" "$installprompt"
declined "$work/upperno" "$installprompt"

# The rest of the menu line is no answer: the question reads the line after it, and the input
# that ends there writes nothing.
expect_status "$work/sameline" 1
expect_has "$work/sameline" "$checking" "$installprompt"
expect_lacks "$work/sameline" '完成！'
unchanged "$work/sameline"
declined "$work/samelineno" "$installprompt"
[ "$(count "$work/samelineno" "$invalid")" = 0 ] || fail "samelineno: the rest of the menu line was judged"
accepted "$work/restoreline" "$restoreprompt"

# Input that ends at the question never writes, and is no success: status 1, without the
# failure message or a key wait.
for d in eof eofblank; do
    expect_status "$work/$d" 1
    expect_has "$work/$d" "$checking" "$installprompt"
    expect_lacks "$work/$d" '完成！'
    expect_lacks "$work/$d" '按任意键退出程序'
    unchanged "$work/$d"
done

# One re-prompt per other line, none for blanks and empty lines, no tab before it.
accepted "$work/others" "$installprompt"
installed "$work/others"
[ "$(count "$work/others" "$invalid")" = 1 ] || fail "others: $(count "$work/others" "$invalid") re-prompts, expected 1"
[ "$(count "$work/others" @texts/menu-reprompt)" = 0 ] || fail "others: the confirmation re-prompted with the menu's tab"
[ "$(count "$work/others" "$installprompt")" = 1 ] || fail "others: the prompt was repeated"

# Words that begin with y are no yes; the whole word yes in any case is.
accepted "$work/words" "$installprompt"
installed "$work/words"
[ "$(count "$work/words" "$invalid")" = 3 ] || fail "words: $(count "$work/words" "$invalid") re-prompts, expected 3"
declined "$work/notyes" "$installprompt"
[ "$(count "$work/notyes" "$invalid")" = 3 ] || fail "notyes: $(count "$work/notyes" "$invalid") re-prompts, expected 3"

# A pasted line of 50,000 bytes is one line: one re-prompt.
declined "$work/paste" "$installprompt"
[ "$(count "$work/paste" "$invalid")" = 1 ] || fail "paste: $(count "$work/paste" "$invalid") re-prompts, expected 1"

# A double-byte character is one line like any other.
declined "$work/doublebyte" "$installprompt"
[ "$(count "$work/doublebyte" "$invalid")" = 1 ] || fail "doublebyte: $(count "$work/doublebyte" "$invalid") re-prompts, expected 1"

# Restore on a file that holds neither this version's Chinese table nor the release's bytes: the
# restore prompt. (On the release's own file the run says it is English already.)
expect_status "$work/restoreno" 0
expect_has "$work/restoreno" "$checking" "$restoreprompt"
expect_lacks "$work/restoreno" '完成！'
expect_lacks "$work/restoreno" '按任意键退出程序'
[ "$(digestof "$work/restoreno/Data/sharedassets0.assets")" = "$restorenobefore" ] ||
    fail "restoreno: the declined restore wrote"
accepted "$work/restoreyes" "$restoreprompt"
altered "$work/alteredenglish"
[ "$(digestof "$work/restoreyes/Data/sharedassets0.assets")" = "$(digestof "$work/alteredenglish/Data/sharedassets0.assets")" ] ||
    fail "restoreyes: the English table was not written back"

# The stand-in as released: no question, so the "y" after the choice is never read as an answer.
expect_status "$work/match" 0
expect_has "$work/match" "$checking"
expect_lacks "$work/match" '（Y/N）:'
installed "$work/match"

if [ -e "$work/unreadable" ]; then
    expect_status "$work/unreadable" 1
    expect_has "$work/unreadable" "$checking" "@texts/message-21-$([ "$windows" = 1 ] && echo windows || echo posix)" \
        "（系统错误 $((windows ? 5 : 13))）"
    expect_lacks "$work/unreadable" '（Y/N）:'
    chmod 644 "$work/unreadable/Data/sharedassets0.assets"
    unchanged "$work/unreadable"
fi

finish

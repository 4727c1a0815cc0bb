# Why the game file cannot be had, told by its cause with the system's error number, on real
# files: no file, a read-only file, and (native, as root) a player without the rights to it.
# Nothing is written and nothing is created.
source "$(dirname "$0")/lib.sh" "$@"

template=$work/template
newgame "$template"
original=$(digestof "$template/Data/sharedassets0.assets")
if [ "$windows" = 1 ]; then rules=windows; else rules=posix; fi

# A tester's folder with the Data folder but without the file: no such file on either system.
# (A player's folder without it is not taken for the game's: the game is looked for elsewhere.)
nofile=$work/nofile
mkdir -p "$nofile/Data" "$nofile/7rvktest"
printf 'h\n"1","UI_1","x","","",""\n' >"$nofile/7rvktest/English.csv"
runin "$nofile" '1\n' &

# The file without any write permission: on Windows its read-only mark; the write is refused
# with what an open for writing gets (ERROR_ACCESS_DENIED; EACCES), after the check.
readonly=$work/readonly
copygame "$template" "$readonly"
chmod 444 "$readonly/Data/sharedassets0.assets"
runin "$readonly" '1\n' &

# Another user's game folder, run by a player who may read it and not write it (native, when
# this script may take another user's part): no rights, EACCES.
theirs=$work/theirs
asother=0
if [ "$windows" = 0 ] && [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    asother=1
    copygame "$template" "$theirs"
    chmod 755 "$theirs" "$theirs/Data"
    chmod 644 "$theirs/Data/sharedassets0.assets"
    chmod 711 "$work"
    (
        newrun "$theirs"
        cd "$theirs" && printf '1\n' | setpriv --reuid=nobody --regid=nogroup --clear-groups "${command[@]}" >.out 2>.err
        echo $? >"$theirs/.status"
    ) &
fi
wait

expect_status "$nofile" 1
expect_has "$nofile" @texts/message-19 '（系统错误 2）' @texts/exit-prompt
[ ! -e "$nofile/Data/sharedassets0.assets" ] || fail "a missing asset file was created"

expect_status "$readonly" 1
expect_has "$readonly" @texts/checking "@texts/message-22-$rules" "（系统错误 $((windows ? 5 : 13))）" @texts/exit-prompt
chmod 644 "$readonly/Data/sharedassets0.assets"
[ "$(digestof "$readonly/Data/sharedassets0.assets")" = "$original" ] || fail "the read-only file was written"

if [ "$asother" = 1 ]; then
    expect_status "$theirs" 1
    expect_has "$theirs" @texts/checking @texts/message-21-posix '（系统错误 13）' @texts/exit-prompt
    [ "$(digestof "$theirs/Data/sharedassets0.assets")" = "$original" ] || fail "another user's file was written"
fi

finish

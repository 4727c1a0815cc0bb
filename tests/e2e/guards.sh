# What a careless player or a hostile tester does to the game folder, on real files: every case
# is refused with its own message before anything is written, or, when a write fails halfway,
# reported as a partial write. Two installers on one game folder never both write.
source "$(dirname "$0")/lib.sh" "$@"

template=$work/template
newgame "$template"
original=$(digestof "$template/Data/sharedassets0.assets")

# A copy of the stand-in game at $1 (sparse, like the original).
game() { copygame "$template" "$1"; }

# Whether the output of the run in $1 ends with the stored message $2 (and the pieces $3...,
# see console in lib.sh) and the exit prompt, with status 1 and no completion text.
expect_refused() {
    local dir=$1 message=$2
    expect_status "$dir" 1
    console "@texts/$message" "${@:3}" @texts/exit-prompt | python3 -c '
import sys
sys.exit(0 if open(sys.argv[1], "rb").read().endswith(sys.stdin.buffer.read()) else 1)' "$dir/.out" ||
        fail "$dir: output does not end with $message"
    expect_lacks "$dir" '完成！'
}

unchanged() { [ "$(digestof "$1/Data/sharedassets0.assets")" = "$original" ] || fail "$1: the game file changed"; }

# Test mode with the tester's table $2 (a file, or printf text when it does not exist) and
# pos.txt holding $3 (printf format; none if empty).
tester() {
    game "$1"
    mkdir -p "$1/7rvktest"
    if [ -f "$2" ]; then cp "$2" "$1/7rvktest/English.csv"; else printf "$2" >"$1/7rvktest/English.csv"; fi
    [ -z "$3" ] || printf "$3" >"$1/7rvktest/pos.txt"
}

row='"1","UI_1","x","","",""\r\n'
header='"NumberId","StringId","Text","CharacterId","FabricEventString","FabricFilePath"\r\n'

# pos.txt in decimal, saved as UTF-16, or naming a region where no text table lies.
tester "$work/decimal" "$header$row" "$rvk_region_start\n$rvk_region_end\n"
printf '\xff\xfe0\0x\0001\0000\0\n\0' >"$work/utf16.pos"
tester "$work/utf16" "$header$row" ""
cp "$work/utf16.pos" "$work/utf16/7rvktest/pos.txt"
tester "$work/elsewhere" "$header$row" '0x1000\n0x300000\n'
# Tables that convert to no row: empty, header alone, CR-only line ends (one line).
tester "$work/empty" /dev/null ''
: >"$work/empty/7rvktest/English.csv"
tester "$work/headeronly" "$header" ''
tester "$work/cronly" "${header%\\n}${row%\\n}" ''
# A table that is a folder.
tester "$work/tablefolder" "$header$row" ''
rm "$work/tablefolder/7rvktest/English.csv"
mkdir "$work/tablefolder/7rvktest/English.csv"
# Normal mode on another release: the text asset lies 4096 bytes further on. The digest does not
# match; the player answers Y, and the installer still finds no table where it would write.
game "$work/release"
dd if="$template/Data/sharedassets0.assets" of="$work/release/Data/sharedassets0.assets" bs=1M \
    iflag=skip_bytes,count_bytes oflag=seek_bytes skip="$rvk_region_start" seek=$((rvk_region_start + 4096)) \
    count=$((rvk_region_end - rvk_region_start)) conv=notrunc,sparse status=none
head -c 4096 /dev/zero | dd of="$work/release/Data/sharedassets0.assets" bs=4096 oflag=seek_bytes \
    seek="$rvk_region_start" conv=notrunc status=none
release=$(digestof "$work/release/Data/sharedassets0.assets")
# A folder where the asset file should be: code 2 at once, no digest, no question.
mkdir -p "$work/assetfolder/Data/sharedassets0.assets"

for d in decimal utf16 elsewhere empty headeronly cronly tablefolder; do runin "$work/$d" '1\n' & done
runin "$work/release" '1y\n' &
runin "$work/assetfolder" '1\n' &
wait

# (Refused with what was wrong in pos.txt, or with the length record found before the region.)
expect_refused_with() {
    local dir=$1 text=$2
    expect_status "$dir" 1
    expect_has "$dir" "$text"
    console @texts/exit-prompt | python3 -c '
import sys
sys.exit(0 if open(sys.argv[1], "rb").read().endswith(sys.stdin.buffer.read()) else 1)' "$dir/.out" ||
        fail "$dir: output does not end with the exit prompt"
    expect_lacks "$dir" '完成！'
}
expect_refused_with "$work/decimal" "pos.txt的内容不符合格式，游戏文件未作任何修改。第1行：起始位置应以0x开头，这里却是“$rvk_region_start”。"
expect_refused_with "$work/utf16" 'pos.txt的内容不符合格式，游戏文件未作任何修改。该文件是UTF-16编码'
expect_refused_with "$work/elsewhere" 'pos.txt给出的区域不是游戏的文本，游戏文件未作任何修改：起始位置之前记录的文本长度是'
for d in decimal utf16 elsewhere; do unchanged "$work/$d"; done
for d in empty headeronly cronly; do
    expect_refused "$work/$d" message-12
    unchanged "$work/$d"
done
expect_refused "$work/tablefolder" message-13
unchanged "$work/tablefolder"
expect_refused "$work/release" message-11-normal
expect_has "$work/release" '（Y/N）:'
[ "$(digestof "$work/release/Data/sharedassets0.assets")" = "$release" ] || fail "the other release's file changed"
expect_refused "$work/assetfolder" message-2
expect_lacks "$work/assetfolder" '（Y/N）:'

# Two installers on one game folder: the first waits at its question, holding the game file;
# the second, started meanwhile, is told the file is in use and writes nothing (the lock's error:
# EWOULDBLOCK, on Windows ERROR_LOCK_VIOLATION); the first then goes on.
two=$work/two
game "$two"
# A byte outside the text changed: the install asks.
printf 'X' | dd of="$two/Data/sharedassets0.assets" bs=1 seek=100 conv=notrunc status=none
installed=$(digestof "$two/Data/sharedassets0.assets")
mkfifo "$work/answer"
newrun "$two"
(cd "$two" && "${command[@]}" <"$work/answer" >"$work/first.out" 2>/dev/null; echo $? >"$work/first.status") &
exec 3>"$work/answer"
printf '1\n' >&3
shows "$work/first.out" '（Y/N）:' || fail "the first installer never asked"
second=$work/second
mkdir -p "$second"
ln -s "$two/Data" "$second/Data"
runin "$second" '1y\n'
expect_refused "$second" message-20 "（系统错误 $((windows ? 33 : 11))）"
[ "$(digestof "$two/Data/sharedassets0.assets")" = "$installed" ] || fail "the second installer wrote"
printf 'y\n' >&3
exec 3>&-
wait
[ "$(cat "$work/first.status")" = 0 ] || fail "the first installer did not finish: status $(cat "$work/first.status")"
shows "$work/first.out" '完成！' || fail "the first installer did not complete"

if [ "$windows" = 0 ]; then
    # POSIX only: a pipe at the asset's path must not hang the program, and a device as the
    # tester's table (one that never ends) is refused.
    mkdir -p "$work/fifo/Data"
    mkfifo "$work/fifo/Data/sharedassets0.assets"
    tester "$work/zero" "$header$row" ''
    ln -sf /dev/zero "$work/zero/7rvktest/English.csv"
    newrun "$work/fifo"
    (cd "$work/fifo" && printf '1\n' | timeout 60 "${command[@]}" >.out 2>.err)
    echo $? >"$work/fifo/.status"
    [ "$(cat "$work/fifo/.status")" != 124 ] || fail "a pipe at the asset's path hung the program"
    runin "$work/zero" '1\n'
    expect_refused "$work/fifo" message-2
    expect_refused "$work/zero" message-13
    unchanged "$work/zero"

    # A write that fails halfway (here the file size limit, which ends the Chinese table's write
    # 100 KiB in): reported as a partial write, and a restore puts the English table back.
    part=$work/partial
    game "$part"
    (ulimit -f $(((rvk_region_start + 102400) / 1024)) && runin "$part" '1\n')
    expect_refused "$part" message-14-normal
    runin "$part" '2y\n'
    expect_status "$part" 0
    [ "$(digestof "$part/Data/sharedassets0.assets")" = "$original" ] || fail "the restore did not repair the half-written file"
fi

finish

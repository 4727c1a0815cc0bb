# What a hostile tester puts in the test folder, on real files: a pos.txt that names no text
# table, tables that convert to no row, a table that is a folder or a device. Every case is
# refused with its own message before anything is written.
source "$(dirname "$0")/lib.sh" "$@"

template=$work/template
newgame "$template"
original=$(digestof "$template/Data/sharedassets0.assets")

# Test mode with the tester's table $2 (a file, or printf text when it does not exist) and
# pos.txt holding $3 (printf format; none if empty), on a sparse copy of the stand-in game.
tester() {
    copygame "$template" "$1"
    mkdir -p "$1/7rvktest"
    if [ -f "$2" ]; then cp "$2" "$1/7rvktest/English.csv"; else printf -- "$2" >"$1/7rvktest/English.csv"; fi
    [ -z "$3" ] || printf -- "$3" >"$1/7rvktest/pos.txt"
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
cases=(decimal utf16 elsewhere empty headeronly cronly tablefolder)
if [ "$windows" = 0 ]; then
    # POSIX only: a device as the tester's table, one that never ends.
    tester "$work/zero" "$header$row" ''
    ln -sf /dev/zero "$work/zero/7rvktest/English.csv"
    cases+=(zero)
fi

pids=()
for d in "${cases[@]}"; do
    runin "$work/$d" '1\n' &
    pids+=($!)
done
wait "${pids[@]}"

# (Refused with what was wrong in pos.txt, or with the length record found before the region.)
expect_refused_with() {
    local dir=$1 text=$2
    expect_status "$dir" 1
    expect_has "$dir" "$text"
    consolebytes endswith "$dir/.out" @texts/exit-prompt || fail "$dir: output does not end with the exit prompt"
    expect_lacks "$dir" '完成！'
}
expect_refused_with "$work/decimal" "pos.txt的内容不符合格式，游戏文件未作任何修改。第1行：起始位置应以0x开头，这里却是“$rvk_region_start”。"
expect_refused_with "$work/utf16" 'pos.txt的内容不符合格式，游戏文件未作任何修改。该文件是UTF-16编码'
expect_refused_with "$work/elsewhere" 'pos.txt给出的区域不是游戏的文本，游戏文件未作任何修改：起始位置之前记录的文本长度是'
for d in empty headeronly; do expect_refused "$work/$d" message-12; done
expect_refused "$work/cronly" message-12-crlines  # the line ends are named where they are the cause
expect_refused "$work/tablefolder" message-13
[ "$windows" = 1 ] || expect_refused "$work/zero" message-13
dirs=()
for d in "${cases[@]}"; do dirs+=("$work/$d"); done
expect_digest "$original" "${dirs[@]}"

finish

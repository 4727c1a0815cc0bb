# 7rvk-convert as a translator runs it on a table before any install: the stand-in tester's
# table, a table with known bad lines, the refusals of test mode, wrong command lines and outputs
# that cannot be written. Its output file is compared with tools/convertmodel.py, its report
# with the stored texts.
source "$(dirname "$0")/lib.sh" "$@"

model=$src/tools/convertmodel.py
tables=$src/tests/e2e/testertables.py

# The converter sits beside the installer in the build folder.
last=${installer[${#installer[@]} - 1]}
converter=("${installer[@]}")
converter[${#converter[@]} - 1]=$(cd "$(dirname "$last")" && pwd)/$(basename "$last" | sed 's/7rvk-installer/7rvk-convert/')
[ -f "${converter[${#converter[@]} - 1]}" ] || { echo "no converter beside $last" >&2; exit 1; }

# Runs the converter in the folder $1 (made when missing) with the arguments $2..., names
# relative to that folder; leaves $1/.out, $1/.err and $1/.status.
convert() {
    local dir=$1
    shift
    mkdir -p "$dir"
    (cd "$dir" && "${converter[@]}" "$@" >.out 2>.err </dev/null)
    echo $? >"$dir/.status"
}

size() { stat -c %s "$1"; }

# The output file $1 is the model's conversion of the table $2.
expect_model() {
    python3 "$model" "$2" "$1.model"
    cmp -s "$1" "$1.model" || fail "$1 differs from the model's conversion of $2: $(cmp "$1" "$1.model" 2>&1)"
}

header='"NumberId","StringId","Text","CharacterId","FabricEventString","FabricFilePath"'

# A table without its header line and a region file, which several cases below take. The cases
# run side by side, each group in folders of its own.
noheader=$work/noheader.csv noheaderpos=$work/noheader.pos
printf '"1","UI_1","Start","","",""\r\n"2","ID_CORE_VO_2","voice","HERO","e","vo.wav"\r\n"3","D_3","你好","HERO","",""\r\n' >"$noheader"
printf '0x1000\n0x1050\n' >"$noheaderpos"

# The stand-in tester's table in the built-in region: the Chinese table with LF line ends, and
# the counts found here from the two tables themselves.
tablefromdata() {
    local dir n args output status seed gamebefore rows vo converted room sep
    dir=$work/data
    mkdir -p "$dir"
    cp "$src/res/chinese-tester.csv" "$dir/table.csv"
    convert "$dir" table.csv out.csv
    expect_status "$dir" 0
    python3 - "$src/res/chinese.csv" "$dir/out.csv" <<'EOF' || fail "the tester's table did not convert to the Chinese table with LF line ends"
import sys
chinese, out = (open(p, "rb").read() for p in sys.argv[1:3])
sys.exit(0 if chinese.replace(b"\r\n", b"\n") == out else 1)
EOF
    rows=$(($(tr -cd '\n' <"$dir/out.csv" | wc -c) - 1))
    vo=$(grep -c '^"[0-9]*","ID_CORE_VO_' "$dir/table.csv")
    converted=$(size "$dir/out.csv")
    room=$((rvk_region_end - rvk_region_start))
    expect_output "$dir" "第一行（测试模式总把它当作表头丢弃）：$header\n" \
        "保留的行：$rows\n丢弃的配音行（StringId以ID_CORE_VO_开头）：$vo\n丢弃的行（在第六个字段的右引号之前就已结束）：0\n" \
        "转换后的大小：${converted}字节\n" \
        "文本区域：$(printf 0x%x "$rvk_region_start")至$(printf 0x%x "$rvk_region_end")（内置区域），共${room}字节\n" \
        "可以放入文本区域，还剩$((room - converted))字节。\n转换后的表格已写入输出文件。\n" @texts/convert-accepted
    [ "$(cat "$dir/.err")" = "" ] || fail "$dir: the converter wrote to standard error: $(cat "$dir/.err")"
}

# The table with known bad lines, against the region of a pos.txt.
badlines() {
    local dir n args output status seed gamebefore rows vo converted room sep
    dir=$work/badlines
    mkdir -p "$dir"
    cp "$src/tests/textpatch/badlines.csv" "$dir/table.csv"
    printf '0x1000\r\n0x2000\r\n' >"$dir/pos.txt"
    convert "$dir" --pos pos.txt table.csv
    expect_status "$dir" 0
    expect_output "$dir" @texts/convert-report-badlines
    convert "$dir" table.csv --pos pos.txt out.csv
    expect_status "$dir" 0
    expect_model "$dir/out.csv" "$dir/table.csv"

    # Refusals: a table of no row (saved with CR line ends), too long for the region, a region that
    # lies inside no file, a missing table, a folder, a device.
    dir=$work/cronly
    mkdir -p "$dir"
    printf '%s\r"1","UI_1","Start","","",""\r"2","UI_2","Quit","","",""\r' "$header" >"$dir/table.csv"
    printf '0x1000\n0x1100\n' >"$dir/pos.txt"
    convert "$dir" --pos pos.txt table.csv
    expect_status "$dir" 1
    expect_output "$dir" @texts/convert-report-cronly
}

unreadable() {
    local dir n args output status seed gamebefore rows vo converted room sep
    dir=$work/noheader
    mkdir -p "$dir"
    cp "$noheader" "$dir/table.csv"
    cp "$noheaderpos" "$dir/pos.txt"
    convert "$dir" --pos pos.txt table.csv out.csv
    expect_status "$dir" 1
    expect_has "$dir" '第一行（测试模式总把它当作表头丢弃）："1","UI_1","Start","","",""\n注意：第一行不是游戏导出的表头'
    expect_has "$dir" '放不下：比文本区域长10字节。\n转换后的表格已写入输出文件。\n测试模式会拒绝写入（代码18）：该表格的第一行不是游戏导出的表头。\n'
    expect_model "$dir/out.csv" "$dir/table.csv"

    dir=$work/backwards
    mkdir -p "$dir"
    cp "$noheader" "$dir/table.csv"
    printf '0x2000\n0x1000\n' >"$dir/pos.txt"
    convert "$dir" --pos pos.txt table.csv
    expect_status "$dir" 1
    expect_has "$dir" '文本区域：0x2000至0x1000（--pos给出的文件）\n测试模式会拒绝写入（代码9）：'

    dir=$work/missing
    convert "$dir" nothere.csv out.csv
    expect_status "$dir" 1
    expect_output "$dir" @texts/convert-report-unreadable
    [ ! -e "$dir/out.csv" ] || fail "$dir: an output was made for a table that cannot be read"

    dir=$work/folder
    mkdir -p "$dir/table.csv"
    convert "$dir" table.csv
    expect_status "$dir" 1
    expect_output "$dir" @texts/convert-report-unreadable

    # A device never ends: refused at once, as test mode refuses one.
    dir=$work/device
    convert "$dir" /dev/zero
    expect_status "$dir" 1
    expect_output "$dir" @texts/convert-report-unreadable
    if [ "$windows" = 0 ]; then
        # (Native only: wine's open of a pipe blocks until a writer comes, before any check can
        # run.)
        dir=$work/fifo
        mkdir -p "$dir"
        mkfifo "$dir/table.csv"
        (cd "$dir" && timeout 20 "${converter[@]}" table.csv >.out 2>.err </dev/null)
        echo $? >"$dir/.status"
        expect_status "$dir" 1
        expect_output "$dir" @texts/convert-report-unreadable
    fi

    # A region file that cannot be read: the built-in region, as test mode takes it.
    dir=$work/nopos
    mkdir -p "$dir"
    cp "$src/tests/textpatch/badlines.csv" "$dir/table.csv"
    convert "$dir" --pos nothere.txt table.csv
    expect_status "$dir" 0
    expect_has "$dir" @texts/convert-posunreadable "文本区域：$(printf 0x%x "$rvk_region_start")"
}

# On a terminal the report comes in the terminal's charset: UTF-8 for the C locale (native; the
# console writer itself is tested under wine by the unit tests).
terminalandusage() {
    local dir n args output status seed gamebefore rows vo converted room sep
    if [ "$windows" = 0 ]; then
        dir=$work/terminal
        mkdir -p "$dir"
        cp "$noheader" "$dir/table.csv"
        cp "$noheaderpos" "$dir/pos.txt"
        (cd "$dir" && python3 - "${converter[@]}" --pos pos.txt table.csv <<'PY') || fail "the report on a C-locale terminal"
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.environ.update(LANG="C", LC_ALL="C")
    os.execvp(sys.argv[1], sys.argv[1:])
out = b""
while True:
    try:
        chunk = os.read(fd, 65536)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
_, status = os.waitpid(pid, 0)
text = out.decode("utf-8")
if "测试模式会拒绝写入（代码18）：该表格的第一行不是游戏导出的表头。\r\n" not in text or os.WEXITSTATUS(status) != 1:
    sys.exit("status %d, shown %r" % (os.WEXITSTATUS(status), text))
PY
    fi

    # Wrong command lines: the usage, status 2, nothing read or written.
    n=0
    for args in "" "a.csv b.csv c.csv" "--pos" "-x table.csv" "table.csv --pos"; do
        n=$((n + 1))
        dir=$work/usage$n
        mkdir -p "$dir"
        cp "$noheader" "$dir/table.csv"
        # shellcheck disable=SC2086
        convert "$dir" $args
        expect_status "$dir" 2
        expect_output "$dir" @texts/convert-usage
    done
    dir=$work/help
    convert "$dir" --help
    expect_status "$dir" 0
    expect_output "$dir" @texts/convert-usage
}

# Outputs that cannot be written, and nothing changes: the table itself, by its name, a link, a
# hard link, another letter case or a backslash spelling (names the table lookup folds as Windows
# does); the game file of the working folder, by its name or a link; a folder; a file in a folder
# that does not exist.
outputs() {
    local dir n args output status seed gamebefore rows vo converted room sep
    dir=$work/same
    newgame "$dir"
    mkdir -p "$dir/7rvktest"
    cp "$noheader" "$dir/7rvktest/English.csv"
    ln -s 7rvktest/English.csv "$dir/link.csv"
    ln "$dir/7rvktest/English.csv" "$dir/hard.csv"
    ln -s Data/sharedassets0.assets "$dir/game.link"
    gamebefore=$(digestof "$dir/Data/sharedassets0.assets")
    for output in 7rvktest/English.csv link.csv hard.csv 7rvktest/english.csv '7rvktest\English.csv'; do
        convert "$dir" 7rvktest/english.csv "$output"
        expect_status "$dir" 2
        expect_output "$dir" @texts/convert-outputistable
        cmp -s "$dir/7rvktest/English.csv" "$noheader" || fail "$dir: the table was overwritten through $output"
    done
    for output in Data/sharedassets0.assets data/SharedAssets0.assets game.link; do
        convert "$dir" 7rvktest/English.csv "$output"
        expect_status "$dir" 2
        expect_output "$dir" @texts/convert-outputisgame
    done
    # From inside the test folder, the game file is another folder's: no table, so never replaced.
    convert "$dir/7rvktest" English.csv ../Data/sharedassets0.assets
    expect_status "$dir/7rvktest" 2
    expect_output "$dir/7rvktest" @texts/convert-outputnottable
    [ "$(digestof "$dir/Data/sharedassets0.assets")" = "$gamebefore" ] || fail "$dir: the converter wrote into the game file"
    # Nor the region file that --pos names.
    printf '0x1000\n0x2000\n' >"$dir/pos.txt"
    convert "$dir" --pos pos.txt 7rvktest/English.csv pos.txt
    expect_status "$dir" 2
    expect_output "$dir" @texts/convert-outputispos
    [ "$(cat "$dir/pos.txt")" = "$(printf '0x1000\n0x2000')" ] || fail "$dir: the converter wrote over its region file"
    convert "$dir" 7rvktest/English.csv Data
    expect_status "$dir" 2
    expect_output "$dir" @texts/convert-outputnotfile
    convert "$dir" 7rvktest/English.csv nofolder/out.csv
    expect_status "$dir" 2
    expect_output "$dir" @texts/convert-outputfailed
    [ -z "$(find "$dir" -name '*.part')" ] || fail "$dir: a refused output left a file behind"
}

# An output that is there (a table) is replaced as a whole, once the conversion is done: a hard
# link to the old file still holds the old bytes.
replaced() {
    local dir n args output status seed gamebefore rows vo converted room sep
    dir=$work/replace
    mkdir -p "$dir"
    cp "$src/tests/textpatch/badlines.csv" "$dir/table.csv"
    printf 'NumberId,StringId,Text,CharacterId,FabricEventString,FabricFilePath\nold\n' >"$dir/out.csv"
    ln "$dir/out.csv" "$dir/old.csv"
    convert "$dir" table.csv out.csv
    expect_status "$dir" 0
    expect_model "$dir/out.csv" "$dir/table.csv"
    [ "$(tail -n 1 "$dir/old.csv")" = old ] || fail "$dir: the old output was written over instead of replaced"
    convert "$dir" table.csv out.csv
    expect_status "$dir" 0
    expect_model "$dir/out.csv" "$dir/table.csv"
    [ -z "$(find "$dir" -name '*.part')" ] || fail "$dir: the conversion left its temporary file behind"

    if [ "$windows" = 0 ]; then
        # (Native only.) A pipe or a device as the output: refused at once, no hang. A conversion
        # whose writes fail (here the file size limit) leaves the old output whole and no file
        # behind.
        dir=$work/special
        mkdir -p "$dir"
        cp "$src/tests/textpatch/badlines.csv" "$dir/table.csv"
        mkfifo "$dir/pipe"
        for output in pipe /dev/null; do
            (cd "$dir" && timeout 20 "${converter[@]}" table.csv "$output" >.out 2>.err </dev/null)
            echo $? >"$dir/.status"
            expect_status "$dir" 2
            expect_output "$dir" @texts/convert-outputnotfile
        done
        dir=$work/failing
        mkdir -p "$dir"
        python3 "$tables" random 9 3000 "$dir/table.csv"
        : >"$dir/out.csv"
        (ulimit -f 8 && convert "$dir" table.csv out.csv)
        expect_status "$dir" 2
        expect_has "$dir" @texts/convert-outputfailed
        [ ! -s "$dir/out.csv" ] || fail "$dir: a failed conversion changed the old output"
        [ -z "$(find "$dir" -name '*.part')" ] || fail "$dir: a failed conversion left its temporary file behind"
    fi
}

# Chinese names for the table, the region file and the output, on a system whose ANSI code page is
# not 936 (wine takes 1252 for the C.UTF-8 locale): the program takes its arguments as wide
# characters and opens the files by wide names. Windows names are spelled with backslashes.
namesandlocate() {
    local dir n args output status seed gamebefore rows vo converted room sep
    dir=$work/names
    mkdir -p "$dir/译文"
    cp "$src/tests/textpatch/badlines.csv" "$dir/译文/英文表.csv"
    printf '0x1000\r\n0x2000\r\n' >"$dir/译文/位置.txt"
    sep=/
    [ "$windows" = 0 ] || sep='\'
    LC_ALL=C.UTF-8 convert "$dir" --pos "译文${sep}位置.txt" "译文${sep}英文表.csv" "译文${sep}转换后.csv"
    expect_status "$dir" 0
    expect_output "$dir" @texts/convert-report-badlines-written
    expect_model "$dir/译文/转换后.csv" "$dir/译文/英文表.csv"

    # The region of the text asset in a game file, on standard output alone: the built-in region of
    # the stand-in, then nothing for a file without a text asset.
    dir=$work/locate
    newgame "$dir"
    convert "$dir" --locate Data/sharedassets0.assets
    expect_status "$dir" 0
    [ "$(tr -d '\r' <"$dir/.out")" = "$(printf '0x%x\n0x%x' "$rvk_region_start" "$rvk_region_end")" ] ||
        fail "$dir: --locate printed $(od -c "$dir/.out" | head -3)"
    grep -q . "$dir/.err" || fail "$dir: --locate reported nothing on standard error"
    head -c 1000000 /dev/zero >"$dir/empty.assets"
    convert "$dir" --locate empty.assets
    expect_status "$dir" 1
    [ ! -s "$dir/.out" ] || fail "$dir: --locate printed a region for a file without a text asset"
    convert "$dir" --version
    expect_status "$dir" 0
    expect_output "$dir" "7rvk-convert $rvk_version_text\n"
    if [ "$windows" = 1 ]; then
        # Windows programs take /? for the usage too.
        convert "$dir" '/?'
        expect_status "$dir" 0
        expect_output "$dir" @texts/convert-usage
    fi
}

# Random tables with awkward lines: the output is the model's conversion, whatever the verdict.
randoms() {
    local dir n args output status seed gamebefore rows vo converted room sep
    for seed in 1 2 3; do
        dir=$work/random$seed
        mkdir -p "$dir"
        python3 "$tables" random "$seed" $((seed * 700)) "$dir/table.csv"
        convert "$dir" table.csv out.csv
        status=$(cat "$dir/.status")
        [ "$status" = 0 ] || [ "$status" = 1 ] || fail "$dir: exit status $status"
        expect_model "$dir/out.csv" "$dir/table.csv"
    done
}

sidebyside tablefromdata badlines unreadable terminalandusage outputs replaced namesandlocate randoms
finish

# Test mode as a tester uses it: a folder 7rvktest with English.csv and pos.txt beside the
# program, choice "1". The written region is compared byte for byte with tools/convertmodel.py,
# a model of the conversion kept apart from the program; refused tables and regions must leave
# the asset file as it was.
source "$(dirname "$0")/lib.sh" "$@"

model=$src/tools/convertmodel.py
tables=$src/tests/e2e/testertables.py
# Full-size asset files end 100 bytes after the build's text region.
regionsize=$((rvk_region_end - rvk_region_start))
fullsize=$((rvk_region_end + 100))

# The game's old table that a region must begin with: its header line and a row.
oldtable() { printf 'NumberId,StringId,Text,CharacterId,FabricEventString,FabricFilePath\r\n1,OLD_1,old,,,\r\n'; }

# The engine's record of a text asset's length, $1 bytes: four bytes, little-endian.
record() { python3 -c 'import struct, sys; sys.stdout.buffer.write(struct.pack("<I", int(sys.argv[1])))' "$1"; }

# A tester's folder at $1: an asset file of $2 random bytes with the old table at offset $5
# (none if empty) and the record of a text asset of $6 bytes before it (none if empty), the
# table file $3 (none if empty) and pos.txt holding $4 (printf format; none if empty).
tester() {
    local dir=$1 size=$2 table=$3 pos=$4 at=${5:-} length=${6:-}
    mkdir -p "$dir/Data" "$dir/7rvktest"
    head -c "$size" /dev/urandom >"$dir/Data/sharedassets0.assets"
    [ -z "$at" ] || oldtable | dd of="$dir/Data/sharedassets0.assets" bs=1 seek="$at" conv=notrunc status=none
    [ -z "$length" ] || record "$length" | dd of="$dir/Data/sharedassets0.assets" bs=1 seek=$((at - 4)) conv=notrunc status=none
    cp "$dir/Data/sharedassets0.assets" "$dir/.before"
    [ -z "$table" ] || cp "$table" "$dir/7rvktest/English.csv"
    [ -z "$pos" ] || printf -- "$pos" >"$dir/7rvktest/pos.txt"
}

# Starts the run in $1 in the background; every run holds its dedication for seconds, so the
# runs of a group all go at once and are checked after the group's `wait`.
start() {
    runin "$1" '1\n' &
}

# The run in $1 wrote the model's conversion of table $2 at $3, zeros up to $4, nothing else.
expect_installed() {
    local dir=$1 table=$2 from=$3 to=$4
    expect_status "$dir" 0
    expect_has "$dir" @texts/done
    python3 "$model" "$table" "$dir/.model"
    python3 "$tables" expect "$dir/.before" "$from" "$to" "$dir/.model" "$dir/.expected"
    cmp -s "$dir/Data/sharedassets0.assets" "$dir/.expected" ||
        fail "$dir: the asset file differs from the model: $(cmp "$dir/Data/sharedassets0.assets" "$dir/.expected" 2>&1)"
}

# The run in $1 was refused with status 1 and the message $2... (pieces, see console in lib.sh),
# and the asset file is as it was.
expect_refused() {
    local dir=$1
    shift
    expect_status "$dir" 1
    expect_has "$dir" "$@" @texts/exit-prompt
    expect_lacks "$dir" '完成！'
    cmp -s "$dir/Data/sharedassets0.assets" "$dir/.before" || fail "$dir: a refused install changed the asset file"
}


# The run in $1 was refused with status 1, a message holding the text $2 and the exit prompt, and
# the asset file is as it was.
expect_refused_with() {
    local dir=$1
    expect_status "$dir" 1
    expect_has "$dir" "$2"
    expect_has "$dir" @texts/exit-prompt
    expect_lacks "$dir" '完成！'
    cmp -s "$dir/Data/sharedassets0.assets" "$dir/.before" || fail "$dir: a refused install changed the asset file"
}

size() { stat -c %s "$1"; }

# The groups of cases below run side by side, each in folders of its own, after the tables they
# share: seed 3's random table is the small table of the refusals and the region files.
data=$src/res/chinese-tester.csv
[ -f "$data" ] || fail "$data is missing"
for seed in 1 2 3 4 5 6; do
    rows=$(( (seed * seed * seed * 37) % 9000 ))
    [ "$seed" = 1 ] && rows=0
    { python3 "$tables" random "$seed" "$rows" "$work/random$seed.csv" &&
        python3 "$model" "$work/random$seed.csv" "$work/random$seed.out"; } &
done
wait
small=$work/random3.csv
smallout=$(size "$work/random3.out")

# Random tables with awkward lines, at regions given in the forms testers write.
randoms() {
    local forms=('\t\t0x%x\n\t\t0x%x\n' '0X%X\n0X%X' '0x%x 0x%x\r\n') seed slack form
    local -A from to
    for seed in 1 2 3 4 5 6; do
        from[$seed]=$((4096 + seed * 1000 + 3))
        slack=$(( seed == 2 ? 0 : seed * 9973 ))  # seed 2: a table exactly as long as its region
        to[$seed]=$(( from[$seed] + $(size "$work/random$seed.out") + slack ))
        form=${forms[$((seed % 3))]}
        tester "$work/random$seed" $(( to[$seed] + 5000 )) "$work/random$seed.csv" "$(printf -- "$form" "${from[$seed]}" "${to[$seed]}")" "${from[$seed]}" $(( to[$seed] - from[$seed] ))
        start "$work/random$seed"
    done
    wait
    # Seed 1 is a table of no row: refused.
    expect_refused "$work/random1" @texts/message-12
    for seed in 2 3 4 5 6; do
        expect_installed "$work/random$seed" "$work/random$seed.csv" "${from[$seed]}" "${to[$seed]}"
    done
}

# A table whose converted form is longer than one read of the program: about 4 MB; and an empty
# table file, which converts to no row: refused, the game's table is not replaced by a header.
bigandempty() {
    python3 "$tables" random 77 40000 "$work/big.csv"
    python3 "$model" "$work/big.csv" "$work/big.out"
    local bigto=$(( 100 + $(size "$work/big.out") + 123 ))
    tester "$work/big" $(( bigto + 10 )) "$work/big.csv" "0x64\n0x$(printf %x "$bigto")\n" 100 $(( bigto - 100 ))
    start "$work/big"
    : >"$work/empty.csv"
    tester "$work/emptytable" 9000 "$work/empty.csv" '0x100\n0x1100\n' 256 4096
    start "$work/emptytable"
    wait
    expect_installed "$work/big" "$work/big.csv" 100 "$bigto"
    expect_refused "$work/emptytable" @texts/message-12
}

# The project's own data, at the default region of a full-size (sparse) asset file without a
# pos.txt: the tester's form of the Chinese table becomes the Chinese table with LF line ends.
owndata() {
    [ -f "$data" ] || return 0
    local game=$work/data asset=$work/data/Data/sharedassets0.assets rows vo n
    mkdir -p "$game/Data" "$game/7rvktest"
    truncate -s "$fullsize" "$asset"
    head -c 100 /dev/urandom >"$work/marks"
    dd if="$work/marks" of="$asset" bs=1 seek=$((rvk_region_start - 100)) conv=notrunc status=none
    dd if="$work/marks" of="$asset" bs=1 seek="$rvk_region_end" conv=notrunc status=none
    oldtable | dd of="$asset" bs=1 seek="$rvk_region_start" conv=notrunc status=none
    # The English table's record, as the supported release keeps it before the region.
    record $((regionsize - 1)) | dd of="$asset" bs=1 seek=$((rvk_region_start - 4)) conv=notrunc status=none
    dd if="$asset" of="$work/marksbefore" bs=1 skip=$((rvk_region_start - 100)) count=100 status=none
    cp "$data" "$game/7rvktest/English.csv"
    start "$game"
    wait

    expect_status "$game" 0
    # What will be written is shown first, then written.
    rows=$(($(grep -c '' "$src/res/chinese.csv") - 1))
    vo=$(grep -c '^"[0-9]*","ID_CORE_VO_' "$data")
    python3 "$model" "$data" "$work/data.model"
    n=$(size "$work/data.model")
    expect_has "$game" "\n测试模式将把转换后的表格写入游戏文件：\n" \
        "文本区域：$(printf 0x%x "$rvk_region_start")至$(printf 0x%x "$rvk_region_end")（内置区域），共${regionsize}字节\n" \
        "保留的行：$rows\n丢弃的配音行（StringId以ID_CORE_VO_开头）：$vo\n丢弃的行（在第六个字段的右引号之前就已结束）：0\n" \
        "转换后的大小：${n}字节\n可以放入文本区域，还剩$((regionsize - n))字节。\n" @texts/done
    python3 - "$src/res/chinese.csv" "$work/data.model" <<'EOF' || fail "the model's conversion of the tester's data is not the Chinese table with LF ends"
import sys
chinese, model = (open(p, "rb").read() for p in sys.argv[1:3])
sys.exit(0 if chinese.replace(b"\r\n", b"\n") == model else 1)
EOF
    cmp -s <(dd if="$asset" bs=1M iflag=skip_bytes,count_bytes skip="$rvk_region_start" count="$regionsize" status=none) \
        <(cat "$work/data.model"; head -c $((regionsize - n)) /dev/zero) ||
        fail "the default region does not hold the converted data table and zeros"
    cmp -s <(dd if="$asset" bs=1 skip=$((rvk_region_start - 100)) count=100 status=none) "$work/marksbefore" ||
        fail "the bytes before the region changed"
    cmp -s <(dd if="$asset" bs=1 skip="$rvk_region_end" count=100 status=none) "$work/marks" ||
        fail "the bytes after the region changed"
    [ "$(size "$asset")" = "$fullsize" ] || fail "the data run changed the asset file's length"
}

# Refusals: a region too short, outside the file or backwards, no table; a huge table at the
# default region, refused as too long without converting it all.
refusals() {
    local asize=$((smallout + 50000)) hugebefore
    tester "$work/toolong" "$asize" "$small" "0x10\n0x$(printf %x $((16 + smallout - 1)))\n" 16 $((smallout - 1))
    start "$work/toolong"
    tester "$work/outside" "$asize" "$small" "0x10\n0x$(printf %x $((asize + 1)))\n" 16
    start "$work/outside"
    tester "$work/backwards" "$asize" "$small" '0x4000\n0x3000\n' 16384
    start "$work/backwards"
    tester "$work/notable" "$asize" "" '0x10\n0x4000\n' 16
    start "$work/notable"
    tester "$work/tablefolder" "$asize" "" '0x10\n0x4000\n' 16
    mkdir "$work/tablefolder/7rvktest/English.csv"
    start "$work/tablefolder"
    python3 - "$work/huge.csv" <<'EOF'
import sys
row = b'"1","UI_1","' + b"x" * 1000 + b'","HERO","",""\r\n'
with open(sys.argv[1], "wb") as f:
    f.write(b'"NumberId","StringId","Text","CharacterId","FabricEventString","FabricFilePath"\r\n' + row * 60000)
EOF
    tester "$work/huge" 0 "$work/huge.csv" ''
    truncate -s "$fullsize" "$work/huge/Data/sharedassets0.assets"
    oldtable | dd of="$work/huge/Data/sharedassets0.assets" bs=1 seek="$rvk_region_start" conv=notrunc status=none
    record $((regionsize - 1)) | dd of="$work/huge/Data/sharedassets0.assets" bs=1 seek=$((rvk_region_start - 4)) conv=notrunc status=none
    hugebefore=$(digestof "$work/huge/Data/sharedassets0.assets")
    start "$work/huge"
    wait

    expect_refused "$work/toolong" @texts/message-10-test
    expect_refused "$work/outside" @texts/message-9-test
    expect_refused "$work/backwards" @texts/message-9-test
    expect_refused "$work/notable" @texts/message-13
    expect_refused "$work/tablefolder" @texts/message-13
    expect_status "$work/huge" 1
    expect_has "$work/huge" @texts/message-10-test
    [ "$(size "$work/huge/Data/sharedassets0.assets")" = "$fullsize" ] &&
        [ "$(digestof "$work/huge/Data/sharedassets0.assets")" = "$hugebefore" ] ||
        fail "the refused huge table wrote into the asset file"
}

# pos.txt in the forms testers get wrong, against a region that is the text asset: refused before
# anything is written, with what was wrong; and forms that are right, installed.
pstart=4096
pend=$((pstart + smallout + 100))
psize=$((pend + 0x20000))
hs=$(printf %x "$pstart") he=$(printf %x "$pend")
posrun() {
    tester "$work/$1" "$psize" "$small" "$2" "$pstart" "${3:-$((pend - pstart))}"
    start "$work/$1"
}
posforms() {
    local d
    posrun pos-dash "0x$hs - 0x$he"
    posrun pos-comma "0x$hs,0x$he\r\n"
    posrun pos-comment "0x$hs # start\n0x$he\n"
    posrun pos-one "0x$hs\r\n"
    posrun pos-noprefix "$hs\n$he\n"
    posrun pos-overflow "0x$hs\n0x10000000000000000\n"
    posrun pos-three "0x$hs\n0x$he\n0x$he\n"
    tester "$work/pos-utf16" "$psize" "$small" "" "$pstart" $((pend - pstart))
    python3 -c 'import sys; open(sys.argv[1], "wb").write(("0x%s\r\n0x%s\r\n" % (sys.argv[2], sys.argv[3])).encode("utf-16"))' \
        "$work/pos-utf16/7rvktest/pos.txt" "$hs" "$he"
    start "$work/pos-utf16"
    posrun pos-bom "\xef\xbb\xbf0x$hs\r\n0x$he\r\n"
    posrun pos-tab "0X$(printf %X "$pstart")\t0x$he"
    wait

    for d in pos-dash pos-comma pos-comment pos-one pos-noprefix pos-overflow pos-three pos-utf16; do
        expect_refused_with "$work/$d" 'pos.txt的内容不符合格式，游戏文件未作任何修改。'
    done
    expect_refused_with "$work/pos-dash" "第1行：终止位置应以0x开头，这里却是“- 0x$he”。"
    expect_refused_with "$work/pos-comma" "第1行：起始位置之后应是空格或换行，这里却是“,0x$he”。"
    expect_refused_with "$work/pos-one" '文件在起始位置之后就结束了，缺少终止位置。'
    expect_refused_with "$work/pos-utf16" '该文件是UTF-16编码'
    for d in pos-bom pos-tab; do
        expect_installed "$work/$d" "$small" "$pstart" "$pend"
    done
}

# The region is not the text asset its length record gives: an end a digit off, a little short,
# a little long; and a start that is no asset's at all. Then tables that are not what the
# platform exports (saved as GBK, without the header line), and no asset file at all: code 2,
# and nothing is created.
records() {
    local pend4=$((pstart + (pend - pstart + 3) / 4 * 4)) d
    posrun rec-far "0x$hs\n0x$(printf %x $((pend + 0x10000)))\n"
    posrun rec-short "0x$hs\n0x$(printf %x $((pend - 3)))\n"
    posrun rec-long "0x$hs\n0x$(printf %x $((pend + 4)))\n"
    posrun rec-none "0x$(printf %x $((pstart + 64)))\n0x$he\n"
    posrun rec-padded "0x$hs\n0x$(printf %x "$pend4")\n" $((pend4 - pstart - 3))
    head -n 40 "$data" | iconv -f utf-8 -t gbk >"$work/gbk.csv"
    tester "$work/gbk" "$psize" "$work/gbk.csv" "0x$hs\n0x$(printf %x $((pstart + 20000)))\n" "$pstart" 20000
    start "$work/gbk"
    tail -n +2 "$small" >"$work/noheader.csv"
    tester "$work/noheader" "$psize" "$work/noheader.csv" "0x$hs\n0x$he\n" "$pstart" $((pend - pstart))
    start "$work/noheader"
    mkdir -p "$work/noasset/7rvktest"
    cp "$small" "$work/noasset/7rvktest/English.csv"
    start "$work/noasset"
    wait

    expect_installed "$work/rec-padded" "$small" "$pstart" "$pend4"
    for d in rec-far rec-short rec-long; do
        expect_refused_with "$work/$d" "pos.txt给出的区域不是游戏的文本，游戏文件未作任何修改：起始位置之前记录的文本长度是$((pend - pstart))字节，由此终止位置应为0x$(printf %x "$pend4")。"
    done
    expect_refused_with "$work/rec-none" 'pos.txt给出的区域不是游戏的文本，游戏文件未作任何修改：起始位置之前记录的文本长度是'
    expect_refused_with "$work/gbk" 'English.csv不是UTF-8编码的文本（从第2行起），游戏文件未作任何修改。'
    expect_refused "$work/noheader" @texts/message-18
    expect_status "$work/noasset" 1
    expect_has "$work/noasset" @texts/message-19 "（系统错误 $((windows ? 3 : 2))）" @texts/exit-prompt
    [ ! -e "$work/noasset/Data/sharedassets0.assets" ] || fail "a missing asset file was created"
}

# A new game release with its text asset elsewhere: the group finds the region with
# 7rvk-convert --locate, stores what it prints as pos.txt, and test mode installs there exactly.
movedrelease() {
    local last converter moved movedstart movedend n
    last=${installer[${#installer[@]} - 1]}
    converter=("${installer[@]}")
    converter[${#converter[@]} - 1]=$(cd "$(dirname "$last")" && pwd)/$(basename "$last" | sed 's/7rvk-installer/7rvk-convert/')
    moved=$work/moved
    newgame "$moved"
    movedstart=$((0x10000000))
    movedend=$((movedstart + rvk_region_end - rvk_region_start))
    # The text asset (its record, its table, its padding) moved, and zeros where it was.
    python3 -c '
import sys
path, start, end, new = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
with open(path, "r+b") as f:
    f.seek(start - 4)
    data = f.read(end - start + 4)
    f.seek(start - 4)
    f.write(bytes(len(data)))
    f.seek(new - 4)
    f.write(data)' "$moved/Data/sharedassets0.assets" "$rvk_region_start" "$rvk_region_end" "$movedstart"
    mkdir -p "$moved/7rvktest"
    (cd "$moved" && "${converter[@]}" --locate Data/sharedassets0.assets >7rvktest/pos.txt 2>.locate.err </dev/null)
    echo $? >"$moved/.locate.status"
    [ "$(cat "$moved/.locate.status")" = 0 ] || fail "--locate on the moved release: status $(cat "$moved/.locate.status")"
    [ "$(tr -d '\r' <"$moved/7rvktest/pos.txt")" = "$(printf '0x%x\n0x%x' "$movedstart" "$movedend")" ] ||
        fail "--locate on the moved release printed: $(od -c "$moved/7rvktest/pos.txt" | head -3)"
    cp "$data" "$moved/7rvktest/English.csv"
    cp --sparse=always "$moved/Data/sharedassets0.assets" "$moved/.expected"
    python3 "$model" "$data" "$moved/.model"
    n=$(size "$moved/.model")
    {
        cat "$moved/.model"
        head -c $((movedend - movedstart - n)) /dev/zero
    } | dd of="$moved/.expected" bs=1M oflag=seek_bytes seek="$movedstart" conv=notrunc status=none
    runin "$moved" '1\n'
    expect_status "$moved" 0
    expect_has "$moved" "文本区域：$(printf 0x%x "$movedstart")至$(printf 0x%x "$movedend")（7rvktest\\\\pos.txt）"
    cmp -s "$moved/Data/sharedassets0.assets" "$moved/.expected" ||
        fail "the moved release is not its located region holding the converted table: $(cmp "$moved/Data/sharedassets0.assets" "$moved/.expected" 2>&1)"
}

sidebyside randoms bigandempty owndata refusals posforms records movedrelease
finish

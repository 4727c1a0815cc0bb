# Test mode as a tester uses it: a folder 7rvktest with English.csv and pos.txt beside the
# program, choice "1". The written region is compared byte for byte with tools/convertmodel.py,
# a model of the conversion kept apart from the program; refused tables and regions must leave
# the asset file as it was.
source "$(dirname "$0")/lib.sh" "$@"

model=$src/tools/convertmodel.py
tables=$src/tests/e2e/testertables.py
runs=()
# Full-size asset files end 100 bytes after the build's text region.
regionsize=$((rvk_region_end - rvk_region_start))
fullsize=$((rvk_region_end + 100))

# The game's old table that a region must begin with: its header line and a row.
oldtable() { printf 'NumberId,StringId,Text,CharacterId,FabricEventString,FabricFilePath\r\n1,OLD_1,old,,,\r\n'; }

# A tester's folder at $1: an asset file of $2 random bytes with the old table at offset $5
# (none if empty), the table file $3 (none if empty) and pos.txt holding $4 (printf format;
# none if empty).
tester() {
    local dir=$1 size=$2 table=$3 pos=$4 at=${5:-}
    mkdir -p "$dir/Data" "$dir/7rvktest"
    head -c "$size" /dev/urandom >"$dir/Data/sharedassets0.assets"
    [ -z "$at" ] || oldtable | dd of="$dir/Data/sharedassets0.assets" bs=1 seek="$at" conv=notrunc status=none
    cp "$dir/Data/sharedassets0.assets" "$dir/.before"
    [ -z "$table" ] || cp "$table" "$dir/7rvktest/English.csv"
    [ -z "$pos" ] || printf "$pos" >"$dir/7rvktest/pos.txt"
}

# Starts the run in $1 in the background; every run holds its dedication for seconds, so they
# all go at once and are checked after `wait`.
start() {
    runin "$1" '1\n' &
    runs+=("$1")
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


size() { stat -c %s "$1"; }

# Random tables with awkward lines, at regions given in the forms testers write.
forms=('\t\t0x%x\n\t\t0x%x\n' '0X%X\n0X%X' '0x%x 0x%x\r\n')
declare -A from to
for seed in 1 2 3 4 5 6; do
    rows=$(( (seed * seed * seed * 37) % 9000 ))
    [ "$seed" = 1 ] && rows=0
    python3 "$tables" random "$seed" "$rows" "$work/random$seed.csv"
    python3 "$model" "$work/random$seed.csv" "$work/random$seed.out"
    from[$seed]=$((4096 + seed * 1000 + 3))
    slack=$(( seed == 2 ? 0 : seed * 9973 ))  # seed 2: a table exactly as long as its region
    to[$seed]=$(( from[$seed] + $(size "$work/random$seed.out") + slack ))
    form=${forms[$((seed % 3))]}
    tester "$work/random$seed" $(( to[$seed] + 5000 )) "$work/random$seed.csv" "$(printf "$form" "${from[$seed]}" "${to[$seed]}")" "${from[$seed]}"
    start "$work/random$seed"
done

# A table whose converted form is longer than one read of the program: about 4 MB.
python3 "$tables" random 77 40000 "$work/big.csv"
python3 "$model" "$work/big.csv" "$work/big.out"
bigto=$(( 100 + $(size "$work/big.out") + 123 ))
tester "$work/big" $(( bigto + 10 )) "$work/big.csv" "0x64\n0x$(printf %x "$bigto")\n" 100
start "$work/big"

# An empty table file converts to no row: refused, the game's table is not replaced by a header.
: >"$work/empty.csv"
tester "$work/emptytable" 9000 "$work/empty.csv" '0x100\n0x1100\n' 256
start "$work/emptytable"

# The project's own data, at the default region of a full-size (sparse) asset file without a
# pos.txt: the tester's form of the Chinese table becomes the Chinese table with LF line ends.
data=$src/res/chinese-tester.csv
if [ -f "$data" ]; then
    game=$work/data
    mkdir -p "$game/Data" "$game/7rvktest"
    asset=$game/Data/sharedassets0.assets
    truncate -s "$fullsize" "$asset"
    head -c 100 /dev/urandom >"$work/marks"
    dd if="$work/marks" of="$asset" bs=1 seek=$((rvk_region_start - 100)) conv=notrunc status=none
    dd if="$work/marks" of="$asset" bs=1 seek="$rvk_region_end" conv=notrunc status=none
    oldtable | dd of="$asset" bs=1 seek="$rvk_region_start" conv=notrunc status=none
    cp "$data" "$game/7rvktest/English.csv"
    start "$game"
else
    fail "$data is missing"
fi

# Refusals.
small=$work/random3.csv
smallout=$(size "$work/random3.out")
asize=$((smallout + 50000))
tester "$work/toolong" "$asize" "$small" "0x10\n0x$(printf %x $((16 + smallout - 1)))\n" 16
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
# A huge table and the default region: refused as too long without converting it all.
python3 - "$work/huge.csv" <<'EOF'
import sys
row = b'"1","UI_1","' + b"x" * 1000 + b'","HERO","",""\r\n'
with open(sys.argv[1], "wb") as f:
    f.write(b"header\r\n" + row * 60000)
EOF
tester "$work/huge" 0 "$work/huge.csv" ''
truncate -s "$fullsize" "$work/huge/Data/sharedassets0.assets"
start "$work/huge"
# No asset file at all: code 2, and nothing is created.
mkdir -p "$work/noasset/7rvktest"
cp "$small" "$work/noasset/7rvktest/English.csv"
start "$work/noasset"

wait

# Seed 1 is a table of no row: refused.
expect_refused "$work/random1" @texts/message-12
for seed in 2 3 4 5 6; do
    expect_installed "$work/random$seed" "$work/random$seed.csv" "${from[$seed]}" "${to[$seed]}"
done
expect_installed "$work/big" "$work/big.csv" 100 "$bigto"
expect_refused "$work/emptytable" @texts/message-12

if [ -f "$data" ]; then
    expect_status "$game" 0
    expect_has "$game" @texts/done
    python3 "$model" "$data" "$work/data.model"
    python3 - "$src/res/chinese.csv" "$work/data.model" <<'EOF' || fail "the model's conversion of the tester's data is not the Chinese table with LF ends"
import sys
chinese, model = (open(p, "rb").read() for p in sys.argv[1:3])
sys.exit(0 if chinese.replace(b"\r\n", b"\n") == model else 1)
EOF
    n=$(size "$work/data.model")
    cmp -s <(dd if="$asset" bs=1M iflag=skip_bytes,count_bytes skip="$rvk_region_start" count="$regionsize" status=none) \
        <(cat "$work/data.model"; head -c $((regionsize - n)) /dev/zero) ||
        fail "the default region does not hold the converted data table and zeros"
    cmp -s <(dd if="$asset" bs=1 skip=$((rvk_region_start - 100)) count=100 status=none) "$work/marks" ||
        fail "the bytes before the region changed"
    cmp -s <(dd if="$asset" bs=1 skip="$rvk_region_end" count=100 status=none) "$work/marks" ||
        fail "the bytes after the region changed"
    [ "$(size "$asset")" = "$fullsize" ] || fail "the data run changed the asset file's length"
fi

expect_refused "$work/toolong" @texts/message-10-test
expect_refused "$work/outside" @texts/message-9-test
expect_refused "$work/backwards" @texts/message-9-test
expect_refused "$work/notable" @texts/message-13
expect_refused "$work/tablefolder" @texts/message-13
expect_status "$work/huge" 1
expect_has "$work/huge" @texts/message-10-test
[ "$(size "$work/huge/Data/sharedassets0.assets")" = "$fullsize" ] &&
    [ "$(dd if="$work/huge/Data/sharedassets0.assets" bs=1M iflag=skip_bytes skip=$((rvk_region_start - 524288)) status=none | tr -d '\0' | wc -c)" = 0 ] ||
    fail "the refused huge table wrote into the asset file"
expect_status "$work/noasset" 1
expect_has "$work/noasset" @texts/message-19 "（系统错误 $((windows ? 3 : 2))）" @texts/exit-prompt
[ ! -e "$work/noasset/Data/sharedassets0.assets" ] || fail "a missing asset file was created"

finish

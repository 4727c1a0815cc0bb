#!/bin/bash
# 7rvk-digest against the system's md5sum on files around every padding case and around the
# 1024-byte reads, with every byte value (a stream read in text mode would change CR LF and ^Z).
# Usage: digesttool.sh COMMAND... (the tool, possibly behind an emulator such as wine)
set -u
tool=("$@")
work=$(mktemp -d "${TMPDIR:-/tmp}/rvk-digesttool.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The tool's temporary files, if it ever has any, stay in this script's scratch.
mkdir -m 700 "$work/tmp"
export TMPDIR=$work/tmp temp=$work/tmp XDG_RUNTIME_DIR=$work/tmp
cd "$work" || exit 1
fail=0

head -c 70000 /dev/urandom > noise
printf '\r\n\032\r\r\n\n\032' > lineends
names=(lineends)
for n in 0 1 55 56 57 63 64 65 119 120 127 128 1023 1024 1025 2047 2048 2049 4096 65536 69999; do
    head -c "$n" noise > "f$n"
    names+=("f$n")
done

# All files in one call: each gets a line "DIGEST  NAME", in order, in upper case.
upper() { awk '{ print toupper($1) "  " $2 }'; }
expected=$(md5sum "${names[@]}" | upper)
actual=$("${tool[@]}" "${names[@]}" | tr -d '\r')
if [ "$actual" != "$expected" ]; then
    echo "digests differ from md5sum:"
    diff <(echo "$expected") <(echo "$actual")
    fail=1
fi

# A file that cannot be opened: reported, status 1, the other files still digested.
"${tool[@]}" f1 missing f64 >output 2>errors
status=$?
actual=$(tr -d '\r' <output)
expected=$(md5sum f1 f64 | upper)
if [ "$status" != 1 ] || [ "$actual" != "$expected" ] || ! grep -q missing errors; then
    echo "missing file: status $status, output:"; echo "$actual"; cat errors
    fail=1
fi

# What is no regular file, and a file that cannot be read to its end, get no digest at all: an
# error naming them, status 1, and the files around them still digested. (No pipe under wine,
# whose open of one waits for a writer; the read error comes from a file the kernel cannot read.)
case "${tool[0]}" in
*wine*) windows=1 ;;
*) windows=0 ;;
esac
mkdir folder
unreadable=()
if [ "$windows" = 0 ]; then
    mkfifo fifo
    unreadable=(fifo /dev/null /proc/self/mem)
fi
for name in folder "${unreadable[@]}"; do
    timeout 60 "${tool[@]}" f1 "$name" f64 >output 2>errors
    status=$?
    actual=$(tr -d '\r' <output)
    expected=$(md5sum f1 f64 | upper)
    if [ "$status" != 1 ] || [ "$actual" != "$expected" ] || ! grep -qF "$name" errors; then
        echo "$name: status $status, output:"; echo "$actual"; cat errors
        fail=1
    fi
done

# A Chinese file name, where the system's code page (under wine, 1252 for the C.UTF-8 locale) has
# no Chinese: the name reaches the file as it was typed, and the file gets its digest.
cp f64 '游戏文件.bin'
actual=$(LC_ALL=C.UTF-8 "${tool[@]}" '游戏文件.bin' 2>errors | tr -d '\r' | cut -c1-32)
expected=$(md5sum f64 | upper | cut -c1-32)
if [ "$actual" != "$expected" ]; then
    echo "a Chinese file name: got '$actual', expected $expected"; cat errors
    fail=1
fi

# No file named: a usage line and status 2.
"${tool[@]}" >/dev/null 2>errors
status=$?
if [ "$status" != 2 ] || ! grep -qF "7rvk-digest [--]" errors; then
    echo "no arguments: status $status"; cat errors
    fail=1
fi

# "--" ends the options: a file named -h gets its digest. An option the tool does not know is
# named, the usage follows, status 2.
cp f64 ./-h
actual=$("${tool[@]}" -- -h 2>errors | tr -d '\r')
expected=$(md5sum f64 | upper | sed 's/  f64$/  -h/')
if [ "$actual" != "$expected" ]; then
    echo "-- -h: got '$actual', expected '$expected'"; cat errors
    fail=1
fi
"${tool[@]}" --bogus f64 >output 2>errors
status=$?
if [ "$status" != 2 ] || [ -s output ] || ! grep -qF -- "--bogus" errors || ! grep -qF "7rvk-digest [--]" errors; then
    echo "--bogus: status $status"; cat output errors
    fail=1
fi

exit $fail

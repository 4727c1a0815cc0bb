# Two installers on one game folder never both write: the first waits at its question, holding
# the game file; the second, started meanwhile, is told the file is in use and writes nothing
# (the lock's error: EWOULDBLOCK, on Windows ERROR_LOCK_VIOLATION); the first then goes on.
source "$(dirname "$0")/lib.sh" "$@"

two=$work/two
newgame "$two"
# One byte changed outside the text region: the install asks, and the first installer waits at
# the question.
printf 'X' | dd of="$two/Data/sharedassets0.assets" bs=1 seek=100 conv=notrunc status=none
altered=$(digestof "$two/Data/sharedassets0.assets")
mkfifo "$work/answer"
newrun "$two"
(cd "$two" && "${command[@]}" <"$work/answer" >"$work/first.out" 2>/dev/null; echo $? >"$work/first.status") &
first=$!
exec 3>"$work/answer"
printf '1\n' >&3
shows "$work/first.out" '（Y/N）:' || fail "the first installer never asked"
second=$work/second
mkdir -p "$second"
ln -s "$two/Data" "$second/Data"
runin "$second" '1y\n'
expect_refused "$second" message-20 "（系统错误 $((windows ? 33 : 11))）"
expect_digest "$altered" "$two"
printf 'y\n' >&3
exec 3>&-
wait "$first"
[ "$(cat "$work/first.status")" = 0 ] || fail "the first installer did not finish: status $(cat "$work/first.status")"
shows "$work/first.out" '完成！' || fail "the first installer did not complete"

finish

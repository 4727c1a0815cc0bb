# The tune's temporary file in the temporary folder a Windows program really gets (wine's TEMP,
# C:\users\<user>\Temp), through a whole run of the .exe: there while it runs, holding the
# tune, gone when it has ended. A prefix of its own, so that no other test's run uses the same
# folder at the same time.
source "$(dirname "$0")/../e2e/lib.sh" "$@"

export WINEPREFIX=$work/prefix
wineboot -i >/dev/null 2>&1
wineserver -w
temp=$(wine cmd /c 'echo %TEMP%' 2>/dev/null | tr -d '\r')
unixtemp=$(winepath -u "$temp" 2>/dev/null)
[ -d "$unixtemp" ] || fail "wine's temporary folder '$temp' ($unixtemp) does not exist"
file=$unixtemp/zem_chinese_bgm.tmp

game=$work/game
newgame "$game"
mkfifo "$work/input"
(cd "$game" && exec "${installer[@]}" <"$work/input" >.out 2>.err) &
pid=$!
exec 3>"$work/input"
if ! appears "$file"; then
    fail "no $temp\\zem_chinese_bgm.tmp while the program runs"
elif ! cmp -s "$file" "$src/res/tune.mid"; then
    fail "the temporary file does not hold the tune"
fi
printf '1\n' >&3
exec 3>&-
wait $pid
echo $? >"$game/.status"
expect_status "$game" 0
expect_has "$game" @texts/done
[ ! -e "$file" ] || fail "the temporary file is still there after the run"

finish

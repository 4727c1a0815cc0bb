# Another process that has the game file open or mapped (the game running under wine or Proton),
# on the native build: Linux has no share modes, so the installer looks for such a process before
# its first byte, refuses with the "in use" message and writes nothing. (The Windows build meets
# the game through share modes; under wine, a Linux process is no Windows program.)
source "$(dirname "$0")/lib.sh" "$@"
if [ "$windows" = 1 ]; then
    echo "native build only"
    exit 0
fi

template=$work/template
newgame "$template"
original=$(digestof "$template/Data/sharedassets0.assets")

pids=()
trap 'kill "${pids[@]}" 2>/dev/null; chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT

# A holder with the file open, another with it only mapped (its descriptor closed), each started
# before the installer and ready once it has said so.
open=$work/open
copygame "$template" "$open"
sleep 600 3<"$open/Data/sharedassets0.assets" &
pids+=($!)
mapped=$work/mapped
copygame "$template" "$mapped"
python3 -c '
import mmap, sys, time
with open(sys.argv[1], "rb") as f:
    m = mmap.mmap(f.fileno(), 4096, access=mmap.ACCESS_READ)
print("mapped", flush=True)
time.sleep(600)' "$mapped/Data/sharedassets0.assets" >"$work/mapped.ready" &
pids+=($!)
appears "$work/mapped.ready" && shows "$work/mapped.ready" 'mapped' || fail "the mapping holder never started"

runin "$open" '1\n' &
first=$!
runin "$mapped" '1\n' &
second=$!
wait $first $second
# Each is named by its command name, as ps shows it.
for dir in "$open" "$mapped"; do
    holder=sleep
    [ "$dir" = "$mapped" ] && holder=python3
    expect_status "$dir" 1
    expect_has "$dir" @texts/checking "游戏文件正被其他程序（$holder）占用，游戏文件未作任何修改。请先退出游戏（通过Steam或Proton运行时，请等Steam显示游戏已经停止运行），并关闭其他可能打开了游戏文件的程序（例如另一个正在运行的本程序），然后重新运行本程序。（系统错误 16）" @texts/exit-prompt
    expect_lacks "$dir" '完成！'
    [ "$(digestof "$dir/Data/sharedassets0.assets")" = "$original" ] || fail "$dir: written while another process had it"
done

# Once the holders are gone the same folders install.
kill "${pids[@]}" 2>/dev/null
wait 2>/dev/null
pids=()
runin "$open" '1\n' &
runin "$mapped" '1\n' &
wait
for dir in "$open" "$mapped"; do
    expect_status "$dir" 0
    [ "$(digestof "$dir/Data/sharedassets0.assets")" = "$rvk_restore_digest" ] || fail "$dir: not installed once free"
done

finish

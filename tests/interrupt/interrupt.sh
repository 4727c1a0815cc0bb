# Interrupts sent to the real program (POSIX only: Windows' console control events cannot be
# sent to a program under wine from here). Arguments: the source folder, the interposer library,
# the installer.
interposer=$2
set -- "$1" "${@:3}"
source "$(dirname "$0")/../e2e/lib.sh" "$@"

template=$work/template
newgame "$template"
original=$(digestof "$template/Data/sharedassets0.assets")

game() { copygame "$template" "$1"; }

# A program built with AddressSanitizer wants its runtime first among the preloaded libraries.
preload=$interposer
asan=$(ldd "${installer[-1]}" 2>/dev/null | awk '/libasan/ { print $3 }')
[ -z "$asan" ] || preload="$asan $interposer"

# Signals whose default action dumps core (QUIT, XCPU) leave no core file in the game folders.
ulimit -c 0

# Every signal that ends a process by default and can be caught: the terminal's (INT, QUIT, HUP),
# kill's (TERM, USR1, USR2), the timers' (ALRM, VTALRM, PROF), the CPU limit's, POLL, PWR,
# STKFLT and the real-time ones.
rtmin=$(kill -l RTMIN)
rtmax=$(kill -l RTMAX)
held=(15 2 1 3 10 12 14 26 27 24 29 30 16 "$rtmin" $((rtmin + 1)) "$rtmax")

# Between the text and the zero fill: the signal waits until the region is whole and read back,
# then ends the run with the signal's own status, before the completion text.
between() {
    local sig dir
    for sig in "${held[@]}"; do
        dir=$work/between$sig
        game "$dir"
        (
            newrun "$dir"
            cd "$dir" && printf '1\n' | env LD_PRELOAD="$preload" RVK_INTERRUPT_SIGNAL=$sig "${command[@]}" >.out 2>.err
            echo $? >"$dir/.status"
        ) &
    done
    wait
    local files=() sums i=0
    for sig in "${held[@]}"; do files+=("$work/between$sig/Data/sharedassets0.assets"); done
    mapfile -t sums < <(digestsof "${files[@]}")
    for sig in "${held[@]}"; do
        dir=$work/between$sig
        expect_status "$dir" $((128 + sig))
        [ "${sums[$i]}" = "$rvk_restore_digest" ] ||
            fail "signal $sig between the writes: the region is not the whole Chinese table"
        i=$((i + 1))
        expect_lacks "$dir" '完成！'
    done
}

# At the menu nothing is held: the run ends at once, nothing is written.
atmenu() {
    local sig=$1 dir=$work/menu$1 temp command pid ended status
    game "$dir"
    newrun "$dir"
    mkfifo "$dir/.in"
    (cd "$dir" && exec "${command[@]}" <.in >.out 2>.err) &
    pid=$!
    exec 3>"$dir/.in"
    shows "$dir/.out" '\t键入相应的选项编号并回车：' || fail "signal $sig at the menu: the menu never came"
    kill -$sig $pid
    ended=0
    for _ in $(seq 1 30); do
        kill -0 $pid 2>/dev/null || { ended=1; break; }
        sleep 0.1
    done
    [ $ended = 1 ] || { fail "signal $sig at the menu: still running after 3 s"; kill -9 $pid; }
    wait $pid
    status=$?
    exec 3>&-
    [ $status = $((128 + sig)) ] || fail "signal $sig at the menu: exit status $status"
    [ "$(digestof "$dir/Data/sharedassets0.assets")" = "$original" ] || fail "signal $sig at the menu: the game file changed"
}

# During the final key wait on a terminal (echo and line mode off): the terminal is given back
# with both on; for Ctrl-\ (SIGQUIT) as for SIGTERM. (The tune plays from memory here: there is
# no file of the tune's to be left behind; music.sh watches the temporary folder.)
terminal() {
    local sig=$1 dir=$work/terminal$1 temp command
    game "$dir"
    newrun "$dir"
    (cd "$dir" && RVK_SIGNAL=$sig python3 - "${command[@]}" <<'PY') || fail "SIG$sig during the key wait left the terminal changed"
import os, pty, signal, sys, termios, time
sig = getattr(signal, "SIG" + os.environ["RVK_SIGNAL"])
pid, fd = pty.fork()
if pid == 0:
    os.environ["LANG"] = "C.UTF-8"
    os.execvp(sys.argv[1], sys.argv[1:])
seen = b""
def waitfor(text, seconds=60):
    global seen
    end = time.time() + seconds
    while text.encode("utf-8") not in seen and time.time() < end:
        try:
            seen += os.read(fd, 65536)
        except OSError:
            break
    return text.encode("utf-8") in seen
if not waitfor("键入相应的选项编号并回车"):
    sys.exit("no menu")
os.write(fd, b"1\r")
if not waitfor("按任意键退出"):
    sys.exit("no completion")
time.sleep(0.5)  # inside the key wait now
attrs = termios.tcgetattr(fd)
if attrs[3] & (termios.ECHO | termios.ICANON):
    sys.exit("the key wait did not change the terminal")
os.kill(pid, sig)
_, status = os.waitpid(pid, 0)
if not os.WIFSIGNALED(status) or os.WTERMSIG(status) != sig:
    sys.exit("status %r" % status)
attrs = termios.tcgetattr(fd)
if attrs[3] & termios.ECHO == 0 or attrs[3] & termios.ICANON == 0:
    sys.exit("echo or line mode still off")
PY
}

menus=()
for sig in 2 15 1 3 10; do menus+=("atmenu $sig"); done
sidebyside between "${menus[@]}" 'terminal TERM' 'terminal QUIT'

finish

# The screens as a player and a tester see them, compared byte for byte. The expected bytes are
# made here from the UTF-8 texts of tests/console/golden and the banner art, independently of
# the program. The Windows build writes its console in text mode, so there every LF leaves the
# program as CR LF (the art's own CR LF as CR CR LF); a Windows console shows the same.
source "$(dirname "$0")/lib.sh" "$@"

expected() {  # $1: test or normal
    python3 - "$src" "$1" "$windows" <<'PY'
import sys
src, mode, windows = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
g = lambda n: open(f"{src}/tests/console/golden/{n}.txt", encoding="utf-8").read().encode("gbk")
out = g("dedication")
if mode == "test":
    out += g("testscreen")
else:
    art = open(f"{src}/res/banner.txt", "rb").read()
    out += bytes(b for i, b in enumerate(art) if (i // 121) % 3 == 0) + b"\n"
    out += g("normalscreen")
out += b"\n"  # the input ends at the menu
if windows:
    out = out.replace(b"\n", b"\r\n")
sys.stdout.buffer.write(out)
PY
}

# Nothing goes to standard error. Under wine two things differ from Windows, and are allowed:
# wine's command processor has no "mode" command and says so (on Windows the console is sized
# and nothing is printed), and wine's sound driver reports that this machine has no sound card
# (lines "ALSA lib ..."; Windows has its own drivers, and the music is silent either way).
check_stderr() {
    local err
    if [ "$windows" = 1 ]; then
        err=$(grep -v '^ALSA lib ' "$1/.err" | tr -d '\r')
        [ "$err" = "Can't recognize 'mode con cols=123 lines=40' as an internal or external command, or batch script." ] ||
            [ -z "$err" ] || fail "$1: unexpected standard error: $err"
    else
        [ ! -s "$1/.err" ] || fail "$1: standard error: $(cat "$1/.err")"
    fi
}

for mode in normal test; do
    dir=$work/$mode
    mkdir -p "$dir"
    [ $mode = test ] && mkdir "$dir/7rvktest"
    # The region file is read after the screen: the screen shows the built-in positions.
    [ $mode = test ] && printf '0x10\n0x20\n' >"$dir/7rvktest/pos.txt"
    runin "$dir" ''
    expected $mode >"$work/$mode.want"
    if ! cmp -s "$work/$mode.want" "$dir/.out"; then
        fail "$mode screen differs:"
        cmp "$work/$mode.want" "$dir/.out" >&2
    fi
    expect_status "$dir" 1
    check_stderr "$dir"
done

# A file named 7rvktest switches test mode on as well as a folder.
dir=$work/file
mkdir -p "$dir"
echo x >"$dir/7rvktest"
runin "$dir" '2\n'
expected test | head -c -$([ "$windows" = 1 ] && echo 2 || echo 1) >"$work/file.want"
gbk '\t无效的选项，请重新选择：\n' >>"$work/file.want"
cmp -s "$work/file.want" "$dir/.out" || fail "a file named 7rvktest does not give the test screen and its menu"

finish

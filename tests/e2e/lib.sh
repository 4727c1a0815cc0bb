# Shared helpers of the end-to-end scripts. A script starts with:
#   source "$(dirname "$0")/lib.sh" "$@"
# Arguments: the source folder, then the command that starts the installer (a path, or
# "wine path.exe" for the Windows build).
# The build's facts (region, digests, data files, ...) are shell variables rvk_<name>, from the
# generated/facts.json of the build under test: CTest names it in RVK_FACTS; run by hand, a
# script takes the native build's. The tools the scripts call read the same file.
set -u
src=$1
shift
installer=("$@")
export RVK_FACTS=${RVK_FACTS:-$src/build/native/generated/facts.json}
facts=$(python3 "$src/tools/buildfacts.py" --shell) || exit 1
eval "$facts"
work=$(mktemp -d "${TMPDIR:-/tmp}/rvk-e2e.XXXXXX")
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
# One line per failed check, so that checks in cases run side by side (subshells) count too.
: >"$work/.failures"

# Whatever this script and the tools it calls put in a temporary folder stays in its scratch,
# so that scripts running side by side never meet at a file name (the tune's file included).
mkdir -m 700 "$work/tmp"
export TMPDIR=$work/tmp temp=$work/tmp XDG_RUNTIME_DIR=$work/tmp
# The programs' output to a pipe or a file follows the locale (UTF-8 under a UTF-8 one); the
# scripts compare GBK bytes, so their runs are in the C locale.
export LC_ALL=C
unset LANG LANGUAGE LC_CTYPE LC_MESSAGES
# A home of its own, without Steam: started outside a game folder, the Linux program looks for
# the game in the home folder's Steam libraries, and must not find the machine's own.
mkdir -m 700 "$work/home"
export HOME=$work/home

# The Windows build writes its console in text mode: every LF leaves it as CR LF.
case "${installer[0]}" in
*wine*) windows=1 ;;
*) windows=0 ;;
esac
if [ "$windows" = 1 ]; then
    winwork=$(winepath -w "$work" 2>/dev/null)
    winexe=$(winepath -w "${installer[${#installer[@]} - 1]}" 2>/dev/null)
fi

fail() {
    echo "FAIL: $*" >&2
    echo "$*" >>"$work/.failures"
}

# Runs the cases $1... side by side, each a function and its arguments as words ("atmenu 2"), in
# a subshell of its own, and waits for them. Most of a case's time is the installer's dedication,
# so independent cases go at once; each keeps to folders of its own.
sidebyside() {
    local case words pids=()
    for case in "$@"; do
        read -ra words <<<"$case"  # split into words, never into file names ("/?")
        "${words[@]}" &
        pids+=($!)
    done
    # A case cut short (an unset variable, a failed cd) has called no fail: its status tells.
    local i status
    for i in "${!pids[@]}"; do
        status=0
        wait "${pids[$i]}" || status=$?
        [ "$status" = 0 ] || fail "case '${*:i+1:1}' ended with status $status"
    done
}

# A fresh stand-in game folder at $1.
newgame() {
    mkdir -p "$1"
    "$src/tools/make-standin-game" "$1" >/dev/null || fail "make-standin-game $1"
}

# A game folder at $2 holding a sparse copy of the asset file of the game folder $1.
copygame() {
    mkdir -p "$2/Data"
    cp --sparse=always "$1/Data/sharedassets0.assets" "$2/Data/sharedassets0.assets"
}

# Sets the array "command" to what starts the installer with the temporary folder $1 (a path
# inside $work). Wine sets TEMP and TMP from its registry when it starts a program, which hides
# the "temp" of the environment: there a command processor sets "temp" and then starts the
# installer, which inherits it.
withtemp() {
    if [ "$windows" = 1 ]; then
        local inside=${1#"$work"}
        command=("${installer[0]}" cmd /c "set temp=$winwork${inside//\//\\}&& $winexe")
    else
        command=(env "temp=$1" "TMPDIR=$1" "XDG_RUNTIME_DIR=$1" "${installer[@]}")
    fi
}

# Sets "temp" to a fresh temporary folder for a run in the game folder $1 (finish checks that
# the run left no tune file there), and "command" to what starts the installer with it.
newrun() {
    temp=$(mktemp -d "$work/tmp/run.XXXXXX")
    echo "$1" >"$temp.dir"
    withtemp "$temp"
}

# Runs the installer in folder $1 with standard input $2 (printf format), with a temporary
# folder of its own (runs of one script may go side by side). Leaves $1/.out (stdout bytes),
# $1/.err and $1/.status; finish reports a run that left the tune's file behind.
runin() {
    local dir=$1 input=$2 temp command
    newrun "$dir"
    (cd "$dir" && printf -- "$input" | "${command[@]}" >.out 2>.err)
    echo $? >"$dir/.status"
}

# The console bytes of the pieces $1..., one after the other, as the build in use writes them.
# A piece @NAME is the stored golden file tests/golden/NAME.gbk (@normal-screen, @texts/done);
# any other piece is a UTF-8 text in printf format, written in GBK. The Windows build writes its
# console in text mode, so there every LF leaves the program as CR LF (the banner art's own
# CR LF as CR CR LF, as a Windows console gets it too): this is the one place where the stored
# bytes get that form.
console() { consolebytes print - "$@"; }

# consolebytes MODE FILE PIECE...: the bytes of the pieces (see console) made and used by one
# Python process: print writes them out; in, endswith and wait tell whether FILE holds them,
# ends with them, or comes to hold them within 30 s.
consolebytes() {
    local mode=$1 file=$2 piece text args=() status=0
    shift 2
    for piece in "$@"; do
        case $piece in
        @*)
            [ -f "$src/tests/golden/${piece#@}.gbk" ] || fail "no golden file ${piece#@}"
            args+=("$piece")
            ;;
        *)
            # The x keeps the text's own line ends; "--" keeps a piece that begins with "-"
            # from being taken as an option, which would leave nothing to look for.
            text=$(printf -- "$piece" && printf x) || fail "bad console piece: $piece"
            args+=("=${text%x}")
            ;;
        esac
    done
    python3 -c '
import os, sys, time
mode, file, windows, golden = sys.argv[1:5]
want = b""
try:
    for piece in sys.argv[5:]:
        if piece.startswith("@"):
            want += open(os.path.join(golden, piece[1:] + ".gbk"), "rb").read()
        else:
            want += os.fsencode(piece[1:]).decode("utf-8").encode("gbk")
except (OSError, UnicodeError) as e:
    print("consolebytes:", e, file=sys.stderr)
    sys.exit(2)  # a text that cannot be made is no answer either way
if not want:
    sys.exit(2)  # nothing to look for: a check of it proves nothing
if windows == "1":
    want = want.replace(b"\n", b"\r\n")
def held():
    try:
        return open(file, "rb").read()
    except OSError:
        return b""
if mode == "print":
    sys.stdout.buffer.write(want)
elif mode == "in":
    sys.exit(0 if want in held() else 1)
elif mode == "endswith":
    sys.exit(0 if held().endswith(want) else 1)
elif mode == "wait":
    for _ in range(300):
        if want in held():
            sys.exit(0)
        time.sleep(0.1)
    sys.exit(1)' "$mode" "$file" "$windows" "$src/tests/golden" "${args[@]}" || status=$?
    [ "$status" != 2 ] || fail "no console text could be made of the pieces: $*"
    return "$status"
}

# Waits up to 30 s for the name $1 to exist; fails when it does not.
appears() {
    local _
    for _ in $(seq 1 300); do
        [ -e "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

expect_status() {
    local dir=$1 want=$2 got
    got=$(cat "$dir/.status")
    [ "$got" = "$want" ] ||
        fail "$dir: exit status $got, expected $want ($(stat -c %s "$dir/.out" 2>/dev/null || echo no) bytes of output; standard error: $(tail -c 400 "$dir/.err" 2>/dev/null | tr '\n' ' '))"
}

# Waits up to 30 s for the file $1 to hold the console bytes of the pieces $2... (see console);
# false when it never does.
shows() { consolebytes wait "$@"; }

# Whether the output of the run in $1 holds the console bytes of the pieces $2... (see console).
has() {
    local dir=$1
    shift
    consolebytes in "$dir/.out" "$@"
}

# The output of the run in $1 is exactly the console bytes of the pieces $2...; on a difference,
# the first differing byte and a diff of both as text.
expect_output() {
    local dir=$1 want=$work/.want.$BASHPID
    shift
    console "$@" >"$want"
    cmp -s "$want" "$dir/.out" && return 0
    fail "$dir: output differs from ${*}: $(cmp "$want" "$dir/.out" 2>&1)"
    python3 - "$want" "$dir/.out" <<'PY' >&2
import difflib, sys
text = lambda p: open(p, "rb").read().decode("gbk", "backslashreplace").replace("\r", "\\r").splitlines(True)
sys.stdout.writelines(difflib.unified_diff(text(sys.argv[1]), text(sys.argv[2]), "expected", "output", n=1))
PY
}

# Whether the output of the run in $1 ends with the stored message $2 (and the pieces $3...,
# see console) and the exit prompt, with status 1 and no completion text.
expect_refused() {
    local dir=$1 message=$2
    expect_status "$dir" 1
    consolebytes endswith "$dir/.out" "@texts/$message" "${@:3}" @texts/exit-prompt ||
        fail "$dir: output does not end with $message"
    expect_lacks "$dir" '完成！'
}

expect_has() { has "$@" || fail "$1: output lacks '${*:2}'"; }
expect_lacks() { ! has "$@" || fail "$1: output holds '${*:2}'"; }

# The MD5 digest of file $1 in capitals. Copies of the stand-in game are nearly all holes and
# mostly alike: each content is hashed once per script, a file known by its content (see
# contentdigest.py); every digest is still that of the file's own bytes.
digestof() { python3 "$src/tests/e2e/contentdigest.py" "$1" "$work/.digests"; }

# The digests of the files $1... as digestof gives them, one line each in the order given; the
# files are read side by side.
digestsof() {
    local i pids=() out=$work/.digests.$BASHPID
    for ((i = 1; i <= $#; i++)); do
        digestof "${!i}" >"$out.$i" &
        pids+=($!)
    done
    wait "${pids[@]}"
    for ((i = 1; i <= $#; i++)); do
        cat "$out.$i"
        rm -f "$out.$i"
    done
}

# Whether the asset files of the game folders $2... all have the digest $1 (read side by side);
# fails naming each one that has not.
expect_digest() {
    local want=$1 dirs=("${@:2}") files=() sums i
    for i in "${!dirs[@]}"; do files+=("${dirs[$i]}/Data/sharedassets0.assets"); done
    mapfile -t sums < <(digestsof "${files[@]}")
    for i in "${!dirs[@]}"; do
        [ "${sums[$i]:-}" = "$want" ] || fail "${dirs[$i]}: the game file's digest is ${sums[$i]:-none}, expected $want"
    done
}

# Bytes $3.. of file $1 from offset $2, count $3, as hex.
hexat() { dd if="$1" bs=1M iflag=skip_bytes,count_bytes skip="$2" count="$3" 2>/dev/null | od -An -v -tx1 | tr -d ' \n'; }

finish() {
    # (The sound libraries may keep folders of their own there; the tune's file must be gone.)
    local temp
    for temp in "$work"/tmp/run.*/; do
        [ ! -e "${temp}zem_chinese_bgm.tmp" ] ||
            fail "the run in $(cat "${temp%/}.dir") left its tune file in its temporary folder"
    done
    local failures
    failures=$(wc -l <"$work/.failures")
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}

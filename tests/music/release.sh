# The Linux program as players download it, and its sound.
#   release.sh needed   SRC FACTS PROGRAM   what the program needs at start-up: the C library,
#                                           the loader and libgcc_s (libm, libdl, libpthread,
#                                           librt at most)
#   release.sh versions SRC FACTS PROGRAM...  the symbol versions each program asks of them:
#                                           nothing after glibc 2.34 (Ubuntu 22.04 and its
#                                           family, Debian 12, Fedora 35, SteamOS)
#   release.sh hidden   SRC FACTS PROGRAM   a whole install with FluidSynth's folder covered by
#                                           the C library alone: it installs, silently
#   release.sh rendered SRC FACTS PROGRAM   a whole install with FluidSynth and a soundfont, the
#                                           sound to a file: the tune is heard from its beginning
# FACTS is the build's facts.json. Exit status 77 when this machine cannot run the check (no
# private mount namespace, no FluidSynth, no soundfont).
mode=$1
shift
factsfile=$2
program=$3
# The stand-in game and every fact come from the build under test, never from another build.
export RVK_FACTS=$factsfile
source "$(dirname "$0")/../e2e/lib.sh" "$1" "$program"
here=$(dirname "$0")
skip() {
    echo "skipped: $*"
    exit 77
}

fact() { python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$factsfile" "$1"; }

needed() { readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }

# run LABEL GAME [VAR=VALUE...]: one install in GAME with piped input, the temporary folders of
# its own, and whatever else given in the environment; PREFIX, when set, is a command (an array)
# that the program is run under. Leaves GAME/.out, GAME/.err and GAME/.status.
run() {
    local label=$1 game=$2
    shift 2
    local temp=$work/$label.temp
    mkdir -p "$temp"
    (cd "$game" && printf '1\n' | env temp="$temp" TMPDIR="$temp" XDG_RUNTIME_DIR="$temp" "$@" \
        "${prefix[@]}" "$program" >.out 2>.err)
    echo $? >"$game/.status"
    [ ! -e "$temp/zem_chinese_bgm.tmp" ] || fail "$label: the tune's file is still there after the run"
    [ ! -s "$game/.err" ] || fail "$label: the program wrote to standard error: $(head -c 300 "$game/.err")"
}

# The run installed the Chinese table as a player's would.
installed() {
    local label=$1 game=$2
    expect_status "$game" 0
    expect_has "$game" '\n完成！按任意键退出！\n'
    if [ "$(fact standin_digests)" = ON ]; then
        [ "$(digestof "$game/Data/sharedassets0.assets")" = "$(fact restore_digest)" ] ||
            fail "$label: the game file does not hold the Chinese table"
    fi
}

fluidsynthlibraries() {
    ldconfig -p 2>/dev/null | awk '/libfluidsynth\.so\.[23] / { print $NF }' | while read -r l; do readlink -f "$l"; done | sort -u
}

prefix=()
case $mode in
needed)
    [ -x "$program" ] || fail "no program at $program"
    list=$(needed)
    echo "NEEDED: $(echo $list)"
    echo "$list" | grep -qx 'libc\.so\.6' || fail "the program does not name the C library: is it the dynamic program?"
    for lib in $list; do
        case $lib in
        libc.so.6 | libm.so.6 | ld-linux-*.so.2 | libdl.so.2 | libpthread.so.0 | librt.so.1 | libgcc_s.so.1) ;;
        *) fail "the program needs $lib at start-up" ;;
        esac
    done
    ;;

versions)
    # Every versioned symbol the dynamic table asks for: glibc's no newer than 2.34, libgcc_s's
    # no newer than GCC 7's (every system named has a later one), and none of a C++ runtime,
    # which is linked in.
    for p in "${@:3}"; do
        [ -x "$p" ] || { fail "no program at $p"; continue; }
        table=$(objdump -T "$p") || { fail "objdump -T $p failed"; continue; }
        asked=$(echo "$table" | grep -oE '\([A-Z][A-Z0-9]*_[0-9][0-9.]*\)' | tr -d '()' | sort -uV)
        echo "$(basename "$p"): $(echo $asked)"
        echo "$asked" | grep -q '^GLIBC_' || fail "$p asks for no glibc symbol version: is it the dynamic program?"
        for v in $asked; do
            case $v in
            GLIBC_*) limit=GLIBC_2.34 ;;
            GCC_*) limit=GCC_7.0.0 ;;
            *) fail "$p asks for $v"; continue ;;
            esac
            [ "$(printf '%s\n%s\n' "$v" "$limit" | sort -V | tail -1)" = "$limit" ] ||
                fail "$p asks for $v, newer than $limit: $(echo "$table" | grep -F "($v)" | awk '{ print $NF }' | tr '\n' ' ')"
        done
    done
    ;;

hidden)
    unshare -m --propagation private true 2>/dev/null || skip "no private mount namespace here"
    # Each folder of a FluidSynth library is covered by a folder that holds only the program's
    # own libraries (those of them that live there) and the loader: FluidSynth, its sound
    # libraries and the C++ runtime of the system are all out of sight.
    stage=$work/stage
    mounts=""
    for folder in $(fluidsynthlibraries | xargs -r -n1 dirname | sort -u); do
        mkdir -p "$stage$folder"
        for path in $(ldd "$program" | awk '$2 == "=>" { print $3 }') \
            $(readelf -l "$program" | sed -n 's/.*interpreter: \(.*\)]/\1/p'); do
            real=$(readlink -f "$path")
            if [ "$(dirname "$real")" = "$folder" ]; then
                cp -L "$real" "$stage$folder/$(basename "$path")"
                cp -L "$real" "$stage$folder/$(basename "$real")" 2>/dev/null || true
            fi
        done
        mounts="$mounts mount --bind '$stage$folder' '$folder' &&"
    done
    [ -n "$mounts" ] || echo "note: no FluidSynth library on this machine; the run is as a player's without it"
    # The mounts last only as long as the namespace, which ends with the program.
    prefix=(unshare -m --propagation private sh -c "$mounts exec \"\$0\"")

    game=$work/game
    newgame "$game"
    run hidden "$game" RVK_AUDIODRIVER=file "RVK_AUDIOFILE=$work/hidden.wav"
    installed hidden "$game"
    [ ! -e "$work/hidden.wav" ] || fail "hidden: sound was made without FluidSynth"

    # The same run with FluidSynth in sight prints the same bytes.
    prefix=()
    control=$work/control
    newgame "$control"
    run control "$control" RVK_AUDIODRIVER=file "RVK_AUDIOFILE=$work/control.wav"
    installed control "$control"
    cmp -s "$game/.out" "$control/.out" || fail "the run without FluidSynth printed other bytes than the run with it"
    ;;

rendered)
    [ -n "$(fluidsynthlibraries)" ] || skip "no FluidSynth library on this machine"
    font=${RVK_SOUNDFONT:-}
    for f in /usr/share/sounds/sf2/default-GM.sf2 /usr/share/sounds/sf2/FluidR3_GM.sf2 /usr/share/sounds/sf2/TimGM6mb.sf2; do
        [ -n "$font" ] || { [ -e "$f" ] && font=$f; }
    done
    [ -n "$font" ] || skip "no General MIDI soundfont on this machine"
    command -v fluidsynth >/dev/null || skip "no fluidsynth program to render the reference with"
    game=$work/game
    newgame "$game"
    start=$(date +%s.%N)
    run rendered "$game" RVK_AUDIODRIVER=file "RVK_AUDIOFILE=$work/heard.wav" "RVK_SOUNDFONT=$font"
    seconds=$(python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$start" "$(date +%s.%N)")
    installed rendered "$game"
    [ -s "$work/heard.wav" ] || fail "rendered: no sound was written"
    # The tune's beginning, rendered offline with the same soundfont and gain.
    fluidsynth -n -i -q -g 0.5 -r 44100 -F "$work/reference.wav" "$font" "$(fact tune_mid)" \
        </dev/null >/dev/null 2>&1 || fail "the reference rendering failed"
    python3 "$here/heard.py" "$work/heard.wav" "$work/reference.wav" "$seconds" || fail "rendered: the tune was not heard"
    ;;

*)
    echo "usage: release.sh needed|versions|hidden|rendered SRC FACTS PROGRAM..." >&2
    exit 2
    ;;
esac
finish

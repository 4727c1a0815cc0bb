# The music's temporary file in real runs: there while the program runs, with the tune's bytes
# (or, left by an earlier run, as it was), and gone after every ending: completed, failed and
# declined. Each run gets a temporary folder of its own.
source "$(dirname "$0")/lib.sh" "$@"

tune=$src/res/tune.mid
name=zem_chinese_bgm.tmp

# The command (NUL-separated) that runs the installer with the temporary folder $1, named by
# "temp" alone: TMPDIR keeps naming the script's own folder, so a run that took TMPDIR instead
# would leave no file where it is looked for. Wine sets TEMP and TMP from its own registry when
# it starts a program, so on Windows a command processor sets "temp" and then starts the
# installer, which inherits it.
tempcommand() {
    if [ "$windows" = 1 ]; then
        local exe=${installer[$((${#installer[@]} - 1))]}
        printf '%s\0' "${installer[0]}" cmd /c "set temp=$(winepath -w "$1" 2>/dev/null)&& $(winepath -w "$exe" 2>/dev/null)"
    else
        printf '%s\0' env "temp=$1" "${installer[@]}"
    fi
}

# watch LABEL GAMEDIR TEMPDIR INPUT EXPECTED [--no-temp] [VAR=VALUE...]
# Runs the installer in GAMEDIR with the temporary folder TEMPDIR, named by "temp" (with
# --no-temp "temp" is unset and the settings that follow must name the folder). While the program waits at its menu the temporary file must
# hold the bytes of the file EXPECTED; then INPUT is typed, and once the program has ended the
# temporary file must be gone.
watch() {
    local label=$1 dir=$2 temp=$3 input=$4 expected=$5
    shift 5
    local fifo=$work/input.fifo
    rm -f "$fifo"
    mkfifo "$fifo"
    local command
    if [ "${1:-}" = --no-temp ]; then
        shift
        command=(env -u temp "$@" "${installer[@]}")
    else
        mapfile -d '' command < <(tempcommand "$temp")
        [ $# -eq 0 ] || command=(env "$@" "${command[@]}")
    fi
    (
        cd "$dir" || exit 99
        exec "${command[@]}" <"$fifo" >.out 2>.err
    ) &
    local pid=$!
    exec 3>"$fifo"
    if ! appears "$temp/$name"; then
        fail "$label: no temporary file while the program runs"
    elif ! cmp -s "$temp/$name" "$expected"; then
        fail "$label: the temporary file does not hold $(basename "$expected")"
    fi
    printf "$input" >&3
    exec 3>&-
    wait "$pid"
    echo $? >"$dir/.status"
    rm -f "$fifo"
    [ ! -e "$temp/$name" ] || fail "$label: the temporary file is still there after the run"
    # (Wine's own audio drivers may speak on standard error; the program never does.)
    [ "$windows" = 1 ] || [ ! -s "$dir/.err" ] ||
        fail "$label: the program wrote to standard error: $(head -c 300 "$dir/.err")"
}

game=$work/game
newgame "$game"
mkdir -p "$work/t1" "$work/t2" "$work/t3" "$work/t4" "$work/t5" "$work/my temp" "$work/empty"
sound=$work/heard.wav

# Completed: the stand-in game is installed. Where FluidSynth plays, its sound goes to a file
# here, which shows that the tune was heard during the run.
if [ "$windows" = 1 ]; then
    watch completed "$game" "$work/t1" '1\n' "$tune"
else
    watch completed "$game" "$work/t1" '1\n' "$tune" RVK_AUDIODRIVER=file "RVK_AUDIOFILE=$sound"
fi
expect_status "$game" 0
expect_has "$game" @texts/done
if [ "$windows" = 0 ] && [ -e /usr/share/sounds/sf2/FluidR3_GM.sf2 -o -e /usr/share/sounds/sf2/default-GM.sf2 ]; then
    if [ ! -s "$sound" ]; then
        echo "note: no FluidSynth output (a build without FluidSynth plays nothing)"
    else
        python3 -c '
import sys
data = open(sys.argv[1], "rb").read()[44:]
sys.exit(0 if len(data) > 44100 and any(data) else 1)' "$sound" || fail "completed: the tune made no sound"
    fi
fi

# Declined: the game file is changed outside the text now, so the install asks, and "n" ends
# the run.
printf 'X' | dd of="$game/Data/sharedassets0.assets" bs=1 seek=100 conv=notrunc status=none
watch declined "$game" "$work/t2" '1n\n' "$tune"
expect_status "$game" 0
expect_has "$game" '（Y/N）:'
expect_lacks "$game" '完成！'

# Failed: no game file here nor anywhere else.
watch failed "$work/empty" "$work/t3" '1\n' "$tune"
expect_status "$work/empty" 1
expect_has "$work/empty" '没有找到游戏文件'

# A file of that name left by a run that was killed: played as it is, never rewritten, and
# deleted at the end.
printf 'left behind by a run that was killed' >"$work/t4/$name"
cp "$work/t4/$name" "$work/left.bytes"
watch "earlier file" "$work/empty" "$work/t4" '1\n' "$work/left.bytes"
expect_status "$work/empty" 1

# A folder with a blank in its name: the file is made and removed there all the same.
watch "folder with a blank" "$work/empty" "$work/my temp" '1\n' "$tune"
expect_status "$work/empty" 1

if [ "$windows" = 0 ]; then
    # Without "temp" the folder comes from TMPDIR.
    watch TMPDIR "$work/empty" "$work/t5" '1\n' "$tune" --no-temp "TMPDIR=$work/t5"
    expect_status "$work/empty" 1
fi

finish

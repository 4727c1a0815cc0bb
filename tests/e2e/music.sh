# The music in real runs and the temporary folder. On Windows, where MCI plays files only, the
# tune's file is there while the program runs, with the tune's bytes (or, left by an earlier
# run, as it was), and gone after every ending: completed, failed and declined. Elsewhere the
# tune plays from memory: no file is made, read or removed, in the folder that temp, TMPDIR and
# XDG_RUNTIME_DIR name or anywhere else, and whatever another user plants at the old name (a
# FIFO, a file, a link) neither holds the run nor is touched. Each run gets a folder of its own.
source "$(dirname "$0")/lib.sh" "$@"

tune=$src/res/tune.mid
name=zem_chinese_bgm.tmp

# The command (NUL-separated) that runs the installer with the temporary folder $1, named by
# "temp" alone: TMPDIR keeps naming the script's own folder, so a run that took TMPDIR instead
# would leave no file where it is looked for. Wine sets TEMP and TMP from its own registry when
# it starts a program, so on Windows a command processor sets "temp" and then starts the
# installer, which inherits it.
tempcommand() {
    local exe=${installer[$((${#installer[@]} - 1))]}
    printf '%s\0' "${installer[0]}" cmd /c "set temp=$(winepath -w "$1" 2>/dev/null)&& $(winepath -w "$exe" 2>/dev/null)"
}

# watch LABEL GAMEDIR TEMPDIR INPUT EXPECTED (Windows)
# Runs the installer in GAMEDIR with the temporary folder TEMPDIR, named by "temp". While the
# program waits at its menu the temporary file must hold the bytes of the file EXPECTED; then
# INPUT is typed, and once the program has ended the temporary file must be gone.
watch() {
    local label=$1 dir=$2 temp=$3 input=$4 expected=$5 fifo
    fifo=$(mktemp -u "$work/input.XXXXXX")
    mkfifo "$fifo"
    local command
    mapfile -d '' command < <(tempcommand "$temp")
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
    printf -- "$input" >&3
    exec 3>&-
    wait "$pid"
    echo $? >"$dir/.status"
    rm -f "$fifo"
    [ ! -e "$temp/$name" ] || fail "$label: the temporary file is still there after the run"
}

# What a folder holds, links not followed: the name, kind and size of each entry.
listing() {
    (cd "$1" && find . -mindepth 1 -printf '%p %y %s\n' | sort) || echo "unreadable"
}

# play LABEL GAMEDIR TEMPDIR INPUT (POSIX)
# Runs the installer in GAMEDIR with temp, TMPDIR and XDG_RUNTIME_DIR all naming TEMPDIR and the
# sound going to $work/LABEL.wav. At the menu, once the tune has been heard where FluidSynth and
# a soundfont are there, and again once the program has ended, TEMPDIR must hold what it held
# before. INPUT is typed at the menu; a run that has not ended 60 s later is stopped and fails.
play() {
    local label=$1 dir=$2 temp=$3 input=$4
    local fifo sound=$work/$label.wav before
    before=$(listing "$temp")
    fifo=$(mktemp -u "$work/input.XXXXXX")
    mkfifo "$fifo"
    (
        cd "$dir" || exit 99
        exec env "temp=$temp" "TMPDIR=$temp" "XDG_RUNTIME_DIR=$temp" RVK_AUDIODRIVER=file "RVK_AUDIOFILE=$sound" \
            "${installer[@]}" <"$fifo" >.out 2>.err
    ) &
    local pid=$!
    exec 3>"$fifo"
    shows "$dir/.out" "\t键入相应的选项编号并回车：" || fail "$label: the menu did not appear"
    if [ -n "$heard" ]; then
        python3 -c '
import os, sys, time
for _ in range(300):
    if os.path.exists(sys.argv[1]) and os.path.getsize(sys.argv[1]) > 200000:
        sys.exit(0)
    time.sleep(0.1)
sys.exit(1)' "$sound" || fail "$label: the tune was not heard"
    fi
    [ "$(listing "$temp")" = "$before" ] || fail "$label: the temporary folder changed while the tune played"
    printf -- "$input" >&3
    exec 3>&-
    local waited
    for waited in $(seq 1 600); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "$label: the run did not end"
        kill -9 "$pid" 2>/dev/null
    fi
    wait "$pid"
    echo $? >"$dir/.status"
    rm -f "$fifo"
    [ "$(listing "$temp")" = "$before" ] || fail "$label: the temporary folder changed: $(listing "$temp")"
    [ ! -s "$dir/.err" ] || fail "$label: the program wrote to standard error: $(head -c 300 "$dir/.err")"
}

game=$work/game
newgame "$game"
mkdir -p "$work/t1" "$work/t2" "$work/t3" "$work/t4" "$work/my temp"

# The cases of each system go side by side; those that fail each have a game folder of their own
# whose asset file cannot be opened, a folder standing at its name: the run shows the menu and
# fails at the choice.
empty() { mkdir -p "$work/empty-$1/Data/sharedassets0.assets" && echo "$work/empty-$1"; }

# A whole run, LABEL DIR TEMP INPUT as play takes them, the tune heard as this system's build
# lets a test hear it: under wine its file in the temporary folder, here the sound itself.
runtune() { if [ "$windows" = 1 ]; then watch "$@" "$tune"; else play "$@"; fi; }

# Completed: the stand-in game is installed. Then declined: the game file is changed outside the
# text now, so the install asks, and "n" ends the run.
completed() {
    runtune completed "$game" "$work/t1" '1\n'
    expect_status "$game" 0
    expect_has "$game" @texts/done

    printf 'X' | dd of="$game/Data/sharedassets0.assets" bs=1 seek=100 conv=notrunc status=none
    runtune declined "$game" "$work/t2" '1\nn\n'
    expect_status "$game" 0
    expect_has "$game" '（Y/N）:'
    expect_lacks "$game" '完成！'
}

# Failed: the game file cannot be opened.
failed() {
    local dir
    dir=$(empty failed)
    runtune failed "$dir" "$work/t3" '1\n'
    expect_status "$dir" 1
    expect_has "$dir" '访问游戏文件失败'
}

if [ "$windows" = 1 ]; then
    # A file of that name left by a run that was killed: played as it is, never rewritten, and
    # deleted at the end. The folder is the user's own, which no other user can write.
    earlier() {
        local dir
        dir=$(empty earlier)
        printf 'left behind by a run that was killed' >"$work/t4/$name"
        cp "$work/t4/$name" "$work/left.bytes"
        watch "earlier file" "$dir" "$work/t4" '1\n' "$work/left.bytes"
        expect_status "$dir" 1
    }

    # A folder with a blank in its name: the file is made and removed there all the same.
    blank() {
        local dir
        dir=$(empty blank)
        watch "folder with a blank" "$dir" "$work/my temp" '1\n' "$tune"
        expect_status "$dir" 1
    }

    sidebyside completed failed earlier blank
    finish
    exit 0
fi

# Whether the tune is heard here: FluidSynth and a General MIDI soundfont.
heard=
if ldconfig -p 2>/dev/null | grep -q 'libfluidsynth\.so\.[23] ' &&
    { [ -e /usr/share/sounds/sf2/FluidR3_GM.sf2 ] || [ -e /usr/share/sounds/sf2/default-GM.sf2 ]; }; then
    heard=1
else
    echo "note: no FluidSynth or no soundfont here: the runs are silent, the folders are checked all the same"
fi

# Planted at the old name by another user of the machine. A FIFO held every run at its end (the
# music thread waited to open it, and the driver for the music thread); a file was played and
# deleted; a link was followed. Now each stays as it was, and the run ends as usual.
planted() {
    local plant=$1 folder=$work/plant-$1 dir
    dir=$(empty "plant-$plant")
    mkdir -p "$folder"
    case $plant in
    fifo) mkfifo "$folder/$name" ;;
    file) printf 'another user'\''s file' >"$folder/$name" ;;
    link)
        printf 'not the player'\''s' >"$work/target.txt"
        ln -s "$work/target.txt" "$folder/$name"
        ;;
    esac
    play "planted $plant" "$dir" "$folder" '1\n'
    expect_status "$dir" 1
    case $plant in
    file) [ "$(cat "$folder/$name")" = "another user's file" ] || fail "planted file: its contents changed" ;;
    link) [ "$(cat "$work/target.txt")" = "not the player's" ] || fail "planted link: the file it names changed" ;;
    esac
}

# With none of the variables set (sudo, su, ssh without a login manager, containers) the shared
# /tmp was taken. Its name is never reached now, nor any other name of the tune's: seen in the
# file calls the program makes, where strace can watch them.
novariables() {
    local dir
    dir=$(empty unset)
    if command -v strace >/dev/null && strace -f -o /dev/null true 2>/dev/null; then
        (cd "$dir" && printf '1\n' | env -u temp -u TMPDIR -u XDG_RUNTIME_DIR RVK_AUDIODRIVER=file \
            "RVK_AUDIOFILE=$work/unset.wav" strace -f -qq -e trace=%file -o "$work/unset.trace" "${installer[@]}" \
            >.out 2>.err)
        echo $? >"$dir/.status"
        expect_status "$dir" 1
        grep -q 'sharedassets0' "$work/unset.trace" || fail "unset: strace saw none of the program's file calls"
        ! grep -n "$name" "$work/unset.trace" >&2 || fail "unset: the program reached the tune's old name"
    else
        echo "note: strace cannot watch a program here: the run without the variables is not traced"
    fi
}

sidebyside completed failed 'planted fifo' 'planted file' 'planted link' novariables

finish

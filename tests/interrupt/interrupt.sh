# Interrupts sent to the real program (POSIX only: Windows' console control events cannot be
# sent to a program under wine from here). Arguments: the source folder, the interposer library,
# the installer.
interposer=$2
set -- "$1" "${@:3}"
source "$(dirname "$0")/../e2e/lib.sh" "$@"

template=$work/template
newgame "$template"
original=$(digestof "$template/Data/sharedassets0.assets")

game() {
    mkdir -p "$1/Data"
    cp --sparse=always "$template/Data/sharedassets0.assets" "$1/Data/sharedassets0.assets"
}

# Sets "temp" to a fresh temporary folder for the run in $1, and "command" to what starts it.
prepare() {
    temp=$(mktemp -d "$work/tmp/run.XXXXXX")
    echo "$1" >"$temp.dir"
    withtemp "$temp"
}

# Between the text and the zero fill: the signal waits until the region is whole and read back,
# then ends the run with the signal's own status, before the completion text.
for sig in 15 2 1; do
    dir=$work/between$sig
    game "$dir"
    prepare "$dir"
    (cd "$dir" && printf '1\n' | env LD_PRELOAD="$interposer" RVK_INTERRUPT_SIGNAL=$sig "${command[@]}" >.out 2>.err)
    echo $? >"$dir/.status"
    expect_status "$dir" $((128 + sig))
    [ "$(digestof "$dir/Data/sharedassets0.assets")" = "$rvk_restore_digest" ] ||
        fail "signal $sig between the writes: the region is not the whole Chinese table"
    expect_lacks "$dir" '完成！'
    [ ! -e "$temp/zem_chinese_bgm.tmp" ] || fail "signal $sig between the writes: the tune's file was left behind"
done

# At the menu nothing is held: the run ends at once, nothing is written.
for sig in 2 15 1; do
    dir=$work/menu$sig
    game "$dir"
    prepare "$dir"
    mkfifo "$dir/.in"
    (cd "$dir" && exec "${command[@]}" <.in >.out 2>.err) &
    pid=$!
    exec 3>"$dir/.in"
    prompt=$(console '\t键入相应的选项编号并回车：')
    for _ in $(seq 1 300); do
        grep -qF "$prompt" "$dir/.out" 2>/dev/null && break
        sleep 0.1
    done
    grep -qF "$prompt" "$dir/.out" || fail "signal $sig at the menu: the menu never came"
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
    [ ! -e "$temp/zem_chinese_bgm.tmp" ] || fail "signal $sig at the menu: the tune's file was left behind"
done

finish

# --help and --version (-h; /? on Windows) print at once and end with status 0, without the
# dedication or any question, wherever the program is started; other arguments are ignored.
source "$(dirname "$0")/lib.sh" "$@"

exe=${installer[${#installer[@]} - 1]}
digest=$(dirname "$exe")/7rvk-digest${exe##*7rvk-installer}
launcher=("${installer[@]:0:${#installer[@]}-1}")

# Runs program $2 with the arguments $3... in folder $1 and no input; leaves .out and .status.
runwith() {
    local dir=$1 program=$2
    shift 2
    (cd "$dir" && "${launcher[@]}" "$program" "$@" </dev/null >.out 2>.err)
    echo $? >"$dir/.status"
}

mkdir -p "$work/empty"
helps=(--help -h)
[ "$windows" = 1 ] && helps+=(/?)
for a in "${helps[@]}" "--version"; do
    runwith "$work/empty" "$exe" "$a"
    expect_status "$work/empty" 0
    expect_lacks "$work/empty" @dedication
    expect_lacks "$work/empty" '没有找到游戏文件'
    case $a in
    --version) expect_output "$work/empty" "7rvk-installer $rvk_version_text\n" ;;
    *)
        expect_has "$work/empty" "7rvk-installer：《塔维萨》7RVK简体中文汉化包-$rvk_version_text\n"
        expect_has "$work/empty" '1.安装游戏汉化'
        expect_has "$work/empty" '2.还原游戏英文'
        expect_has "$work/empty" '7rvktest'
        if [ "$windows" = 1 ]; then expect_has "$work/empty" '\t--help、-h、/?\t'; else expect_lacks "$work/empty" '/?'; fi
        ;;
    esac
    # The first argument that asks decides; any before it is ignored.
    runwith "$work/empty" "$exe" game "$a" --version
    expect_status "$work/empty" 0
done

# Any other argument is ignored: the run is a run (here it ends at the menu, the input closed).
# Each in a game folder of its own, side by side.
newgame "$work/template"
other() {
    local game=$work/game$1
    copygame "$work/template" "$game"
    runwith "$game" "$exe" "$2"
    expect_status "$game" 1
    expect_output "$game" @dedication @normal-screen '\n'
}
others=("other 1 --install" "other 2 1" "other 3 -v")
[ "$windows" = 0 ] && others+=("other 4 /?")  # a path here, not an option
sidebyside "${others[@]}"

# 7rvk-digest takes the same two.
if [ -e "$digest" ]; then
    runwith "$work/empty" "$digest" --version
    expect_status "$work/empty" 0
    expect_output "$work/empty" "7rvk-digest $rvk_version_text\n"
    runwith "$work/empty" "$digest" -h
    expect_status "$work/empty" 0
    expect_has "$work/empty" 'usage: 7rvk-digest FILE...'
else
    fail "no 7rvk-digest beside the installer ($digest)"
fi

finish

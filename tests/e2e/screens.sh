# The screens as a player and a tester see them, compared byte for byte with the stored golden
# bytes: tests/golden/dedication.gbk, then normal-screen.gbk (the banner rows, a line end and
# the menu) or test-screen.gbk. lib.sh gives them the Windows build's CR LF form.
source "$(dirname "$0")/lib.sh" "$@"

# Nothing goes to standard error. Under wine one thing differs from Windows, and is allowed:
# wine's sound driver reports that this machine has no sound card (lines "ALSA lib ..."; Windows
# has its own drivers, and the music is silent either way). The program starts no command
# processor, so nothing may come from one.
check_stderr() {
    local err
    if [ "$windows" = 1 ]; then
        err=$(grep -v '^ALSA lib ' "$1/.err" | tr -d '\r')
        [ -z "$err" ] || fail "$1: unexpected standard error: $err"
    else
        [ ! -s "$1/.err" ] || fail "$1: standard error: $(cat "$1/.err")"
    fi
}

screen() {
    local mode=$1 dir=$work/$1
    mkdir -p "$dir"
    # A game folder: a player's holds the game file (any bytes, as the input ends at the menu).
    [ $mode = normal ] && mkdir "$dir/Data" && echo x >"$dir/Data/sharedassets0.assets"
    [ $mode = test ] && mkdir "$dir/7rvktest"
    # The region file is read after the screen: the screen shows the built-in positions.
    [ $mode = test ] && printf '0x10\n0x20\n' >"$dir/7rvktest/pos.txt"
    runin "$dir" ''
    # The input ends at the menu.
    expect_output "$dir" @dedication "@$mode-screen" '\n'
    expect_status "$dir" 1
    check_stderr "$dir"
}

# A file named 7rvktest switches test mode on as well as a folder.
testfile() {
    local dir=$work/file
    mkdir -p "$dir"
    echo x >"$dir/7rvktest"
    runin "$dir" '2\n'
    expect_output "$dir" @dedication @test-screen @texts/menu-reprompt '\n'
}

sidebyside 'screen normal' 'screen test' testfile

finish

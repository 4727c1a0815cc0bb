# The game file changed under the installer while it waits at its menu, on real files: renamed
# away with another put in its place (what rsync and editors that save by rename do), a link to
# another file put in its place, and a byte changed with the time of the last write set back.
# The file checked is the file written, or nothing is written.
source "$(dirname "$0")/lib.sh" "$@"

template=$work/template
newgame "$template"
original=$(digestof "$template/Data/sharedassets0.assets")
game() { copygame "$template" "$1"; }

# Starts the installer in the game folder $1 with its input from a pipe that fd 3 writes to, and
# waits for its menu; the early digest is done by then.
atmenu() {
    local dir=$1
    newrun "$dir"
    mkfifo "$dir/.in"
    (cd "$dir" && "${command[@]}" <.in >.out 2>.err; echo $? >.status) &
    exec 3>"$dir/.in"
    shows "$dir/.out" '\t键入相应的选项编号并回车：' || fail "$dir: the menu never came"
}
# Types $1 (printf format), then ends the input and waits for the run to end.
typeandend() {
    printf -- "$1" >&3
    exec 3>&-
    wait
}
# The run in $1 was refused with code 2 and wrote nothing.
refused() {
    expect_status "$1" 1
    expect_has "$1" @texts/message-2 @texts/exit-prompt
    expect_lacks "$1" '完成！'
}

# Each case below has a game folder of its own; the cases run side by side.

# Renamed away, and a fresh copy put at the path: neither file is written.
renamed() {
    local dir=$work/renamed
    game "$dir"
    atmenu "$dir"
    mv "$dir/Data/sharedassets0.assets" "$dir/old.assets"
    cp --sparse=always "$template/Data/sharedassets0.assets" "$dir/Data/sharedassets0.assets"
    typeandend '1\n'
    refused "$dir"
    [ "$(digestof "$dir/old.assets")" = "$original" ] || fail "renamed: the file renamed away was written"
    [ "$(digestof "$dir/Data/sharedassets0.assets")" = "$original" ] || fail "renamed: the file now at the path was written"
}

# Renamed away, and a link to another file put at the path.
linked() {
    local dir=$work/linked
    game "$dir"
    atmenu "$dir"
    mv "$dir/Data/sharedassets0.assets" "$dir/old.assets"
    cp --sparse=always "$template/Data/sharedassets0.assets" "$dir/other.assets"
    ln -s ../other.assets "$dir/Data/sharedassets0.assets"
    typeandend '1\n'
    refused "$dir"
    [ "$(digestof "$dir/old.assets")" = "$original" ] || fail "linked: the file renamed away was written"
    [ "$(digestof "$dir/other.assets")" = "$original" ] || fail "linked: the file the link leads to was written"
}

# A byte changed and the time of the last write put back as it was (touch -r): the file no
# longer matches, so the question is asked; "n" leaves it as the change left it.
timeback() {
    local dir=$work/timeback asset changed
    game "$dir"
    atmenu "$dir"
    asset=$dir/Data/sharedassets0.assets
    touch -r "$asset" "$dir/.stamp"
    printf 'X' | dd of="$asset" bs=1 seek=100 conv=notrunc status=none
    touch -r "$dir/.stamp" "$asset"
    [ "$(stat -c %Y "$asset")" = "$(stat -c %Y "$dir/.stamp")" ] || fail "timeback: the time was not set back"
    changed=$(digestof "$asset")
    typeandend '1\nn\n'
    expect_status "$dir" 0
    expect_has "$dir" @texts/checking @texts/install-prompt
    expect_lacks "$dir" '完成！'
    [ "$(digestof "$asset")" = "$changed" ] || fail "timeback: the declined install wrote"
}

sidebyside renamed linked timeback
finish

# A game file already in the state a choice asks for: said so, nothing written (the file's time
# of change stays), no question, status 0 after the key.
source "$(dirname "$0")/lib.sh" "$@"

template=$work/template
newgame "$template"
stamp() { stat -c '%s %y' "$1/Data/sharedassets0.assets"; }

# Restore on the game as released: it is English already. The "y" after the choice is never read.
english() {
    local game=$work/english before
    copygame "$template" "$game"
    before=$(stamp "$game")
    runin "$game" '2y\n'
    expect_status "$game" 0
    expect_output "$game" @dedication @normal-screen @texts/checking @texts/already-english
    [ "$(stamp "$game")" = "$before" ] || fail "restoring an English file wrote to it"
}

# Install, then install again: the second says the Chinese text is there already.
twice() {
    local game=$work/twice before installed
    copygame "$template" "$game"
    runin "$game" '1\n'
    expect_status "$game" 0
    expect_has "$game" @texts/done
    installed=$(digestof "$game/Data/sharedassets0.assets")
    [ "$installed" = "$rvk_restore_digest" ] || [ "$rvk_standin_digests" != 1 ] ||
        fail "the install did not leave the restore digest"
    before=$(stamp "$game")
    runin "$game" '1n\n'
    expect_status "$game" 0
    expect_output "$game" @dedication @normal-screen @texts/checking @texts/already-installed
    [ "$(stamp "$game")" = "$before" ] || fail "installing on an installed file wrote to it"
}

sidebyside english twice
finish

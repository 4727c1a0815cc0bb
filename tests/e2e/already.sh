# A game file already in the state a choice asks for: said so, nothing written (the file's time
# of change stays), no question, status 0 after the key.
source "$(dirname "$0")/lib.sh" "$@"

game=$work/game
newgame "$game"
asset=$game/Data/sharedassets0.assets
stamp() { stat -c '%s %y' "$asset"; }

# Restore on the game as released: it is English already. The "y" after the choice is never read.
before=$(stamp)
runin "$game" '2y\n'
expect_status "$game" 0
expect_output "$game" @dedication @normal-screen @texts/checking @texts/already-english
[ "$(stamp)" = "$before" ] || fail "restoring an English file wrote to it"

# Install, then install again: the second says the Chinese text is there already.
runin "$game" '1\n'
expect_status "$game" 0
expect_has "$game" @texts/done
installed=$(digestof "$asset")
[ "$installed" = "$rvk_restore_digest" ] || [ "$rvk_standin_digests" != 1 ] ||
    fail "the install did not leave the restore digest"
before=$(stamp)
runin "$game" '1n\n'
expect_status "$game" 0
expect_output "$game" @dedication @normal-screen @texts/checking @texts/already-installed
[ "$(stamp)" = "$before" ] || fail "installing on an installed file wrote to it"

finish

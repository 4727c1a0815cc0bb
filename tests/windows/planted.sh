# Programs planted in a game folder, as a mod loader or another user leaves them there: a
# winmm.dll and an rstrtmgr.dll (loaded by wine when a native override asks for it, as Windows
# loads a DLL beside a program that imports it) and mode.bat, mode.com and mode.exe (which a
# command processor runs for "mode con" from the current folder). Each leaves a mark beside itself
# when it runs. A whole install, and runs of the other two programs, leave no mark, the
# installer's winmm comes from the system folder when the music starts, and its Restart Manager
# from there when it looks for the running game.
# Arguments: the source folder, wine, the installer, 7rvk-convert, 7rvk-digest, the planted
# winmm.dll, the marker program, the program that imports winmm.
convert=$4 digest=$5 planteddll=$6 marker=$7 importer=$8
set -- "$1" "$2" "$3"
source "$(dirname "$0")/../e2e/lib.sh" "$@"

overrides="$WINEDLLOVERRIDES;winmm=n,b;rstrtmgr=n,b"
game=$work/game
newgame "$game"
cp "${installer[1]}" "$game/7rvk-installer.exe"
cp "$convert" "$game/7rvk-convert.exe"
cp "$digest" "$game/7rvk-digest.exe"
cp "$importer" "$game/importer.exe"
plant() {
    cp "$planteddll" "$game/winmm.dll"
    cp "$planteddll" "$game/rstrtmgr.dll"
    cp "$marker" "$game/mode.exe"
    cp "$marker" "$game/mode.com"
    printf '@echo ran>"%%~dp0mode.bat.ran"\r\n' >"$game/mode.bat"
}
# The marks left in the game folder, whatever the case of their names.
marks() { find "$game" -maxdepth 1 -iname '*.ran' -printf '%f ' | sort; }
plant

# The planted DLL is loaded here into a program that imports winmm; without that, this wine
# could not show the fault at all.
(cd "$game" && WINEDLLOVERRIDES=$overrides wine "$game/importer.exe" >/dev/null 2>&1)
case $(marks) in
*[Ww][Ii][Nn][Mm][Mm].[Dd][Ll][Ll].ran*) ;;
*) fail "the planted winmm.dll is not loaded even into a program that imports winmm: this wine cannot show the fault" ;;
esac
# (Whether this wine's command processor runs a planted mode.com is only reported.)
rm -f "$game"/*.ran "$game"/*.RAN
(cd "$game" && WINEDLLOVERRIDES=$overrides wine "$game/importer.exe" "mode con cols=123 lines=40" >/dev/null 2>&1)
echo "note: a command processor's \"mode con\" here leaves: $(marks)"
rm -f "$game"/*.ran "$game"/*.RAN
rm "$game/importer.exe"

# A whole install, with the loader's record of every DLL it loads.
(cd "$game" && printf '1\n' |
    WINEDLLOVERRIDES=$overrides WINEDEBUG=-all,+loaddll wine "$game/7rvk-installer.exe" >.out 2>.err)
echo $? >"$game/.status"
expect_status "$game" 0
expect_has "$game" @texts/done
[ "$(digestof "$game/Data/sharedassets0.assets")" = "$rvk_restore_digest" ] ||
    fail "the install did not write the Chinese table"
[ -z "$(marks)" ] || fail "the installer ran what was planted: $(marks)"
loaded=$(grep -i 'winmm' "$game/.err" | grep -i 'loaded')
echo "$loaded" | grep -qi 'system32\\\\winmm.dll' ||
    fail "the installer did not load the system's winmm when the music started: $(grep -i loaded "$game/.err" | head -c 600)"
! echo "$loaded" | grep -vi 'system32' | grep -q . || fail "the installer loaded another winmm: $loaded"
loaded=$(grep -i 'rstrtmgr' "$game/.err" | grep -i 'loaded')
echo "$loaded" | grep -qi 'system32\\\\rstrtmgr.dll' ||
    fail "the installer did not load the system's Restart Manager before the write: $(grep -i loaded "$game/.err" | head -c 600)"
! echo "$loaded" | grep -vi 'system32' | grep -q . || fail "the installer loaded another rstrtmgr: $loaded"

# The other two programs, in the same folder.
rm -f "$game"/*.ran "$game"/*.RAN
plant
cp "$src/res/chinese-tester.csv" "$game/table.csv"
(cd "$game" && WINEDLLOVERRIDES=$overrides wine "$game/7rvk-digest.exe" 'Data\sharedassets0.assets' >.digest 2>&1)
grep -q "$rvk_restore_digest" "$game/.digest" || fail "7rvk-digest did not run: $(head -c 300 "$game/.digest")"
(cd "$game" && WINEDLLOVERRIDES=$overrides wine "$game/7rvk-convert.exe" table.csv >.convert 2>&1)
[ -s "$game/.convert" ] || fail "7rvk-convert did not run"
[ -z "$(marks)" ] || fail "7rvk-digest or 7rvk-convert ran what was planted: $(marks)"

finish

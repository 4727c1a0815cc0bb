# Started outside the game's folder: the game found in a Steam library (on Linux in the home
# folder, under wine by the registry's SteamPath and InstallPath), beside the program, several
# at once, or nowhere; and the run going on in the folder taken as if started there.
source "$(dirname "$0")/lib.sh" "$@"

if [ "$windows" = 1 ]; then
    # A prefix of its own: the Steam values written to its registry must not reach the runs of
    # other scripts, which share the suite's prefix.
    export WINEPREFIX=$work/prefix
    wineboot -i >/dev/null 2>&1
    wineserver -w
fi

newgame "$work/template"
template=$work/template/Data/sharedassets0.assets
tablehex=$(head -c 64 "$rvk_chinese_csv" | od -An -v -tx1 | tr -d ' \n')

# A folder as the program shows it: the real name, on Windows the wine path.
shown() {
    if [ "$windows" = 1 ]; then winepath -w "$(realpath "$1")" 2>/dev/null; else realpath "$1"; fi
}
# $1 as a printf format that prints it as it is.
literal() { printf '%s' "$1" | sed 's/\\/\\\\/g; s/%/%%/g'; }
notfound='当前文件夹中没有游戏文件Data\\sharedassets0.assets。\n'
# The question for the one folder $1 found.
question() { printf '%s' "${notfound}找到游戏文件夹：$(literal "$(shown "$1")")\\n是否使用这个文件夹？（Y/N）:"; }

installed() { [ "$(hexat "$1/Data/sharedassets0.assets" "$rvk_region_start" 64)" = "$tablehex" ]; }

# Runs the program $3 (a copy of the installer) in folder $1 with input $2, as runin runs the
# installer.
runcopy() {
    local dir=$1 input=$2 copy=$3 temp
    temp=$(mktemp -d "$work/tmp/run.XXXXXX")
    echo "$dir" >"$temp.dir"
    if [ "$windows" = 1 ]; then
        (cd "$dir" && printf -- "$input" |
            "${installer[0]}" cmd /c "set temp=$(winepath -w "$temp" 2>/dev/null)&& $(winepath -w "$copy" 2>/dev/null)" \
                >.out 2>.err)
    else
        (cd "$dir" && printf -- "$input" | env "temp=$temp" "$copy" >.out 2>.err)
    fi
    echo $? >"$dir/.status"
}

# Steam's folder $1 with a libraryfolders.vdf that lists the libraries $2... (and itself first).
steamfolder() {
    local steam=$1 lib
    shift
    mkdir -p "$steam/steamapps/common"
    {
        printf '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n' "$(shown "$steam" | sed 's/\\/\\\\/g')"
        local n=1
        for lib in "$@"; do
            mkdir -p "$lib/steamapps/common"
            printf '\t"%d"\n\t{\n\t\t"path"\t\t"%s"\n\t\t"apps"\n\t\t{\n\t\t\t"2415010"\t\t"1"\n\t\t}\n\t}\n' "$n" \
                "$(shown "$lib" | sed 's/\\/\\\\/g')"
            n=$((n + 1))
        done
        printf '}\n'
    } >"$steam/steamapps/libraryfolders.vdf"
}

# Where Steam is: on Linux the home folder's usual folder, under wine the registry values.
if [ "$windows" = 1 ]; then
    steam=$work/Steam
    steamfolder "$steam" "$work/sdcard"
    # As Steam writes it: forward slashes, lower case.
    steampath=$(shown "$steam" | tr '\\' / | tr 'A-Z' 'a-z')
    wine reg add 'HKCU\Software\Valve\Steam' /v SteamPath /t REG_SZ /d "$steampath" /f >/dev/null 2>&1 ||
        fail "the SteamPath value could not be written"
else
    steam=$HOME/.local/share/Steam
    steamfolder "$steam" "$work/sdcard"
    # The old name of the same folder, a link: the library is looked in once.
    mkdir -p "$HOME/.steam"
    ln -s "$steam" "$HOME/.steam/steam"
fi

# Where a library keeps the game, as the program names it: the library's real name, then the
# game's folder below it with the system's separators.
libgame() {
    if [ "$windows" = 1 ]; then printf '%s\\steamapps\\common\\Tarvessa' "$(shown "$1")"; else printf '%s/steamapps/common/Tarvessa' "$(realpath "$1")"; fi
}

# The runs below start from folders of their own that hold no game, side by side where the
# libraries they look in stay the same: the game is put in a library only once the run that must
# find nothing has ended, and the registry changed only after every run that reads it.
program=$(dirname "${installer[${#installer[@]} - 1]}")
game=$work/sdcard/steamapps/common/TARVESSA
beside=$work/beside
exe=$(basename "${installer[${#installer[@]} - 1]}")

# Nothing anywhere: code 23 before the menu, naming the folder started in, the program's folder
# and both libraries, each once; status 1 after the key.
nowhere() {
    local dir=$work/nowhere folder
    mkdir -p "$dir"
    runin "$dir" '1\n'
    expect_status "$dir" 1
    expect_has "$dir" "没有找到游戏文件Data\\\\sharedassets0.assets。已经找过以下文件夹：\\n$(
        for folder in "$(shown "$dir")" "$(shown "$program")" "$(libgame "$steam")" "$(libgame "$work/sdcard")"; do
            printf '\\t%s\\n' "$(literal "$folder")"
        done)请把本程序放到Tarvessa文件夹"
    expect_has "$dir" @texts/exit-prompt
    expect_lacks "$dir" '请选择功能'
    [ ! -e "$dir/Data/sharedassets0.assets" ] || fail "a missing asset file was created"
}

# The program in a game folder of its own, to be started by its full path from another folder.
besidegame() {
    copygame "$work/template" "$beside"
    cp "${installer[${#installer[@]} - 1]}" "$beside/$exe"
}
sidebyside nowhere besidegame

# The game in the second library, its folder named in capitals (found in any case on Linux).
mkdir -p "$game"
copygame "$work/template" "$game"

# One folder found, "y", and the install goes on there; once installed, the same run says so and
# writes nothing.
found() {
    local dir=$work/found
    mkdir -p "$dir"
    runin "$dir" 'y\n1\n'
    expect_status "$dir" 0
    expect_has "$dir" @dedication "$(question "$game")"
    expect_has "$dir" @normal-screen @texts/checking @texts/done
    installed "$game" || fail "the game found in the Steam library was not installed"
    [ ! -e "$dir/Data" ] || fail "something was written where the program was started"

    runin "$dir" 'y\n1\n'
    expect_status "$dir" 0
    expect_has "$dir" @texts/checking @texts/already-installed
}

# "n": as if nothing were found.
declined() {
    local dir=$work/declined
    mkdir -p "$dir"
    runin "$dir" 'n\n'
    expect_status "$dir" 1
    expect_has "$dir" "$(question "$game")" '没有找到游戏文件'
    expect_lacks "$dir" '请选择功能'
}

# Started by its full path from another folder, the program's own folder comes first, the Steam
# library second; "1" takes the program's.
besidefirst() {
    local dir=$work/besidefirst
    mkdir -p "$dir"
    runcopy "$dir" '1\n1\n' "$beside/$exe"
    expect_status "$dir" 0
    expect_has "$dir" "${notfound}找到了以下几个游戏文件夹：\\n\\t1：$(literal "$(shown "$beside")")\\n\\t2：$(literal "$(shown "$game")")\\n"
    expect_has "$dir" @texts/done
    installed "$beside" || fail "the game beside the program was not installed"
}

# 0 takes none.
besidenone() {
    local dir=$work/besidenone
    mkdir -p "$dir"
    runcopy "$dir" '0\n' "$beside/$exe"
    expect_status "$dir" 1
    expect_has "$dir" '没有找到游戏文件'
}
sidebyside found declined besidefirst besidenone

if [ "$windows" = 1 ]; then
    # The machine's InstallPath alone leads to Steam as well.
    wine reg delete 'HKCU\Software\Valve\Steam' /v SteamPath /f >/dev/null 2>&1
    wine reg add 'HKLM\SOFTWARE\WOW6432Node\Valve\Steam' /v InstallPath /t REG_SZ /d "$(shown "$steam")" /f \
        >/dev/null 2>&1 || fail "the InstallPath value could not be written"
    mkdir -p "$work/installpath"
    runin "$work/installpath" 'n\n'
    expect_has "$work/installpath" "$(question "$game")"
fi

finish

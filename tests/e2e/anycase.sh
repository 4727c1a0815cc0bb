# The game's names in other letter cases, as a game folder copied from Windows or a tester's
# files named there may have them: found as Windows finds them, on both builds.
source "$(dirname "$0")/lib.sh" "$@"

template=$work/template
newgame "$template"

# Normal mode: "data/SharedAssets0.assets" is the asset file.
normal() {
    local game=$work/game
    mkdir -p "$game/data"
    cp --sparse=always "$template/Data/sharedassets0.assets" "$game/data/SharedAssets0.assets"
    runin "$game" '1\n'
    expect_status "$game" 0
    expect_has "$game" @texts/checking @texts/done
    [ "$(digestof "$game/data/SharedAssets0.assets")" = "$rvk_restore_digest" ] || fail "the install did not find data/SharedAssets0.assets"
    [ ! -e "$game/Data" ] || fail "a folder Data was made beside data"
}

# Test mode: "7RVKTest/english.csv" and "7RVKTest/POS.TXT".
tester() {
    local tester=$work/tester header
    mkdir -p "$tester/DATA" "$tester/7RVKTest"
    cp --sparse=always "$template/Data/sharedassets0.assets" "$tester/DATA/sharedassets0.ASSETS"
    printf '"NumberId","StringId","Text","CharacterId","FabricEventString","FabricFilePath"\r\n"1","UI_1","x","","",""\r\n' \
        >"$tester/7RVKTest/english.csv"
    printf '0x%x\n0x%x\n' "$rvk_region_start" "$rvk_region_end" >"$tester/7RVKTest/POS.TXT"
    runin "$tester" '1\n'
    expect_status "$tester" 0
    expect_has "$tester" @test-screen
    expect_has "$tester" @texts/done
    header=$(printf 'NumberId,StringId,Text,CharacterId,FabricEventString,FabricFilePath\n1,UI_1,x,,,\n' | od -An -v -tx1 | tr -d ' \n')
    [ "$(hexat "$tester/DATA/sharedassets0.ASSETS" "$rvk_region_start" 80)" = "$header" ] ||
        fail "test mode did not write english.csv's table into DATA/sharedassets0.ASSETS"
}

# Two names that differ from the asked one only in case, and none exact: neither is taken, so
# the folder holds no game file.
both() {
    local both=$work/both
    mkdir -p "$both/data" "$both/DATA"
    cp --sparse=always "$template/Data/sharedassets0.assets" "$both/data/sharedassets0.assets"
    cp --sparse=always "$template/Data/sharedassets0.assets" "$both/DATA/sharedassets0.assets"
    if [ "$windows" = 0 ]; then  # a Windows folder cannot hold both names
        runin "$both" '1\n'
        expect_status "$both" 1
        expect_has "$both" '没有找到游戏文件'
    fi
}

sidebyside normal tester both

finish

# A player's runs: install, restore, and the asset file missing.
source "$(dirname "$0")/lib.sh" "$@"

template=$work/template
newgame "$template"
original=$(digestof "$template/Data/sharedassets0.assets")
size=$(stat -c %s "$template/Data/sharedassets0.assets")

# Install: the stand-in is the supported release, so no question is asked. Then restore: the
# file holds this version's Chinese table, again no question.
installrestore() {
    local game=$work/game
    local asset=$game/Data/sharedassets0.assets
    copygame "$template" "$game"
    runin "$game" '1\n'
    expect_status "$game" 0
    expect_has "$game" @texts/checking
    expect_lacks "$game" '（Y/N）:'
    expect_has "$game" @texts/done
    [ "$(hexat "$asset" "$rvk_region_start" 68)" = "$(head -c 68 "$rvk_chinese_csv" | od -An -v -tx1 | tr -d ' \n')" ] ||
        fail "the Chinese table is not at the region's start"
    [ "$(stat -c %s "$asset")" = "$size" ] || fail "install changed the file's length"
    [ "$(hexat "$asset" $((rvk_region_end - 1)) 1)" = 00 ] || fail "the region's last byte is not zero"

    runin "$game" '2\n'
    expect_status "$game" 0
    expect_lacks "$game" '（Y/N）:'
    expect_has "$game" @texts/done
    [ "$(digestof "$asset")" = "$original" ] || fail "restore did not give back the original file"
}

# Installing twice: the second run finds the installed file, says so and writes nothing; the
# "n" after the choice is never read as an answer.
twice() {
    local game=$work/twice installed
    copygame "$template" "$game"
    runin "$game" '1\n'
    installed=$(digestof "$game/Data/sharedassets0.assets")
    runin "$game" '1n\n'
    expect_status "$game" 0
    expect_has "$game" @texts/checking @texts/already-installed
    expect_lacks "$game" '（Y/N）:'
    [ "$(digestof "$game/Data/sharedassets0.assets")" = "$installed" ] || fail "a second install changed the file"
}

# No game file here, beside the program or in a Steam library: code 23 before the menu, naming
# the folder, and nothing is created.
nogame() {
    local empty=$work/empty
    mkdir -p "$empty"
    runin "$empty" '1\n'
    expect_status "$empty" 1
    expect_has "$empty" '没有找到游戏文件'
    expect_lacks "$empty" '请选择功能'
    [ ! -e "$empty/Data/sharedassets0.assets" ] || fail "a missing asset file was created"
}

# Input that ends at the menu writes nothing and ends with status 1.
menuends() {
    local game=$work/menuends
    copygame "$template" "$game"
    runin "$game" 'abc\n'
    expect_status "$game" 1
    expect_has "$game" @texts/menu-reprompt
    expect_digest "$original" "$game"
}

sidebyside installrestore twice nogame menuends

finish

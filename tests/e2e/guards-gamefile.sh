# What a careless player has for a game file, on real files: another release of the game, a
# folder or (POSIX only) a pipe at the asset file's path. Every case is refused with its own
# message before anything is written, and none hangs the program. A write that fails halfway is
# reported as a partial write.
source "$(dirname "$0")/lib.sh" "$@"

template=$work/template
newgame "$template"

# Normal mode on another release: the text asset lies 4096 bytes further on. The digest does not
# match; the player answers Y, and the installer still finds no table where it would write.
release() {
    copygame "$template" "$work/release"
    dd if="$template/Data/sharedassets0.assets" of="$work/release/Data/sharedassets0.assets" bs=1M \
        iflag=skip_bytes,count_bytes oflag=seek_bytes skip="$rvk_region_start" seek=$((rvk_region_start + 4096)) \
        count=$((rvk_region_end - rvk_region_start)) conv=notrunc,sparse status=none
    head -c 4096 /dev/zero | dd of="$work/release/Data/sharedassets0.assets" bs=4096 oflag=seek_bytes \
        seek="$rvk_region_start" conv=notrunc status=none
    local before
    before=$(digestof "$work/release/Data/sharedassets0.assets")
    runin "$work/release" '1\ny\n'
    expect_refused "$work/release" message-11-normal
    expect_has "$work/release" '（Y/N）:'
    expect_digest "$before" "$work/release"
}

# A folder where the asset file should be: code 2 at once, no digest, no question.
assetfolder() {
    mkdir -p "$work/assetfolder/Data/sharedassets0.assets"
    runin "$work/assetfolder" '1\n'
    expect_refused "$work/assetfolder" message-2
    expect_lacks "$work/assetfolder" '（Y/N）:'
}

# POSIX only: a pipe at the asset's path must not hang the program.
fifo() {
    mkdir -p "$work/fifo/Data"
    mkfifo "$work/fifo/Data/sharedassets0.assets"
    local temp command
    newrun "$work/fifo"
    (cd "$work/fifo" && printf '1\n' | timeout 60 "${command[@]}" >.out 2>.err)
    echo $? >"$work/fifo/.status"
    [ "$(cat "$work/fifo/.status")" != 124 ] || fail "a pipe at the asset's path hung the program"
    expect_refused "$work/fifo" message-2
}

# POSIX only: a write that fails halfway (here the file size limit, which ends the Chinese
# table's write 100 KiB in) is reported as a partial write, and a restore puts the English table
# back.
partial() {
    local part=$work/partial original
    copygame "$template" "$part"
    original=$(digestof "$part/Data/sharedassets0.assets")
    (ulimit -f $(((rvk_region_start + 102400) / 1024)) && runin "$part" '1\n')
    expect_refused "$part" message-14-normal
    runin "$part" '2\ny\n'
    expect_status "$part" 0
    expect_digest "$original" "$part"
}

if [ "$windows" = 0 ]; then
    sidebyside release assetfolder fifo partial
else
    sidebyside release assetfolder
fi

finish

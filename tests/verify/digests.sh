#!/bin/bash
# The digests the build expects, recomputed from the stand-in game: the asset file as
# tools/make-standin-game makes it, and the same file after the installer's write of the Chinese
# table (the table at the text region's start, zero bytes up to its end). A changed table or
# stand-in must not leave stale digests in cmake/digests.cmake.
# Usage: digests.sh SOURCE_DIR FACTS (the build's generated/facts.json: tables, region, digests)
set -u
src=$1
export RVK_FACTS=$2
facts=$(python3 "$src/tools/buildfacts.py" --shell) || exit 1
eval "$facts"
# shellcheck disable=SC2154 # the rvk_ names are the build's facts, which the eval sets
english=$rvk_english_csv table=$rvk_chinese_csv \
    wantinstall=$rvk_install_digest wantrestore=$rvk_restore_digest \
    regionstart=$rvk_region_start regionend=$rvk_region_end
work=$(mktemp -d "${TMPDIR:-/tmp}/rvk-digests.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$src/tools/make-standin-game" --english "$english" "$work/game" >/dev/null || { echo "make-standin-game failed"; exit 1; }
asset=$work/game/Data/sharedassets0.assets
size=$(stat -c %s "$asset")
install=$(md5sum "$asset" | cut -c1-32 | tr a-f A-F)

tablesize=$(stat -c %s "$table")
zeros=$((regionend - regionstart - tablesize))
if [ "$zeros" -lt 0 ] || [ "$size" -lt "$regionend" ]; then
    echo "the table ($tablesize bytes) does not fit the region of the stand-in ($size bytes)"
    exit 1
fi
dd if="$table" of="$asset" bs=1M seek="$regionstart" oflag=seek_bytes conv=notrunc status=none
head -c "$zeros" /dev/zero |
    dd of="$asset" bs=1M seek=$((regionstart + tablesize)) oflag=seek_bytes conv=notrunc iflag=fullblock status=none
[ "$(stat -c %s "$asset")" = "$size" ] || { echo "writing the table changed the file's length"; exit 1; }
restore=$(md5sum "$asset" | cut -c1-32 | tr a-f A-F)

fail=0
if [ "$install" != "$wantinstall" ]; then
    echo "install digest: the build has $wantinstall, the stand-in game has $install"
    fail=1
fi
if [ "$restore" != "$wantrestore" ]; then
    echo "restore digest: the build has $wantrestore, the stand-in game with $table has $restore"
    fail=1
fi
[ "$fail" = 0 ] || echo "update the stand-in digests in cmake/digests.cmake"
exit $fail

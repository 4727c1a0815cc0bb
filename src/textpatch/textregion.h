// The text region of the asset file and the write into it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "errortype.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "textpatch/gamelayout.h"

namespace rvk {

// The rules a region is held to, alike wherever it is checked (test mode and the translator's
// check of a tester's table, the check of a game file, the write): it can lie inside a file only
// when it runs forward from an offset of 0 or more; it lies inside a file of length bytes when it
// ends there at the latest; it holds its room of bytes (0 when it can lie inside no file); and it
// can hold a text table only when that room takes the header line.
inline bool regionvalid(const textregion& region) { return region.start >= 0 && region.end >= region.start; }
inline bool regioninside(const textregion& region, std::int64_t length) {
    return regionvalid(region) && length >= 0 && region.end <= length;
}
inline std::uint64_t regionroom(const textregion& region) {
    return regionvalid(region) ? static_cast<std::uint64_t>(region.end - region.start) : 0;
}
inline bool roomforheader(const textregion& region) {
    return regionroom(region) >= std::string_view(tableheader).size();
}

// The failure record of an asset file that could not be opened or written, by its cause:
// gamefilemissing, gamefileinuse (detail: the name of the program that has it, where it is
// known), gamefiledenied and gamefilereadonly (detail: the file's absolute path, where the file
// system gives it), each with the system's error number;
// gamefilechanged for a path that no longer names the file opened; gamefilestalled for a disk
// that stopped answering; gamefile for anything else.
errortype assetfailure(const fileerror& why);

// Opens and holds the asset file for update. Raises assetfailure's record when it cannot be
// opened (missing, no regular file, held by another installer, no rights).
std::unique_ptr<updatefile> openasset(filesystem& fs);

// Whether a text of textsize bytes can go into the region of the opened asset file: raises
// regionoutside when the region does not lie inside the file, texttoolong when the text is longer
// than the region.
void checkroom(updatefile& file, const textregion& region, std::uint64_t textsize);

// Whether the region of the opened file is the text asset: raises regionoutside when the region
// does not lie inside the file, misfit when the bytes before it hold no length record that fits it
// (the number is the length found, -1 when the region starts too early to have one; the bytes are
// the end it gives, as 0x...), notatable when it does not begin with a text table's header line,
// gamefileunreadable (with the system's error number) when a read of the file fails, gamefile when
// it cannot be positioned. The misfit of a region a tester named is notextasset; of the built-in
// region in a game file in none of the states the installer knows, gameupdated.
void checktextasset(updatefile& file, const textregion& region, std::int32_t misfit);

// Runs checks on the opened asset file before anything is written into it. Once the file's disk
// has stopped answering (see watchedfile.h), the answers a check failed on were none (no length,
// no stamp, no bytes): whatever the check raised, the failure raised is gamefilestalled.
template <class checksfn>
auto beforewrite(updatefile& file, checksfn checks) -> decltype(checks()) {
    try {
        return checks();
    } catch (const errortype&) {
        if (file.stalled()) throw errortype{errorcode::gamefilestalled};
        throw;
    }
}

// What a write must find its file to be right before the first byte: the stamp the file had when
// its check began (the digest; test mode's checks of the region), and for a file whose state the
// digest does not prove (none of the known ones, or test mode's) the code of the refusal when the
// length record before the region no longer fits it (0: the digest is the proof).
struct checkedfile {
    filestamp stamp;
    std::int32_t misfit = 0;
};

// Writes text at region.start and zero bytes up to region.end into the opened asset file, makes
// sure it was handed to the disk, reads it back and closes the file. Interrupts are held from the
// first byte written until the region has been read back.
// Raises, before anything is written (gamefilestalled for any of these once the file's disk has
// stopped answering): regionoutside when the region does not lie inside the file,
// texttoolong when the text is longer than the region, notatable when the region does not begin
// with a text table's header line (only a text table is ever overwritten), gamefileunreadable when
// that line cannot be read, assetfailure's record when the file cannot be written (startwrite
// refused: read-only, no rights, in use; gamefilechanged when its path no longer names it),
// gamefilechanged when, once write access is had, its stamp is not checked.stamp, and
// checktextasset's records where checked.misfit asks for the record to be held to the region
// again. Raises gamefileunwritten when the first write puts nothing into the file, and
// partwritten when a write, the flush, the read-back or the close fails after bytes were written,
// each with the system's error of the write where it gave one.
void writeregion(updatefile& file, const textregion& region, std::string_view text, interrupts& intr,
                 const checkedfile& checked);

}  // namespace rvk

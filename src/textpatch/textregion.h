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

// The failure record of an asset file that could not be opened or written, by its cause: 19 it
// is missing, 20 another program has it (detail: that program's name where it is known), 21 the
// user lacks the rights, 22 it is read-only, each with the system's error number; 2 for anything
// else.
errortype assetfailure(const fileerror& why);

// Opens and holds the asset file for update. Raises assetfailure's record when it cannot be
// opened (missing, no regular file, held by another installer, no rights).
std::unique_ptr<updatefile> openasset(filesystem& fs);

// Whether a text of textsize bytes can go into the region of the opened asset file: raises 9 when
// the region does not lie inside the file, 10 when the text is longer than the region.
void checkroom(updatefile& file, const textregion& region, std::uint64_t textsize);

// Whether the region of the opened file is the text asset: raises 9 when the region does not lie
// inside the file, misfit when the four bytes before it hold no length record that fits it (the
// number is the length found, -1 when the region starts too early to have one; the bytes are the
// end it gives, as 0x...), 11 when it does not begin with a text table's header line, 2 when the
// file cannot be read. The misfit of a region a tester named is 16 (notextasset); of the built-in
// region in a game file in none of the states the installer knows, 24 (gameupdated).
void checktextasset(updatefile& file, const textregion& region, std::int32_t misfit);

// Writes text at region.start and zero bytes up to region.end into the opened asset file, makes
// sure it was handed to the disk, reads it back and closes the file. Interrupts are held from the
// first byte written until the region has been read back.
// Raises, before anything is written: 9 when the region does not lie inside the file, 10 when
// the text is longer than the region, 11 when the region does not begin with a text table's
// header line (only a text table is ever overwritten), assetfailure's record when the file
// cannot be written (startwrite refused: read-only, no rights, in use, no longer at its path).
// Raises 14 when a write, the flush, the read-back or the close fails after bytes were written.
void writeregion(updatefile& file, const textregion& region, std::string_view text, interrupts& intr);

}  // namespace rvk

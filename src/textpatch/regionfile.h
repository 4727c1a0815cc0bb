// Test mode's region file: the positions of the text region as a tester gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errortype.h"
#include "platform/files.h"
#include "textpatch/textregion.h"

namespace rvk {

// The most bytes a region file may hold; a longer one is refused unread.
inline constexpr std::size_t regionfilemost = 65536;

// The failure record of a refused region file (regionfile), naming its fault.
errortype posrefusal(posfault f);

// The region file's bytes, read as the form testers are told to write: white space, a UTF-8
// byte-order mark at the very start, "0x" or "0X" and 1 to 16 hexadecimal digits, white space,
// the same for the end, white space to the end. Both positions replace region's; a file of white
// space alone leaves region as it is. Anything else is a fault, and region is unchanged.
std::optional<posfault> parseregionfile(std::string_view bytes, textregion& region);

// Reads test mode's region file at path (a name as the file seam takes it) whole. Absent:
// returns false and region keeps its positions. Otherwise returns true with the positions the
// file gives, or raises posrefusal's record when it cannot be read or does not hold
// the form; nothing is written before that.
bool readregionfile(filesystem& fs, const std::string& path, textregion& region);

}  // namespace rvk

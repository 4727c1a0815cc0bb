// Test mode's region file: the positions of the text region as a tester gives them.
#pragma once

#include <iosfwd>

#include "textpatch/textregion.h"

namespace rvk {

// Test mode's file with the region's positions, relative to the game's root folder.
inline constexpr const char* regionfilepath = "7rvktest\\pos.txt";

// Reads "0x<start>" and "0x<end>" (hexadecimal, any white space around them) into region.
// A position changes only when its number was read whole; the first item that cannot be read
// ends reading. Reports nothing.
void readregionfile(std::istream& in, textregion& region);

}  // namespace rvk

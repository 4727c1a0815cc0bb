// Test mode: a tester's text table converted and installed.
#pragma once

#include <string>

#include "platform/files.h"
#include "textpatch/textregion.h"

namespace rvk {

// The tester's table, relative to the game's root folder.
inline constexpr const char* testtablepath = "7rvktest\\English.csv";

// Opens and holds the asset file (errortype 2 if it cannot be), then converts the tester's table
// at path (relative to the root folder) in memory and writes it into the region by writeregion.
// Raises 13 when the table cannot be read (missing, no regular file, a read error) and 12 when it
// converts to no row at all, both before anything is written.
void installfromcsv(const std::string& path, const textregion& region, filesystem& fs, interrupts& intr);

}  // namespace rvk

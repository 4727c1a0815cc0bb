// Test mode: a tester's text table converted and installed.
#pragma once

#include <functional>
#include <string>

#include "platform/files.h"
#include "platform/interrupts.h"
#include "textpatch/tablecheck.h"
#include "textpatch/textregion.h"

namespace rvk {

// Opens and holds the asset file (errortype 2 if it cannot be), opens the tester's table at path
// (relative to the root folder; 13 if it cannot be), holds the region against the asset file (9,
// 16 and 11 of checktextasset), then reads the table once and converts it in memory, within the
// room of the region, and refuses it as refusalof says (13 on a read error, 17, 18, 10, 12). All
// of that before anything is written. Then hands what it will write to beforewrite and writes
// exactly the converted bytes it checked into the region by writeregion.
void installfromcsv(const std::string& path, const textregion& region, filesystem& fs, interrupts& intr,
                    const std::function<void(const tablecheck&)>& beforewrite = {});

}  // namespace rvk

// Test mode's whole install as the driver makes it, for the tests of its parts.
#pragma once

#include <functional>
#include <string>

#include "platform/files.h"
#include "platform/interrupts.h"
#include "textpatch/tablecheck.h"
#include "textpatch/textregion.h"

namespace rvk::test {

// The asset file opened and held, the tester's table at path prepared against it and handed to
// shown (what the driver prints), then written. Raises what each step raises.
inline void installfromcsv(const std::string& path, const textregion& region, filesystem& fs, interrupts& intr,
                           const std::function<void(const tablecheck&)>& shown = {}) {
    auto asset = openasset(fs);
    const preparedtable table = preparetable(path, region, fs, *asset);
    if (shown) shown(table.check);
    writeregion(*asset, region, table.text, intr);
}

}  // namespace rvk::test

// Test mode's whole install as the driver makes it, for the tests of its parts.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "errortype.h"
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
    const checkedfile checked{asset->stamp(), errorcode::notextasset};
    const preparedtable table = preparetable(path, region, fs, *asset);
    if (shown) shown(table.check);
    writeregion(*asset, region, table.text, intr, checked);
}

// The asset file opened and written at once: the file as it is now is the file checked.
inline void writefresh(filesystem& fs, const textregion& region, std::string_view text, interrupts& intr) {
    auto asset = openasset(fs);
    writeregion(*asset, region, text, intr, {asset->stamp()});
}

}  // namespace rvk::test

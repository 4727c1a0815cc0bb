#include "textpatch/installfromcsv.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "errortype.h"
#include "textpatch/convertcsv.h"

namespace rvk {

namespace {

// The most bytes that can be written from the region's start without leaving the region or the
// file. A converted table longer than this is refused by writetext whatever it holds, so the
// conversion stops there instead of taking memory for a table that will never be written.
std::size_t room(updatefile& asset, const textregion& region) {
    const std::int64_t length = asset.length();
    std::int64_t last = std::min(region.end, length);
    if (region.start < 0 || last <= region.start) return 0;
    const std::uint64_t n = static_cast<std::uint64_t>(last - region.start);
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(n, std::numeric_limits<std::size_t>::max() - 1));
}

}  // namespace

void installfromcsv(const std::string& path, const textregion& region, filesystem& fs, interrupts& intr) {
    // The asset file first: when it cannot be had, the tester's table is never opened.
    auto asset = openasset(fs);

    // Read as raw bytes: the converter leaves whatever follows a row's last field (the CR of a
    // CR LF) unread, so no line-end translation is needed, and a control byte in a table cannot
    // cut it short the way a text-mode read would. Only a regular file is read: a device would
    // never end.
    auto file = fs.openread(path);
    if (!file) throw errortype{errorcode::testtable};
    inputstream table(*file);

    std::string text;
    if (convertcsv(table, text, room(*asset, region)) && table.readerror())
        throw errortype{errorcode::testtable};  // a table read only in part is never written
    file.reset();
    // A table of no row would put a bare header where the game's whole text was.
    if (text == tableheader) throw errortype{errorcode::emptytable};

    // A table that outgrew the room is handed over as it is: the writer's own checks refuse it
    // (region outside the file, or text too long) before anything is written.
    writetext(*asset, region, text, intr);
}

}  // namespace rvk

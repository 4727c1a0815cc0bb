#include "textpatch/installfromcsv.h"

#include <string>

#include "errortype.h"
#include "textpatch/convertcsv.h"

namespace rvk {

void installfromcsv(const std::string& path, const textregion& region, filesystem& fs, interrupts& intr,
                    const std::function<void(const tablecheck&)>& beforewrite) {
    // The asset file first: when it cannot be had, the tester's table is never opened.
    auto asset = openasset(fs);
    // Only a regular file is read: a device would never end.
    auto table = fs.openread(path);
    if (!table) throw errortype{errorcode::testtable};
    // A region that is not the text asset is refused before the table is read: the room the table
    // is measured against would be wrong.
    checktextasset(*asset, region, errorcode::notextasset);

    tablecheck c;
    c.region = region;
    c.opened = true;
    // Read once, as raw bytes (the converter leaves whatever follows a row's last field, the CR
    // of a CR LF, unread): what is written is exactly what was checked, whatever happens to the
    // file meanwhile. The conversion stops as soon as the table outgrows the room.
    std::string text;
    convertcsv(*table, text, static_cast<std::size_t>(c.room()), c.stats);
    table.reset();
    c.refusal = refusalof(c);
    if (c.refusal) throw refusalerror(c);
    if (beforewrite) beforewrite(c);
    writeregion(*asset, region, text, intr);
}

}  // namespace rvk

// The translator's check: a tester's table converted as test mode converts it, without any game
// file, and what the conversion kept, dropped and why, and whether test mode would write it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "platform/files.h"
#include "textpatch/convertcsv.h"
#include "textpatch/textregion.h"

namespace rvk {

// Where the region a table is measured against comes from.
enum class regionsource {
    builtin,        // the built-in region (no region file named)
    posfile,        // the region file named, read as test mode reads pos.txt
    posunreadable,  // a region file was named but cannot be opened: the built-in region, as test mode
};

// What test mode would make of a table.
struct tablecheck {
    textregion region;
    regionsource from = regionsource::builtin;
    bool opened = false;     // the table is a regular file and could be opened
    bool readerror = false;  // a read of it failed before its end
    convertstats stats;
    std::int32_t refusal = 0;  // the code test mode would raise, 0 when it would write the table

    // Bytes the region holds; 0 for a region that lies inside no file.
    std::uint64_t room() const;
    // Whether the region can lie inside a file at all (test mode raises 9 for one that cannot).
    bool regionvalid() const { return region.start >= 0 && region.end >= region.start; }
};

// The code test mode raises for a table with these facts, in test mode's own order: 13 when the
// table cannot be read, 12 when it converts to no row, 9 when the region lies inside no file, 10
// when the converted table is longer than the region; 0 when none applies. Whether the region
// lies inside the game file and begins with its text table (9 and 11 there) needs the game file
// and is not part of the check.
std::int32_t refusalof(const tablecheck& c);

// The region test mode would use: the built-in one, or the one in the file pos (a name as the
// file seam takes it) read exactly as test mode reads 7rvktest\pos.txt.
void readregion(filesystem& fs, const std::string* pos, tablecheck& c);

// Converts the opened table, appending the game's form to output when given, and fills in the
// counts, the read error and the refusal.
void checkconversion(inputfile& table, std::ostream* output, tablecheck& c);

}  // namespace rvk

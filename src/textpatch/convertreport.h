// The translator's check: a tester's table converted as test mode converts it, without any game
// file, and a report of what the conversion kept, dropped and why, and whether test mode would
// write it.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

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

// The report of a check: GBK lines for the console, each ended by LF, the last one saying what test
// mode would do. With outputwritten, a line says that the converted table was written.
std::string reportof(const tablecheck& c, bool outputwritten = false);

// The first line of a table as the report shows it: printable ASCII as it is, every other byte
// escaped (\r, \t, \xNN), so that no byte of the table can disturb the console.
std::string showline(const std::string& bytes);

// The file the converted table is written to.
class tablesink {
public:
    virtual ~tablesink() = default;  // closes the file if still open
    virtual std::ostream& stream() = 0;
    // Writes out what is buffered and closes the file: false when any write failed.
    virtual bool close() = 0;
};

// The files the program writes, beside the file seam that it reads through.
class outputfiles {
public:
    virtual ~outputfiles() = default;
    // Whether the two names lead to one existing file.
    virtual bool same(const std::string& a, const std::string& b) = 0;
    // The file at path created, or emptied when it exists, for writing; null when it cannot be.
    virtual std::unique_ptr<tablesink> create(const std::string& path) = 0;
};

// The program: `7rvk-convert [--pos FILE] TABLE [OUTPUT]` with args as given after the program's
// name. Prints the report (or the usage line) to console and returns the exit status: 0 when
// test mode would write the table, 1 when it would refuse it, 2 for a wrong command line or an
// output that cannot be written.
int runconvert(const std::vector<std::string>& args, filesystem& fs, outputfiles& files, std::ostream& console);

}  // namespace rvk

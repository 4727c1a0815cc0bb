// The check of a tester's table that test mode makes before it writes, and that the translator's
// check makes without any game file: what the conversion kept, dropped and why, and whether test
// mode writes it; and test mode's preparation of the table against the game file.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "errortype.h"
#include "platform/files.h"
#include "textpatch/convertcsv.h"
#include "textpatch/textregion.h"

namespace rvk {

// Where the region a table is measured against comes from.
enum class regionsource {
    builtin,        // the built-in region (no region file)
    posfile,        // a region file, read as test mode reads pos.txt
    posunreadable,  // a region file was named but is not there: the built-in region, as test mode
};

// What test mode makes of a table.
struct tablecheck {
    textregion region;
    regionsource from = regionsource::builtin;
    bool opened = false;  // the table is a regular file and could be opened
    convertstats stats;
    std::int32_t refusal = 0;  // the code test mode raises, 0 when it writes the table
    errortype posrefusal{0};   // regionfile when the region file named is refused

    // Bytes the region holds; 0 for a region that lies inside no file.
    std::uint64_t room() const { return regionroom(region); }
};

// The code test mode raises for a table with these facts, in test mode's own order: regionfile
// for a region file it refuses; testtable when the table cannot be read; regionoutside when the
// region lies inside no file; notatable when it has no room for a table's header line; notutf8
// when the table is UTF-16 or the part of it read (up to where it outgrew the region) is not
// UTF-8; noheader when its first line is not the export header; then, as far as it was read,
// bomintable for a byte-order mark inside it, notexportform for rows not in the export form and
// changedrows for rows a spreadsheet changed; texttoolong when the converted table is longer than
// the region; emptytable when it converts to no row; 0 when none applies. Whether the region lies
// inside the game file and is its text asset (regionoutside, notextasset and notatable there)
// needs the game file and is test mode's alone.
std::int32_t refusalof(const tablecheck& c);

// The failure record of the check's refusal, naming what its message names: for emptytable why
// no row was kept (the number, one of emptywhy), for notutf8 the first row that is not UTF-8
// (the number) and the encoding the table is in when it can be told (the detail: "UTF-16"), for
// bomintable, notexportform and changedrows how many rows (the number) and the first of them
// (the detail, as rowsdetail writes it).
errortype refusalerror(const tablecheck& c);

// Rows named in a failure record's detail: one a line, the row's number, a tab, what is wrong
// with it (rowkind), a tab and its StringId; and read back.
enum class rowkind : char { notexport = 'x', bom = 'b', empty = 'e', number = 'n' };
struct namedrow {
    std::uint64_t row = 0;
    rowkind kind = rowkind::notexport;
    std::string id;
};
void rowsdetail(std::string& detail, const rowlist& rows, rowkind kind);
std::vector<namedrow> rowsofdetail(const std::string& detail);

// Why a table converts to no row, as far as its lines tell: its fields lost their quotes (lines
// cut short without a single double quote, as a spreadsheet saves them), it has CR line ends only
// (one line, dropped as the header), or neither.
namespace emptywhy {
inline constexpr std::int64_t unknown = 0;
inline constexpr std::int64_t unquoted = 1;
inline constexpr std::int64_t crlines = 2;
}  // namespace emptywhy
std::int64_t emptyreason(const convertstats& s);

// Whether the table is UTF-16: it begins with UTF-16's byte-order mark (Excel's "Unicode text"),
// or its first line has a zero byte in every other place (UTF-16 without a mark).
bool utf16table(const convertstats& s);

// The region test mode would use: the built-in one, or the one in the file pos (a name as the
// file seam takes it) read exactly as test mode reads 7rvktest\pos.txt; a refused file is noted
// in posrefusal, with the built-in region.
void readregion(filesystem& fs, const std::string* pos, tablecheck& c);

// Converts the opened table once, appending the game's form to output when given, and fills in
// the counts and the refusal. With allrows, every row of the lists is listed.
void checkconversion(inputfile& table, std::ostream* output, tablecheck& c, bool allrows = false);

// Whether the refusal is one for rows the conversion did not understand or must not take, of
// which nothing is written anywhere: bomintable, notexportform, changedrows.
bool rowsrefused(std::int32_t code);

// A tester's table made ready for the region of the game file: what its check found, and the
// converted bytes, which are exactly the bytes checked.
struct preparedtable {
    tablecheck check;
    std::string text;
};

// Test mode's preparation, before anything is written: opens the tester's table at path
// (relative to the root folder; testtable if it cannot be opened), holds the region against the
// opened asset file (regionoutside, notextasset and notatable of checktextasset), then reads the
// table once and converts it in memory, within the room of the region, and refuses it as
// refusalof says (testtable on a read error, notutf8, noheader, texttoolong, emptytable).
preparedtable preparetable(const std::string& path, const textregion& region, filesystem& fs, updatefile& asset);

}  // namespace rvk

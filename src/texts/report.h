// The check of a tester's table as 7rvk-convert reports it and as test mode sums it up before it
// writes: GBK lines for the console.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/outputfile.h"
#include "textpatch/against.h"
#include "textpatch/repair.h"
#include "textpatch/tablecheck.h"

namespace rvk {

// The report of a check: GBK lines for the console, each ended by LF, the last one saying what test
// mode would do. With outputwritten, a line says that the converted table was written; with
// outputdropped, that it was not, for the rows it does not understand; with all, every row of a
// list is listed on a line of its own.
std::string reportof(const tablecheck& c, bool outputwritten = false, bool all = false, bool outputdropped = false);

// What test mode is about to write, before it writes: the region (from 7rvktest\pos.txt when
// posfile), the rows kept, the rows and lines dropped, the size and the room left.
std::string testsummary(const tablecheck& c, bool posfile);

// The report of a repair: how the table was read and what was made of it (the output written), or
// why it was refused (nothing written). Rows a spreadsheet changed refuse it unless held, that
// is compared with the export it came from (see againstreport).
std::string repairreportof(const repairresult& r, bool held = false);

// The comparison of a saved table with the export it came from (named as the console shows it):
// every difference of the first rows that differ and the count of the rest, or that none does,
// and the warnings.
std::string againstreport(const againstresult& a, const std::string& exportname, bool all);

// A field or line of a tester's table (UTF-8) as the console shows it: its text in the console's
// encoding, control characters and bytes that are not UTF-8 escaped (see showntext). With cut, the
// bytes were kept up to a count, and a character cut short at the end is left out.
std::string showfield(const std::string& bytes, bool cut);

// A line of a file as the console shows it: printable ASCII as it is, every other byte escaped
// (\r, \t, \xNN), so that no byte of a file can disturb the console.
std::string showline(const std::string& bytes);

// The usage lines and the lines of the report, each ended by a line feed. Numbers are decimal,
// region positions hexadecimal with 0x as pos.txt writes them.
namespace texts::report {
extern const char* const usage;
std::string version(const char* text);
// The first line as shown (see showfield), with the count of its bytes when only a part is shown.
std::string firstline(const std::string& shown, std::uint64_t bytes, bool whole);
extern const char* const bom;
extern const std::string noheader;
// No LF in the whole file, which holds crs CR bytes: one line, all of it dropped.
std::string onelinefile(std::uint64_t crs);
// CR bytes inside the first line of a file that does have an LF.
std::string headercr(std::uint64_t crs);
// Rows that are not UTF-8: their count and the first of them; or a UTF-16 table.
std::string notutf8(const rowlist& rows, bool utf16);
std::string rows(std::uint64_t n);
std::string voiceover(std::uint64_t n);
// Rows of a list, after what they are: their count and the rows listed, each with its StringId
// when it has one; each on a line of its own with onebyone.
std::string rowsline(const char* what, const rowlist& rows, bool onebyone);
extern const char* const notexportrows;
extern const char* const emptyrows;
extern const char* const badnumbers;
extern const char* const bomrows;
// Rows not in the export form without any double quote.
std::string unquoted(std::uint64_t n);
// The rows a failure record's detail names (see rowsdetail), of count in all, as a message
// lists them: "第5行（ID_UI_5）、第9行……".
std::string namedrows(const std::string& detail, std::int64_t count);
std::string blanklines(std::uint64_t n);
std::string size(std::uint64_t bytes);
extern const char* const posunreadable;
// A region file named that test mode refuses, and why.
std::string posrefused(const errortype& e);
// Where a region comes from, as the region line names it.
extern const char* const builtinregion;
extern const char* const posregion;
extern const char* const testposregion;
// The region; room only for a region that can lie inside a file.
std::string region(std::int64_t start, std::int64_t end, const char* from, bool valid, std::uint64_t room);
std::string fits(std::uint64_t left);
std::string overflows(std::uint64_t over);
extern const char* const written;
// The output not written: the table has rows that nothing is made of.
extern const char* const notwritten;
// What test mode would do: write the table, or refuse it with the code.
extern const char* const accepted;
std::string refusal(std::int32_t code);
// An output that could not be written: what failed, why, and the system's error number.
std::string outputfailed(const writeerror& e);
// The outputs never written: the table, the region file, the export it is held to, the game
// file, anything but a regular file, the file the report itself goes to, a link the system makes
// for an open file, a link that leads nowhere, and a file that is no table.
extern const char* const outputistable;
extern const char* const outputispos;
extern const char* const outputisagainst;
extern const char* const outputisgame;
extern const char* const outputnotfile;
extern const char* const outputisconsole;
extern const char* const outputsystemlink;
extern const char* const outputunresolved;
extern const char* const outputnottable;
// Test mode's summary begins with this line.
extern const char* const willwrite;
// The search of a game file for its text asset: the region as pos.txt takes it (no other byte),
// and the reports of one found, of none or several found (the first of them listed), of a file
// that cannot be read.
std::string posfile(std::int64_t start, std::int64_t end);
// The report names where pos.txt goes in the way of the system's paths.
std::string locatedone(std::int64_t start, std::int64_t end, bool windows);
std::string locatefailed(std::uint64_t count, const std::vector<textregion>& found);
// After locatedone: what a build of the pack for that release is configured with (the region, the
// file's digest before an install, its Steam build where known), as cmake -D settings, and how the
// digest after an install is had.
std::string releasefacts(const textregion& region, const std::string& digest, const std::string& buildid);
extern const char* const locateunreadable;
// The repair: the encoding read (and the tab between fields); its refusals, each with the count
// of lines and the line numbers listed; what it made; and why it could not read the table.
std::string encoding(tableencoding e, char separator);
std::string badbytes(tableencoding e, const rowlist& rows);
extern const char* const zerobytes;
// The first line as read, what is wrong with it and what it names (a separator, a column).
std::string badheader(headerfault why, const std::string& header, const std::string& detail);
std::string wrongfields(const rowlist& rows);
std::string unclosed(std::uint64_t row);
std::string changedrows(const rowlist& empty, const rowlist& number);
extern const char* const notrepaired;
std::string repaired(std::uint64_t rows);
std::string linebreaks(const rowlist& rows);
std::string bomdropped(const rowlist& rows);
std::string notesdropped(const std::vector<std::string>& notes);
// The repaired table is written; intestfolder when that is 7rvktest's English.csv already.
std::string repairwritten(bool intestfolder);
// --against: the export could not be read, or is not a table; the saved table differs.
extern const char* const exportunreadable;
extern const char* const exportrefused;
extern const char* const againstrefused;
extern const char* const repairunreadable;
// A table read whole (by the repair, or by the conversion held to an export) larger than most
// bytes: nothing repaired, or converted.
std::string toolarge(std::uint64_t most, bool repair);
}  // namespace texts::report

}  // namespace rvk

// The translator's check as 7rvk-convert reports it: GBK lines for the console.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textpatch/tablecheck.h"

namespace rvk {

// The report of a check: GBK lines for the console, each ended by LF, the last one saying what test
// mode would do. With outputwritten, a line says that the converted table was written.
std::string reportof(const tablecheck& c, bool outputwritten = false);

// The first line of a table as the report shows it: printable ASCII as it is, every other byte
// escaped (\r, \t, \xNN), so that no byte of the table can disturb the console.
std::string showline(const std::string& bytes);

// The usage lines and the lines of the report, each ended by a line feed. Numbers are decimal,
// region positions hexadecimal with 0x as pos.txt writes them.
namespace texts::report {
extern const char* const usage;
// The first line as shown (see showline), with the count of its bytes when only a part is shown.
std::string firstline(const std::string& shown, std::uint64_t bytes, bool whole);
extern const char* const unusualheader;
// No LF in the whole file, which holds crs CR bytes: one line, all of it dropped.
std::string onelinefile(std::uint64_t crs);
// CR bytes inside the first line of a file that does have an LF.
std::string headercr(std::uint64_t crs);
std::string rows(std::uint64_t n);
std::string voiceover(std::uint64_t n);
// Lines cut short: their count and the first of their numbers.
std::string cutlines(std::uint64_t n, const std::vector<std::uint64_t>& first);
// Rows written whose line goes on after the sixth field: their count and the first numbers.
std::string trailing(std::uint64_t n, const std::vector<std::uint64_t>& first);
std::string blanklines(std::uint64_t n);
std::string crlines(std::uint64_t n);
std::string size(std::uint64_t bytes);
extern const char* const posunreadable;
// The region, from the region file named (posfile) or built in; room only for a region that can
// lie inside a file.
std::string region(std::int64_t start, std::int64_t end, bool posfile, bool valid, std::uint64_t room);
std::string fits(std::uint64_t left);
std::string overflows(std::uint64_t over);
extern const char* const written;
// What test mode would do: write the table, or refuse it with the code (9, 10, 12 or 13).
extern const char* const accepted;
std::string refusal(std::int32_t code);
extern const char* const outputfailed;
extern const char* const outputistable;
}  // namespace texts::report

}  // namespace rvk

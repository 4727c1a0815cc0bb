// The installer's console texts outside the fixed screens, as the GBK bytes the console gets.
// This file's source and screens.cpp are the only ones compiled with the GBK charset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rvk {

namespace texts {
// The confirmations on a digest mismatch before an install and before a restore; no line feed.
extern const char* const installprompt;
extern const char* const restoreprompt;
// An unrecognised menu choice (a tab first) and an unrecognised answer at a confirmation.
extern const char* const menureprompt;
extern const char* const answerreprompt;
// Printed before the asset file is digested.
extern const char* const checking;
// After a completed write, before the key wait.
extern const char* const done;
// After a failure message, before the key wait.
extern const char* const exitprompt;
}  // namespace texts

// The message for an error code, with no line feed after it. Where the cause to check differs
// between the modes (the game version against the tester's files) the message follows testmode.
// Codes without a message of their own get the generic text followed by the code in decimal.
std::string message(std::int32_t code, bool testmode = false);

// ---- The translator's check (7rvk-convert) -------------------------------------------------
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
// ---- end of the translator's check ------------------------------------------------------------

}  // namespace rvk

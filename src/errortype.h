// Failure records of the installer. The driver turns them into messages; the music thread catches
// them too, only to go on in silence.
#pragma once

#include <cstdint>
#include <string>

namespace rvk {

// A failure with a code; the driver's message table turns the code into text. Some messages name
// more than their code: a number (a system error, a length, a line number) and bytes (a folder,
// the part of a file that was wrong, a position as 0x...), each used as that code's message says.
struct errortype {
    std::int32_t code;
    std::int64_t number = 0;
    std::string detail = {};
};

// The user declined to go on at the confirmation; the run ends quietly with status 0.
struct exittype {};

// Codes raised by this program. 3 to 8 have messages but no operation raises them. Every code
// but 14 is raised before the first byte is written.
namespace errorcode {
inline constexpr std::int32_t resource = 1;       // a resource of the program cannot be had
inline constexpr std::int32_t gamefile = 2;       // the asset file cannot be opened or written; nothing written
inline constexpr std::int32_t regionoutside = 9;  // the text region does not lie inside the asset file
inline constexpr std::int32_t texttoolong = 10;   // the text does not fit the text region
inline constexpr std::int32_t notatable = 11;     // no text table begins where the region begins
inline constexpr std::int32_t emptytable = 12;    // the tester's table converts to no row at all
inline constexpr std::int32_t testtable = 13;     // the tester's table cannot be read
inline constexpr std::int32_t partwritten = 14;   // a write failed after bytes reached the asset file
inline constexpr std::int32_t regionfile = 15;    // test mode's pos.txt cannot be read or is not in its form
inline constexpr std::int32_t notextasset = 16;   // the region is not the text asset its length record gives
inline constexpr std::int32_t notutf8 = 17;       // the tester's table is not UTF-8 text
inline constexpr std::int32_t noheader = 18;      // the tester's table does not begin with the export header
// Why the asset file could not be opened or written, with the system's error as the number; any
// other cause is 2.
inline constexpr std::int32_t gamefilemissing = 19;   // no asset file by that name
inline constexpr std::int32_t gamefileinuse = 20;     // another program has it (the game above all)
inline constexpr std::int32_t gamefiledenied = 21;    // the user lacks the rights to it
inline constexpr std::int32_t gamefilereadonly = 22;  // the file or its disk is read-only
inline constexpr std::int32_t nogamefolder = 23;  // no game folder anywhere; detail: the folders looked in, one a line
// A file in none of the states the installer knows whose length record does not fit the region:
// the game's text has another length than the release this pack was made for (an update).
// Number and bytes as 16's.
inline constexpr std::int32_t gameupdated = 24;
// The asset file could not be read whole for its digest; the number is the system's error, 0 when
// the reads ended before the file's length without one.
inline constexpr std::int32_t gamefileunreadable = 25;
// Game folders were found elsewhere and the player took none of them; detail: those folders as
// the console shows them, one a line.
inline constexpr std::int32_t folderdeclined = 26;
}  // namespace errorcode

}  // namespace rvk

// Failure records of the installer. The driver turns them into messages; the music thread catches
// them too, only to go on in silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rvk {

// What is wrong in a region file that is refused, and where: the line (from 1) and up to
// excerptbytes bytes of it from the place that is wrong (empty when the file ends there).
struct posfault {
    enum kind : std::int8_t {
        unreadable = 1,  // it exists but cannot be read as a regular file
        toolong,         // longer than the most a region file may hold
        utf16,           // saved as UTF-16 (its byte-order mark, or zero bytes)
        startform,       // where the start should begin, no 0x
        startdigits,     // the start's 0x without a hexadecimal digit
        starttoolarge,   // the start has more than 16 digits or lies beyond any file
        separator,       // the start's digits run on into something other than white space
        oneonly,         // the file ends after the start
        endform,
        enddigits,
        endtoolarge,
        extra,  // anything but white space after the end
    };
    static constexpr std::size_t excerptbytes = 24;

    kind what{};
    std::int64_t line = 0;
    std::string excerpt = {};
};

// A failure with a code; the driver's message table turns the code into text. Some messages name
// more than their code: a number (a system error, a length, a line number) and bytes (a folder,
// a position as 0x...), each used as that code's message says; a refused region file names its
// fault.
struct errortype {
    std::int32_t code;
    std::int64_t number = 0;
    std::string detail = {};
    posfault pos = {};
    // The game release found, as the messages that name it show it (its Steam build and the
    // date of its update, the pack's build beside it); empty where it is not known.
    std::string release = {};
};

// The user declined to go on at the confirmation; the run ends quietly with status 0.
struct exittype {};

// Codes raised by this program. Every code but partwritten is raised before the first byte is
// written.
namespace errorcode {
inline constexpr std::int32_t resource = 1;  // a resource of the program cannot be had
inline constexpr std::int32_t gamefile = 2;  // the asset file cannot be opened or written; nothing written
// Reserved: these have messages, but no operation of this program raises them.
inline constexpr std::int32_t extractfailed = 3;  // a file could not be extracted
inline constexpr std::int32_t logunreadable = 4;  // a log file could not be read
inline constexpr std::int32_t logerrors = 5;      // an install ended with errors told in a log file
inline constexpr std::int32_t deletefailed = 6;   // a file could not be deleted
inline constexpr std::int32_t backupfailed = 7;   // the English file could not be backed up
inline constexpr std::int32_t renamefailed = 8;   // a file could not be renamed back
inline constexpr std::int32_t regionoutside = 9;  // the text region does not lie inside the asset file
inline constexpr std::int32_t texttoolong = 10;   // the text does not fit the text region
inline constexpr std::int32_t notatable = 11;     // no text table begins where the region begins
inline constexpr std::int32_t emptytable = 12;    // the tester's table converts to no row at all
inline constexpr std::int32_t testtable = 13;     // the tester's table cannot be read
// A write failed after bytes reached the asset file; the number is the system's error.
inline constexpr std::int32_t partwritten = 14;
inline constexpr std::int32_t regionfile = 15;   // test mode's pos.txt cannot be read or is not in its form (pos)
inline constexpr std::int32_t notextasset = 16;  // the region is not the text asset its length record gives
inline constexpr std::int32_t notutf8 = 17;      // the tester's table is not UTF-8 text
inline constexpr std::int32_t noheader = 18;     // the tester's table does not begin with the export header
// Why the asset file could not be opened or written, with the system's error as the number; any
// other cause is 2.
inline constexpr std::int32_t gamefilemissing = 19;   // no asset file by that name
inline constexpr std::int32_t gamefileinuse = 20;     // another program has it (the game above all)
inline constexpr std::int32_t gamefiledenied = 21;    // the user lacks the rights to it
inline constexpr std::int32_t gamefilereadonly = 22;  // the file or its disk is read-only
inline constexpr std::int32_t nogamefolder = 23;  // no game folder anywhere; detail: the folders looked in, one a line
// A file in none of the states the installer knows whose length record does not fit the region:
// the game's text has another length than the release this pack was made for (an update).
// Number and bytes as notextasset's.
inline constexpr std::int32_t gameupdated = 24;
// The asset file could not be read: whole for its digest, or where its region is checked before a
// write (nothing is written then); the number is the system's error, 0 when the reads ended
// before the file's length without one.
inline constexpr std::int32_t gamefileunreadable = 25;
// Game folders were found elsewhere and the player took none of them; detail: those folders as
// the console shows them, one a line.
inline constexpr std::int32_t folderdeclined = 26;
// Right before the first byte, the asset file was no longer as it was when it was checked: another
// program wrote to it, replaced it or renamed it away meanwhile (Steam updating the game, most
// likely). Nothing is written.
inline constexpr std::int32_t gamefilechanged = 27;
// The disk or network drive that holds the asset file stopped answering while it was read for its
// check: nothing came for a while, and nothing is written.
inline constexpr std::int32_t gamefilestalled = 28;
// The first write into the asset file put nothing into it (its disk is full, say); the number is
// the system's error. Nothing is written.
inline constexpr std::int32_t gamefileunwritten = 29;
// The tester's table has rows that are not in the export form (a spreadsheet's save, most
// likely), which test mode does not understand and so never writes; the number is how many, the
// detail the first of them (see tablecheck.h's rowsdetail).
inline constexpr std::int32_t notexportform = 30;
// The tester's table holds a byte-order mark that is not its first character; number and detail
// name its rows as notexportform's do.
inline constexpr std::int32_t bomintable = 31;
// Rows of the export form that a spreadsheet changed: six empty fields (a row cleared), a
// NumberId that is no whole number (116.0); number and detail name them as notexportform's do.
inline constexpr std::int32_t changedrows = 32;
}  // namespace errorcode

}  // namespace rvk

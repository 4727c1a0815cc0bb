// The converter from a tester's text table (every field quoted) to the form the game reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "textpatch/gamelayout.h"
#include "textpatch/rowlist.h"

namespace rvk {

// Whether a line (without its line feed) is the game's export header: the six column names of
// tableheader, each bare or in double quotes, separated by commas. A UTF-8 byte-order mark may
// stand before it and a CR after it.
bool isexportheader(std::string_view line);

// What a conversion made of its input, for telling a tester why rows are missing. Lines are split
// at LF alone, and numbered from 1 with the first line (the one dropped as the header) as line 1.
// After the first line the input is read as a spreadsheet reads CSV, into rows: a field in double
// quotes may hold commas, line breaks and doubled quotes; a row ends at a CR LF, an LF or a CR
// outside quotes. Rows are numbered as a spreadsheet shows them: the header is row 1, and a cell
// with line breaks in it is one row. Every row after the header is one of: a row written, a
// voice-over row, a blank row, a row not in the export form, or a row of the export form that a
// spreadsheet changed (six empty fields, a NumberId that is not a whole number), which are not
// written either. A conversion that stopped early has counted what it read until then.
struct convertstats {
    // How many bytes of the first line are kept.
    static constexpr std::size_t keptheader = 100;

    std::uint64_t lines = 0;      // lines read, the first included
    std::uint64_t records = 0;    // rows read, the header (row 1) included: the number of the last
    std::uint64_t rows = 0;       // rows written
    std::uint64_t voiceover = 0;  // voice-over rows dropped
    std::uint64_t blank = 0;      // rows with nothing in them (an empty line), skipped
    // Rows not in the export form, which nothing is made of: a field that is not in double quotes,
    // other than six fields, anything between or after them, a doubled quote outside Text, a line
    // break inside a field, or a row that does not end with its line.
    rowlist notexport;
    std::uint64_t unquoted = 0;     // of those, rows without a single double quote (the quotes lost)
    rowlist emptyrows;              // rows of six empty fields (a row a spreadsheet cleared)
    rowlist badnumber;              // rows whose NumberId is not a whole number (116.0, 1.2E+19, empty)
    rowlist bominside;              // rows holding a byte-order mark that is not the file's first character
    rowlist badutf8;                // rows holding bytes that are not UTF-8 (row 1 for the first line)
    std::string header;             // the first line's first keptheader bytes, without its line feed
    std::uint64_t headerbytes = 0;  // the first line's length, without its line feed
    bool headerended = false;       // an LF ended the first line (there is an LF at all)
    std::uint64_t headercr = 0;     // CR bytes in the first line, but for one just before its LF
    bool bom = false;               // the table begins with a UTF-8 byte-order mark
    // The first line is the export header (see isexportheader); in a table without any LF,
    // the part of it before its first CR.
    bool exportheader = false;
    std::uint64_t size = 0;  // bytes of the converted table written, the header line included
    // The row whose converted form first took the table past the room given (the limit of the
    // text form, the mark of the stream form); 0 while it fits.
    std::uint64_t passedrow = 0;
    bool readerror = false;  // a read of the input failed before its end
};

// What a conversion is asked to keep besides the table.
struct convertsettings {
    // The stream form notes in passedrow where the table outgrew this many bytes.
    std::uint64_t mark = std::numeric_limits<std::uint64_t>::max();
    bool allrows = false;  // every row's number and StringId in the lists, not only the first ones
};

// The input is read in pieces of this many bytes; a line may be split between two pieces
// anywhere, and the result does not depend on where.
inline constexpr std::size_t convertpiece = std::size_t{1} << 18;

// The one conversion, in two forms. It reads a tester's table from in once, to its end or a read
// error, a line at a time, and makes the game's form: the header, then one LF-ended line per kept
// row. The input's first line is dropped whatever it holds; voice-over rows (StringId beginning
// with "ID_CORE_VO_") are dropped; the Text of a row with a CharacterId gets one space per three
// bytes; Text alone is wrapped in quotes, and only when it holds a quote or a comma. Only rows in
// the export form are converted: a line of six fields, each in double quotes, one comma between
// each two, nothing after the sixth but the CR of a CR LF, no line break and no quote in a field
// but Text's doubled ones. Every other row is counted and named, and nothing is made of it. The
// counts go into stats.

// The text form, for a caller with room for limit bytes (test mode): appends to text, which may
// hold limit bytes in all. True when the whole input converted within that; false as soon as a row
// does not fit: reading stops there and text holds the rows that fitted. Memory stays within limit
// and a few bytes whatever the input holds (an endless line, a huge field): text is given that
// capacity at once, and a line that runs over two reads is kept in it, after the rows.
bool convertcsv(inputfile& in, std::string& text, std::size_t limit, convertstats& stats,
                const convertsettings& settings = {}, std::size_t piece = convertpiece);

// The stream form, for a caller that writes the table out (7rvk-convert): the whole input,
// appended to out as it is made.
void convertcsv(inputfile& in, std::ostream& out, convertstats& stats, const convertsettings& settings = {},
                std::size_t piece = convertpiece);

}  // namespace rvk

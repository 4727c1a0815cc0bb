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

namespace rvk {

// Whether a line (without its line feed) is the game's export header: the six column names of
// tableheader, each bare or in double quotes, separated by commas. A UTF-8 byte-order mark may
// stand before it and a CR after it.
bool isexportheader(std::string_view line);

// What a conversion made of the lines of its input, for telling a tester why rows are missing.
// Lines are split at LF alone, as the conversion splits them, and numbered from 1 with the first
// line (the one dropped as the header) as line 1; a last line without a line feed counts too.
// Every line after the first is one of: a row written, a voice-over row, a blank line or a cut
// line. A conversion that stopped early has counted what it read until then.
struct convertstats {
    // How many line numbers of each kind, and how many bytes of the first line and of a
    // StringId, are kept.
    static constexpr std::size_t keptnumbers = 20;
    static constexpr std::size_t keptheader = 100;
    static constexpr std::size_t keptid = 64;

    std::uint64_t lines = 0;      // lines read, the first included
    std::uint64_t rows = 0;       // rows written
    std::uint64_t voiceover = 0;  // voice-over rows dropped
    std::uint64_t blank = 0;      // lines with nothing but a CR at most, skipped
    // Other lines skipped: they end before the sixth field's closing quote. The first keptnumbers
    // of their line numbers (all of them when asked), each with its StringId: the second field
    // as the line has it between its first two commas, without quotes, at most keptid bytes,
    // empty when the line has no second field.
    std::uint64_t cut = 0;
    std::vector<std::uint64_t> cutlines;
    std::vector<std::string> cutids;
    // Cut lines without a single double quote: the mark of a table saved without the quoting.
    std::uint64_t unquoted = 0;
    // Rows written whose line goes on after the sixth field's closing quote (with more than the
    // CR of a CR LF), as an undoubled quote in a Text makes them: the fields were read out of step.
    std::uint64_t trailing = 0;
    std::vector<std::uint64_t> trailinglines;
    // Lines holding bytes that are not UTF-8, the first included, and the first of their numbers.
    std::uint64_t badutf8 = 0;
    std::vector<std::uint64_t> badutf8lines;
    std::string header;             // the first line's first keptheader bytes, without its line feed
    std::uint64_t headerbytes = 0;  // the first line's length, without its line feed
    bool headerended = false;       // an LF ended the first line (there is an LF at all)
    std::uint64_t headercr = 0;     // CR bytes in the first line, but for one just before its LF
    bool bom = false;               // the table begins with a UTF-8 byte-order mark
    // The first line is the export header (see isexportheader); in a table without any LF,
    // the part of it before its first CR.
    bool exportheader = false;
    std::uint64_t crlines = 0;  // lines after the first with a CR that does not end them
    std::uint64_t size = 0;     // bytes of the converted table written, the header line included
    // The line whose converted row first took the table past the room given (the limit of the
    // text form, the mark of the stream form); 0 while it fits.
    std::uint64_t passedline = 0;
    bool readerror = false;  // a read of the input failed before its end
};

// What a conversion is asked to keep besides the table.
struct convertsettings {
    // The stream form notes in passedline where the table outgrew this many bytes.
    std::uint64_t mark = std::numeric_limits<std::uint64_t>::max();
    bool allcut = false;  // every cut line's number and StringId, not only the first ones
};

// The input is read in pieces of this many bytes; a line may be split between two pieces
// anywhere, and the result does not depend on where.
inline constexpr std::size_t convertpiece = std::size_t{1} << 18;

// The one conversion, in two forms. It reads a tester's table from in once, to its end or a read
// error, a line at a time, and makes the game's form: the header, then one LF-ended line per kept
// row. The input's first line is dropped whatever it holds; voice-over rows (StringId beginning
// with "ID_CORE_VO_") are dropped; the Text of a row with a CharacterId gets one space per three
// bytes; Text alone is wrapped in quotes, and only when it holds a quote or a comma. A line that
// ends before its sixth field's closing quote is skipped. The counts go into stats.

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

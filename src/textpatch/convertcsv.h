// The converter from a tester's text table (every field quoted) to the form the game reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace rvk {

// The header line the converted table starts with.
inline constexpr const char* tableheader = "NumberId,StringId,Text,CharacterId,FabricEventString,FabricFilePath\n";

// What a conversion made of the lines of its input, for telling a tester why rows are missing.
// Lines are split at LF alone, as the conversion splits them, and numbered from 1 with the first
// line (the one dropped as the header) as line 1; a last line without a line feed counts too.
// Every line after the first is one of: a row written, a voice-over row, a blank line or a cut
// line. A limited conversion that stops early has counted what it read until then.
struct convertstats {
    // How many line numbers of each kind, and how many bytes of the first line, are kept.
    static constexpr std::size_t keptnumbers = 20;
    static constexpr std::size_t keptheader = 100;

    std::uint64_t lines = 0;      // lines read, the first included
    std::uint64_t rows = 0;       // rows written
    std::uint64_t voiceover = 0;  // voice-over rows dropped
    std::uint64_t blank = 0;      // lines with nothing but a CR at most, skipped
    // Other lines skipped: they end before the sixth field's closing quote. The first keptnumbers
    // of their line numbers.
    std::uint64_t cut = 0;
    std::vector<std::uint64_t> cutlines;
    // Rows written whose line goes on after the sixth field's closing quote (with more than the
    // CR of a CR LF), as an undoubled quote in a Text makes them: the fields were read out of step.
    std::uint64_t trailing = 0;
    std::vector<std::uint64_t> trailinglines;
    std::string header;             // the first line's first keptheader bytes, without its line feed
    std::uint64_t headerbytes = 0;  // the first line's length, without its line feed
    bool headerended = false;       // an LF ended the first line (there is an LF at all)
    std::uint64_t headercr = 0;     // CR bytes in the first line, but for one just before its LF
    std::uint64_t crlines = 0;      // lines after the first with a CR that does not end them
    std::uint64_t size = 0;         // bytes of the converted table, the header line included
};

// Reads a tester's table from in to its end and appends the game's form to out: the header,
// then one LF-ended line per kept row. The input's first line is dropped whatever it holds;
// voice-over rows (StringId beginning with "ID_CORE_VO_") are dropped; the Text of a row with a
// CharacterId gets one space per three bytes; Text alone is wrapped in quotes, and only when it
// holds a quote or a comma. A line that ends before its sixth field's closing quote is skipped.
// Counts into stats when given; closes neither stream.
void convertcsv(std::istream& in, std::ostream& out, convertstats* stats = nullptr);

// The same conversion appended to text, for a caller that has room for limit bytes at most.
// Returns true when the whole input converted into text within limit bytes. Returns false as
// soon as the output can no longer fit: reading stops there and text then holds limit + 1 bytes,
// the rows that fitted followed by a cut-off remainder that is no table row, to be refused by
// whatever has only limit bytes of room. Memory stays bounded by the limit whatever the input
// holds (an endless line, a huge field).
bool convertcsv(std::istream& in, std::string& text, std::size_t limit);

// The input is read in pieces of this many bytes; a line may be split between two pieces
// anywhere, and the result does not depend on where.
inline constexpr std::size_t convertpiece = std::size_t{1} << 18;

// The limited conversion reading pieces of the given size (tests use tiny pieces to put the
// splits everywhere), counting into stats when given.
bool convertcsv(std::istream& in, std::string& text, std::size_t limit, std::size_t piece,
                convertstats* stats = nullptr);

}  // namespace rvk

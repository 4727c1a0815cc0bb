// The converter from a tester's text table (every field quoted) to the form the game reads.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

namespace rvk {

// The header line the converted table starts with.
inline constexpr const char* tableheader =
    "NumberId,StringId,Text,CharacterId,FabricEventString,FabricFilePath\n";

// Reads a tester's table from in to its end and appends the game's form to out: the header,
// then one LF-ended line per kept row. The input's first line is dropped whatever it holds;
// voice-over rows (StringId beginning with "ID_CORE_VO_") are dropped; the Text of a row with a
// CharacterId gets one space per three bytes; Text alone is wrapped in quotes, and only when it
// holds a quote or a comma. A line that ends before its sixth field's closing quote is skipped.
// Reports nothing; closes neither stream.
void convertcsv(std::istream& in, std::ostream& out);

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
// splits everywhere).
bool convertcsv(std::istream& in, std::string& text, std::size_t limit, std::size_t piece);

}  // namespace rvk

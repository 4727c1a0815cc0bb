// The game's bytes as the tests build them: the engine's record of a text asset's length, a text
// asset with its record, and the first lines of the two forms of a table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textpatch/gamelayout.h"

namespace rvk::test {

// The length record of a text asset of length bytes: four bytes, little-endian, as recordlength
// reads them.
inline std::string lengthrecord(std::uint32_t length) {
    return {static_cast<char>(length), static_cast<char>(length >> 8), static_cast<char>(length >> 16),
            static_cast<char>(length >> 24)};
}

// A text asset as the engine stores it: the length record, the bytes, and zero bytes to a
// multiple of four.
inline std::string textasset(std::string_view text) {
    return lengthrecord(static_cast<std::uint32_t>(text.size())) + std::string(text) +
           std::string((4 - text.size() % 4) % 4, '\0');
}

// The built-in region's length, 64 KiB into the file: the release an in-process run is given, so
// that each run digests a file of about 1.4 MB rather than one as long as the game's.
inline constexpr textregion smallregion{1 << 16, (1 << 16) + (textregion{}.end - textregion{}.start)};

// The six column names without a line end: bare, as the game's form and a spreadsheet's save
// have them, and quoted, as the export has them.
inline const std::string barenames(tablecolumns);
inline const std::string quotednames(exportheader);
// The header line of the game's form, ended by LF as the converter writes it, and the export's as
// the translation platform writes it, with CR LF.
inline const std::string gameheader = tableheader;
inline const std::string exportline = quotednames + "\r\n";

}  // namespace rvk::test

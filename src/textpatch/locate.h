// Where a game file keeps its text asset, for naming the region of a game release.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/files.h"
#include "textpatch/textregion.h"

namespace rvk {

// What a look through a game file found.
struct locateresult {
    static constexpr std::size_t kept = 100;  // places kept; all are counted
    // The text assets found: where the table's header line begins, after a length record that
    // gives an end inside the file (the rule of fitsrecord), and that end.
    std::vector<textregion> found;
    std::uint64_t count = 0;
    bool readerror = false;  // the file could not be read to its end
};

// Reads the whole file once, in pieces of a fixed size, looking for the header line of a text
// table (ended by CR or LF) right after the engine's length record of its asset. Every piece read
// is handed to read as well, where one is given, in order (the file's digest in the same reading).
using piecesread = std::function<void(const unsigned char* data, std::size_t n)>;
locateresult locatetext(inputfile& file, const piecesread& read = {});

}  // namespace rvk

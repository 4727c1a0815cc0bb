// The text of a game file that an update changed elsewhere: a texture or a prefab before the text
// asset changes its size, and every object after it moves, the text asset included, even when not
// a byte of the text changed. This pack knows the text exactly, so it can find it wherever it now
// lies, and never takes another text for it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "textpatch/gamelayout.h"
#include "textpatch/locate.h"

namespace rvk {

// The text assets of a file that are this pack's: each the length the engine records for the
// English table, its region (from its first byte, room bytes long) inside the file, and holding
// byte for byte either the English table (followed by anything: the engine's padding) or what an
// install of this pack leaves (the Chinese table, then zero bytes to the region's end).
struct packtexts {
    std::vector<textregion> english;
    std::vector<textregion> installed;
    bool readerror = false;  // the file could not be read to its end, or a region could not be read
};

// The text assets of the whole file (read once from its start, as locatetext reads it) whose
// recorded length fits a region of room bytes from their first byte inside the file: the places
// the pack's text may lie; none in a file with more text assets than locatetext keeps, where
// another place could go unseen. readerror is set when the file could not be read to its end.
// Every piece of the file read is handed to read as well, where one is given (locatetext's).
std::vector<textregion> textassetsfor(updatefile& file, std::int64_t room, bool& readerror,
                                      const piecesread& read = {});

// Of those places, the ones that are this pack's: english and chinese are the two tables as the
// program carries them, room the length of the built-in region.
packtexts packtextsamong(updatefile& file, const std::vector<textregion>& places, std::string_view english,
                         std::string_view chinese, std::int64_t room);

// Both at once.
packtexts findpacktexts(updatefile& file, std::string_view english, std::string_view chinese, std::int64_t room);

}  // namespace rvk

// Test mode's region file: the positions of the text region as a tester gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errortype.h"
#include "platform/files.h"
#include "textpatch/textregion.h"

namespace rvk {

// Test mode's file with the region's positions, relative to the game's root folder.
inline constexpr const char* regionfilepath = "7rvktest\\pos.txt";

// The most bytes a region file may hold; a longer one is refused unread.
inline constexpr std::size_t regionfilemost = 65536;

// What is wrong in a region file that is refused, and where: the line (from 1) and up to
// excerptbytes bytes of it from the place that is wrong (empty when the file ends there).
struct posfault {
    enum kind : std::int64_t {
        unreadable = 1,  // it exists but cannot be read as a regular file
        toolong,         // longer than regionfilemost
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

    kind what;
    std::int64_t line = 0;
    std::string excerpt = {};

    // The failure record of a refusal (code 15): the kind and the line packed in its number, the
    // excerpt as its bytes; of() unpacks them again.
    errortype refusal() const;
    static posfault of(const errortype& e);
};

// The region file's bytes, read as the form testers are told to write: white space, a UTF-8
// byte-order mark at the very start, "0x" or "0X" and 1 to 16 hexadecimal digits, white space,
// the same for the end, white space to the end. Both positions replace region's; a file of white
// space alone leaves region as it is. Anything else is a fault, and region is unchanged.
std::optional<posfault> parseregionfile(std::string_view bytes, textregion& region);

// Reads test mode's region file at path (a name as the file seam takes it) whole. Absent:
// returns false and region keeps its positions. Otherwise returns true with the positions the
// file gives, or raises errortype 15 (see posfault) when it cannot be read or does not hold
// the form; nothing is written before that.
bool readregionfile(filesystem& fs, const std::string& path, textregion& region);

}  // namespace rvk

// UTF-16 without its byte-order mark, told by its zero bytes: the one rule by which test mode's
// check and the repair both know such a table, so that the two never read one file two ways.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace rvk {

enum class utf16order { none, little, big };

// How much of a table's first line the rule reads: what test mode's converter keeps of it.
inline constexpr std::size_t unmarkedwindow = 100;

// The byte order of a table (its bytes from the start) that is UTF-16 without a mark, or none. The
// header's names are ASCII, so in UTF-16 each of their characters has a zero byte, the second of
// its pair when little-endian and the first when big-endian: of at least 4 whole pairs of the
// first line's first unmarkedwindow bytes, half or more hold a zero in that place and none in the
// other. The rows are never looked at: a Chinese character may have a zero byte in either place.
inline utf16order unmarkedutf16(std::string_view table) {
    const std::string_view bytes = table.substr(0, std::min(table.find('\n'), unmarkedwindow));
    const std::size_t pairs = bytes.size() / 2;
    std::size_t even = 0, odd = 0;
    for (std::size_t i = 0; i < 2 * pairs; ++i)
        if (bytes[i] == '\0') ++(i % 2 ? odd : even);
    if (pairs < 4) return utf16order::none;
    if (odd * 2 >= pairs && even == 0) return utf16order::little;
    if (even * 2 >= pairs && odd == 0) return utf16order::big;
    return utf16order::none;
}

}  // namespace rvk

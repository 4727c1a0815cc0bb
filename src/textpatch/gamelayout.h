// How the game keeps its text: the files of its root folder that the installer reads and
// writes, the region of the asset file that holds the text asset, the header line every text
// table begins with, and the engine's record of the asset's length.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "buildconfig.h"

namespace rvk {

// Paths relative to the game's root folder, with a backslash between the parts. The asset file
// holds the game's text table; the name of the test folder existing switches test mode on, and
// the tester's table and region file lie in it.
inline constexpr const char* assetpath = RVK_ASSET_PATH;
inline constexpr const char* testfolder = "7rvktest";
inline constexpr const char* testtablepath = "7rvktest\\English.csv";
inline constexpr const char* regionfilepath = "7rvktest\\pos.txt";

// Byte offsets into the asset file: the region runs from start up to, not including, end. The
// defaults are where the supported game release keeps its text asset.
struct textregion {
    std::int64_t start = RVK_REGION_START;
    std::int64_t end = RVK_REGION_END;
};

// The header line the game's form of a table starts with (the converter ends it with LF, the
// embedded tables with CR LF), and its six column names without the line end. The names are
// written here alone: every other form of them (one by one, the export's quoted header, the texts
// that name them) is made of these.
inline constexpr const char* tableheader = "NumberId,StringId,Text,CharacterId,FabricEventString,FabricFilePath\n";
inline constexpr std::string_view tablecolumns =
    std::string_view(tableheader).substr(0, std::string_view(tableheader).size() - 1);

// The column names one by one, in their order.
inline constexpr std::size_t tablecolumncount =
    static_cast<std::size_t>(std::count(tablecolumns.begin(), tablecolumns.end(), ',')) + 1;
inline constexpr std::array<std::string_view, tablecolumncount> tablecolumnnames = [] {
    std::array<std::string_view, tablecolumncount> names{};
    std::string_view rest = tablecolumns;
    for (std::string_view& name : names) {
        const std::size_t comma = rest.find(',');
        name = rest.substr(0, comma);
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    }
    return names;
}();

namespace layoutdetail {
// Each name in double quotes, commas between them.
inline constexpr auto quotedcolumns = [] {
    std::array<char, tablecolumns.size() + 2 * tablecolumncount> line{};
    std::size_t at = 0;
    for (std::string_view name : tablecolumnnames) {
        if (at > 0) line[at++] = ',';
        line[at++] = '"';
        for (char c : name) line[at++] = c;
        line[at++] = '"';
    }
    return line;
}();
}  // namespace layoutdetail

// The export's header line (the tester's form: every name in double quotes), without its line end.
inline constexpr std::string_view exportheader(layoutdetail::quotedcolumns.data(), layoutdetail::quotedcolumns.size());

// The engine keeps a string as its length (unsigned 32-bit, little-endian) in the recordbytes
// right before its bytes, and pads the bytes to a multiple of four: a text asset of length
// bytes at start ends, padding included, at recordend. A region is that text when it runs from
// start to at least start + length and at most recordend.
inline constexpr std::size_t recordbytes = 4;
inline constexpr std::uint32_t recordlength(const unsigned char* record) {
    return record[0] | std::uint32_t{record[1]} << 8 | std::uint32_t{record[2]} << 16 | std::uint32_t{record[3]} << 24;
}
inline constexpr std::int64_t recordend(std::int64_t start, std::uint32_t length) {
    return start + static_cast<std::int64_t>((std::uint64_t{length} + 3) / 4 * 4);
}
inline constexpr bool fitsrecord(const textregion& region, std::uint32_t length) {
    return region.end - region.start >= static_cast<std::int64_t>(length) &&
           region.end <= recordend(region.start, length);
}

}  // namespace rvk

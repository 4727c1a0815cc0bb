// UTF-16 without its mark: the rule itself, and test mode's check and the repair reading the same
// bytes the same way by it.
#include "textpatch/utf16.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/convertstreams.h"
#include "support/gameasset.h"
#include "textpatch/repair.h"
#include "textpatch/tablecheck.h"

namespace rvk {
namespace {

// UTF-8 text (the test's own literals, all in the Basic Multilingual Plane) as UTF-16 without a
// mark.
std::string widened(std::string_view utf8, bool little) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1Fu : b & 0x0Fu;
        for (std::size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += little ? lo : hi;
        out += little ? hi : lo;
        i += n;
    }
    return out;
}

const std::string names = test::barenames;

TEST(utf16, UnmarkedIsToldByTheZeroBytesOfOneParityAlone) {
    const std::string le = widened(names, true), be = widened(names, false);
    struct tcase {
        const char* name;
        std::string bytes;
        utf16order order;
    };
    const tcase cases[] = {
        {"the header, little-endian", le, utf16order::little},
        {"the header, big-endian", be, utf16order::big},
        {"four ASCII characters", widened("Numb", true), utf16order::little},
        {"three are too few", widened("Num", true), utf16order::none},
        {"three and a lone byte are too few", widened("Num", true) + "N", utf16order::none},
        {"half the pairs with a zero", std::string("N\0\x4E\x8Bu\0\x4E\x8B", 8), utf16order::little},
        {"fewer than half", std::string("N\0\x4E\x8Bu\0\x4E\x8B\x4E\x8B", 10), utf16order::none},
        {"one zero in the other place", le.substr(0, 20) + std::string("\0x", 2) + le.substr(20), utf16order::none},
        {"the first line alone", widened("Numb\n", true) + std::string(8, '\0'), utf16order::little},
        {"its first 100 bytes alone", le.substr(0, 100) + std::string("\0x", 2) + le.substr(100), utf16order::little},
        {"UTF-8", names, utf16order::none},
        {"nothing", "", utf16order::none},
        {"zero bytes everywhere", std::string(16, '\0'), utf16order::none},
    };
    for (const tcase& c : cases) EXPECT_EQ(unmarkedutf16(c.bytes), c.order) << c.name;
}

// Whether test mode's check takes the table for UTF-16, from what its converter kept of it.
bool checkfinds(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    convertstats stats;
    test::convertcsv(in, out, &stats);
    return utf16table(stats);
}

TEST(utf16, TestModeAndTheRepairReadATableAlike) {
    const std::string rows = "\r\n1,UI_1,Start,,,\r\n2,UI_2,x,,,\r\n";
    struct tcase {
        const char* name;
        std::string input;
        tableencoding repaired;  // utf8 for a table the repair does not read as UTF-16
    };
    const tcase cases[] = {
        {"little-endian", widened(names + rows, true), tableencoding::utf16lebare},
        {"big-endian", widened(names + rows, false), tableencoding::utf16bebare},
        {"quoted names, LF", widened(std::string(test::quotednames) + "\n1,UI_1,x,,,\n", true),
         tableencoding::utf16lebare},
        // 开 is U+5F00 and 最 U+6700: characters whose low byte is zero, in the first row.
        {"little-endian, Chinese in the first row",
         widened(names + "\r\n1,UI_1,\xE5\xBC\x80\xE5\xA7\x8B,,,\r\n2,UI_2,\xE6\x9C\x80,,,\r\n", true),
         tableencoding::utf16lebare},
        {"big-endian, Chinese in the first row", widened(names + "\r\n1,UI_1,\xE6\x9C\x80\xE5\xBC\x80,,,\r\n", false),
         tableencoding::utf16bebare},
        // 最终 (U+6700 U+7EC8), a translator's notes column, after the window.
        {"little-endian, a Chinese column name after the six",
         widened(names + ",\xE6\x9C\x80\xE7\xBB\x88" + rows, true), tableencoding::utf16lebare},
        {"UTF-8", names + rows, tableencoding::utf8},
    };
    for (const tcase& c : cases) {
        const repairresult r = repairtable(c.input);
        const bool utf16 = r.encoding == tableencoding::utf16lebare || r.encoding == tableencoding::utf16bebare;
        EXPECT_EQ(r.encoding, c.repaired) << c.name;
        EXPECT_EQ(checkfinds(c.input), utf16) << c.name << ": test mode reads it otherwise";
        EXPECT_FALSE(r.refused()) << c.name;
    }
}

}  // namespace
}  // namespace rvk

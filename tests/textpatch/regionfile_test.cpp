// Reading the tester's region file "7rvktest\pos.txt".
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "textpatch/regionfile.h"
#include "textpatch/textregion.h"

namespace rvk {
namespace {

constexpr std::int64_t defstart = textregion{}.start;
constexpr std::int64_t defend = textregion{}.end;

// The built-in positions in hexadecimal, as the test screen's notice shows them, and in upper case.
std::string hex(std::int64_t v, bool upper = false) {
    char text[32];
    std::snprintf(text, sizeof text, upper ? "%llX" : "%llx", static_cast<unsigned long long>(v));
    return text;
}
const std::string hs = hex(defstart), he = hex(defend);

TEST(readregionfile, ReadsTheFormsTestersWrite) {
    struct tcase {
        const char* name;
        std::string file;
        std::int64_t start, end;
    };
    const tcase cases[] = {
        // Forms that read back as the defaults.
        {"the notice's own lines", "\t\t0x" + hs + "\n\t\t0x" + he + "\n", defstart, defend},
        {"two bare lines", "0x" + hs + "\n0x" + he, defstart, defend},
        {"upper-case digits", "0x" + hex(defstart, true) + "\n0X" + hex(defend, true) + "\n", defstart, defend},
        {"CR LF lines", "0x" + hs + "\r\n0x" + he + "\r\n", defstart, defend},
        {"one line, blank between", "0x" + hs + " 0x" + he, defstart, defend},

        // Other positions.
        {"small numbers", "0x10\n0x20\n", 0x10, 0x20},
        {"rest of the file ignored", "0x10\n0x20\n0x30 garbage", 0x10, 0x20},
        {"separator of none: a number stops at a non-digit", "0x10zz20", 0x10, 0x20},
        {"prefix is any two non-blank characters", "ab10\n#$20", 0x10, 0x20},
        {"prefix characters may stand apart", "0 x10\n0\tx20", 0x10, 0x20},
        {"a second 0x after the prefix", "0x0x10\n0x0X20", 0x10, 0x20},
        {"signs", "0x-10\n0x+20", -0x10, 0x20},
        {"largest 64-bit number", "0x7fffffffffffffff\n0x0", INT64_MAX, 0},
        {"smallest 64-bit number", "0x-8000000000000000\n0x1", INT64_MIN, 1},
        {"leading zeros are no overflow", "0x00000000000000000000000010\n0x20", 0x10, 0x20},
        // The prefix takes the first two digits of a number written without it.
        {"numbers without prefix", hs + "\n" + he + "\n", std::stoll(hs.substr(2), nullptr, 16),
         std::stoll(he.substr(2), nullptr, 16)},

        // A position changes only when its number was read whole; the first failure ends reading.
        {"empty file", "", defstart, defend},
        {"only white space", " \t\r\n\n", defstart, defend},
        {"one number only", "0x10\n", 0x10, defend},
        {"second prefix without digits", "0x10\n0x", 0x10, defend},
        {"second number not hexadecimal", "0x10\n0xzz", 0x10, defend},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "0x10\n0x20\n",
         defstart, defend},
        {"first number not hexadecimal, second fine", "0x\nzz\n0x20", defstart, defend},
        // White space is skipped before a number, which may carry its own "0x".
        {"first prefix alone on its line", "0x\n0x20", 0x20, defend},
        {"start does not fit 64 bits", "0x8000000000000000\n0x20", defstart, defend},
        {"start far too long", "0x10000000000000000000\n0x20", defstart, defend},
        {"end does not fit 64 bits", "0x10\n0xffffffffffffffff", 0x10, defend},
        {"end below the 64-bit range", "0x10\n0x-8000000000000001", 0x10, defend},
    };
    for (const tcase& c : cases) {
        std::istringstream in(c.file);
        textregion region;
        readregionfile(in, region);
        EXPECT_EQ(region.start, c.start) << c.name;
        EXPECT_EQ(region.end, c.end) << c.name;
    }
}

TEST(readregionfile, ReplacesOnlyWhatItReads) {
    // Whatever the positions held before stays where no number was read whole.
    struct tcase {
        std::string file;
        std::int64_t start, end;
    };
    for (const tcase& c :
         {tcase{"", 111, 222}, tcase{"0x5", 5, 222}, tcase{"0x5 0x", 5, 222}, tcase{"0x5 0x6", 5, 6}}) {
        std::istringstream in(c.file);
        textregion region{111, 222};
        readregionfile(in, region);
        EXPECT_EQ(region.start, c.start) << c.file;
        EXPECT_EQ(region.end, c.end) << c.file;
    }
}

}  // namespace
}  // namespace rvk

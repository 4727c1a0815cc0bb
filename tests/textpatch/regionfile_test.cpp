// Reading the tester's region file "7rvktest\pos.txt": read whole, or refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "errortype.h"
#include "support/memoryfs.h"
#include "textpatch/regionfile.h"
#include "textpatch/textregion.h"

namespace rvk {
namespace {

// Writes byte strings into an in-memory file system, has readregionfile parse them, and checks
// which of three ways it ends. Two hexadecimal positions replace the caller's region; a file with
// nothing in it leaves the region as it was; anything else is refused by a thrown errortype that
// carries a posfault. The region is preset to 111 and 222 wherever it must survive, so a partial
// write or a fall back to the built-in positions would show. Most tests are tables of cases run in
// one loop, and the last one checks the failure record by itself.
constexpr std::int64_t defstart = textregion{}.start;
constexpr std::int64_t defend = textregion{}.end;

// The built-in positions in hexadecimal, as the test screen's notice shows them, and in upper case.
std::string hex(std::int64_t v, bool upper = false) {
    // Sixteen digits and the terminator are the most a 64-bit value needs, so 32 bytes cannot be
    // overrun. No prefix is written: the cases add 0x or 0X themselves, or leave it out to provoke
    // a refusal.
    char text[32];
    std::snprintf(text, sizeof text, upper ? "%llX" : "%llx", static_cast<unsigned long long>(v));
    return text;
}
const std::string hs = hex(defstart), he = hex(defend);

// What reading a pos.txt of these bytes gives: the region, or the refusal's fault.
struct outcome {
    textregion region;
    // Stays 0 when nothing was thrown; only otherwise does fault hold anything read from a
    // refusal.
    int code = 0;
    posfault fault{posfault::kind{}};
};

// Each call has its own file system, so no case sees another's file. The region is returned after
// a refusal too, holding whatever the call left in it, which lets the callers check that nothing
// was half written.
outcome readpos(const std::string& bytes) {
    memoryfs fs;
    fs.put(regionfilepath, bytes);
    outcome o;
    o.region = {111, 222};
    try {
        // Checked only when the call returns: a refusal jumps to the handler instead. True means
        // that the file was there, even if it was empty.
        EXPECT_TRUE(readregionfile(fs, regionfilepath, o.region));
    } catch (const errortype& e) {
        o.code = e.code;
        o.fault = e.pos;
    }
    return o;
}

TEST(readregionfile, TakesTheFormTestersAreTold) {
    struct tcase {
        const char* name;
        std::string file;
        std::int64_t start, end;
    };
    // The byte-order mark is a literal of its own before 0x10 because a hex escape takes in every
    // hex digit that follows: \xBF and 0 together would be read as \xBF0. Where a blank follows
    // the mark, no split is needed.
    const tcase cases[] = {
        {"the notice's own lines", "\t\t0x" + hs + "\n\t\t0x" + he + "\n", defstart, defend},
        {"two bare lines", "0x" + hs + "\n0x" + he, defstart, defend},
        {"upper-case digits and prefix", "0X" + hex(defstart, true) + "\n0X" + hex(defend, true) + "\n", defstart,
         defend},
        {"CR LF lines, as Notepad saves them", "0x" + hs + "\r\n0x" + he + "\r\n", defstart, defend},
        {"one line, blank between", "0x" + hs + " 0x" + he, defstart, defend},
        {"tabs and blank lines around", "\n\n \t0x10\t\r\n\r\n\t0x20 \n\n", 0x10, 0x20},
        {"UTF-8 byte-order mark (Notepad's UTF-8 with BOM)",
         "\xEF\xBB\xBF"
         "0x10\r\n0x20\r\n",
         0x10, 0x20},
        {"byte-order mark, then white space", "\xEF\xBB\xBF \n0x10\n0x20", 0x10, 0x20},
        {"one digit each", "0x0\n0xf", 0, 15},
        {"sixteen digits with leading zeros", "0x0000000000000010\n0x0000000000000020", 0x10, 0x20},
        {"largest position", "0x0\n0x7fffffffffffffff", 0, INT64_MAX},
        // The positions are taken as they are: whether they make a region is the install's to say.
        {"end before start", "0x20\n0x10", 0x20, 0x10},
    };
    for (const tcase& c : cases) {
        const outcome o = readpos(c.file);
        EXPECT_EQ(o.code, 0) << c.name;
        EXPECT_EQ(o.region.start, c.start) << c.name;
        EXPECT_EQ(o.region.end, c.end) << c.name;
    }
}

TEST(readregionfile, NothingGivenKeepsTheRegion) {
    // White space alone, a mark alone and both together all count as nothing given.
    for (const std::string file : {"", " \t\r\n\n", "\xEF\xBB\xBF", "\xEF\xBB\xBF\r\n"}) {
        const outcome o = readpos(file);
        EXPECT_EQ(o.code, 0);
        EXPECT_EQ(o.region.start, 111);
        EXPECT_EQ(o.region.end, 222);
    }
    // No file at all: the same, and it says so.
    memoryfs fs;
    // Left at its defaults, as a caller starts out, so a missing file must leave the built-in
    // positions in force without throwing.
    textregion region;
    EXPECT_FALSE(readregionfile(fs, regionfilepath, region));
    EXPECT_EQ(region.start, defstart);
    EXPECT_EQ(region.end, defend);
}

TEST(readregionfile, RefusesEverythingElseNamingWhatAndWhere) {
    struct tcase {
        const char* name;
        std::string file;
        posfault::kind what;
        std::int64_t line;
        // Text from the fault to the end of its line, at most excerptbytes long. A bad number is
        // quoted from its prefix, but text run on to a good one starts after it: "0x0x10" gives
        // the number 0x0 and leaves "x10".
        std::string excerpt;
    };
    // Size is refused on two grounds: seventeen digits are too many even when the value is only
    // 0x10, and sixteen digits are too large from 0x8000000000000000 up. The UTF-16 inputs are
    // given with their lengths because they hold zero bytes, at which a plain literal would end,
    // and are split so that \0 does not join a following digit into one octal escape.
    const tcase cases[] = {
        {"one line, a dash between", "0x10000000 - 0x1014F9AC", posfault::endform, 1, "- 0x1014F9AC"},
        {"one line, a comma between", "0x10000000,0x1014F9AC", posfault::separator, 1, ",0x1014F9AC"},
        {"a comment after the start", "0x10 # start\n0x20\n", posfault::endform, 1, "# start"},
        {"a comment line before", "# pos\n0x10\n0x20\n", posfault::startform, 1, "# pos"},
        {"a comment after the end", "0x10\n0x20 ; end\n", posfault::extra, 2, "; end"},
        {"one number only", "0x10\n", posfault::oneonly, 2, ""},
        {"one number, no line end", "0x10", posfault::oneonly, 1, ""},
        {"0x without digits", "0x\n0x20", posfault::startdigits, 1, "0x"},
        {"end 0x without digits", "0x10\n0x", posfault::enddigits, 2, "0x"},
        {"end 0x then a letter", "0x10\n0xzz", posfault::enddigits, 2, "0xzz"},
        {"no prefix", hs + "\n" + he + "\n", posfault::startform, 1, hs},
        {"no prefix on the end", "0x" + hs + "\n" + he, posfault::endform, 2, he},
        {"decimal", "747541832\n748916540\n", posfault::startform, 1, "747541832"},
        {"a sign", "-0x10\n0x20", posfault::startform, 1, "-0x10"},
        {"a sign after the prefix", "0x+10\n0x20", posfault::startdigits, 1, "0x+10"},
        {"a second 0x", "0x0x10\n0x20", posfault::separator, 1, "x10"},
        {"start has 17 digits", "0x00000000000000010\n0x20", posfault::starttoolarge, 1, "0x00000000000000010"},
        {"end overflows 64 bits", "0x10\n0x10000000000000000", posfault::endtoolarge, 2, "0x10000000000000000"},
        {"end beyond any file", "0x10\n0x8000000000000000", posfault::endtoolarge, 2, "0x8000000000000000"},
        {"start beyond any file", "0xffffffffffffffff\n0x20", posfault::starttoolarge, 1, "0xffffffffffffffff"},
        {"three numbers", "0x10\n0x20\n0x30\n", posfault::extra, 3, "0x30"},
        {"a UTF-8 word after the end", "0x10\n0x20\n\xE7\xBB\x93\xE6\x9D\x9F", posfault::extra, 3,
         "\xE7\xBB\x93\xE6\x9D\x9F"},
        {"a letter run on", "0x10g\n0x20", posfault::separator, 1, "g"},
        {"a byte-order mark not at the start",
         " \xEF\xBB\xBF"
         "0x10\n0x20",
         posfault::startform, 1,
         "\xEF\xBB\xBF"
         "0x10"},
        {"two byte-order marks",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "0x10\n0x20",
         posfault::startform, 1,
         "\xEF\xBB\xBF"
         "0x10"},
        {"UTF-16 little-endian",
         std::string("\xFF\xFE"
                     "0\0x\0"
                     "1\0\n\0",
                     10),
         posfault::utf16, 1, ""},
        {"UTF-16 big-endian",
         std::string("\xFE\xFF\0"
                     "0\0x",
                     6),
         posfault::utf16, 1, ""},
        {"UTF-16 without its mark",
         std::string("0\0x\0"
                     "1\0",
                     6),
         posfault::utf16, 1, ""},
        {"a long junk line is cut in the excerpt", "0x10\n0x20 " + std::string(100, 'j'), posfault::extra, 2,
         std::string(posfault::excerptbytes, 'j')},
        {"the excerpt stops at the line end", "0x10\r\n0x20\r\nend\r\nmore", posfault::extra, 3, "end"},
    };
    for (const tcase& c : cases) {
        const outcome o = readpos(c.file);
        EXPECT_EQ(o.code, errorcode::regionfile) << c.name;
        EXPECT_EQ(o.fault.what, c.what) << c.name;
        // For UTF-16 only the kind of fault is compared, so the line and excerpt in those rows
        // have no effect.
        if (c.what != posfault::utf16) {
            EXPECT_EQ(o.fault.line, c.line) << c.name;
            EXPECT_EQ(o.fault.excerpt, c.excerpt) << c.name;
        }
        // Matters most for cases such as "three numbers", where both positions had been read well
        // before the fault was met.
        EXPECT_EQ(o.region.start, 111) << c.name << ": a refused file changed the region";
        EXPECT_EQ(o.region.end, 222) << c.name << ": a refused file changed the region";
    }
}

TEST(readregionfile, RefusesWhatCannotBeReadWhole) {
    struct tcase {
        const char* name;
        // Sets up the file system itself, since a folder, a device or a failing read cannot be
        // expressed as the bytes readpos takes.
        std::function<void(memoryfs&)> make;
        posfault::kind what;
    };
    const tcase cases[] = {
        {"a folder", [](memoryfs& fs) { fs.folder(regionfilepath); }, posfault::unreadable},
        {"a pipe or a device", [](memoryfs& fs) { fs.special(regionfilepath); }, posfault::unreadable},
        {"longer than any region file",
         [](memoryfs& fs) { fs.put(regionfilepath, "0x10\n0x20\n" + std::string(regionfilemost, ' ')); },
         posfault::toolong},
        // A bad block after a whole first number: what was read before it is no region file.
        {"a read that fails after the start",
         [](memoryfs& fs) {
             fs.put(regionfilepath, "0x10\n0x2000\n");
             // Eight bytes are "0x10\n0x2": taking the failure for the end of the file would give
             // a well-formed but wrong end of 0x2 instead of 0x2000.
             fs.fault(regionfilepath).failat = 8;
         },
         posfault::unreadable},
        {"a read that fails at once",
         [](memoryfs& fs) {
             fs.put(regionfilepath, "0x10\n0x20\n");
             // Taken for an empty file, this would quietly keep the region instead of being
             // refused.
             fs.fault(regionfilepath).failat = 0;
         },
         posfault::unreadable},
    };
    for (const tcase& c : cases) {
        memoryfs fs;
        c.make(fs);
        textregion region{111, 222};
        try {
            readregionfile(fs, regionfilepath, region);
            // Reached only if the call returned; the failure is recorded and the remaining cases
            // still run.
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const errortype& e) {
            EXPECT_EQ(e.code, errorcode::regionfile) << c.name;
            EXPECT_EQ(e.pos.what, c.what) << c.name;
        }
        EXPECT_EQ(region.start, 111) << c.name;
    }
    // As long as the most a region file holds is still read whole.
    const outcome o = readpos("0x10\n0x20" + std::string(regionfilemost - 9, '\n'));
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.region.end, 0x20);
}

TEST(readregionfile, FaultTravelsWholeInItsFailureRecord) {
    // The last excerpt holds a zero byte and 0xFF and is built with its length: handled as a C
    // string anywhere on the way, it would come back empty.
    for (const posfault& f : {posfault{posfault::extra, 3, "0x30"}, posfault{posfault::utf16, 1, ""},
                              posfault{posfault::endtoolarge, 123456, std::string("\0\xFF", 2)}}) {
        const errortype e = posrefusal(f);
        EXPECT_EQ(e.code, errorcode::regionfile);
        const posfault back = e.pos;
        EXPECT_EQ(back.what, f.what);
        EXPECT_EQ(back.line, f.line);
        EXPECT_EQ(back.excerpt, f.excerpt);
    }
}

}  // namespace
}  // namespace rvk

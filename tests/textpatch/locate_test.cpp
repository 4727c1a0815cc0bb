// Finding the text asset in a game file, for the region of a new game release.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/fakes.h"
#include "support/gameasset.h"
#include "support/memoryfs.h"
#include "textpatch/convertcsv.h"
#include "textpatch/locate.h"
#include "textpatch/textregion.h"

namespace rvk {
namespace {

using test::lengthrecord;
using test::textasset;

locateresult locate(memoryfs& fs) {
    auto file = fs.openread("game.assets");
    EXPECT_TRUE(file);
    return locatetext(*file);
}

TEST(locatetext, FindsTheTextAssetOfTheStandIn) {
    const std::string english = test::readfile(RVK_ENGLISH_CSV);
    const textregion builtin;
    // The stand-in of the supported release, and the same with the asset moved as a later
    // release might move it, to a place that no read of the search begins at.
    for (const std::int64_t start : {builtin.start, std::int64_t{0x10000000}, std::int64_t{(4 << 20) - 30}}) {
        memoryfs fs;
        fs.sparse("game.assets", start + 0x200000, textasset(english), start - 4);
        const locateresult r = locate(fs);
        EXPECT_EQ(r.count, 1u) << start;
        ASSERT_EQ(r.found.size(), 1u) << start;
        EXPECT_EQ(r.found[0].start, start);
        EXPECT_EQ(r.found[0].end, recordend(start, static_cast<std::uint32_t>(english.size())));
        if (start == builtin.start) {
            EXPECT_EQ(r.found[0].end, builtin.end) << "the built-in region is the stand-in's";
        }
        EXPECT_FALSE(r.readerror);
    }
}

TEST(locatetext, TakesOnlyAHeaderAfterAPlausibleRecord) {
    const std::string columns(tablecolumns);
    const std::string table = std::string(tableheader) + "1,UI_1,x,,,\n";
    struct tcase {
        const char* name;
        std::string bytes;  // put at offset 1000 of a file of 100000 bytes
        std::size_t count;
    };
    const tcase cases[] = {
        {"an asset", textasset(table), 1},
        {"an asset ended by CR LF", textasset(columns + "\r\n1,UI_1,x,,,\r\n"), 1},
        {"two assets", textasset(table) + std::string(64, 'x') + textasset(table + table), 2},
        {"no record: a header in other text", "0000" + table, 0},
        {"a record too small for a header", lengthrecord(10) + table, 0},
        {"a record beyond the end of the file", lengthrecord(200000) + table, 0},
        {"the header's line goes on", lengthrecord(100) + columns + ",Extra\n", 0},
        {"names in another case", lengthrecord(100) + "numberid" + columns.substr(8) + "\n", 0},
        {"nothing but zeros", "", 0},
    };
    for (const tcase& c : cases) {
        memoryfs fs;
        fs.sparse("game.assets", 100000, c.bytes, 1000);
        const locateresult r = locate(fs);
        EXPECT_EQ(r.count, c.count) << c.name;
        EXPECT_EQ(r.found.size(), c.count) << c.name;
    }
    // A header at the very end of the file has no line end and so no table.
    memoryfs fs;
    fs.put("game.assets", std::string(100, 'x') + lengthrecord(68) + columns);
    EXPECT_EQ(locate(fs).count, 0u);
}

TEST(locatetext, FindsAnAssetWhereverTheReadsSplitIt) {
    // The search reads 4 MiB at a time: a record, header or line end cut by a read is still seen.
    const std::string table = std::string(tableheader) + "1,UI_1,x,,,\n";
    const std::int64_t piece = std::int64_t{4} << 20;
    for (std::int64_t back = 0; back <= 76; ++back) {
        memoryfs fs;
        const std::int64_t at = piece - back;
        fs.sparse("game.assets", 3 * piece, textasset(table), at - 4);
        const locateresult r = locate(fs);
        ASSERT_EQ(r.count, 1u) << "the asset's text " << back << " bytes before the end of a read";
        EXPECT_EQ(r.found[0].start, at) << back;
    }
}

TEST(locatetext, KeepsTheFirstPlacesAndCountsThemAll) {
    const std::string one = textasset(std::string(tableheader) + "1,UI_1,x,,,\n");
    std::string many;
    for (int i = 0; i < 150; ++i) many += one;
    memoryfs fs;
    fs.sparse("game.assets", 100000, many, 100);
    const locateresult r = locate(fs);
    EXPECT_EQ(r.count, 150u);
    EXPECT_EQ(r.found.size(), locateresult::kept);
    EXPECT_EQ(r.found[1].start - r.found[0].start, static_cast<std::int64_t>(one.size()));
}

TEST(locatetext, ReadErrorIsNoEnd) {
    class failing final : public inputfile {
    public:
        std::int64_t length() override { return 1 << 30; }
        std::int64_t read(void*, std::size_t) override { return -1; }
    };
    failing file;
    EXPECT_TRUE(locatetext(file).readerror);
}

}  // namespace
}  // namespace rvk

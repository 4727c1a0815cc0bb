// The test-mode install: a tester's table converted and written into the text region.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "errortype.h"
#include "platform/files-memory.h"
#include "support/fakes.h"
#include "textpatch/installfromcsv.h"
#include "textpatch/textregion.h"

namespace rvk {
namespace {

using test::codeof;

const std::string asset = assetpath;
const std::string tablepath = testtablepath;

// A tester's table of three rows, one a voice-over row, and what the game gets from it.
const std::string table =
    "\xEF\xBB\xBF\"NumberId\",\"StringId\",\"Text\",\"CharacterId\",\"FabricEventString\",\"FabricFilePath\"\r\n"
    "\"1\",\"UI_1\",\"Start, again\",\"\",\"\",\"\"\r\n"
    "\"2\",\"ID_CORE_VO_2\",\"voice\",\"\",\"\",\"vo.wav\"\r\n"
    "\"3\",\"D_3\",\"\"\"Run!\"\"\",\"HERO\",\"grp\",\"d3.wav\"\r\n";
const std::string converted =
    "NumberId,StringId,Text,CharacterId,FabricEventString,FabricFilePath\n"
    "1,UI_1,\"Start, again\",,,\n"
    "3,D_3,\"\"\"Run!\"\"  \",HERO,grp,d3.wav\n";

std::string marks(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + i % 23);
    return s;
}

// Rows enough to make a converted table of several megabytes.
std::string hugetable() {
    std::string t = "header\n";
    const std::string row = "\"5\",\"UI_5\",\"" + std::string(1000, 'x') + "\",\"SPK\",\"\",\"\"\n";
    while (t.size() < 6000000) t += row;
    return t;
}

TEST(installfromcsv, WritesTheConvertedTableAndZeroFillIntoTheRegion) {
    struct tcase {
        const char* name;
        std::int64_t start, end;
    };
    const tcase cases[] = {
        {"region with a fill", 100, 1100},
        {"region exactly as long as the table", 7, 7 + static_cast<std::int64_t>(converted.size())},
        {"region at the end of the file", 2000 - static_cast<std::int64_t>(converted.size()) - 5, 2000},
    };
    for (const tcase& c : cases) {
        memoryfs fs;
        const std::string before = marks(2000);
        fs.put(asset, before);
        fs.put(tablepath, table);
        ASSERT_EQ(codeof([&] { installfromcsv(tablepath, {c.start, c.end}, fs); }), 0) << c.name;

        std::string expected = before;
        const std::size_t length = static_cast<std::size_t>(c.end - c.start);
        expected.replace(static_cast<std::size_t>(c.start), length, converted + std::string(length - converted.size(), '\0'));
        EXPECT_EQ(fs.get(asset), expected) << c.name;
        EXPECT_EQ(fs.asked, (std::vector<std::string>{"update " + asset, "read " + tablepath})) << c.name;
        EXPECT_EQ(fs.get(tablepath), table) << c.name;
    }
}

TEST(installfromcsv, RefusalsLeaveTheAssetFileUnchanged) {
    struct tcase {
        const char* name;
        std::optional<std::string> contents;  // the tester's table; none: no file at all
        textregion region;
        int code;
        bool folder = false;  // the table's name is a folder
    };
    const std::int64_t fit = static_cast<std::int64_t>(converted.size());
    const tcase cases[] = {
        {"table missing", std::nullopt, {100, 1100}, errorcode::resource},
        {"table is a folder", std::nullopt, {100, 1100}, errorcode::resource, true},
        {"table missing, region outside the file", std::nullopt, {100, 9000}, errorcode::resource},
        {"one byte too long for the region", table, {100, 100 + fit - 1}, errorcode::texttoolong},
        {"empty region", table, {100, 100}, errorcode::texttoolong},
        {"huge table, small region", hugetable(), {100, 1100}, errorcode::texttoolong},
        {"region beyond the end of the file", table, {1500, 2001}, errorcode::regionoutside},
        {"region wholly beyond the file", table, {5000, 6000}, errorcode::regionoutside},
        {"huge table, region beyond the file", hugetable(), {100, 90000000}, errorcode::regionoutside},
        {"end before start", table, {1100, 100}, errorcode::regionoutside},
        {"negative start", table, {-50, 1100}, errorcode::regionoutside},
    };
    for (const tcase& c : cases) {
        memoryfs fs;
        const std::string before = marks(2000);
        fs.put(asset, before);
        if (c.contents) fs.put(tablepath, *c.contents);
        if (c.folder) fs.folder(tablepath);
        EXPECT_EQ(codeof([&] { installfromcsv(tablepath, c.region, fs); }), c.code) << c.name;
        EXPECT_EQ(fs.get(asset), before) << c.name;
    }
}

TEST(installfromcsv, AssetThatCannotBeOpenedStopsBeforeTheTable) {
    for (bool readonly : {false, true}) {
        memoryfs fs;
        fs.put(tablepath, table);
        if (readonly) {
            fs.put(asset, marks(2000));
            fs.readonly(asset);
        }
        EXPECT_EQ(codeof([&] { installfromcsv(tablepath, {100, 1100}, fs); }), errorcode::gamefile);
        // Only the asset file was asked for: the table was never even looked up.
        EXPECT_EQ(fs.asked, std::vector<std::string>{"update " + asset});
        if (readonly)
            EXPECT_EQ(fs.get(asset), marks(2000));
        else
            EXPECT_EQ(fs.kind(asset), entrykind::none);
    }
}

}  // namespace
}  // namespace rvk

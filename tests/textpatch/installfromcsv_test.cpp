// The test-mode install: a tester's table converted and written into the text region.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "errortype.h"
#include "support/fakeinterrupts.h"
#include "support/fakes.h"
#include "support/memoryfs.h"
#include "textpatch/convertcsv.h"
#include "textpatch/installfromcsv.h"
#include "textpatch/textregion.h"

namespace rvk {
namespace {

using test::codeof;
using test::fakeinterrupts;

// Installs a small table into a 2000-byte asset file held in memory, then compares the whole file,
// so a byte changed outside the region shows as well as a wrong one inside it. A successful
// install must give the converted table plus zero fill; a refused one must give its error code and
// leave the asset as it was. The cases also pin the order of work: the asset is opened for update
// first, then the table is read, and a missing table is reported before a region outside the file.
const std::string asset = assetpath;
const std::string tablepath = testtablepath;

// A tester's table of three rows, one a voice-over row, and what the game gets from it.
const std::string table =
    "\xEF\xBB\xBF\"NumberId\",\"StringId\",\"Text\",\"CharacterId\",\"FabricEventString\",\"FabricFilePath\"\r\n"
    "\"1\",\"UI_1\",\"Start, again\",\"\",\"\",\"\"\r\n"
    "\"2\",\"ID_CORE_VO_2\",\"voice\",\"\",\"\",\"vo.wav\"\r\n"
    "\"3\",\"D_3\",\"\"\"Run!\"\"\",\"HERO\",\"grp\",\"d3.wav\"\r\n";
// Exactly 128 bytes: a header line of 68, then rows of 25 and 35. The voice-over row is gone,
// quotes stay only around texts holding a comma or a quote, and the text that ends in a quote has
// two blanks after it.
const std::string converted =
    "NumberId,StringId,Text,CharacterId,FabricEventString,FabricFilePath\n"
    "1,UI_1,\"Start, again\",,,\n"
    "3,D_3,\"\"\"Run!\"\"  \",HERO,grp,d3.wav\n";

// Cycles through the 23 letters A to W, so index 22 gives W and index 23 gives A again. No mark is
// a zero byte, so untouched content can't pass for zero fill.
std::string marks(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + i % 23);
    return s;
}

// An asset file of marks with the game's old table at offset at (where the region begins).
std::string assetwithtable(std::size_t n, std::int64_t at) {
    std::string s = marks(n);
    const std::string old = std::string(tableheader) + "9,OLD_9,old,,,\n";
    // The old table replaces marks of its own length, so the file stays n bytes long. Where it
    // would not fit, the file is marks alone.
    if (at >= 0 && static_cast<std::size_t>(at) + old.size() <= n)
        s.replace(static_cast<std::size_t>(at), old.size(), old);
    return s;
}

// Rows enough to make a converted table of several megabytes.
std::string hugetable() {
    std::string t = "header\n";
    // Each row is 1026 bytes, so 5848 of them after the 7-byte first line stop the loop at 6000055
    // bytes.
    const std::string row = "\"5\",\"UI_5\",\"" + std::string(1000, 'x') + "\",\"SPK\",\"\",\"\"\n";
    while (t.size() < 6000000) t += row;
    return t;
}

TEST(installfromcsv, WritesTheConvertedTableAndZeroFillIntoTheRegion) {
    struct tcase {
        const char* name;
        std::int64_t start, end;
    };
    // For the 128-byte table these regions are 1000, 128 and 133 bytes long, leaving 872, 0 and 5
    // zeros of fill. The end is exclusive, so 2000 takes in the file's last byte.
    const tcase cases[] = {
        {"region with a fill", 100, 1100},
        {"region exactly as long as the table", 7, 7 + static_cast<std::int64_t>(converted.size())},
        {"region at the end of the file", 2000 - static_cast<std::int64_t>(converted.size()) - 5, 2000},
    };
    for (const tcase& c : cases) {
        memoryfs fs;
        fakeinterrupts intr;
        const std::string before = assetwithtable(2000, c.start);
        fs.put(asset, before);
        fs.put(tablepath, table);
        ASSERT_EQ(codeof([&] { installfromcsv(tablepath, {c.start, c.end}, fs, intr); }), 0) << c.name;

        std::string expected = before;
        const std::size_t length = static_cast<std::size_t>(c.end - c.start);
        expected.replace(static_cast<std::size_t>(c.start), length,
                         converted + std::string(length - converted.size(), '\0'));
        EXPECT_EQ(fs.get(asset), expected) << c.name;
        // The table is read twice: once to size the converted table, once to make it.
        EXPECT_EQ(fs.asked, (std::vector<std::string>{"update " + asset, "read " + tablepath, "read " + tablepath}))
            << c.name;
        EXPECT_EQ(fs.get(tablepath), table) << c.name;
    }
}

TEST(installfromcsv, RefusalsLeaveTheAssetFileUnchanged) {
    enum class kind { none, file, folder, special };
    struct tcase {
        const char* name;
        kind what;
        std::string contents;  // the tester's table, when it is a file
        textregion region;
        int code;
        // The case that starts at 1500 moves the old table there, so that its end, one byte past
        // the file, is its only fault.
        std::int64_t tableat = 100;  // where the asset file holds the old table
    };
    const std::int64_t fit = static_cast<std::int64_t>(converted.size());
    const std::string header = tableheader;
    // The table one byte too long has 127 bytes for its 128. The huge table with a region up to
    // 90000000 would have room there, so only the length of the file can refuse it.
    const tcase cases[] = {
        {"table missing", kind::none, "", {100, 1100}, errorcode::testtable},
        {"table is a folder", kind::folder, "", {100, 1100}, errorcode::testtable},
        {"table is a pipe or a device", kind::special, "", {100, 1100}, errorcode::testtable},
        {"table missing, region outside the file", kind::none, "", {100, 9000}, errorcode::testtable},
        {"empty table", kind::file, "", {100, 1100}, errorcode::emptytable},
        {"header line alone", kind::file, "\"NumberId\",\"StringId\"\r\n", {100, 1100}, errorcode::emptytable},
        {"only voice-over rows",
         kind::file,
         "h\n\"1\",\"ID_CORE_VO_1\",\"x\",\"\",\"\",\"\"\n",
         {100, 1100},
         errorcode::emptytable},
        {"saved with CR-only line ends: one line",
         kind::file,
         "h\r\"1\",\"UI_1\",\"x\",\"\",\"\",\"\"\r",
         {100, 1100},
         errorcode::emptytable},
        {"no table where the region begins", kind::file, table, {300, 1100}, errorcode::notatable},
        {"one byte too long for the region", kind::file, table, {100, 100 + fit - 1}, errorcode::texttoolong},
        {"empty region", kind::file, table, {100, 100}, errorcode::texttoolong},
        {"region one byte short of a header",
         kind::file,
         table,
         {100, 100 + static_cast<std::int64_t>(header.size()) - 1},
         errorcode::texttoolong},
        {"huge table, small region", kind::file, hugetable(), {100, 1100}, errorcode::texttoolong},
        {"region beyond the end of the file", kind::file, table, {1500, 2001}, errorcode::regionoutside, 1500},
        {"region wholly beyond the file", kind::file, table, {5000, 6000}, errorcode::regionoutside},
        {"huge table, region beyond the file", kind::file, hugetable(), {100, 90000000}, errorcode::regionoutside},
        {"end before start", kind::file, table, {1100, 100}, errorcode::regionoutside},
        {"negative start", kind::file, table, {-50, 1100}, errorcode::regionoutside},
    };
    for (const tcase& c : cases) {
        memoryfs fs;
        fakeinterrupts intr;
        const std::string before = assetwithtable(2000, c.tableat);
        fs.put(asset, before);
        if (c.what == kind::file) fs.put(tablepath, c.contents);
        if (c.what == kind::folder) fs.folder(tablepath);
        if (c.what == kind::special) fs.special(tablepath);
        EXPECT_EQ(codeof([&] { installfromcsv(tablepath, c.region, fs, intr); }), c.code) << c.name;
        EXPECT_EQ(fs.get(asset), before) << c.name;
        // Equal contents could also come from a write that was begun and undone; the empty event
        // list rules that out.
        EXPECT_TRUE(intr.events.empty()) << c.name << ": the write had begun";
    }
}

TEST(installfromcsv, AssetThatCannotBeOpenedStopsBeforeTheTable) {
    memoryfs fs;
    fakeinterrupts intr;
    fs.put(tablepath, table);
    EXPECT_EQ(codeof([&] { installfromcsv(tablepath, {100, 1100}, fs, intr); }), errorcode::gamefilemissing);
    // Only the asset file was asked for: the table was never even looked up.
    EXPECT_EQ(fs.asked, std::vector<std::string>{"update " + asset});
    // Opening for update must not create the missing asset.
    EXPECT_EQ(fs.kind(asset), entrykind::none);
}

TEST(installfromcsv, ReadOnlyOrHeldAssetIsRefusedByItsCauseAndUnchanged) {
    // Table and region are ones the first test installs, so only the state of the asset can cause
    // the refusal: read-only in the first pass, held open in the second.
    for (bool readonly : {true, false}) {
        memoryfs fs;
        fakeinterrupts intr;
        fs.put(tablepath, table);
        fs.put(asset, assetwithtable(2000, 100));
        if (readonly) fs.readonly(asset);
        // The handle has to outlive the install call, or the file would no longer be held when it
        // is tried.
        auto other = readonly ? nullptr : fs.openupdate(asset);  // a second installer holds it
        EXPECT_EQ(codeof([&] {
                      installfromcsv(tablepath, {100, 1100}, fs, intr);
                  }),
                  readonly ? errorcode::gamefilereadonly : errorcode::gamefileinuse)
            << readonly;
        other.reset();
        EXPECT_EQ(fs.get(asset), assetwithtable(2000, 100)) << readonly;
    }
}

}  // namespace
}  // namespace rvk

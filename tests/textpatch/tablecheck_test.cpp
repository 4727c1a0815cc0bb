// Test mode's preparation of a tester's table, and the install that writes what it prepared.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errortype.h"
#include "support/fakeinterrupts.h"
#include "support/fakes.h"
#include "support/gameasset.h"
#include "support/memoryfs.h"
#include "support/testinstall.h"
#include "textpatch/convertcsv.h"
#include "textpatch/textregion.h"

namespace rvk {
namespace {

using test::codeof;
using test::installfromcsv;
using test::fakeinterrupts;

const std::string asset = assetpath;
const std::string tablepath = testtablepath;

// A tester's table of three rows, one a voice-over row, and what the game gets from it.
const std::string table = "\xEF\xBB\xBF" + test::exportline +
                          "\"1\",\"UI_1\",\"Start, again\",\"\",\"\",\"\"\r\n"
                          "\"2\",\"ID_CORE_VO_2\",\"voice\",\"\",\"\",\"vo.wav\"\r\n"
                          "\"3\",\"D_3\",\"\"\"Run!\"\"\",\"HERO\",\"grp\",\"d3.wav\"\r\n";
const std::string converted = test::gameheader +
                              "1,UI_1,\"Start, again\",,,\n"
                              "3,D_3,\"\"\"Run!\"\"  \",HERO,grp,d3.wav\n";
const std::string quotedheader = test::exportline;

std::string marks(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + i % 23);
    return s;
}

// An asset file of n bytes of marks with the game's old table at offset at and, before the
// region's start, the engine's length record of length bytes (none for a negative length).
std::string assetwith(std::size_t n, std::int64_t at, const textregion& r, std::int64_t length) {
    std::string s = marks(n);
    const std::string old = std::string(tableheader) + "9,OLD_9,old,,,\n";
    if (at >= 0 && static_cast<std::size_t>(at) + old.size() <= n)
        s.replace(static_cast<std::size_t>(at), old.size(), old);
    if (r.start >= 4 && length >= 0 && static_cast<std::size_t>(r.start) <= n)
        s.replace(static_cast<std::size_t>(r.start) - 4, 4, test::lengthrecord(static_cast<std::uint32_t>(length)));
    return s;
}

// The old table at the region's start, with the record giving exactly the region.
std::string assetfor(std::size_t n, const textregion& r) { return assetwith(n, r.start, r, r.end - r.start); }

// Rows enough to make a converted table of several megabytes.
std::string hugetable() {
    std::string t = quotedheader;
    const std::string row = "\"5\",\"UI_5\",\"" + std::string(1000, 'x') + "\",\"SPK\",\"\",\"\"\n";
    while (t.size() < 6000000) t += row;
    return t;
}

TEST(preparetable, WritesTheConvertedTableAndZeroFillIntoTheRegion) {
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
        fakeinterrupts intr;
        const std::string before = assetfor(2000, {c.start, c.end});
        fs.put(asset, before);
        fs.put(tablepath, table);
        std::optional<tablecheck> shown;
        ASSERT_EQ(codeof([&] {
                      installfromcsv(tablepath, {c.start, c.end}, fs, intr, [&](const tablecheck& check) {
                          // Shown before anything is written.
                          EXPECT_EQ(fs.get(asset), before) << c.name;
                          EXPECT_TRUE(intr.events.empty()) << c.name;
                          shown = check;
                      });
                  }),
                  0)
            << c.name;

        std::string expected = before;
        const std::size_t length = static_cast<std::size_t>(c.end - c.start);
        expected.replace(static_cast<std::size_t>(c.start), length,
                         converted + std::string(length - converted.size(), '\0'));
        EXPECT_EQ(fs.get(asset), expected) << c.name;
        // The table is read once.
        EXPECT_EQ(fs.asked, (std::vector<std::string>{"update " + asset, "read " + tablepath})) << c.name;
        EXPECT_EQ(fs.get(tablepath), table) << c.name;
        ASSERT_TRUE(shown) << c.name;
        EXPECT_EQ(shown->region.start, c.start) << c.name;
        EXPECT_EQ(shown->stats.rows, 2u) << c.name;
        EXPECT_EQ(shown->stats.voiceover, 1u) << c.name;
        EXPECT_EQ(shown->stats.size, converted.size()) << c.name;
    }
}

TEST(preparetable, RegionMustBeTheTextAssetItsLengthRecordGives) {
    // The engine pads a text asset to four bytes: a region from start is the asset of length L
    // when it runs at least L bytes and at most to L rounded up to four.
    struct tcase {
        const char* name;
        std::int64_t length;  // the record before the region
        std::int64_t size;    // end - start
        int code;
    };
    const tcase cases[] = {
        {"exactly L", 1001, 1001, 0},
        {"L padded to four", 1001, 1004, 0},
        {"L a multiple of four", 1000, 1000, 0},
        {"one past L padded", 1001, 1005, errorcode::notextasset},
        {"L a multiple of four, one past", 1000, 1001, errorcode::notextasset},
        {"one short of L", 1001, 1000, errorcode::notextasset},
        {"a typo in the end: 64 KiB too far", 1001, 1001 + 0x10000, errorcode::notextasset},
        {"a record of zero", 0, 1001, errorcode::notextasset},
        {"a record far too large", 0x7FFFFFFF, 1001, errorcode::notextasset},
    };
    for (const tcase& c : cases) {
        memoryfs fs;
        fakeinterrupts intr;
        const textregion region{500, 500 + c.size};
        const std::string before = assetwith(0x12000, region.start, region, c.length);
        fs.put(asset, before);
        fs.put(tablepath, table);
        try {
            installfromcsv(tablepath, region, fs, intr);
            EXPECT_EQ(c.code, 0) << c.name;
        } catch (const errortype& e) {
            EXPECT_EQ(e.code, c.code) << c.name;
            // The message names the length found and the end it gives.
            EXPECT_EQ(e.number, c.length) << c.name;
            const std::int64_t recordend = 500 + (c.length + 3) / 4 * 4;
            char end[32];
            std::snprintf(end, sizeof end, "0x%llx", static_cast<unsigned long long>(recordend));
            EXPECT_EQ(e.detail, end) << c.name;
            EXPECT_EQ(fs.get(asset), before) << c.name;
        }
    }
    // A region too close to the file's start for a record.
    memoryfs fs;
    fakeinterrupts intr;
    fs.put(asset, assetwith(2000, 2, {2, 1002}, -1));
    fs.put(tablepath, table);
    try {
        installfromcsv(tablepath, {2, 1002}, fs, intr);
        ADD_FAILURE() << "no record before the region, and not refused";
    } catch (const errortype& e) {
        EXPECT_EQ(e.code, errorcode::notextasset);
        EXPECT_EQ(e.number, -1);
    }
}

TEST(preparetable, RefusalsLeaveTheAssetFileUnchanged) {
    enum class kind { none, file, folder, special };
    struct tcase {
        const char* name;
        kind what;
        std::string contents;  // the tester's table, when it is a file
        textregion region;
        int code;
        std::int64_t tableat = 100;  // where the asset file holds the old table; the record gives the region
    };
    const std::int64_t fit = static_cast<std::int64_t>(converted.size());
    const std::string header = tableheader;
    std::string gbk = table;
    gbk.replace(gbk.find("Start"), 5, "\xBF\xAA\xCA\xBC");  // "开始" in GBK
    const tcase cases[] = {
        {"table missing", kind::none, "", {100, 1100}, errorcode::testtable},
        {"table is a folder", kind::folder, "", {100, 1100}, errorcode::testtable},
        {"table is a pipe or a device", kind::special, "", {100, 1100}, errorcode::testtable},
        {"table missing, region outside the file", kind::none, "", {100, 9000}, errorcode::testtable},
        {"empty table", kind::file, "", {100, 1100}, errorcode::emptytable},
        {"header line alone", kind::file, quotedheader, {100, 1100}, errorcode::emptytable},
        {"only voice-over rows",
         kind::file,
         quotedheader + "\"1\",\"ID_CORE_VO_1\",\"x\",\"\",\"\",\"\"\n",
         {100, 1100},
         errorcode::emptytable},
        {"saved with CR-only line ends: one line",
         kind::file,
         quotedheader.substr(0, quotedheader.size() - 1) + "\"1\",\"UI_1\",\"x\",\"\",\"\",\"\"\r",
         {100, 1100},
         errorcode::emptytable},
        {"saved as GBK", kind::file, gbk, {100, 1100}, errorcode::notutf8},
        {"no header line", kind::file, table.substr(table.find("\"1\"")), {100, 1100}, errorcode::noheader},
        // Rows written garbled are worse than none: a row not in the export form refuses the table.
        {"numbers bare, text quoted (quote all text cells)",
         kind::file,
         quotedheader + "557,\"ID_UI_ALERT_557\",\"x\",\"\",\"\",\"\"\r\n" + table.substr(table.find("\"1\"")),
         {100, 1100},
         errorcode::notexportform},
        {"a line break inside a quoted Text",
         kind::file,
         table + "\"4\",\"UI_4\",\"one\ntwo\",\"\",\"\",\"\"\r\n",
         {100, 1100},
         errorcode::notexportform},
        {"U+FEFF inside a StringId",
         kind::file,
         table + "\"5\",\"ID_UI_MEN\xEF\xBB\xBFU_5\",\"x\",\"\",\"\",\"\"\r\n",
         {100, 1100},
         errorcode::bomintable},
        {"a NumberId of 116.0",
         kind::file,
         table + "\"116.0\",\"UI_116\",\"x\",\"\",\"\",\"\"\n",
         {100, 1100},
         errorcode::changedrows},
        {"a header of other names",
         kind::file,
         "\"Id\",\"Key\",\"Text\",\"Who\",\"Event\",\"File\"\n" + table.substr(table.find("\"1\"")),
         {100, 1100},
         errorcode::noheader},
        {"no table where the region begins", kind::file, table, {300, 1100}, errorcode::notatable},
        {"one byte too long for the region", kind::file, table, {100, 100 + fit - 1}, errorcode::texttoolong},
        // The region is held against the asset before the table is read: a region that cannot
        // hold a header line holds no text table.
        {"empty region", kind::file, table, {100, 100}, errorcode::notatable},
        {"region one byte short of a header",
         kind::file,
         table,
         {100, 100 + static_cast<std::int64_t>(header.size()) - 1},
         errorcode::notatable},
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
        const std::string before = assetwith(2000, c.tableat, c.region, c.region.end - c.region.start);
        fs.put(asset, before);
        if (c.what == kind::file) fs.put(tablepath, c.contents);
        if (c.what == kind::folder) fs.folder(tablepath);
        if (c.what == kind::special) fs.special(tablepath);
        bool shown = false;
        EXPECT_EQ(
            codeof([&] { installfromcsv(tablepath, c.region, fs, intr, [&](const tablecheck&) { shown = true; }); }),
            c.code)
            << c.name;
        EXPECT_EQ(fs.get(asset), before) << c.name;
        EXPECT_FALSE(shown) << c.name << ": a refused table was shown as to be written";
        EXPECT_TRUE(intr.events.empty()) << c.name << ": the write had begun";
    }
}

// The tester's table served fresh at every open: the first open gets first, every later one
// then, as if an editor saved the table between two reads.
class changingfs final : public forwardingfs {
public:
    changingfs(memoryfs& inner, std::string first, std::string then)
        : forwardingfs(inner), mem_(inner), first_(std::move(first)), then_(std::move(then)) {}
    int opens = 0;
    std::unique_ptr<inputfile> openread(const std::string& path) override {
        if (path == tablepath) mem_.put(tablepath, opens++ == 0 ? first_ : then_);
        return inner_.openread(path);
    }

private:
    memoryfs& mem_;
    std::string first_, then_;
};

TEST(preparetable, WritesExactlyTheBytesItChecked) {
    // The table opened once is the table written: a header-only table saved meanwhile never is.
    memoryfs mem;
    changingfs fs(mem, table, quotedheader);
    fakeinterrupts intr;
    const textregion region{100, 1100};
    mem.put(asset, assetfor(2000, region));
    EXPECT_EQ(codeof([&] { installfromcsv(tablepath, region, fs, intr); }), 0);
    EXPECT_EQ(fs.opens, 1);
    EXPECT_EQ(mem.get(asset, 100, converted.size() + 1), converted + '\0');

    // And the other way round: a table that fits only as it was first opened is refused.
    memoryfs mem2;
    changingfs fs2(mem2, quotedheader, table);
    mem2.put(asset, assetfor(2000, region));
    const std::string before = mem2.get(asset);
    EXPECT_EQ(codeof([&] { installfromcsv(tablepath, region, fs2, intr); }), errorcode::emptytable);
    EXPECT_EQ(fs2.opens, 1);
    EXPECT_EQ(mem2.get(asset), before);
}

TEST(preparetable, AssetThatCannotBeOpenedStopsBeforeTheTable) {
    memoryfs fs;
    fakeinterrupts intr;
    fs.put(tablepath, table);
    EXPECT_EQ(codeof([&] { installfromcsv(tablepath, {100, 1100}, fs, intr); }), errorcode::gamefilemissing);
    // Only the asset file was asked for: the table was never even looked up.
    EXPECT_EQ(fs.asked, std::vector<std::string>{"update " + asset});
    EXPECT_EQ(fs.kind(asset), entrykind::none);
}

TEST(preparetable, ReadOnlyOrHeldAssetIsRefusedByItsCauseAndUnchanged) {
    for (bool readonly : {true, false}) {
        memoryfs fs;
        fakeinterrupts intr;
        fs.put(tablepath, table);
        fs.put(asset, assetfor(2000, {100, 1100}));
        if (readonly) fs.readonly(asset);
        auto other = readonly ? nullptr : fs.openupdate(asset);  // a second installer holds it
        EXPECT_EQ(codeof([&] {
                      installfromcsv(tablepath, {100, 1100}, fs, intr);
                  }),
                  readonly ? errorcode::gamefilereadonly : errorcode::gamefileinuse)
            << readonly;
        other.reset();
        EXPECT_EQ(fs.get(asset), assetfor(2000, {100, 1100})) << readonly;
    }
}

}  // namespace
}  // namespace rvk

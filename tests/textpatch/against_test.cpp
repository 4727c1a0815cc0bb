// Tables saved by real spreadsheet programs (tests/fixtures/spreadsheets), repaired and held to the
// export they came from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakes.h"
#include "textpatch/against.h"
#include "textpatch/repair.h"

namespace rvk {
namespace {

std::string fixture(const std::string& name) {
    return test::readfile(RVK_SOURCE_DIR "/tests/fixtures/spreadsheets/" + name);
}

TEST(savedtables, EverySaveThatKeptTheCellsRepairsToTheExport) {
    // The sheet's own repair: its quoting is the export's, its cell with a line break the game's \n.
    const repairresult sheet = repairtable(fixture("export.csv"));
    ASSERT_FALSE(sheet.refused());
    ASSERT_EQ(sheet.rows.size(), 13u);
    const repairresult english = repairtable(fixture("english.csv"));
    struct tcase {
        const char* file;
        tableencoding encoding;
        char separator;
        std::vector<std::string> notes;
    };
    const tcase cases[] = {
        {"lo-utf8.csv", tableencoding::utf8, ',', {}},
        {"lo-quoteall.csv", tableencoding::utf8, ',', {}},
        {"lo-semicolon.csv", tableencoding::utf8, ';', {}},
        {"lo-notes.csv", tableencoding::utf8, ',', {"\xE5\xA4\x87\xE6\xB3\xA8"}},
        {"gnumeric-utf16.csv", tableencoding::utf16lebare, ',', {}},
        {"pandas-nonnumeric.csv", tableencoding::utf8, ',', {}},
        {"pandas-str.csv", tableencoding::utf8, ',', {}},
    };
    for (const tcase& c : cases) {
        const repairresult r = repairtable(fixture(c.file));
        ASSERT_FALSE(r.refused()) << c.file;
        EXPECT_FALSE(r.changed()) << c.file;
        EXPECT_EQ(r.table, sheet.table) << c.file;
        EXPECT_EQ(r.encoding, c.encoding) << c.file;
        EXPECT_EQ(r.separator, c.separator) << c.file;
        EXPECT_EQ(r.notes, c.notes) << c.file;
        EXPECT_EQ(r.breaks.rows, std::vector<std::uint64_t>{11}) << c.file;
        EXPECT_FALSE(compareexport(r.rows, english.rows, false).differs()) << c.file;
    }
}

TEST(savedtables, WhatASaveChangedIsNamed) {
    const repairresult english = repairtable(fixture("english.csv"));
    // pandas' default read: every NumberId a float, the cleared one empty. Refused as it stands,
    // and held to the export every row differs in its NumberId.
    const repairresult pandas = repairtable(fixture("pandas-default.csv"));
    ASSERT_FALSE(pandas.refused());
    EXPECT_EQ(pandas.badnumber.count, 13u);
    EXPECT_EQ(pandas.badnumber.rows.front(), 2u);
    const againstresult a = compareexport(pandas.rows, english.rows, false);
    EXPECT_EQ(a.rows, 13u);
    ASSERT_FALSE(a.diffs.empty());
    EXPECT_EQ(a.diffs.front().column, 0);
    EXPECT_EQ(a.diffs.front().exported, "116");
    EXPECT_EQ(a.diffs.front().saved, "116.0");
    EXPECT_EQ(a.diffs[4].saved, "") << "the cleared NumberId";
    // A GBK save: the emoji it lacks became a question mark, which the export does not hold.
    const repairresult gbk = repairtable(fixture("python-gbk.csv"));
    ASSERT_FALSE(gbk.refused());
    EXPECT_EQ(gbk.encoding, tableencoding::gbk);
    const againstresult lost = compareexport(gbk.rows, english.rows, true);
    EXPECT_FALSE(lost.differs());
    EXPECT_EQ(lost.lostchars.rows, std::vector<std::uint64_t>{4});
    // LibreOffice's Chinese (GB18030) save: the emoji's four bytes are no GBK; its row is named.
    const repairresult gb18030 = repairtable(fixture("lo-gb18030.csv"));
    EXPECT_TRUE(gb18030.refused());
    EXPECT_EQ(gb18030.badbytes.rows, std::vector<std::uint64_t>{4});
}

TEST(savedtables, RowsDeletedAddedAndChangedAreToldApart) {
    const std::vector<tablerow> exported = repairtable(fixture("english.csv")).rows;
    ASSERT_EQ(exported.size(), 13u);
    const auto renumbered = [](std::vector<tablerow> rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i].row = i + 2;
        return rows;
    };
    struct tcase {
        const char* name;
        std::vector<tablerow> saved;
        std::vector<std::pair<std::uint64_t, int>> diffs;  // each difference's saved row and column
    };
    std::vector<tablerow> changedid = exported;
    changedid[2].fields[1] = "ID_UI_MENU_CONTINUE";  // row 4
    std::vector<tablerow> deleted = exported;
    deleted.erase(deleted.begin() + 4);  // row 6 of the export
    std::vector<tablerow> both = changedid;
    both.erase(both.begin() + 4);
    std::vector<tablerow> added = exported;
    added.insert(added.begin() + 1, tablerow{0, {"999", "ID_NEW_999", "x", "", "", ""}});
    std::vector<tablerow> cleared = exported;
    cleared[6].fields = {"", "", "", "", "", ""};
    std::vector<tablerow> texts = exported;
    for (tablerow& r : texts) r.fields[2] = "译文";
    const tcase cases[] = {
        {"only Text differs", texts, {}},
        {"a changed id", renumbered(changedid), {{4, 1}}},
        {"a deleted row", renumbered(deleted), {{6, -1}}},
        {"a changed id and a deleted row", renumbered(both), {{4, 1}, {6, -1}}},
        {"an added row", renumbered(added), {{3, -2}}},
        {"a row cleared", renumbered(cleared), {{8, 0}, {8, 1}}},
        {"the last row deleted", renumbered({exported.begin(), exported.end() - 1}), {{14, -1}}},
    };
    for (const tcase& c : cases) {
        const againstresult a = compareexport(c.saved, exported, false);
        std::vector<std::pair<std::uint64_t, int>> got;
        for (const tablediff& d : a.diffs) got.emplace_back(d.row, d.column);
        if (std::string(c.name) == "a row cleared") got.resize(2);  // and every other column
        EXPECT_EQ(got, c.diffs) << c.name;
        EXPECT_EQ(a.differs(), !c.diffs.empty()) << c.name;
    }
    // The first rows that differ are listed, the rest counted.
    std::vector<tablerow> many = exported;
    for (tablerow& r : many) r.fields[0] += ".0";
    EXPECT_EQ(compareexport(many, exported, false).rows, 13u);
}

}  // namespace
}  // namespace rvk

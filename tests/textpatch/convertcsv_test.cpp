// The converter from a tester's table to the game's form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "support/convertcounts.h"
#include "support/convertmodel.h"
#include "support/convertstreams.h"
#include "support/fakes.h"
#include "support/gameasset.h"
#include "textpatch/convertcsv.h"

namespace rvk {
namespace {

using test::convertcsv;
using test::countsdiffer;

const std::string head = test::gameheader;

std::string convert(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    convertcsv(in, out);
    return out.str();
}

// A tester's line: every field in quotes, separated by commas. Text is given as the tester's
// table holds it (quotes of the content already doubled).
std::string line(std::initializer_list<std::string> fields, const std::string& end = "\r\n") {
    std::string s;
    for (const std::string& f : fields) s += (s.empty() ? "\"" : ",\"") + f + "\"";
    return s + end;
}

const std::string header = line({"NumberId", "StringId", "Text", "CharacterId", "FabricEventString", "FabricFilePath"});

TEST(convertcsv, DropsTheFirstLineAndWritesTheHeaderFirst) {
    struct tcase {
        const char* name;
        std::string input;
        std::string expected;
    };
    const std::string row = line({"1", "A_1", "x", "", "", ""});
    const tcase cases[] = {
        {"empty input", "", head},
        {"header alone without line end", "NumberId,StringId", head},
        {"header alone with LF", "whatever\n", head},
        {"header alone with CR LF", header, head},
        {"header and a row", header + row, head + "1,A_1,x,,,\n"},
        // Without a header the first row is taken for one.
        {"no header loses the first row", row + line({"2", "B_2", "y", "", "", ""}), head + "2,B_2,y,,,\n"},
        // A byte-order mark is part of the first line and goes with it.
        {"byte-order mark goes with the header", "\xEF\xBB\xBF" + header + row, head + "1,A_1,x,,,\n"},
        {"header holding quotes and commas", "\",\"\"\",\n" + row, head + "1,A_1,x,,,\n"},
    };
    for (const tcase& c : cases) EXPECT_EQ(convert(c.input), c.expected) << c.name;
}

TEST(convertcsv, ConvertsEachKindOfRow) {
    struct tcase {
        const char* name;
        std::string input;     // one or more lines after the header
        std::string expected;  // what follows the header in the output
    };
    // Twenty three-byte characters and one doubled quote pair: 62 bytes as scanned.
    std::string chinese;
    for (int i = 0; i < 10; ++i) chinese += "\xE4\xBD\xA0";
    chinese += "\"\"";
    for (int i = 0; i < 10; ++i) chinese += "\xE5\xA5\xBD";
    const tcase cases[] = {
        {"plain row, CR LF becomes LF", line({"7", "UI_7", "Hello", "", "", ""}), "7,UI_7,Hello,,,\n"},
        {"LF line end", line({"7", "UI_7", "Hello", "", "", ""}, "\n"), "7,UI_7,Hello,,,\n"},
        {"last line without line end", line({"7", "UI_7", "Hi", "", "", ""}, ""), "7,UI_7,Hi,,,\n"},
        {"spoken line keeps its other fields", line({"9", "D_9", "abc", "HERO", "evt", "clip.wav"}),
         "9,D_9,abc ,HERO,evt,clip.wav\n"},

        // The voice-over filter: an exact, case-sensitive prefix of 11 bytes.
        {"voice-over row dropped", line({"1", "ID_CORE_VO_1", "x", "", "e", "f"}), ""},
        {"StringId exactly the prefix", line({"1", "ID_CORE_VO_", "x", "", "", ""}), ""},
        {"prefix in other case kept", line({"1", "ID_CORE_vo_1", "x", "", "", ""}), "1,ID_CORE_vo_1,x,,,\n"},
        {"shorter than the prefix kept", line({"1", "ID_CORE_VO", "x", "", "", ""}), "1,ID_CORE_VO,x,,,\n"},
        {"prefix not at the start kept", line({"1", "XID_CORE_VO_1", "x", "", "", ""}), "1,XID_CORE_VO_1,x,,,\n"},
        {"prefix in Text kept", line({"1", "A", "ID_CORE_VO_", "", "", ""}), "1,A,ID_CORE_VO_,,,\n"},

        // Padding: n / 3 spaces, rounded down, only with a CharacterId.
        {"empty Text, speaker", line({"1", "A", "", "C", "", ""}), "1,A,,C,,\n"},
        {"2 bytes, speaker", line({"1", "A", "ab", "C", "", ""}), "1,A,ab,C,,\n"},
        {"3 bytes, speaker", line({"1", "A", "abc", "C", "", ""}), "1,A,abc ,C,,\n"},
        {"7 bytes, speaker", line({"1", "A", "abcdefg", "C", "", ""}), "1,A,abcdefg  ,C,,\n"},
        {"12 bytes, speaker", line({"1", "A", "abcdefghijkl", "C", "", ""}), "1,A,abcdefghijkl    ,C,,\n"},
        {"no speaker, no padding", line({"1", "A", "abcdefghijkl", "", "e", "f"}), "1,A,abcdefghijkl,,e,f\n"},

        // Quoting: Text alone, and only when it holds a quote or a comma.
        {"comma in Text wrapped", line({"1", "A", "a,b", "", "", ""}), "1,A,\"a,b\",,,\n"},
        {"doubled quote kept and wrapped", line({"1", "A", "say \"\"hi\"\"", "", "", ""}),
         "1,A,\"say \"\"hi\"\"\",,,\n"},
        {"pair counts two for padding", line({"1", "A", "a\"\"b", "C", "", ""}), "1,A,\"a\"\"b \",C,,\n"},
        {"padding inside the closing quote", line({"1", "A", "x,y", "C", "", ""}), "1,A,\"x,y \",C,,\n"},
        {"Text of a single doubled quote", line({"1", "A", "\"\"", "", "", ""}), "1,A,\"\"\"\",,,\n"},
        {"Text ending in a pair", line({"1", "A", "a\"\"", "", "", ""}), "1,A,\"a\"\"\",,,\n"},
        {"worked example", line({"100", "K_100", chinese, "SPK", "", ""}),
         "100,K_100,\"" + chinese + std::string(20, ' ') + "\",SPK,,\n"},
        {"worked example without speaker", line({"100", "K_100", chinese, "", "", ""}),
         "100,K_100,\"" + chinese + "\",,,\n"},
        {"commas in other fields stay bare", line({"12", "A,B", "t", "C,D", "E,F", "G,H"}), "12,A,B,t,C,D,E,F,G,H\n"},

        // Rows not in the export form are not converted at all: once a field is out of place, what
        // the line holds cannot be told.
        {"stray bytes after the last field", "\"1\",\"A\",\"t\",\"\",\"\",\"f\"junk,\"more\"\r\n", ""},
        {"other separators", "\"1\";\"A\";\"t\";\"\";\"\";\"f\"\n", ""},
        {"a bare first field (quote all text cells)", "557,\"ID_UI_557\",\"t\",\"\",\"\",\"\"\n", ""},
        {"a quote in Text not doubled", "\"1\",\"A\",\"say \"go\" now\",\"\",\"\",\"\"\n", ""},
        {"a doubled quote outside Text", "\"1\",\"A\"\"\",\"t\",\"\",\"\",\"\"\n", ""},
        {"a seventh field", "\"1\",\"A\",\"t\",\"\",\"\",\"\",\"note\"\n", ""},
        {"a CR inside Text", line({"1", "A", "a\rb", "", "", ""}), ""},

        // A row ends where a spreadsheet ends it: a line break inside quotes is the cell's, and
        // the row goes on in the next line.
        {"blank line", "\n" + line({"2", "B", "y", "", "", ""}), "2,B,y,,,\n"},
        {"blank CR LF line", "\r\n" + line({"2", "B", "y", "", "", ""}), "2,B,y,,,\n"},
        {"a line break in Text takes the next line", "\"1\",\"A\",\"abc\n" + line({"2", "B", "y", "", "", ""}), ""},
        {"a quoted line break, then a row", "\"1\",\"A\",\"a\nb\",\"\",\"\",\"\"\n" + line({"2", "B", "y", "", "", ""}),
         "2,B,y,,,\n"},
        {"cut short after the fifth field", "\"1\",\"A\",\"t\",\"\",\"\"\n" + line({"2", "B", "y", "", "", ""}),
         "2,B,y,,,\n"},
        {"sixth field never closed", "\"1\",\"A\",\"t\",\"\",\"\",\"f\n" + line({"2", "B", "y", "", "", ""}), ""},
        {"cut short on a quote in Text", "\"1\",\"A\",\"ab\"\n" + line({"2", "B", "y", "", "", ""}), "2,B,y,,,\n"},
        {"cut short on a pair in Text", "\"1\",\"A\",\"ab\"\"\n" + line({"2", "B", "y", "", "", ""}), ""},
        {"last line cut short", line({"2", "B", "y", "", "", ""}) + "\"3\",\"C\",\"z", "2,B,y,,,\n"},
        {"single byte line", "\"\n", ""},
        {"final LF starts no row", line({"2", "B", "y", "", "", ""}) + "\n", "2,B,y,,,\n"},
        {"rows joined by a CR", line({"1", "A", "x", "", "", ""}, "\r") + line({"2", "B", "y", "", "", ""}), ""},

        // Rows of the export form a spreadsheet changed are not converted either.
        {"six empty fields", line({"", "", "", "", "", ""}) + line({"2", "B", "y", "", "", ""}), "2,B,y,,,\n"},
        {"NumberId 116.0", line({"116.0", "A", "x", "", "", ""}), ""},
        {"NumberId empty", line({"", "A", "x", "", "", ""}), ""},
        {"NumberId with leading zeros is a whole number", line({"0017", "A", "x", "", "", ""}), "0017,A,x,,,\n"},
    };
    for (const tcase& c : cases) EXPECT_EQ(convert(header + c.input), head + c.expected) << c.name;
}

TEST(convertcsv, AppendsToTheOutputAndKeepsTheOrder) {
    std::istringstream in(header + line({"3", "C", "c", "", "", ""}) + line({"1", "ID_CORE_VO_1", "v", "", "", ""}) +
                          line({"2", "B", "b", "", "", ""}));
    std::ostringstream out("before;", std::ios::ate);
    convertcsv(in, out);
    EXPECT_EQ(out.str(), "before;" + head + "3,C,c,,,\n2,B,b,,,\n");
}

// A table with every kind of awkward line, for checks that must hold whatever the content.
std::string awkwardtable() {
    std::string t = "\xEF\xBB\xBF" + header;
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        t += line({n, "UI_" + n, "t\"\"" + std::string(static_cast<std::size_t>(i % 7), 'q') + "\"\"",
                   i % 2 ? "SPK" : "", "e,v", "c.wav"},
                  i % 3 ? "\r\n" : "\n");
        t += line({n, "ID_CORE_VO_" + n, std::string(static_cast<std::size_t>(i), ','), "", "", ""});
        if (i % 5 == 0) t += "\"" + n + "\",\"CUT\",\"ab\"\"\n";
        if (i % 4 == 0) t += "\n";
        t += line({"", "", "", "", "", ""}, i % 2 ? "tail\n" : "\n");
    }
    return t + "\"99\",\"END\",\"no line end\",\"X\",\"\",\"\"";
}

TEST(convertcsv, ResultDoesNotDependOnWhereReadsSplitTheLines) {
    const std::string input = awkwardtable();
    const std::string whole = convert(input);
    ASSERT_NE(whole, head);
    for (std::size_t piece : {1u, 2u, 3u, 4u, 5u, 7u, 11u, 13u, 31u, 64u, 97u, 1000u}) {
        std::istringstream in(input);
        std::string text;
        EXPECT_TRUE(convertcsv(in, text, whole.size(), piece)) << piece;
        EXPECT_EQ(text, whole) << "pieces of " << piece;
    }
}

// Offsets just past each whole row of a converted table.
std::vector<std::size_t> rowends(const std::string& table) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == '\n') ends.push_back(i + 1);
    return ends;
}

TEST(convertcsv, LimitStopsWhenTheOutputCannotFit) {
    const std::string input = awkwardtable();
    const std::string whole = convert(input);
    const std::vector<std::size_t> ends = rowends(whole);
    for (std::size_t piece : {1u, 3u, 8u, 4096u}) {
        for (std::size_t limit = 0; limit <= whole.size() + 2; ++limit) {
            std::istringstream in(input);
            std::string text;
            const bool fits = convertcsv(in, text, limit, piece);
            ASSERT_EQ(fits, limit >= whole.size()) << "limit " << limit << ", pieces of " << piece;
            if (fits) {
                ASSERT_EQ(text, whole);
                continue;
            }
            // Every row that fitted within the limit is there unchanged, and nothing else.
            std::size_t kept = 0;
            for (std::size_t e : ends)
                if (e <= limit) kept = e;
            ASSERT_EQ(text, whole.substr(0, kept)) << "limit " << limit << ", pieces of " << piece;
        }
    }
}

TEST(convertcsv, LimitCountsWhatTheStringAlreadyHolds) {
    std::istringstream in(header + line({"1", "A", "x", "", "", ""}));
    std::string text = "0123456789";
    EXPECT_FALSE(convertcsv(in, text, 10 + head.size() + 8));
    EXPECT_EQ(text, "0123456789" + head);
    std::istringstream again(header + line({"1", "A", "x", "", "", ""}));
    text = "0123456789";
    EXPECT_TRUE(convertcsv(again, text, 10 + head.size() + 9));
    EXPECT_EQ(text, "0123456789" + head + "1,A,x,,,\n");
}

// An endless supply of table rows, counting what it hands out.
class rowsource final : public std::streambuf {
public:
    explicit rowsource(std::string row) : row_(std::move(row)) {}
    std::size_t given = 0;

protected:
    int_type underflow() override {
        setg(row_.data(), row_.data(), row_.data() + row_.size());
        given += row_.size();
        return traits_type::to_int_type(row_[0]);
    }

private:
    std::string row_;
};

TEST(convertcsv, LimitStopsReadingAHugeTableEarly) {
    // The source never ends: only stopping at the limit ends the conversion.
    rowsource rows(line({"1", "UI_1", std::string(200, 'x'), "SPK", "", ""}));
    std::istream in(&rows);
    std::string text;
    EXPECT_FALSE(convertcsv(in, text, 100000));
    EXPECT_LE(text.size(), 100000u);
    EXPECT_GT(text.size(), 100000u - 300);
    EXPECT_LT(rows.given, 100000 + 2 * convertpiece);
}

TEST(convertcsv, LimitHoldsForASingleHugeRow) {
    // One row whose Text alone is far beyond the limit: refused, and the text never took more
    // than the limit and a few bytes, however the reads split the row.
    const std::string input = header + line({"1", "A", std::string(3 * convertpiece + 5, 'x'), "SPK", "e", "f"});
    for (std::size_t piece : {std::size_t{4096}, convertpiece}) {
        std::istringstream in(input);
        std::string text;
        EXPECT_FALSE(convertcsv(in, text, 5000, piece));
        EXPECT_EQ(text, head);
        EXPECT_LE(text.capacity(), 5000u + 100);
    }
    // The same row as a voice-over row, or cut short, or going on after its sixth field, is
    // dropped and so fits.
    for (const std::string& skipped :
         {line({"1", "ID_CORE_VO_1", std::string(3 * convertpiece, 'x'), "", "", ""}),
          "\"1\",\"A\",\"" + std::string(3 * convertpiece, 'x') + "\"\n",
          "\"1\",\"A\",\"t\",\"\",\"\",\"f\"" + std::string(3 * convertpiece, 'j') + "\n"}) {
        std::istringstream in(header + skipped + line({"2", "B", "y", "", "", ""}));
        std::string text;
        convertstats s;
        EXPECT_TRUE(convertcsv(in, text, 5000, 4096, &s));
        EXPECT_EQ(text, head + "2,B,y,,,\n");
        EXPECT_EQ(s.voiceover + s.notexport.count, 1u);
    }
}

// The counts of a conversion, taken by the stream form.
convertstats countsof(const std::string& input, std::string* output = nullptr) {
    std::istringstream in(input);
    std::ostringstream out;
    convertstats stats;
    convertcsv(in, out, &stats);
    if (output) *output = out.str();
    return stats;
}

// The same through the file form of the converter, with its settings.
convertstats countsof(const std::string& input, const convertsettings& settings, std::string* output = nullptr) {
    std::istringstream in(input);
    test::streaminput file(in);
    std::ostringstream out;
    convertstats stats;
    convertcsv(file, out, stats, settings);
    if (output) *output = out.str();
    return stats;
}

TEST(convertcsv, CountsEachRowAsASpreadsheetShowsIt) {
    struct tcase {
        const char* name;
        std::string input;  // lines after the header
        std::uint64_t rows, voiceover, blank;
        std::vector<std::uint64_t> notexport;  // the rows not in the export form, the header being row 1
        std::uint64_t records;                 // the number of the last row
        std::vector<std::string> ids = {};     // the StringIds of those rows
    };
    const std::string row = line({"1", "A", "x", "", "", ""});
    const std::string vo = line({"2", "ID_CORE_VO_2", "v", "", "e", "f.wav"});
    const std::string bare = "\"1\",\"A\",\"x\",\"\",\"\",\"\"";  // a row without its line end
    const tcase cases[] = {
        {"header alone", "", 0, 0, 0, {}, 1},
        {"a row", row, 1, 0, 0, {}, 2},
        {"a row without line end", line({"1", "A", "x", "", "", ""}, ""), 1, 0, 0, {}, 2},
        {"a voice-over row", vo, 0, 1, 0, {}, 2},
        // A voice-over row is held to the export form like any other.
        {"voice-over row cut short", "\"2\",\"ID_CORE_VO_2\",\"ab\"\n", 0, 0, 0, {2}, 2, {"ID_CORE_VO_2"}},
        {"empty line", "\n", 0, 0, 1, {}, 2},
        {"CR LF alone", "\r\n", 0, 0, 1, {}, 2},
        {"a blank is no empty line", " \n", 0, 0, 0, {2}, 2},
        {"cut short after the StringId", "\"1\",\"A\"\r\n", 0, 0, 0, {2}, 2, {"A"}},
        // A line break inside quotes is the cell's: one row, named once, however many lines.
        {"a line break in Text", "\"1\",\"A\",\"a\nb\nc\",\"\",\"\",\"\"\r\n" + row, 1, 0, 0, {2}, 3, {"A"}},
        // A quote left open takes the next line into its cell, up to the next quote.
        {"a quote left open takes the next line", "\"1\",\"A\",\"abc\r\n" + row + row, 1, 0, 0, {2}, 3, {"A"}},
        {"last line cut short", row + "\"3\",\"C\",\"z", 1, 0, 0, {3}, 3, {"C"}},
        {"final LF starts no row", row + "\n", 1, 0, 1, {}, 3},
        {"rows of every kind", row + "\"9\",\"X\"\n\r\n" + vo + row + "x\n" + row, 3, 1, 1, {3, 7}, 8, {"X", ""}},
        // A CR outside quotes that does not end its line ends a row, as spreadsheets read it.
        {"rows joined by a CR", bare + "\r" + bare + "\r\n", 0, 0, 0, {2, 3}, 3, {"A", "A"}},
        {"CR inside Text", line({"1", "A", "a\rb", "", "", ""}), 0, 0, 0, {2}, 2, {"A"}},
        {"two CRs before the LF", "\r\r\n", 0, 0, 2, {}, 3},
        {"CR at the end of the last line", line({"1", "A", "x", "", "", ""}, "\r"), 1, 0, 0, {}, 2},
        {"stray bytes after the last field", "\"1\",\"A\",\"t\",\"\",\"\",\"f\"junk\r\n", 0, 0, 0, {2}, 2, {"A"}},
        {"undoubled quote in Text", row + "\"2\",\"B\",\"say \"go\" now\",\"\",\"\",\"\"\n", 1, 0, 0, {3}, 3, {"B"}},
        {"a CR and a CR LF after the last field", "\"1\",\"A\",\"t\",\"\",\"\",\"f\"\r\r\n", 0, 0, 1, {2}, 3, {"A"}},
        {"bare numbers, quoted text", "557,\"ID_UI_557\",\"t\",\"\",\"\",\"\"\r\n", 0, 0, 0, {2}, 2, {"ID_UI_557"}},
        {"a StringId with a doubled quote", "\"1\",\"A\"\"B\",\"t\",\"\",\"\",\"\"\n", 0, 0, 0, {2}, 2, {"A\"B"}},
    };
    for (const tcase& c : cases) {
        const convertstats s = countsof(header + c.input);
        EXPECT_EQ(s.rows, c.rows) << c.name;
        EXPECT_EQ(s.voiceover, c.voiceover) << c.name;
        EXPECT_EQ(s.blank, c.blank) << c.name;
        EXPECT_EQ(s.notexport.rows, c.notexport) << c.name;
        EXPECT_EQ(s.notexport.count, c.notexport.size()) << c.name;
        if (!c.ids.empty()) {
            EXPECT_EQ(s.notexport.ids, c.ids) << c.name;
        }
        EXPECT_EQ(s.records, c.records) << c.name;
        EXPECT_EQ(s.records, 1 + c.rows + c.voiceover + c.blank + c.notexport.size()) << c.name;
    }
}

TEST(convertcsv, NamesTheRowsASpreadsheetChanged) {
    struct tcase {
        const char* name;
        std::string input;
        std::vector<std::uint64_t> empty, number, bom;
    };
    const std::string row = line({"5", "A_5", "x", "", "", ""});
    const tcase cases[] = {
        {"a row cleared", row + line({"", "", "", "", "", ""}) + row, {3}, {}, {}},
        {"116.0", row + line({"116.0", "B_116", "x", "", "", ""}), {}, {3}, {}},
        {"a NumberId in a float's form", line({"1.23456789012346E+019", "C", "x", "", "", ""}), {}, {2}, {}},
        {"an empty NumberId", line({"", "D", "x", "", "", ""}), {}, {2}, {}},
        {"a negative NumberId", line({"-1", "D", "x", "", "", ""}), {}, {2}, {}},
        {"a voice-over row as well", line({"7.0", "ID_CORE_VO_7", "v", "", "", ""}), {}, {2}, {}},
        {"a byte-order mark in the first field",
         "\"\xEF\xBB\xBF"
         "2\",\"A\",\"x\",\"\",\"\",\"\"\n" +
             row,
         {},
         {2},
         {2}},
        {"U+FEFF in a StringId", row + line({"6", "ID_UI_MEN\xEF\xBB\xBFU_6", "x", "", "", ""}), {}, {}, {3}},
        {"a byte-order mark at the start is the file's", "", {}, {}, {}},
    };
    for (const tcase& c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, convertpiece}) {
            std::istringstream in("\xEF\xBB\xBF" + header + c.input);
            std::string text;
            convertstats s;
            ASSERT_TRUE(convertcsv(in, text, 100000, piece, &s)) << c.name;
            EXPECT_EQ(s.emptyrows.rows, c.empty) << c.name << ", pieces of " << piece;
            EXPECT_EQ(s.badnumber.rows, c.number) << c.name << ", pieces of " << piece;
            EXPECT_EQ(s.bominside.rows, c.bom) << c.name << ", pieces of " << piece;
            EXPECT_EQ(text.find(".0"), std::string::npos) << c.name << ": a changed row was converted";
        }
    }
    EXPECT_EQ(countsof(header + line({"6", "ID_UI_MEN\xEF\xBB\xBFU_6", "x", "", "", ""})).bominside.ids,
              std::vector<std::string>{"ID_UI_MEN\xEF\xBB\xBFU_6"});
    EXPECT_EQ(countsof("h\xEF\xBB\xBF\n" + line({"1", "A", "x", "", "", ""})).bominside.rows,
              std::vector<std::uint64_t>{1})
        << "a mark inside the first line";
}

TEST(convertcsv, KeepsTheFirstRowsOfEachListAndCountsThemAll) {
    std::string input = header;
    std::vector<std::uint64_t> expected;
    for (std::uint64_t n = 2; n <= 61; ++n) {
        if (n % 2 == 0) {
            input += '"';
            input += std::to_string(n);
            input += "\",\"CUT\"\n";
            if (expected.size() < rowlist::keptrows) expected.push_back(n);
        } else {
            input += line({std::to_string(n), "A", "x", "", "", ""});
        }
    }
    const convertstats s = countsof(input);
    EXPECT_EQ(s.notexport.count, 30u);
    EXPECT_EQ(s.rows, 30u);
    EXPECT_EQ(s.notexport.rows, expected);
    EXPECT_EQ(s.lines, 61u);
    EXPECT_EQ(s.records, 61u);
}

TEST(convertcsv, TellsWhatTheFirstLineWas) {
    struct tcase {
        const char* name;
        std::string input;
        std::string header;
        std::uint64_t headerbytes;
        bool headerended;
        std::uint64_t headercr, lines;
    };
    const std::string row = line({"1", "A", "x", "", "", ""});
    const std::string longline(300, 'h');
    const tcase cases[] = {
        {"empty input", "", "", 0, false, 0, 0},
        {"a line feed alone", "\n", "", 0, true, 0, 1},
        {"no line end", "NumberId", "NumberId", 8, false, 0, 1},
        {"CR LF header", header + row, header.substr(0, header.size() - 1), header.size() - 1, true, 0, 2},
        {"byte-order mark kept", "\xEF\xBB\xBFh\n", "\xEF\xBB\xBFh", 4, true, 0, 1},
        // Saved with CR line ends the whole file is one line, every CR in it.
        {"CR line ends", "h\r" + row.substr(0, row.size() - 1) + row.substr(0, row.size() - 1),
         "h\r" + row.substr(0, row.size() - 1) + row.substr(0, row.size() - 1), 2 + 2 * (row.size() - 1), false, 3, 1},
        {"CRs inside the first line", "a\rb\r\n" + row, "a\rb\r", 4, true, 1, 2},
        {"a long first line keeps its beginning", longline + "\n" + row, longline.substr(0, convertstats::keptheader),
         300, true, 0, 2},
    };
    for (const tcase& c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, convertpiece}) {
            std::istringstream in(c.input);
            std::string text;
            convertstats s;
            ASSERT_TRUE(convertcsv(in, text, 1000, piece, &s)) << c.name;
            EXPECT_EQ(s.header, c.header) << c.name << ", pieces of " << piece;
            EXPECT_EQ(s.headerbytes, c.headerbytes) << c.name << ", pieces of " << piece;
            EXPECT_EQ(s.headerended, c.headerended) << c.name << ", pieces of " << piece;
            EXPECT_EQ(s.headercr, c.headercr) << c.name << ", pieces of " << piece;
            EXPECT_EQ(s.lines, c.lines) << c.name << ", pieces of " << piece;
        }
    }
}

TEST(convertcsv, CountsDoNotDependOnWhereReadsSplitTheLines) {
    const std::string input = awkwardtable();
    std::string whole;
    const convertstats expected = countsof(input, &whole);
    EXPECT_EQ(expected.size, whole.size());
    EXPECT_GT(expected.rows, 0u);
    EXPECT_GT(expected.voiceover, 0u);
    EXPECT_GT(expected.blank, 0u);
    EXPECT_GT(expected.notexport.count, 0u);
    EXPECT_GT(expected.emptyrows.count, 0u);
    EXPECT_EQ(expected.records, 1 + expected.rows + expected.voiceover + expected.blank + expected.notexport.count +
                                    expected.emptyrows.count + expected.badnumber.count);
    for (std::size_t piece : {1u, 2u, 3u, 5u, 7u, 13u, 64u, 1000u}) {
        std::istringstream in(input);
        std::string text = "kept;";
        convertstats s;
        ASSERT_TRUE(convertcsv(in, text, 5 + whole.size(), piece, &s));
        EXPECT_EQ(s.size, whole.size()) << piece;
        EXPECT_EQ(countsdiffer(s, expected), "") << piece;
        EXPECT_EQ(s.header, expected.header) << piece;
    }
}

TEST(convertcsv, CountsAgreeWithALineByLineModelOnRandomTables) {
    // Tables of a few bytes that make every kind of line often: quotes, separators, CRs, the
    // voice-over prefix.
    const char* pieces[] = {"\"",
                            "\"",
                            "\",\"",
                            "\",\"",
                            "\n",
                            "\r\n",
                            "\r",
                            "a",
                            "1",
                            ",",
                            "ID_CORE_VO_",
                            "\"\"",
                            "\xEF\xBB\xBF",
                            "\xE4\xBD",
                            "\n\"1\",\"A\",\"x\",\"\",\"\",\"\"\n",
                            "\n\"2\",\"ID_CORE_VO_2\",\"v\",\"C\",\"\",\"\"\r\n",
                            "\n\"\",\"\",\"\",\"\",\"\",\"\"\n"};
    std::mt19937 rng(7);
    convertstats total;
    for (int round = 0; round < 3000; ++round) {
        std::string input;
        const int n = static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i) input += pieces[rng() % std::size(pieces)];
        const convertstats expected = test::convertmodel(input).counts;
        const std::size_t piece = 1 + rng() % 9;
        std::istringstream in(input);
        std::string text;
        convertstats s;
        ASSERT_TRUE(convertcsv(in, text, 100000, piece, &s));
        ASSERT_EQ(countsdiffer(s, expected), "") << "input \"" << input << "\", pieces of " << piece;
        total.rows += s.rows, total.voiceover += s.voiceover, total.blank += s.blank;
        total.notexport.count += s.notexport.count, total.unquoted += s.unquoted;
        total.emptyrows.count += s.emptyrows.count, total.bominside.count += s.bominside.count;
        if (s.records > s.lines) ++total.lines;    // a CR alone ended rows inside a line
        if (s.records < s.lines) ++total.records;  // a line break inside quotes joined lines
    }
    // The tables made every kind of row many times over.
    for (std::uint64_t n : {total.rows, total.voiceover, total.blank, total.notexport.count, total.unquoted,
                            total.emptyrows.count, total.bominside.count, total.lines, total.records})
        EXPECT_GT(n, 100u);
}

TEST(convertcsv, CountsOfAConversionThatStoppedCoverWhatItRead) {
    const std::string input = awkwardtable();
    const convertstats full = countsof(input);
    std::istringstream in(input);
    std::string text;
    convertstats s;
    s.rows = 12345;  // whatever the counts held before is replaced
    ASSERT_FALSE(convertcsv(in, text, full.size / 2, 7, &s));
    EXPECT_EQ(s.size, text.size());
    EXPECT_GT(s.rows, 0u);
    EXPECT_LT(s.rows, full.rows);
    EXPECT_LT(s.lines, full.lines);
    EXPECT_LT(s.records, full.records);
}

TEST(convertcsv, BothFormsAgreeWithALineByLineModelOnRandomTables) {
    // Short pieces of every kind, and now and then a long field, so that lines run over many reads
    // and are converted where they were kept.
    const char* pieces[] = {"\"", "\"", "\",\"", "\",\"",       "\n",   "\r\n",
                            "\r", "a",  ",",     "ID_CORE_VO_", "\"\"", "\xE4\xBD\xA0"};
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        std::string input;
        const int n = static_cast<int>(rng() % 80);
        for (int i = 0; i < n; ++i) {
            if (rng() % 40 == 0)
                input += std::string(rng() % 200, "xy,\""[rng() % 4]);
            else
                input += pieces[rng() % std::size(pieces)];
        }
        const std::string expected = test::convertmodel(input).output;
        const std::size_t piece = 1 + rng() % 17;

        std::istringstream in(input);
        test::streaminput file(in);
        std::ostringstream out;
        convertstats s;
        convertcsv(file, out, s, {}, piece);
        ASSERT_EQ(out.str(), expected) << "stream form, input \"" << input << "\", pieces of " << piece;
        ASSERT_EQ(s.size, expected.size());

        // The text form with room to spare, and with exactly the room it needs.
        for (std::size_t limit : {expected.size() + 1000, expected.size()}) {
            std::istringstream again(input);
            std::string text = "kept";
            ASSERT_TRUE(convertcsv(again, text, 4 + limit, piece)) << "input \"" << input << "\"";
            ASSERT_EQ(text, "kept" + expected) << "text form, input \"" << input << "\", pieces of " << piece;
        }
    }
}

TEST(convertcsv, ChecksTheTableIsUtf8LineByLine) {
    struct tcase {
        const char* name;
        std::string bytes;  // put into the Text of line 3
        bool utf8;
    };
    const tcase cases[] = {
        {"ASCII", "hello", true},
        {"Chinese", "\xE4\xBD\xA0\xE5\xA5\xBD", true},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"the highest character", "\xF4\x8F\xBF\xBF", true},
        {"a zero byte is a character", std::string("a\0b", 3), true},
        {"GBK", "\xC4\xE3\xBA\xC3", false},
        {"a lone continuation byte", "a\x80", false},
        {"a lead byte at the end of the field", "a\xE4\xBD", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a byte never in UTF-8", "\xFF", false},
    };
    for (const tcase& c : cases) {
        const std::string input = header + line({"1", "A", "x", "", "", ""}) + line({"2", "B", c.bytes, "", "", ""}) +
                                  line({"3", "C", "y", "", "", ""});
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, convertpiece}) {
            std::istringstream in(input);
            std::string text;
            convertstats s;
            ASSERT_TRUE(convertcsv(in, text, 100000, piece, &s)) << c.name;
            EXPECT_EQ(s.badutf8.count, c.utf8 ? 0u : 1u) << c.name << ", pieces of " << piece;
            EXPECT_EQ(s.badutf8.rows, c.utf8 ? std::vector<std::uint64_t>{} : std::vector<std::uint64_t>{3})
                << c.name << ", pieces of " << piece;
            if (!c.utf8) {
                EXPECT_EQ(s.badutf8.ids, std::vector<std::string>{"B"}) << c.name;
            }
            EXPECT_EQ(s.rows, 3u) << c.name << ": the check drops nothing";
        }
    }
    // A character cut by a line end spoils its row only; the count goes on, the numbers stop at 20.
    std::string input = header;
    for (int n = 2; n <= 41; ++n) input += n % 2 ? line({"1", "A", "x", "", "", ""}) : "\xE4\xBD\n";
    const convertstats s = countsof(input);
    EXPECT_EQ(s.badutf8.count, 20u);
    EXPECT_EQ(s.badutf8.rows.size(), rowlist::keptrows);
    EXPECT_EQ(s.badutf8.rows.front(), 2u);
    EXPECT_EQ(s.badutf8.rows.back(), 40u);
    EXPECT_EQ(countsof("\xB1\xED\n" + line({"1", "A", "x", "", "", ""})).badutf8.rows, std::vector<std::uint64_t>{1})
        << "the first line is checked too";
    // Rows, not lines: a bad byte after a line break in a cell is named by the row it is in.
    EXPECT_EQ(countsof(header + "\"1\",\"A\",\"a\nb\",\"\",\"\",\"\"\n\"2\",\"B\",\"a\nb\xFF\",\"\",\"\",\"\"\n")
                  .badutf8.rows,
              std::vector<std::uint64_t>{3});
}

TEST(convertcsv, KnowsTheExportHeader) {
    struct tcase {
        const char* name;
        std::string first;  // the table's first line, its line end included
        bool header, bom;
    };
    const std::string bare = test::barenames;
    const tcase cases[] = {
        {"quoted, CR LF", header, true, false},
        {"quoted, LF", header.substr(0, header.size() - 2) + "\n", true, false},
        {"bare, as Excel saves it", bare + "\r\n", true, false},
        {"with a byte-order mark", "\xEF\xBB\xBF" + header, true, true},
        {"some names quoted", "NumberId,\"StringId\",Text,CharacterId,FabricEventString,\"FabricFilePath\"\n", true,
         false},
        {"a row instead", line({"1", "A", "x", "", "", ""}), false, false},
        {"names in another case", "numberid,stringid,text,characterid,fabriceventstring,fabricfilepath\n", false,
         false},
        {"a name missing", "NumberId,StringId,Text,CharacterId,FabricEventString\n", false, false},
        {"a name too many", bare + ",Extra\n", false, false},
        {"a blank after a comma", "NumberId, StringId,Text,CharacterId,FabricEventString,FabricFilePath\n", false,
         false},
        {"a quote left open", "\"NumberId,StringId,Text,CharacterId,FabricEventString,FabricFilePath\n", false, false},
        {"empty line", "\n", false, false},
        {"header and more in one line", bare + "\r" + bare + "\n", false, false},
        {"a byte-order mark alone", "\xEF\xBB\xBF\n", false, true},
    };
    for (const tcase& c : cases) {
        const convertstats s = countsof(c.first + line({"1", "A", "x", "", "", ""}));
        EXPECT_EQ(s.exportheader, c.header) << c.name;
        EXPECT_EQ(s.bom, c.bom) << c.name;
    }
    // Saved with CR line ends, the table is one line; its header is what comes before the first CR.
    EXPECT_TRUE(countsof(bare + "\r\"1\",\"A\",\"x\",\"\",\"\",\"\"\r").exportheader);
    EXPECT_TRUE(countsof(bare).exportheader) << "the header alone, without a line end";
    EXPECT_FALSE(countsof("").exportheader);
}

TEST(convertcsv, NamesTheRowsItDoesNotUnderstand) {
    // Saved by Excel: the quotes are gone but where a field needs them; a cell with a line break.
    const std::string excel = test::barenames +
                              "\r\n"
                              "1,UI_1,Start,,,\r\n"
                              "2,UI_2,\"Go, now\",,,\r\n"
                              "3,ID_CORE_VO_3,voice,,,vo.wav\r\n"
                              "\r\n"
                              "4,D_4,\"two\r\nlines\",,,\r\n"
                              "nocomma\n";
    const convertstats s = countsof(excel);
    EXPECT_EQ(s.rows, 0u);
    EXPECT_EQ(s.notexport.count, 5u);
    EXPECT_EQ(s.unquoted, 3u) << "rows 2, 4 and 7 hold no quote; rows 3 and 6 hold Excel's own";
    EXPECT_EQ(s.notexport.rows, (std::vector<std::uint64_t>{2, 3, 4, 6, 7}));
    EXPECT_EQ(s.notexport.ids, (std::vector<std::string>{"UI_1", "UI_2", "ID_CORE_VO_3", "D_4", ""}));
    EXPECT_EQ(s.blank, 1u);
    EXPECT_EQ(s.lines, 8u);

    // Only the first rows, unless every one is asked for.
    std::string many = header;
    for (int n = 2; n <= 30; ++n) many += std::to_string(n) + ",K_" + std::to_string(n) + ",t,,,\n";
    for (bool all : {false, true}) {
        convertsettings settings;
        settings.allrows = all;
        const convertstats c = countsof(many, settings);
        EXPECT_EQ(c.notexport.count, 29u);
        EXPECT_EQ(c.notexport.rows.size(), all ? 29u : rowlist::keptrows);
        EXPECT_EQ(c.notexport.ids.size(), c.notexport.rows.size());
        EXPECT_EQ(c.notexport.rows.back(), all ? 30u : 21u);
        EXPECT_EQ(c.notexport.ids.back(), all ? "K_30" : "K_21");
    }
    // A StringId is kept to a bounded length.
    EXPECT_EQ(countsof(header + "1," + std::string(500, 'L') + "\n").notexport.ids.front(),
              std::string(rowlist::keptid, 'L'));
}

TEST(convertcsv, NotesWhereTheTableOutgrowsItsMark) {
    const std::string input = awkwardtable();
    const std::string whole = convert(input);
    const std::vector<std::size_t> ends = rowends(whole);
    for (std::size_t mark :
         {std::size_t{0}, std::size_t{5}, head.size(), ends[3] - 1, ends[3], whole.size() - 1, whole.size()}) {
        convertsettings settings;
        settings.mark = mark;
        std::string out;
        const convertstats s = countsof(input, settings, &out);
        EXPECT_EQ(out, whole) << "the mark changes nothing in the table";
        // The text form stops at the same line, having read the same lines.
        std::istringstream again(input);
        std::string text;
        convertstats t;
        const bool fits = convertcsv(again, text, mark, convertpiece, &t);
        EXPECT_EQ(fits, mark >= whole.size()) << mark;
        EXPECT_EQ(s.passedrow, t.passedrow) << mark;
        EXPECT_EQ(s.passedrow == 0, fits) << mark;
        if (!fits) {
            EXPECT_EQ(t.records, t.passedrow) << mark;
        }
    }
}

TEST(convertcsv, TellsAReadErrorFromTheEnd) {
    // A file that fails after its first bytes: what came before is converted, and the error noted.
    test::failingread file(header + line({"1", "A", "x", "", "", ""}));
    std::string text;
    convertstats s;
    EXPECT_TRUE(convertcsv(file, text, 1000, s));
    EXPECT_TRUE(s.readerror);
    EXPECT_EQ(file.reads(), 2) << "read again after an error";
    EXPECT_EQ(text, head + "1,A,x,,,\n");
    EXPECT_FALSE(countsof(header).readerror);
}

TEST(convertcsv, TestersTableOfTheDataConvertsToTheChineseTable) {
    const std::string tester = test::readfile(RVK_SOURCE_DIR "/res/chinese-tester.csv");
    std::string chinese = test::readfile(RVK_CHINESE_CSV);
    ASSERT_FALSE(tester.empty());
    ASSERT_FALSE(chinese.empty());
    // The tester's form has CR LF line ends and voice-over rows mixed in.
    ASSERT_NE(tester.find("\r\n"), std::string::npos);
    ASSERT_NE(tester.find("\"ID_CORE_VO_"), std::string::npos);
    std::string expected;
    for (std::size_t i = 0; i < chinese.size(); ++i)
        if (!(chinese[i] == '\r' && i + 1 < chinese.size() && chinese[i + 1] == '\n')) expected += chinese[i];
    std::string output;
    const convertstats s = countsof(tester, &output);
    EXPECT_EQ(output, expected);

    // Every line but the header is a row kept or a voice-over row dropped, counted here from the
    // two tables themselves.
    const auto count = [](const std::string& t, const std::string& what) {
        std::uint64_t n = 0;
        for (std::size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
        return n;
    };
    const std::uint64_t lines = count(tester, "\n") + (tester.back() == '\n' ? 0 : 1);
    EXPECT_EQ(s.lines, lines);
    EXPECT_EQ(s.rows, count(expected, "\n") - 1);
    EXPECT_EQ(s.voiceover, count(tester, "\",\"ID_CORE_VO_"));
    EXPECT_EQ(s.rows + s.voiceover, lines - 1);
    EXPECT_EQ(s.records, lines);
    EXPECT_EQ(s.notexport.count + s.emptyrows.count + s.badnumber.count + s.bominside.count + s.badutf8.count, 0u);
    EXPECT_EQ(s.blank, 0u);
    EXPECT_EQ(s.size, expected.size());
}

}  // namespace
}  // namespace rvk

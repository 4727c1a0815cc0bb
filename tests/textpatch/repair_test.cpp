// The repair of a table a spreadsheet saved: each form a spreadsheet writes, each refusal, and
// random tables in the export form saved the ways spreadsheets save them and repaired again.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/gameasset.h"
#include "textpatch/gbk.h"
#include "textpatch/repair.h"
#include "texts/report.h"

namespace rvk {
namespace {

const std::string header = test::barenames;
const std::string exported = std::string(exportheader) + "\r\n";

// A row of the export form from its six contents.
std::string row(const std::vector<std::string>& fields) {
    std::string s;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        s += i ? ",\"" : "\"";
        for (char c : fields[i]) s += c == '"' ? std::string("\"\"") : std::string(1, c);
        s += '"';
    }
    return s + "\r\n";
}

std::string utf8of(char32_t c) {
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    if (c < 0x800) return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
}

// UTF-8 text as code points (the test's own literals, which are well-formed).
std::u32string codepoints(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : b & (0x3Fu >> (n - 1));
        for (std::size_t k = 1; k < static_cast<std::size_t>(n); ++k)
            c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += c;
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// What Windows' code page 936 makes of UTF-8 text, from the same table read backwards.
std::string togbk(std::string_view utf8) {
    static const std::map<char32_t, std::string> back = [] {
        std::map<char32_t, std::string> m;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
                if (const char32_t c = gbkchar(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)))
                    m.emplace(c, std::string{static_cast<char>(lead), static_cast<char>(trail)});
        m[0x20AC] = "\x80";
        return m;
    }();
    std::string out;
    for (char32_t c : codepoints(utf8)) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            const auto it = back.find(c);
            EXPECT_NE(it, back.end()) << "U+" << std::hex << static_cast<unsigned>(c) << " has no GBK form";
            if (it != back.end()) out += it->second;
        }
    }
    return out;
}

std::string toutf16(std::string_view utf8, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    const auto unit = [&](char32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += little ? lo : hi;
        out += little ? hi : lo;
    };
    for (char32_t c : codepoints(utf8)) {
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

TEST(repair, GbkTableIsTheCompilersCodePage) {
    // The texts library is compiled to GBK by the compiler: read back through the table, its
    // texts are the UTF-8 they were written in.
    const std::string gbktext = texts::report::usage;
    std::string read;
    for (std::size_t i = 0; i < gbktext.size();) {
        const auto lead = static_cast<unsigned char>(gbktext[i]);
        const int n = gbklength(lead);
        const char32_t c = gbkchar(lead, n == 2 ? static_cast<unsigned char>(gbktext[i + 1]) : 0);
        ASSERT_NE(c, 0u) << "at byte " << i;
        read += utf8of(c);
        i += static_cast<std::size_t>(n);
    }
    EXPECT_NE(read.find("用法：7rvk-convert"), std::string::npos) << read;
    EXPECT_EQ(togbk("你好，开始"), "\xC4\xE3\xBA\xC3\xA3\xAC\xBF\xAA\xCA\xBC");
    EXPECT_EQ(gbkchar(0x80, 0), 0x20ACu);
    EXPECT_EQ(gbkchar(0xFF, 0x40), 0u);
    EXPECT_EQ(gbkchar(0x81, 0x7F), 0u);
    EXPECT_EQ(gbkchar(0xAA, 0xA1), 0u) << "a user-defined place";
}

TEST(repair, ReadsEachFormASpreadsheetSaves) {
    const std::string go = "\xE5\xBC\x80\xE5\xA7\x8B";  // 开始
    const std::string want = exported + row({"1", "UI_1", go, "", "", ""}) +
                             row({"2", "UI_2", "Go, \"now\"", "HERO", "e", "a.wav"}) +
                             row({"3", "ID_CORE_VO_3", "voice", "", "e", "vo.wav"});
    const std::string excel = header + "\r\n1,UI_1," + go + ",,,\r\n2,UI_2,\"Go, \"\"now\"\"\",HERO,e,a.wav\r\n" +
                              "3,ID_CORE_VO_3,voice,,e,vo.wav\r\n";
    std::string lf;
    for (char c : excel)
        if (c != '\r') lf += c;
    const std::string tabs = "NumberId\tStringId\tText\tCharacterId\tFabricEventString\tFabricFilePath\r\n1\tUI_1\t" +
                             go + "\t\t\t\r\n2\tUI_2\t\"Go, \"\"now\"\"\"\tHERO\te\ta.wav\r\n" +
                             "3\tID_CORE_VO_3\tvoice\t\te\tvo.wav\r\n";
    struct tcase {
        const char* name;
        std::string input;
        tableencoding encoding;
        char separator;
    };
    const tcase cases[] = {
        {"Excel's CSV UTF-8: a mark, CR LF", "\xEF\xBB\xBF" + excel, tableencoding::utf8bom, ','},
        {"UTF-8 without a mark, LF", lf, tableencoding::utf8, ','},
        {"Excel's CSV on Chinese Windows: GBK", togbk(excel), tableencoding::gbk, ','},
        {"Excel's Unicode text: UTF-16 LE, tabs", toutf16(tabs, true), tableencoding::utf16le, '\t'},
        {"UTF-16 BE, commas", toutf16(excel, false), tableencoding::utf16be, ','},
        {"every field quoted already (the export form)", want, tableencoding::utf8, ','},
        {"the last line without its line end", excel.substr(0, excel.size() - 2), tableencoding::utf8, ','},
        {"CR line ends",
         [&] {
             std::string cr;
             for (char c : lf) cr += c == '\n' ? '\r' : c;
             return cr;
         }(),
         tableencoding::utf8, ','},
        {"a quoted header, blank lines left out",
         "\"NumberId\",StringId,Text,CharacterId,FabricEventString,"
         "FabricFilePath\n\n" +
             lf.substr(lf.find('\n') + 1) + "\n\r\n",
         tableencoding::utf8, ','},
    };
    for (const tcase& c : cases) {
        const repairresult r = repairtable(c.input);
        EXPECT_FALSE(r.refused()) << c.name;
        EXPECT_EQ(r.encoding, c.encoding) << c.name;
        EXPECT_EQ(r.separator, c.separator) << c.name;
        EXPECT_EQ(r.table, want) << c.name;
        EXPECT_EQ(r.rows.size(), 3u) << c.name;
        EXPECT_EQ(r.breaks.count, 0u) << c.name;
    }
    EXPECT_EQ(repairtable(cases[8].input).blank, 3u);
}

TEST(repair, ReadsFieldsAsSpreadsheetsDo) {
    struct tcase {
        const char* name;
        std::string line;  // a row after the header
        std::vector<std::string> fields;
        bool broke = false;
    };
    const tcase cases[] = {
        {"a line break in a quoted field", "1,UI_1,\"one\ntwo\",,,", {"1", "UI_1", "one\\ntwo", "", "", ""}, true},
        {"CR LF and CR in a quoted field", "1,UI_1,\"a\r\nb\rc\",,,", {"1", "UI_1", "a\\nb\\nc", "", "", ""}, true},
        {"a comma and a tab inside quotes", "1,\"U,I\",\"a\tb\",,,", {"1", "U,I", "a\tb", "", "", ""}},
        {"a quote in a bare field", "1,UI_1,say \"hi\",,,", {"1", "UI_1", "say \"hi\"", "", "", ""}},
        {"text after a closing quote", "1,UI_1,\"say\" it,,,", {"1", "UI_1", "say it", "", "", ""}},
        {"a field of one quote", "1,UI_1,\"\"\"\",,,", {"1", "UI_1", "\"", "", "", ""}},
        {"blanks kept", " 1 ,UI_1,  ,,, x", {" 1 ", "UI_1", "  ", "", "", " x"}},
        {"the game's own backslash n", "1,UI_1,a\\nb,,,", {"1", "UI_1", "a\\nb", "", "", ""}},
        {"every field empty", ",,,,,", {"", "", "", "", "", ""}},
    };
    for (const tcase& c : cases) {
        const repairresult r = repairtable(header + "\r\n" + c.line + "\r\n2,UI_2,x,,,\r\n");
        EXPECT_FALSE(r.refused()) << c.name;
        EXPECT_EQ(r.table, exported + row(c.fields) + row({"2", "UI_2", "x", "", "", ""})) << c.name;
        EXPECT_EQ(r.breaks.rows, c.broke ? std::vector<std::uint64_t>{2} : std::vector<std::uint64_t>{}) << c.name;
    }
    // Rows are named as the spreadsheet shows them: a cell with line breaks is one row, and a
    // blank line is a row too.
    const repairresult r = repairtable(header + "\n1,A,\"x\ny\",,,\n\n2,B,b,,,\n3,C,\"p\n\nq\",,,\n");
    EXPECT_EQ(r.breaks.rows, (std::vector<std::uint64_t>{2, 5}));
    EXPECT_EQ(r.breaks.ids, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows.back().row, 5u);
}

TEST(repair, RefusesWhatItCannotTellAndNamesTheLines) {
    const std::string ok = "1,UI_1,x,,,\r\n";
    struct tcase {
        const char* name;
        std::string input;
        bool badheader;
        std::vector<std::uint64_t> wrongfields, badbytes;  // the rows, the header being row 1
        std::uint64_t unclosed;
        tableencoding encoding = tableencoding::utf8;
    };
    const tcase cases[] = {
        {"no header line", ok + ok, true, {}, {}, 0},
        {"a header of other names", "Id,Key,Text,Who,Event,Path\r\n" + ok, true, {}, {}, 0},
        {"a seventh column named like a game column", header + ",Text\r\n" + ok, true, {}, {}, 0},
        {"an empty file", "", true, {}, {}, 0},
        {"a blank first line", "\r\n" + header + "\r\n" + ok, true, {}, {}, 0},
        {"rows of five and seven fields",
         header + "\r\n" + ok + "2,UI_2,x,,\r\n" + ok + "4,UI_4,x,,,,\r\n",
         false,
         {3, 5},
         {},
         0},
        // Rows as a spreadsheet shows them: the line break in the quoted field makes no row.
        {"after a line break in a field", header + "\n1,UI_1,\"a\nb\",,,\n2,UI_2\n", false, {3}, {}, 0},
        {"a quote that never closes", header + "\r\n" + ok + "2,UI_2,\"open,,,\r\n" + ok + ok, false, {}, {}, 3},
        {"neither UTF-8 nor GBK",
         header + "\r\n" + ok + "2,UI_2,\xBF\xFF,,,\r\n3,UI_3,\xC4,,,\r\n",
         false,
         {},
         {3, 4},
         0,
         tableencoding::gbk},
        // A broken character's lead byte alone is passed over: the line end after it still counts.
        {"neither, with CR line ends",
         header + "\r1,UI_1,x,,,\r2,UI_2,x\xC4\r3,UI_3,\xBF\xFF,,,\r",
         false,
         {3},
         {3, 4},
         0,
         tableencoding::gbk},
        {"not UTF-8 after a UTF-8 mark",
         "\xEF\xBB\xBF" + header + "\r\n" + ok + "2,UI_2,\xBF\xAA,,,\r\n",
         false,
         {},
         {3},
         0,
         tableencoding::utf8bom},
        {"UTF-16 cut short", toutf16(header + "\r\n" + ok, true) + "x", false, {}, {3}, 0, tableencoding::utf16le},
        {"UTF-16 with a lone surrogate",
         toutf16(header + "\r\n", true) + std::string("\x00\xD8\x31\x00", 4),
         false,
         {2},
         {2},
         0,
         tableencoding::utf16le},
    };
    for (const tcase& c : cases) {
        const repairresult r = repairtable(c.input);
        EXPECT_TRUE(r.refused()) << c.name;
        EXPECT_EQ(r.table, "") << c.name << ": nothing is made of a refused table";
        EXPECT_EQ(r.badheader != headerfault::none, c.badheader) << c.name;
        EXPECT_EQ(r.wrongfields.rows, c.wrongfields) << c.name;
        EXPECT_EQ(r.badbytes.rows, c.badbytes) << c.name;
        EXPECT_EQ(r.unclosed, c.unclosed) << c.name;
        EXPECT_EQ(r.encoding, c.encoding) << c.name;
    }
    // The first twenty line numbers are kept, and every one when asked; all are counted.
    std::string many = header + "\r\n";
    for (int n = 0; n < 30; ++n) many += "1,UI_1\r\n";
    EXPECT_EQ(repairtable(many).wrongfields.count, 30u);
    EXPECT_EQ(repairtable(many).wrongfields.rows.size(), 20u);
    EXPECT_EQ(repairtable(many, true).wrongfields.rows.size(), 30u);
    EXPECT_EQ(repairtable(many).wrongfields.rows.back(), 21u);
}

// Why the first line is no export header, and what the report names of it.
TEST(repair, NamesWhyTheFirstLineIsNoHeader) {
    const std::string ok = "\r\n1,UI_1,x,,,\r\n";
    const std::string semicolons = "NumberId;StringId;Text;CharacterId;FabricEventString;FabricFilePath";
    struct tcase {
        const char* name;
        std::string line;
        headerfault fault;
        std::string detail;
    };
    const tcase cases[] = {
        {"other names", "Id,Key,Text,Who,Event,Path", headerfault::other, ""},
        {"a column before the six", "Notes," + header, headerfault::before, "Notes"},
        {"an empty column before the six", "," + header, headerfault::before, ""},
        {"an empty column before, semicolons", ";" + semicolons, headerfault::before, ""},
        {"an empty column before quoted names",
         ",\"NumberId\",\"StringId\",Text,CharacterId,FabricEventString,"
         "FabricFilePath",
         headerfault::before, ""},
        {"another separator", "NumberId|StringId|Text|CharacterId|FabricEventString|FabricFilePath",
         headerfault::separator, "|"},
        {"a game column after the six", header + ",Text", headerfault::gamecolumn, "Text"},
    };
    for (const tcase& c : cases) {
        const repairresult r = repairtable(c.line + ok);
        EXPECT_EQ(r.badheader, c.fault) << c.name;
        EXPECT_EQ(r.headerdetail, c.detail) << c.name;
        EXPECT_EQ(r.header, c.line) << c.name;
    }
    // A quoted first name is no column before the six.
    EXPECT_EQ(repairtable(std::string(exportheader) + ok).badheader, headerfault::none);
}

// A random table in the export form: contents with what needs quoting (commas, quotes, tabs),
// Chinese from all of GBK, blanks, empty fields and the game's backslash n.
std::string randomexport(std::mt19937& rng, bool gbkonly) {
    std::vector<std::string> pieces = {"a", "Z", "0", " ", ",", "\"", "\t", "\\n", ";", "'", "\xE2\x80\xA6"};
    if (!gbkonly) pieces.push_back("\xF0\x9F\x98\x80");  // an emoji, beyond the Basic Multilingual Plane
    const auto chinese = [&] {
        for (;;) {
            const auto lead = static_cast<unsigned char>(0x81 + rng() % 126);
            const auto trail = static_cast<unsigned char>(0x40 + rng() % 191);
            if (const char32_t c = gbkchar(lead, trail)) return utf8of(c);
        }
    };
    // A GBK save is told from UTF-8 by its bytes, as the thousands of characters of a real table
    // always show it; a table of a handful could pass for UTF-8, so every one has a few rows.
    std::string table = exported;
    const int rows = 5 + static_cast<int>(rng() % 40);
    for (int n = 1; n <= rows; ++n) {
        std::vector<std::string> fields(6);
        fields[0] = std::to_string(n);
        fields[1] = "UI_" + std::to_string(n);
        for (std::size_t f = 2; f < 6; ++f) {
            const int length = static_cast<int>(rng() % 12);
            for (int k = 0; k < length; ++k) fields[f] += rng() % 3 == 0 ? chinese() : pieces[rng() % pieces.size()];
        }
        table += row(fields);
    }
    return table;
}

// The export form saved as a spreadsheet saves it: each field bare unless it holds the separator,
// a quote or a line end, the line ends chosen, the whole in an encoding.
std::string spreadsheet(const std::string& table, char sep, bool crlf, bool notes = false) {
    std::string out;
    std::size_t at = 0;
    while (at < table.size()) {
        const std::size_t end = table.find("\r\n", at);
        std::string_view line(table.data() + at, end - at);
        at = end + 2;
        // Fields of the export form: quoted, with their quotes doubled.
        std::vector<std::string> fields(1);
        for (std::size_t i = 1; i < line.size(); ++i) {
            if (line[i] != '"') {
                fields.back() += line[i];
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (i + 1 < line.size()) {
                fields.emplace_back();
                i += 2;  // the comma and the next opening quote
            }
        }
        // A translator's notes in a column after the six.
        if (notes)
            fields.push_back(out.empty() ? "\xE5\xA4\x87\xE6\xB3\xA8" : fields[0].size() % 2 ? "see, \"it\"" : "");
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (f) out += sep;
            const std::string& v = fields[f];
            if (v.find_first_of(std::string{sep, '"', '\r', '\n'}) == std::string::npos) {
                out += v;
                continue;
            }
            out += '"';
            for (char c : v) out += c == '"' ? std::string("\"\"") : std::string(1, c);
            out += '"';
        }
        out += crlf ? "\r\n" : "\n";
    }
    return out;
}

TEST(repair, SpreadsheetSavesOfRandomExportTablesRepairToTheirBytes) {
    enum class saved { utf8, utf8mark, gbk, utf16le, utf16be };
    std::mt19937 rng(20240530);
    for (int round = 0; round < 400; ++round) {
        const auto how = static_cast<saved>(round % 5);
        const bool crlf = rng() % 2 == 0;
        // Excel's Unicode text has tabs; European locales save with semicolons.
        const char sep = how == saved::utf16le && rng() % 2 == 0 ? '\t' : rng() % 3 == 0 ? ';' : ',';
        const bool notes = rng() % 4 == 0;
        const std::string table = randomexport(rng, how == saved::gbk);
        const std::string sheet = spreadsheet(table, sep, crlf, notes);
        std::string bytes;
        switch (how) {
        case saved::utf8: bytes = sheet; break;
        case saved::utf8mark: bytes = "\xEF\xBB\xBF" + sheet; break;
        case saved::gbk: bytes = togbk(sheet); break;
        case saved::utf16le: bytes = toutf16(sheet, true); break;
        case saved::utf16be: bytes = toutf16(sheet, false); break;
        }
        const repairresult r = repairtable(bytes);
        ASSERT_FALSE(r.refused()) << "round " << round << ":\n" << sheet;
        ASSERT_EQ(r.table, table) << "round " << round << ":\n" << sheet;
        ASSERT_EQ(r.separator, sep) << "round " << round;
        // The export form is its own repair.
        ASSERT_EQ(repairtable(table).table, table) << "round " << round;
    }
}

}  // namespace
}  // namespace rvk

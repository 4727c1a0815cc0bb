// The translator's check: the verdict against test mode itself, the report's stored bytes, the
// command line and the output file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/convert.h"
#include "errortype.h"
#include "support/convertstreams.h"
#include "support/fakeinterrupts.h"
#include "support/fakeplaces.h"
#include "support/fakes.h"
#include "support/gameasset.h"
#include "support/golden.h"
#include "support/memoryfs.h"
#include "support/testinstall.h"
#include "textpatch/convertcsv.h"
#include "textpatch/regionfile.h"
#include "textpatch/tablecheck.h"
#include "textpatch/textregion.h"
#include "texts/messages.h"
#include "texts/report.h"

namespace rvk {
namespace {

using test::golden;

// The stored bytes of name, to compare got with; with RVK_UPDATE_GOLDEN=1 in the environment got
// is stored instead, for a text changed on purpose (tests/golden's diff then shows the change).
std::string stored(const std::string& got, const std::string& name) {
    if (const char* update = std::getenv("RVK_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(std::string(RVK_GOLDEN_DIR) + "/" + name + ".gbk", std::ios::binary) << got;
        return got;
    }
    return golden(name);
}

using test::codeof;
using test::convertcsv;
using test::installfromcsv;

// Runs the translator's tool through runconvert on files held in memory and compares its status,
// its printed bytes and its output files with stored texts. The helpers run and locate build the
// console and the streams, and check on each call what must hold for that kind of command. The
// fakes stand at the seams: fakeoutputs records the files created and closed, while failingfs and
// identityless wrap a memoryfs to break reads or hide file identities. Where the tool has to agree
// with test mode, the same bytes also go through installfromcsv or readregionfile and the two
// codes are compared.
const std::string quotedheader = test::quotednames;

// Two rows kept, one voice-over row: 107 bytes once converted.
const std::string rows =
    "\"1\",\"UI_1\",\"\xE5\xBC\x80\xE5\xA7\x8B\",\"\",\"\",\"\"\r\n"
    "\"2\",\"ID_CORE_VO_2\",\"voice\",\"HERO\",\"e\",\"vo.wav\"\r\n"
    "\"3\",\"D_3\",\"\xE4\xBD\xA0\xE5\xA5\xBD\",\"HERO\",\"\",\"\"\r\n";
// Built from the two strings above, which must stay defined before it: objects at namespace scope
// are initialised in the order of their definitions within one source file.
const std::string table = quotedheader + "\r\n" + rows;

// The tests take the length of this result as the room a table needs, and its bytes as what the
// output file must hold.
std::string converted(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    convertcsv(in, out);
    return out.str();
}

// Output files in memory: what names lead to, what was created and what each file held when it
// took its path's place; a folder that takes no new file, a disk that fills up, a rename that
// fails.
class fakeoutputs final : public outputfiles {
public:
    bool same(const std::string& a, const std::string& b) override { return a == b || sameanyway; }
    outputplace find(const std::string& name) override {
        const auto at = places.find(name);
        return at != places.end() ? at->second : outputplace{outputkind::none, name};
    }
    std::unique_ptr<outputfile> create(const std::string& path, writeerror& why) override {
        if (refuse) {
            why = *refuse;
            return nullptr;
        }
        created.push_back(path);
        return std::make_unique<file>(*this, path);
    }

    std::map<std::string, outputplace> places;  // where a name leads; elsewhere nothing by the name
    std::vector<std::string> created;
    std::map<std::string, std::string> closed;  // what each file held when put in place
    bool sameanyway = false;                    // every two names lead to one file
    std::optional<writeerror> refuse;           // no new file can be made, for this reason
    std::int64_t room = -1;                     // the bytes the disk takes before it is full (-1: any)
    std::optional<writeerror> replacefails;     // the last step fails

private:
    class file final : public outputfile {
    public:
        file(fakeoutputs& owner, std::string path) : owner_(owner), path_(std::move(path)) {}
        bool write(const void* data, std::size_t n) override {
            if (failed_) return false;
            std::size_t fits = n;
            if (owner_.room >= 0) {
                const auto left = static_cast<std::size_t>(owner_.room) -
                                  std::min(bytes_.size(), static_cast<std::size_t>(owner_.room));
                fits = std::min(n, left);
            }
            bytes_.append(static_cast<const char*>(data), fits);
            if (fits == n) return true;
            failed_ = true;
            error_ = {writestep::write, writecause::full, 28};
            return false;
        }
        bool finish() override {
            if (failed_) return false;
            if (owner_.replacefails) {
                error_ = *owner_.replacefails;
                return false;
            }
            owner_.closed[path_] = bytes_;
            return true;
        }
        writeerror lasterror() const override { return error_; }

    private:
        fakeoutputs& owner_;
        std::string path_, bytes_;
        writeerror error_;
        bool failed_ = false;
    };
};

// What one run leaves behind for the tests: the exit status and everything printed to standard
// output.
struct result {
    int status;
    std::string console;
};

// Runs the tool once, with slash options off and a fixed version, in a console shared with a
// shell. It demands that no key was waited for and that standard error stayed empty, so a --locate
// command, whose report goes there, has to use locate instead.
result run(const std::vector<std::string>& args, filesystem& fs, fakeoutputs& files) {
    std::ostringstream console, err;
    test::toolconsole con;
    const int status = runconvert({args, false, "V9.9.9test"}, fs, files, con, console, err);
    EXPECT_EQ(con.waits, 0) << "a key wait in a console shared with a shell";
    EXPECT_EQ(err.str(), "") << "the report of a table goes to standard output";
    return {status, console.str()};
}

// For tests that do not look at output files: whatever is created vanishes with the local
// fakeoutputs.
result run(const std::vector<std::string>& args, filesystem& fs) {
    fakeoutputs files;
    return run(args, fs, files);
}

// The tester's table as a file that fails to read after a number of bytes.
class failingfile final : public inputfile {
public:
    failingfile(std::unique_ptr<inputfile> inner, std::int64_t failafter)
        : inner_(std::move(inner)), left_(failafter) {}
    std::int64_t length() override { return inner_->length(); }
    // A request is cut to what is left of the allowance, so the failure comes at an exact byte:
    // with 150000 left, a request for 200000 bytes asks the inner file for 150000, and once those
    // are delivered the next read gives -1. An allowance of 0 fails at the first read. The length
    // is still told in full.
    std::int64_t read(void* data, std::size_t n) override {
        if (left_ <= 0) return -1;
        const std::int64_t got = inner_->read(data, std::min<std::size_t>(n, static_cast<std::size_t>(left_)));
        // Only delivered bytes count. A 0 at the end of the inner file, or its own -1, is passed
        // on and leaves the allowance as it was.
        if (got > 0) left_ -= got;
        return got;
    }

private:
    std::unique_ptr<inputfile> inner_;
    std::int64_t left_;
};

// A file system whose table reads fail after a number of bytes, for test mode and the check alike.
class failingfs final : public forwardingfs {
public:
    failingfs(memoryfs& inner, std::string tablepath, std::int64_t failafter)
        : forwardingfs(inner), table_(std::move(tablepath)), failafter_(failafter) {}
    // Only the one path is wrapped, compared letter by letter, so the asset and the other files
    // read normally. A negative failafter means no failure, and a file that does not open stays
    // null. Each opening gets a fresh allowance.
    std::unique_ptr<inputfile> openread(const std::string& path) override {
        auto file = inner_.openread(path);
        if (!file || path != table_ || failafter_ < 0) return file;
        return std::make_unique<failingfile>(std::move(file), failafter_);
    }

private:
    std::string table_;
    std::int64_t failafter_;
};

// The same file system with identities it cannot tell, as the file seam of a system without
// them.
class identityless final : public forwardingfs {
public:
    explicit identityless(memoryfs& inner) : forwardingfs(inner) {}
    // The wrapper passes on length and read alone. Whatever else an inputfile can tell is answered
    // by the base class and not by the file in memory, which is how the identity gets lost.
    std::unique_ptr<inputfile> openread(const std::string& path) override {
        struct blind final : inputfile {
            explicit blind(std::unique_ptr<inputfile> f) : file(std::move(f)) {}
            std::int64_t length() override { return file->length(); }
            std::int64_t read(void* data, std::size_t n) override { return file->read(data, n); }
            std::unique_ptr<inputfile> file;
        };
        auto file = inner_.openread(path);
        // A file that does not open must stay null: wrapped, it would pass for an open one and its
        // first read would go through a null pointer.
        if (!file) return nullptr;
        return std::make_unique<blind>(std::move(file));
    }
};

// Every case is put to test mode itself (a whole install into an asset file that holds the
// game's table where the region begins) and to the check; both must come to the same code.
TEST(convertreport, RefusesExactlyWhatTestModeRefuses) {
    enum class kind { none, file, folder, special };
    struct tcase {
        const char* name;
        kind what;
        std::string contents;
        textregion region;
        int code;
        std::int64_t failafter = -1;  // reads of the table fail after this many bytes
    };
    const std::int64_t fit = static_cast<std::int64_t>(converted(table).size());
    const std::int64_t headersize = static_cast<std::int64_t>(std::string(tableheader).size());
    std::string many = quotedheader + "\r\n";
    while (many.size() < 200000) many += rows;
    const std::string tester = test::readfile(RVK_SOURCE_DIR "/res/chinese-tester.csv");
    const std::string onlyvo = quotedheader + "\n\"1\",\"ID_CORE_VO_1\",\"x\",\"\",\"\",\"\"\n";
    const std::string crends = quotedheader + "\r\"1\",\"UI_1\",\"x\",\"\",\"\",\"\"\r";
    std::string gbk = table;
    gbk.replace(gbk.find("\xE5\xBC\x80\xE5\xA7\x8B"), 6, "\xBF\xAA\xCA\xBC");  // "开始" saved in GBK
    std::string gbklate = many;  // the bad line comes after the table outgrew a small region
    gbklate += gbk.substr(gbk.find("\"1\""));
    const std::string excel = test::barenames + "\r\n1,UI_1,Start,,,\r\n2,UI_2,Quit,,,\r\n";
    // LibreOffice's "quote all text cells": the numbers bare, the rest quoted.
    const std::string quoteall = quotedheader + "\r\n557,\"ID_UI_557\",\"x\",\"\",\"\",\"\"\r\n";
    const std::string stray = "\"4\",\"UI_4\",\"say \"hi\"\",\"\",\"\",\"\"\r\n";
    const std::string bomrow =
        "\"\xEF\xBB\xBF"
        "5\",\"UI_5\",\"x\",\"\",\"\",\"\"\r\n";
    const std::string floatrow = "\"116.0\",\"UI_116\",\"x\",\"\",\"\",\"\"\r\n";
    std::string utf16bare;
    for (char c : table) utf16bare += std::string{c, '\0'};
    const tcase cases[] = {
        {"fits with room to spare", kind::file, table, {4096, 8192}, 0},
        {"exactly as long as the region", kind::file, table, {4096, 4096 + fit}, 0},
        {"the stand-in tester's table in the built-in region", kind::file, tester, textregion{}, 0},
        {"one byte too long", kind::file, table, {4096, 4096 + fit - 1}, errorcode::texttoolong},
        {"header line alone", kind::file, quotedheader + "\r\n", {4096, 8192}, errorcode::emptytable},
        {"empty file", kind::file, "", {4096, 8192}, errorcode::emptytable},
        {"only voice-over rows", kind::file, onlyvo, {4096, 8192}, errorcode::emptytable},
        {"only cut lines",
         kind::file,
         quotedheader + "\n\"1\",\"UI_1\",\"x\n\"2\",\"UI_2\"\n",
         {4096, 8192},
         errorcode::notexportform},
        {"CR line ends", kind::file, crends, {4096, 8192}, errorcode::emptytable},
        {"saved by Excel without the quotes", kind::file, excel, {4096, 8192}, errorcode::notexportform},
        {"numbers bare, text quoted", kind::file, quoteall, {4096, 8192}, errorcode::notexportform},
        {"a row not in the export form among rows", kind::file, table + stray, {4096, 8192}, errorcode::notexportform},
        // Test mode stops reading where the table outgrows the region: a row after that is unseen.
        {"a row not in the export form only after the room",
         kind::file,
         many + stray,
         {4096, 5096},
         errorcode::texttoolong},
        {"a row not in the export form before the room ends",
         kind::file,
         table + stray + many.substr(quotedheader.size() + 2),
         {4096, 5096},
         errorcode::notexportform},
        {"a byte-order mark in a field", kind::file, table + bomrow, {4096, 8192}, errorcode::bomintable},
        {"a NumberId of 116.0", kind::file, table + floatrow, {4096, 8192}, errorcode::changedrows},
        {"a row cleared",
         kind::file,
         table + "\"\",\"\",\"\",\"\",\"\",\"\"\r\n",
         {4096, 8192},
         errorcode::changedrows},
        {"UTF-16 without a mark", kind::file, utf16bare, {4096, 8192}, errorcode::notutf8},
        {"saved as GBK", kind::file, gbk, {4096, 8192}, errorcode::notutf8},
        {"saved as GBK and too long", kind::file, gbk, {4096, 4096 + 80}, errorcode::notutf8},
        // Test mode stops reading where the table outgrows the region: what comes later is unseen.
        {"not UTF-8 only after the room", kind::file, gbklate, {4096, 4096 + 1000}, errorcode::texttoolong},
        {"not UTF-8 only after the room, in a large region",
         kind::file,
         gbklate,
         {4096, 4096 + 1000000},
         errorcode::notutf8},
        {"no header line", kind::file, rows, {4096, 8192}, errorcode::noheader},
        {"no header line and too long", kind::file, rows, {4096, 4096 + 75}, errorcode::noheader},
        // A region that cannot hold a header line holds no table.
        {"empty region", kind::file, table, {4096, 4096}, errorcode::notatable},
        {"header alone, too little room for it",
         kind::file,
         quotedheader + "\n",
         {4096, 4094 + headersize},
         errorcode::notatable},
        {"header alone, end before start", kind::file, "h\n", {8192, 4096}, errorcode::regionoutside},
        {"end before start", kind::file, table, {8192, 4096}, errorcode::regionoutside},
        {"negative start", kind::file, table, {-50, 4096}, errorcode::regionoutside},
        {"table missing", kind::none, "", {4096, 8192}, errorcode::testtable},
        {"table missing, end before start", kind::none, "", {8192, 4096}, errorcode::testtable},
        {"table is a folder", kind::folder, "", {4096, 8192}, errorcode::testtable},
        {"table is a pipe or a device", kind::special, "", {4096, 8192}, errorcode::testtable},
        {"read error", kind::file, many, {4096, 4096 + 1000000}, errorcode::testtable, 150000},
        {"read error once too long", kind::file, many, {4096, 5096}, errorcode::texttoolong, 150000},
        {"read error, end before start", kind::file, many, {8192, 4096}, errorcode::regionoutside, 150000},
    };
    const std::string oldtable = std::string(tableheader) + "9,OLD_9,old,,,\n";
    for (const tcase& c : cases) {
        memoryfs mem;
        failingfs fs(mem, testtablepath, c.failafter);
        if (c.what == kind::file) mem.put(testtablepath, c.contents);
        if (c.what == kind::folder) mem.folder(testtablepath);
        if (c.what == kind::special) mem.special(testtablepath);
        // The game's text asset where the region is: its length record, then the old table.
        const bool valid = c.region.start >= 0 && c.region.end >= c.region.start;
        const auto length = static_cast<std::uint32_t>(c.region.end - c.region.start);
        const std::string record = test::lengthrecord(length);
        if (valid)
            mem.sparse(assetpath, c.region.end + 100, record + oldtable, c.region.start - 4);
        else
            mem.sparse(assetpath, 10000, oldtable, 100);
        test::fakeinterrupts intr;
        const int testmode = codeof([&] { installfromcsv(testtablepath, c.region, fs, intr); });
        EXPECT_EQ(testmode, c.code) << c.name << " (test mode)";

        tablecheck check;
        check.region = c.region;
        if (auto file = fs.openread(testtablepath))
            checkconversion(*file, nullptr, check);
        else
            check.refusal = refusalof(check);
        EXPECT_EQ(check.refusal, c.code) << c.name;
    }
}

// A table that test mode refuses for what a spreadsheet's save did to it: the message names the
// loss (the quotes, the encoding) and the way back, and names line ends only when they are the
// cause. The check's report says the same.
TEST(convertreport, RefusalsSayWhatWasLost) {
    const std::string excel = test::barenames +
                              "\r\n1,UI_1,Start,,,\r\n2,UI_2,\"Go, "
                              "now\",,,\r\n";
    std::string utf16 = "\xFF\xFE";
    for (char c : table) utf16 += std::string{c, '\0'};  // the table's ASCII, as UTF-16 holds it
    struct tcase {
        const char* name;
        std::string table;
        const char* message;
    };
    const tcase cases[] = {
        {"saved by Excel: the quotes gone", excel, "message-30-excel"},
        {"numbers bare, text quoted", quotedheader + "\r\n557,\"ID_UI_557\",\"x\",\"\",\"\",\"\"\r\n", "message-30"},
        {"a byte-order mark in a field",
         table +
             "\"\xEF\xBB\xBF"
             "5\",\"UI_5\",\"x\",\"\",\"\",\"\"\r\n" +
             "\"6\",\"ID_UI_MEN\xEF\xBB\xBFU_6\",\"x\",\"\",\"\",\"\"\r\n",
         "message-31"},
        {"changed rows", table + "\"\",\"\",\"\",\"\",\"\",\"\"\r\n\"116.0\",\"UI_116\",\"x\",\"\",\"\",\"\"\r\n",
         "message-32"},
        {"CR line ends", quotedheader + "\r\"1\",\"UI_1\",\"x\",\"\",\"\",\"\"\r", "message-12-crlines"},
        {"CR line ends and no quotes", test::barenames + "\r1,UI_1,x,,,\r", "message-12-crlines"},
        {"only voice-over rows", quotedheader + "\n\"1\",\"ID_CORE_VO_1\",\"x\",\"\",\"\",\"\"\n", "message-12"},
        {"lines cut short that kept their quotes", quotedheader + "\n\"1\",\"UI_1\",\"x\n", "message-30-cut"},
        {"saved as Unicode text", utf16, "message-17-utf16"},
    };
    for (const tcase& c : cases) {
        memoryfs fs;
        fs.put(testtablepath, c.table);
        fs.sparse(assetpath, 10000, test::lengthrecord(4096) + tableheader, 96);  // a text asset of 4096 bytes
        test::fakeinterrupts intr;
        std::string text;
        try {
            installfromcsv(testtablepath, {100, 4196}, fs, intr);
            ADD_FAILURE() << c.name << ": test mode took the table";
        } catch (const errortype& e) {
            text = message(e, true);
        }
        EXPECT_EQ(text, stored(text, std::string("texts/") + c.message)) << c.name;
    }
    // The report of the Unicode text names UTF-16, not GBK.
    memoryfs fs;
    fs.put("t.csv", utf16);
    fs.put("pos.txt", "0x1000\n0x1100\n");
    const result r = run({"--pos", "pos.txt", "t.csv"}, fs);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, stored(r.console, "texts/convert-report-utf16"));
}

TEST(convertreport, ReportsAreTheirStoredBytes) {
    const std::string crtable =
        quotedheader + "\r\"1\",\"UI_1\",\"Start\",\"\",\"\",\"\"\r\"2\",\"UI_2\",\"Quit\",\"\",\"\",\"\"\r";
    const std::string noheader =
        "\"1\",\"UI_1\",\"Start\",\"\",\"\",\"\"\r\n"
        "\"2\",\"ID_CORE_VO_2\",\"voice\",\"HERO\",\"e\",\"vo.wav\"\r\n"
        "\"3\",\"D_3\",\"\xE4\xBD\xA0\xE5\xA5\xBD\",\"HERO\",\"\",\"\"\r\n";
    struct tcase {
        const char* golden;
        std::string table;  // none when empty
        std::string pos;
        std::vector<std::string> args;
        int status;
    };
    const std::string badlines = test::readfile(RVK_SOURCE_DIR "/tests/textpatch/badlines.csv");
    // The usual slips: saved in GBK by Notepad (quotes kept), saved by Excel as "CSV" on Chinese
    // Windows (GBK, and the quotes gone but where a field needs them), as "CSV UTF-8" (a
    // byte-order mark, the quotes gone), and with a byte-order mark alone.
    const std::string gbk = quotedheader +
                            "\r\n\"1\",\"UI_1\",\"\xBF\xAA\xCA\xBC\",\"\",\"\",\"\"\r\n"
                            "\"2\",\"UI_2\",\"Quit\",\"\",\"\",\"\"\r\n"
                            "\"3\",\"D_3\",\"\xC4\xE3\xBA\xC3\",\"HERO\",\"\",\"\"\r\n";
    const std::string excelgbk = test::barenames +
                                 "\r\n"
                                 "1,UI_1,\xBF\xAA\xCA\xBC,,,\r\n"
                                 "2,UI_2,\"\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\",,,\r\n"
                                 "3,ID_CORE_VO_3,voice,,e,vo.wav\r\n"
                                 "4,D_4,Hi,HERO,,\r\n";
    const std::string excelutf8 = "\xEF\xBB\xBF" + test::barenames +
                                  "\r\n"
                                  "1,UI_1,\xE5\xBC\x80\xE5\xA7\x8B,,,\r\n"
                                  "2,UI_2,\"Go, now\",,,\r\n"
                                  "3,ID_CORE_VO_3,voice,,e,vo.wav\r\n";
    // Rows a spreadsheet changed: a NumberId as a float, a row cleared, U+FEFF in a StringId.
    const std::string changed = quotedheader + "\r\n" + rows + "\"116.0\",\"UI_116\",\"x\",\"\",\"\",\"\"\r\n" +
                                "\"\",\"\",\"\",\"\",\"\",\"\"\r\n" +
                                "\"7\",\"ID_UI_MEN\xEF\xBB\xBFU_7\",\"x\",\"\",\"\",\"\"\r\n";
    std::string many = quotedheader + "\r\n";
    for (int n = 2; n <= 25; ++n) many += "\"" + std::to_string(n) + "\",\"UI_" + std::to_string(n) + "\",\"cut\"\r\n";
    many += rows;
    const tcase cases[] = {
        {"convert-report-gbk", gbk, "0x1000\n0x1100\n", {"--pos", "pos.txt", "t.csv"}, 1},
        {"convert-report-excel", excelgbk, "0x1000\n0x1100\n", {"--pos", "pos.txt", "t.csv"}, 1},
        {"convert-report-excelutf8", excelutf8, "0x1000\n0x1100\n", {"--pos", "pos.txt", "t.csv"}, 1},
        {"convert-report-bom", "\xEF\xBB\xBF" + table, "0x1000\n0x1100\n", {"--pos", "pos.txt", "t.csv"}, 0},
        {"convert-report-first20", many, "0x1000\n0x1100\n", {"--pos", "pos.txt", "t.csv"}, 1},
        {"convert-report-all", many, "0x1000\n0x1100\n", {"--all", "--pos", "pos.txt", "t.csv"}, 1},
        {"convert-report-posrefused", table, "0x1000 - 0x1100\n", {"--pos", "pos.txt", "t.csv"}, 1},
        {"convert-report-fits", table, "0x1000\r\n0x1100\r\n", {"--pos", "pos.txt", "t.csv", "out.csv"}, 0},
        {"convert-report-badlines", badlines, "0x1000\n0x2000\n", {"t.csv", "--pos", "pos.txt"}, 1},
        {"convert-report-badlines-output", badlines, "0x1000\n0x2000\n", {"t.csv", "--pos", "pos.txt", "out.csv"}, 1},
        {"convert-report-changed", changed, "0x1000\n0x2000\n", {"--pos", "pos.txt", "t.csv"}, 1},
        {"convert-report-noheader", noheader, "0x1000\n0x1050\n", {"--pos", "pos.txt", "t.csv"}, 1},
        {"convert-report-cronly", crtable, "0x1000\n0x1100\n", {"--pos", "pos.txt", "t.csv"}, 1},
        {"convert-report-badregion", table, "0x2000\n0x1000\n", {"--pos", "pos.txt", "t.csv"}, 1},
        {"convert-report-unreadable", "", "0x1000\n0x1100\n", {"--pos", "pos.txt", "t.csv", "out.csv"}, 1},
    };
    for (const tcase& c : cases) {
        memoryfs fs;
        if (!c.table.empty()) fs.put("t.csv", c.table);
        fs.put("pos.txt", c.pos);
        const result r = run(c.args, fs);
        EXPECT_EQ(r.status, c.status) << c.golden;
        EXPECT_EQ(r.console, stored(r.console, std::string("texts/") + c.golden)) << c.golden;
    }
}

// The tool's readregion and test mode's readregionfile get the same bytes and must agree on the
// region and on the refusal. The whole tool then runs on the same file, to show that a refused
// region file decides the status even for a good table.
TEST(convertreport, NamedRegionFileIsReadAsTestModeReadsPosTxt) {
    struct tcase {
        const char* name;
        std::string pos;  // none when empty
        textregion region;
        regionsource from;
        // Is 0 also for a file that is not there: that is no refusal, the built-in region is used
        // and the report only notes it.
        int refusal;
    };
    // A region made by default is the built-in one, so the cases need not repeat its numbers.
    const textregion builtin;
    // After a refusal the region must be the built-in one as a whole. In the case where only the
    // start can be read, 0x1000 is dropped too and is not paired with the built-in end. A file of
    // white space alone is no refusal and also leaves the built-in region.
    const tcase cases[] = {
        {"hexadecimal, one a line", "0x1000\n0x1100\n", {0x1000, 0x1100}, regionsource::posfile, 0},
        {"blanks and CR LF", "\t0X1000 \r\n  0x1100\r\n", {0x1000, 0x1100}, regionsource::posfile, 0},
        {"a byte-order mark",
         "\xEF\xBB\xBF"
         "0x1000\r\n0x1100\r\n",
         {0x1000, 0x1100},
         regionsource::posfile,
         0},
        {"white space only", " \r\n", builtin, regionsource::posfile, 0},
        {"decimal", "747541832\n748916540\n", builtin, regionsource::posfile, errorcode::regionfile},
        {"only the start readable", "0x1000\nnone\n", builtin, regionsource::posfile, errorcode::regionfile},
        {"one line, a dash between", "0x1000 - 0x1100", builtin, regionsource::posfile, errorcode::regionfile},
        {"nothing readable", "hello", builtin, regionsource::posfile, errorcode::regionfile},
        {"no such file", "", builtin, regionsource::posunreadable, 0},
    };
    for (const tcase& c : cases) {
        memoryfs fs;
        if (!c.pos.empty()) fs.put("7rvktest\\pos.txt", c.pos);
        fs.put("t.csv", table);
        tablecheck check;
        const std::string name = "7rvktest\\pos.txt";
        readregion(fs, &name, check);
        EXPECT_EQ(check.region.start, c.region.start) << c.name;
        EXPECT_EQ(check.region.end, c.region.end) << c.name;
        EXPECT_EQ(check.from, c.from) << c.name;
        EXPECT_EQ(check.posrefusal.code, c.refusal) << c.name;

        // Test mode on the same file: the test screen comes first, then the region is read.
        textregion testmode;
        const int code = codeof([&] { readregionfile(fs, name, testmode); });
        EXPECT_EQ(code, c.refusal) << c.name;
        // A refusal ends test mode's reading with an error, so only a reading that succeeded has a
        // region to compare.
        if (code == 0) {
            EXPECT_EQ(check.region.start, testmode.start) << c.name;
            EXPECT_EQ(check.region.end, testmode.end) << c.name;
        }
        // A refused region file is the verdict, whatever the table.
        const result r = run({"--pos", name, "t.csv"}, fs);
        EXPECT_EQ(r.status, c.refusal ? 1 : 0) << c.name;
    }
    // Without --pos the built-in region, and the report says which it is.
    memoryfs fs;
    tablecheck check;
    // A null name stands for a command line without --pos. The region must then come from the
    // program itself, without a look at the file system.
    readregion(fs, nullptr, check);
    EXPECT_EQ(check.from, regionsource::builtin);
    EXPECT_EQ(check.region.start, builtin.start);
    EXPECT_EQ(check.region.end, builtin.end);
    EXPECT_TRUE(fs.asked.empty());

    // A region file that cannot be read: the built-in region, and a note that says so.
    fs.put("t.csv", table);
    const result missing = run({"--pos", "nothere.txt", "t.csv"}, fs);
    const result plain = run({"t.csv"}, fs);
    EXPECT_EQ(missing.status, 0);
    const std::string note = golden("texts/convert-posunreadable");
    std::string without = missing.console;
    const std::size_t at = without.find(note);
    // Must stop the test here: erase at npos would throw and hide the reason.
    ASSERT_NE(at, std::string::npos);
    without.erase(at, note.size());
    // With the note cut out, the rest must be the report of a run without --pos, so the note is
    // the only difference an unreadable region file makes.
    EXPECT_EQ(without, plain.console);
}

// Wrong use and a request for help print the same usage and differ in the status, 2 against 0. In
// both cases the tool must stop before it looks at a file.
TEST(convertreport, WrongCommandLinesGetTheUsageAndStatus2) {
    struct tcase {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string unknown = {};  // the option named before the usage
    };
    const tcase cases[] = {
        {"no argument", {}, 2},
        {"three names", {"t.csv", "o.csv", "x.csv"}, 2},
        {"--pos without its file", {"t.csv", "--pos"}, 2},
        {"--pos twice", {"--pos", "pos.txt", "--pos", "pos.txt", "t.csv"}, 2},
        {"--pos alone", {"--pos", "pos.txt"}, 2},
        {"unknown option", {"-x", "t.csv"}, 2, "-x"},
        {"unknown long option", {"--pos=pos.txt", "t.csv"}, 2, "--pos=pos.txt"},
        {"the first unknown option is named", {"t.csv", "--bogus", "--more"}, 2, "--bogus"},
        {"an unknown option shown safely", {"--\x1B[2J"}, 2, "--\\x1B[2J"},
        {"asked for help", {"--help"}, 0},
        {"asked for help, short", {"t.csv", "-h"}, 0},
        {"asked for help beside an unknown option", {"--bogus", "-h"}, 0},
    };
    // "无法识别的选项：--bogus", naming the option given instead.
    const auto named = [](const std::string& option) {
        // The stored line names --bogus, and the 7 below is the length of that word. It must be in
        // the stored text, since replace at npos throws. The lambda returns a string by value, so
        // the reference that replace gives is copied before line goes away.
        std::string line = golden("texts/unknown-option");
        return line.replace(line.find("--bogus"), 7, option);
    };
    for (const tcase& c : cases) {
        memoryfs fs;
        fs.put("t.csv", table);
        fs.put("pos.txt", "0x1000\n0x2000\n");
        fakeoutputs files;
        const result r = run(c.args, fs, files);
        EXPECT_EQ(r.status, c.status) << c.name;
        // When help is asked for, an unknown option beside it goes unmentioned: the case "--bogus
        // -h" has an empty unknown and expects the usage alone.
        EXPECT_EQ(r.console, (c.unknown.empty() ? "" : named(c.unknown)) + golden("texts/convert-usage")) << c.name;
        EXPECT_TRUE(files.created.empty()) << c.name;
        EXPECT_TRUE(fs.asked.empty()) << c.name << ": a wrong command line reads nothing";
    }
    // After "--" a name may begin with a dash; options may stand anywhere before it.
    memoryfs fs;
    fs.put("-t.csv", table);
    fs.put("pos.txt", "0x1000\n0x2000\n");
    EXPECT_EQ(run({"--pos", "pos.txt", "--", "-t.csv"}, fs).status, 0);
    // After "--" the word --pos is the second name and so the output file. Taken as an option it
    // would lack its value, and the status would be 2.
    EXPECT_EQ(run({"--", "-t.csv", "--pos"}, fs).status, 0) << "a name after --";
}

TEST(convertreport, WritesTheConvertedTableToTheOutput) {
    // Written whether or not test mode would take it, as the game's form exactly.
    for (const std::string pos : {"0x1000\n0x2000\n", "0x1000\n0x1001\n"}) {
        // The first region has 4096 bytes of room and the second a single one, so the second run
        // refuses the table with status 1 and still has to write the same output.
        memoryfs fs;
        fs.put("t.csv", table);
        fs.put("pos.txt", pos);
        fakeoutputs files;
        const result r = run({"--pos", "pos.txt", "t.csv", "out.csv"}, fs, files);
        EXPECT_EQ(r.status, pos == "0x1000\n0x2000\n" ? 0 : 1) << pos;
        EXPECT_EQ(files.created, std::vector<std::string>{"out.csv"});
        EXPECT_EQ(files.closed["out.csv"], converted(table));
        EXPECT_EQ(fs.get("t.csv"), table);
    }
}

TEST(convertreport, OutputThatCannotBeWrittenIsStatus2) {
    // Created only for a table that can be read; never over the table itself.
    {
        memoryfs fs;
        fakeoutputs files;
        const result r = run({"t.csv", "out.csv"}, fs, files);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(files.created.empty());
    }
    // Never over what it reads or over the game, whatever name leads there, and never over
    // anything but a regular file.
    struct tcase {
        const char* name;
        std::function<void(memoryfs&)> make;
        std::string output;
        const char* golden;
        bool unknownidentities = false;  // the file seam cannot tell identities: the names decide
    };
    const tcase cases[] = {
        {"the table's own name", [](memoryfs&) {}, "t.csv", "convert-outputistable"},
        {"another name of the table (a hard link, another spelling)",
         [](memoryfs& fs) { fs.link("t.csv", "7rvktest\\english.CSV"); }, "7rvktest/english.CSV",
         "convert-outputistable"},
        {"the game file", [](memoryfs&) {}, "Data\\sharedassets0.assets", "convert-outputisgame"},
        {"another name of the game file", [](memoryfs& fs) { fs.link("Data\\sharedassets0.assets", "game.bin"); },
         "game.bin", "convert-outputisgame"},
        {"a folder", [](memoryfs& fs) { fs.folder("out.csv"); }, "out.csv", "convert-outputnotfile"},
        {"a pipe or a device", [](memoryfs& fs) { fs.special("out.csv"); }, "out.csv", "convert-outputnotfile"},
        {"names the system takes for one file", [](memoryfs& fs) { fs.put("link.csv", table); }, "link.csv",
         "convert-outputistable", true},
    };
    for (const tcase& c : cases) {
        memoryfs mem;
        mem.put("t.csv", table);
        mem.put("Data\\sharedassets0.assets", "GAME");
        c.make(mem);
        identityless blind(mem);
        filesystem& fs = c.unknownidentities ? static_cast<filesystem&>(blind) : mem;
        fakeoutputs files;
        files.sameanyway = c.unknownidentities;
        const result r = run({"t.csv", c.output}, fs, files);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.console, golden(std::string("texts/") + c.golden)) << c.name;
        EXPECT_TRUE(files.created.empty()) << c.name;
        EXPECT_EQ(mem.get("t.csv"), table) << c.name;
        EXPECT_EQ(mem.get("Data\\sharedassets0.assets"), "GAME") << c.name;
    }
    // Nor over the region file it reads, by its name or another.
    for (const char* output : {"p.txt", "other.txt"}) {
        memoryfs fs;
        fs.put("t.csv", table);
        fs.put("p.txt", "0x1000\n0x2000\n");
        fs.link("p.txt", "other.txt");
        fakeoutputs files;
        const result r = run({"--pos", "p.txt", "t.csv", output}, fs, files);
        EXPECT_EQ(r.status, 2) << output;
        EXPECT_EQ(r.console, golden("texts/convert-outputispos")) << output;
        EXPECT_TRUE(files.created.empty()) << output;
        EXPECT_EQ(fs.get("p.txt"), "0x1000\n0x2000\n") << output;
    }
    // A file already there is replaced as a whole only when it is a text table: empty, or its
    // first line the export header in either form. Anything else is left as it was.
    {
        struct existing {
            const char* name;
            std::string bytes;
            bool replaced;
        };
        std::string asset(600, '\0');
        asset.replace(100, 4, std::string("\x44\0\0\0", 4));
        asset.replace(104, 69, tableheader);  // a game asset: the table is inside, not at the start
        const existing outputs[] = {
            {"an empty file", "", true},
            {"an earlier conversion", converted(table), true},
            {"the export form", table, true},
            {"a header line alone, without its line end", quotedheader, true},
            {"a header after a byte-order mark, CR LF", "\xEF\xBB\xBF" + quotedheader + "\r\nrest", true},
            {"a line of text", "old", false},
            {"a game asset by another name", asset, false},
            {"a program",
             std::string("\x7F"
                         "ELF\x02\x01\x01\0",
                         8) +
                 std::string(300, '\0'),
             false},
            {"a header with a seventh column", quotedheader + ",\"X\"\n", false},
            {"the header's names in another order",
             "StringId,NumberId,Text,CharacterId,FabricEventString,FabricFilePath\n", false},
            {"a long first line that begins like a header", std::string(tableheader, 60) + std::string(5000, 'x'),
             false},
        };
        for (const existing& c : outputs) {
            memoryfs fs;
            fs.put("t.csv", table);
            fs.put("out.csv", c.bytes);
            fakeoutputs files;
            const result r = run({"t.csv", "out.csv"}, fs, files);
            EXPECT_EQ(r.status, c.replaced ? 0 : 2) << c.name;
            if (c.replaced) {
                EXPECT_EQ(files.closed["out.csv"], converted(table)) << c.name;
            } else {
                EXPECT_EQ(r.console, golden("texts/convert-outputnottable")) << c.name;
                EXPECT_TRUE(files.created.empty()) << c.name;
            }
            EXPECT_EQ(fs.get("out.csv"), c.bytes) << c.name;
        }
        // A file that cannot be read cannot be told to be a table.
        memoryfs mem;
        mem.put("t.csv", table);
        mem.put("out.csv", "");
        failingfs fs(mem, "out.csv", 0);
        fakeoutputs files;
        EXPECT_EQ(run({"t.csv", "out.csv"}, fs, files).status, 2);
        EXPECT_TRUE(files.created.empty());
    }
}

// An output that is a link is written at the file it leads to, held to every rule a file named
// directly is held to; what cannot be replaced is refused by what it is, and nothing is made.
TEST(convertreport, OutputLinkIsFollowedToTheFileItLeadsTo) {
    struct tcase {
        const char* name;
        outputplace place;   // where link.csv leads
        const char* golden;  // the refusal; none when the file there is replaced
    };
    const tcase cases[] = {
        {"a link to an earlier conversion", {outputkind::file, "tables/old.csv"}, nullptr},
        {"a link to the table", {outputkind::file, "t.csv"}, "convert-outputistable"},
        {"a link to the region file", {outputkind::file, "p.txt"}, "convert-outputispos"},
        {"a link to the game file", {outputkind::file, "Data\\sharedassets0.assets"}, "convert-outputisgame"},
        {"a link to a document", {outputkind::file, "notes.txt"}, "convert-outputnottable"},
        {"a link to a folder", {outputkind::notfile, "tables"}, "convert-outputnotfile"},
        {"a device", {outputkind::notfile, "/dev/null"}, "convert-outputnotfile"},
        // An empty file, which would be replaced but for where the report goes.
        {"the file standard output goes to", {outputkind::console, "report.txt"}, "convert-outputisconsole"},
        {"a link the system makes for an open file",
         {outputkind::systemlink, "/proc/self/fd/1"},
         "convert-outputsystemlink"},
        {"a link that leads nowhere", {outputkind::unresolved, "gone.csv"}, "convert-outputunresolved"},
    };
    const std::string old = converted(table) + "\"9\",\"OLD\"\n";
    for (const tcase& c : cases) {
        for (const bool repairing : {false, true}) {
            // The repair takes no region file: that one is no table to it.
            const char* refusal = repairing && c.golden && std::string_view(c.golden) == "convert-outputispos"
                                      ? "convert-outputnottable"
                                      : c.golden;
            memoryfs fs;
            fs.put("t.csv", table);
            fs.put("p.txt", "0x1000\n0x2000\n");
            fs.put("Data\\sharedassets0.assets", "GAME");
            fs.put("tables/old.csv", old);
            fs.put("notes.txt", "notes");
            fs.put("report.txt", "");
            fakeoutputs files;
            files.places["link.csv"] = c.place;
            const result r = repairing ? run({"--repair", "t.csv", "link.csv"}, fs, files)
                                       : run({"--pos", "p.txt", "t.csv", "link.csv"}, fs, files);
            const std::string what = std::string(c.name) + (repairing ? " (repair)" : "");
            if (!refusal) {
                EXPECT_EQ(r.status, 0) << what;
                EXPECT_EQ(files.created, std::vector<std::string>{"tables/old.csv"}) << what;
                EXPECT_EQ(files.closed["tables/old.csv"], repairing ? table : converted(table)) << what;
                continue;
            }
            EXPECT_EQ(r.status, 2) << what;
            EXPECT_EQ(r.console, golden(std::string("texts/") + refusal)) << what;
            EXPECT_TRUE(files.created.empty()) << what;
            EXPECT_EQ(fs.get("t.csv"), table) << what;
            EXPECT_EQ(fs.get("p.txt"), "0x1000\n0x2000\n") << what;
            EXPECT_EQ(fs.get("Data\\sharedassets0.assets"), "GAME") << what;
            EXPECT_EQ(fs.get("tables/old.csv"), old) << what;
            EXPECT_EQ(fs.get("report.txt"), "") << what;
        }
    }
}

// The new file's name beside the output fits the system's limit, whatever the output's name: as
// much of that as fits, never a character cut in two.
TEST(convertoutput, NewFileNameFitsTheNameLimit) {
    const std::string tag = ".18f3a2b4c5d6e7f8-0.part";  // 24 bytes, as long as the files' own
    const auto times = [](const std::string& s, std::size_t n) {
        std::string r;
        for (std::size_t i = 0; i < n; ++i) r += s;
        return r;
    };
    const std::string yi = "\xE8\xAF\x91";            // 译: three bytes, one UTF-16 unit
    const std::string face = "\xF0\x9F\x98\x80";      // four bytes, two UTF-16 units
    const std::string chinese = times(yi, 83) + "x";  // 250 bytes, 84 units
    struct tcase {
        const char* name;
        std::string output;
        std::size_t most;
        bool utf16;
        std::string part;
    };
    const tcase cases[] = {
        {"a short name, whole", "out.csv", 255, false, ".out.csv" + tag},
        {"255 bytes", std::string(255, 'a'), 255, false, "." + std::string(230, 'a') + tag},
        {"Chinese, 250 bytes: cut before a character", chinese, 255, false, "." + times(yi, 76) + tag},
        {"the same in UTF-16 units: whole", chinese, 255, true, "." + chinese + tag},
        {"two units a character", times(face, 200), 255, true, "." + times(face, 115) + tag},
        {"bytes that are no UTF-8, one by one", std::string(300, '\xFF'), 255, false,
         "." + std::string(230, '\xFF') + tag},
        {"a folder that takes short names", "output.csv", 30, false, ".outpu" + tag},
        {"no room for any of the name", "output.csv", 20, false, "." + tag},
    };
    for (const tcase& c : cases) {
        const std::string part = partname(c.output, tag, c.most, c.utf16);
        EXPECT_EQ(part, c.part) << c.name;
        if (!c.utf16 && c.most > tag.size()) {
            EXPECT_LE(part.size(), c.most) << c.name;
        }
    }
}

// A write that fails names its step, its cause and the system's number, after the report of the
// table where the table was read; nothing takes the output's place, and the status is 2.
TEST(convertreport, WriteThatFailsNamesItsCause) {
    const std::string tester = test::readfile(RVK_SOURCE_DIR "/res/chinese-tester.csv");
    struct tcase {
        const char* name;
        std::function<void(fakeoutputs&)> make;
        const char* golden;      // the failure's text; none when the output is written
        bool madefirst = false;  // it fails before the table is read: no report before it
    };
    const std::size_t size = converted(tester).size();
    const tcase cases[] = {
        {"no new file in the folder",
         [](fakeoutputs& f) {
             f.refuse = writeerror{writestep::create, writecause::denied, 13};
         },
         "convert-outputfailed-denied", true},
        {"the disk full at the first byte", [](fakeoutputs& f) { f.room = 0; }, "convert-outputfailed-full"},
        // Past the first buffer's worth: a later write fails.
        {"the disk full later", [](fakeoutputs& f) { f.room = 100000; }, "convert-outputfailed-full"},
        {"the disk full at the last byte", [&](fakeoutputs& f) { f.room = static_cast<std::int64_t>(size) - 1; },
         "convert-outputfailed-full"},
        {"exactly the room there is", [&](fakeoutputs& f) { f.room = static_cast<std::int64_t>(size); }, nullptr},
        {"the rename fails",
         [](fakeoutputs& f) {
             f.replacefails = writeerror{writestep::replace, writecause::other, 18};
         },
         "convert-outputfailed-replace"},
    };
    ASSERT_GT(size, 200000u) << "the table is more than a few buffers' worth";
    for (const tcase& c : cases) {
        memoryfs fs;
        fs.put("t.csv", tester);
        fs.put("out.csv", "");
        fakeoutputs files;
        c.make(files);
        const result r = run({"t.csv", "out.csv"}, fs, files);
        const std::string plain = run({"t.csv"}, fs).console;
        if (!c.golden) {
            EXPECT_EQ(r.status, 0) << c.name;
            EXPECT_EQ(files.closed["out.csv"], converted(tester)) << c.name;
            continue;
        }
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.console, (c.madefirst ? "" : plain) + golden(std::string("texts/") + c.golden)) << c.name;
        EXPECT_TRUE(files.closed.empty()) << c.name << ": a file took the output's place";
    }
}

// Printable ASCII stays as it is, the blank and the tilde included. CR and tab are written by
// their letters, and the other bytes as \x with two upper-case digits, so DEL, just after the
// tilde, comes out as \x7F.
TEST(convertreport, FirstLineIsShownWithEveryOtherByteEscaped) {
    struct tcase {
        const char* name;
        std::string bytes, shown;
    };
    const tcase cases[] = {
        {"the usual header", quotedheader, quotedheader},
        {"a byte-order mark", "\xEF\xBB\xBF\"N\"", "\\xEF\\xBB\\xBF\"N\""},
        {"CR and tab", "a\rb\tc", "a\\rb\\tc"},
        {"a zero byte", std::string("x\0y", 3), "x\\x00y"},
        {"DEL, tilde, blank", "\x7F~ ", "\\x7F~ "},
        {"a GBK character", "\xD6\xD0", "\\xD6\\xD0"},
    };
    for (const tcase& c : cases) EXPECT_EQ(showline(c.bytes), c.shown) << c.name;
}

// The table's own text is shown as the installer shows Chinese: in the console's encoding, with
// only control characters and bytes that are not UTF-8 escaped.
TEST(convertreport, FieldsAreShownAsText) {
    const std::string tarvessa = "\xE5\xA1\x94\xE7\xBB\xB4\xE8\x90\xA8";  // 塔维萨 in UTF-8
    const std::string gbk = "\xCB\xFE\xCE\xAC\xC8\xF8";                   // and as the console's GBK
    struct tcase {
        const char* name;
        std::string bytes;
        // True when the line was longer than what was kept of it, so its last character may be a
        // fragment. Four bytes of Chinese are one whole character of three and the first byte of
        // the next: cut, that byte is dropped without a trace; in a whole line it is bad text and
        // shows as \xE7.
        bool cut;
        std::string shown;
    };
    const tcase cases[] = {
        {"Chinese", "\"" + tarvessa + "\"", false, "\"" + gbk + "\""},
        {"an escape sequence, a tab", "a\x1B[2Jb\tc", false, "a\\x1B[2Jb\\tc"},
        {"bytes that are no UTF-8 (GBK)", "\xCB\xFE", false, "\\xCB\\xFE"},
        {"a character cut by the count kept", "ab" + tarvessa.substr(0, 4), true, "ab\xCB\xFE"},
        {"a whole last character kept", "ab" + tarvessa.substr(0, 3), true, "ab\xCB\xFE"},
        {"a cut character in a whole line", "ab" + tarvessa.substr(0, 4), false, "ab\xCB\xFE\\xE7"},
    };
    for (const tcase& c : cases) EXPECT_EQ(showfield(c.bytes, c.cut), c.shown) << c.name;

    // A table without its header: its first row is shown as text.
    memoryfs fs;
    fs.put("t.csv", "\"116\",\"ID_UI_MENU_TITLE\",\"" + tarvessa + "\",\"\",\"\",\"\"\r\n" + rows);
    const result r = run({"t.csv"}, fs);
    EXPECT_NE(r.console.find("\"" + gbk + "\""), std::string::npos) << r.console;
    // The rows that follow hold Chinese as well, so one wrongly escaped byte in what the report
    // shows would be found here.
    EXPECT_EQ(r.console.find("\\x"), std::string::npos) << r.console;
}

TEST(convertreport, StandInTestersTableConvertsToTheChineseTable) {
    memoryfs fs;
    fs.put("chinese-tester.csv", test::readfile(RVK_SOURCE_DIR "/res/chinese-tester.csv"));
    fakeoutputs files;
    const result r = run({"chinese-tester.csv", "chinese.csv"}, fs, files);
    EXPECT_EQ(r.status, 0);
    std::string expected;
    const std::string chinese = test::readfile(RVK_CHINESE_CSV);
    // The expected text is the stored table with each CR LF made a plain LF. A CR without a line
    // feed after it belongs to the text and stays: a, CR, LF, b, CR, c keeps its second CR and
    // loses the first.
    for (std::size_t i = 0; i < chinese.size(); ++i)
        if (!(chinese[i] == '\r' && i + 1 < chinese.size() && chinese[i + 1] == '\n')) expected += chinese[i];
    EXPECT_EQ(files.closed["chinese.csv"], expected);
    // The report has to end with the accepted text. Were it shorter than that text, the
    // subtraction would wrap and substr would throw, which fails the test as well.
    EXPECT_EQ(r.console.substr(r.console.size() - golden("texts/convert-accepted").size()),
              golden("texts/convert-accepted"));
}

// A table as Excel saves it on Chinese Windows as "CSV UTF-8": a mark, fields bare where they can
// be, a line break in a cell; and what the repair makes of it.
const std::string excelsaved = "\xEF\xBB\xBF" + test::barenames +
                               "\r\n"
                               "1,UI_1,\xE5\xBC\x80\xE5\xA7\x8B,,,\r\n"
                               "2,UI_2,\"Go, \"\"now\"\"\nthen\",HERO,e,a.wav\r\n"
                               "3,ID_CORE_VO_3,voice,,e,vo.wav\r\n";
// Each field has its quotes back and the mark is gone. A doubled quote stays doubled, and the line
// break in the cell becomes a backslash and an n, so that each row is one line. The voice-over row
// is kept, since dropping it is left to the conversion.
const std::string excelrepaired = quotedheader + "\r\n" +
                                  "\"1\",\"UI_1\",\"\xE5\xBC\x80\xE5\xA7\x8B\",\"\",\"\",\"\"\r\n"
                                  "\"2\",\"UI_2\",\"Go, \"\"now\"\"\\nthen\",\"HERO\",\"e\",\"a.wav\"\r\n"
                                  "\"3\",\"ID_CORE_VO_3\",\"voice\",\"\",\"e\",\"vo.wav\"\r\n";

TEST(convertrepair, WritesTheExportFormAndSaysWhatItRead) {
    struct tcase {
        const char* golden;
        std::string input;
        std::vector<std::string> args;
        int status;
        std::string output;  // none when empty
    };
    std::string refused = "\xEF\xBB\xBF" + quotedheader + "\r\n1,UI_1\r\n2,UI_2,\"open,,,\r\n";
    std::string gbkrows = "NumberId\tStringId\tText\tCharacterId\tFabricEventString\tFabricFilePath\r\n";
    for (int n = 1; n <= 25; ++n) gbkrows += std::to_string(n) + "\tUI\t\"\xC4\xE3\n\xBA\xC3\"\t\t\t\r\n";
    const tcase cases[] = {
        {"convert-repair-excel", excelsaved, {"--repair", "t.csv", "out.csv"}, 0, excelrepaired},
        {"convert-repair-gbktabs", gbkrows, {"t.csv", "--repair", "out.csv"}, 0, ""},
        {"convert-repair-gbktabs-all", gbkrows, {"--all", "--repair", "t.csv", "out.csv"}, 0, ""},
        {"convert-repair-refused", refused, {"--repair", "t.csv", "out.csv"}, 1, ""},
        {"convert-repair-badheader", "x\r\n", {"--repair", "t.csv", "out.csv"}, 1, ""},
        {"convert-repair-badbytes", quotedheader + "\r\n1,UI_1,\xFF,,,\r\n", {"--repair", "t.csv", "out.csv"}, 1, ""},
    };
    for (const tcase& c : cases) {
        memoryfs fs;
        fs.put("t.csv", c.input);
        fakeoutputs files;
        const result r = run(c.args, fs, files);
        EXPECT_EQ(r.status, c.status) << c.golden;
        EXPECT_EQ(r.console, stored(r.console, std::string("texts/") + c.golden)) << c.golden;
        EXPECT_EQ(files.created.size(), c.status == 0 ? 1u : 0u) << c.golden << ": only a repaired table is written";
        if (!c.output.empty()) {
            EXPECT_EQ(files.closed["out.csv"], c.output) << c.golden;
        }
        EXPECT_EQ(fs.get("t.csv"), c.input) << c.golden;
    }
    // What it writes, the converter and test mode take as the export: every row kept.
    memoryfs fs;
    fs.put("t.csv", excelsaved);
    fakeoutputs files;
    ASSERT_EQ(run({"--repair", "t.csv", "out.csv"}, fs, files).status, 0);
    fs.put("7rvktest\\English.csv", files.closed["out.csv"]);
    const result check = run({"7rvktest\\English.csv"}, fs);
    EXPECT_EQ(check.status, 0);
    EXPECT_NE(check.console.find(golden("texts/convert-accepted")), std::string::npos);
    convertstats stats;
    std::istringstream in(files.closed["out.csv"]);
    std::ostringstream out;
    convertcsv(in, out, &stats);
    EXPECT_EQ(stats.rows, 2u);
    EXPECT_EQ(stats.voiceover, 1u);
    EXPECT_EQ(stats.notexport.count, 0u);
}

TEST(convertrepair, OutputRulesAreTheConvertersAndWrongCommandLinesGetTheUsage) {
    struct tcase {
        const char* name;
        std::function<void(memoryfs&)> make;
        std::string output;
        int status;
        const char* golden;  // the whole output, or null for the repair's report
    };
    const tcase cases[] = {
        {"the input itself", [](memoryfs&) {}, "t.csv", 2, "convert-outputistable"},
        {"another name of the input", [](memoryfs& fs) { fs.link("t.csv", "again.csv"); }, "again.csv", 2,
         "convert-outputistable"},
        {"the game file", [](memoryfs&) {}, "Data\\sharedassets0.assets", 2, "convert-outputisgame"},
        {"a file that is no table", [](memoryfs& fs) { fs.put("out.csv", "notes"); }, "out.csv", 2,
         "convert-outputnottable"},
        {"a folder", [](memoryfs& fs) { fs.folder("out.csv"); }, "out.csv", 2, "convert-outputnotfile"},
        {"an earlier repair", [](memoryfs& fs) { fs.put("out.csv", excelrepaired + "\"9\",\"x\"\r\n"); }, "out.csv", 0,
         nullptr},
    };
    for (const tcase& c : cases) {
        memoryfs fs;
        fs.put("t.csv", excelsaved);
        fs.put("Data\\sharedassets0.assets", "GAME");
        c.make(fs);
        fakeoutputs files;
        const result r = run({"--repair", "t.csv", c.output}, fs, files);
        EXPECT_EQ(r.status, c.status) << c.name;
        if (c.golden) {
            EXPECT_EQ(r.console, golden(std::string("texts/") + c.golden)) << c.name;
            EXPECT_TRUE(files.created.empty()) << c.name;
        } else {
            EXPECT_EQ(files.closed[c.output], excelrepaired) << c.name;
        }
        EXPECT_EQ(fs.get("t.csv"), excelsaved) << c.name;
        EXPECT_EQ(fs.get("Data\\sharedassets0.assets"), "GAME") << c.name;
    }
    // A table that cannot be read, or is too large to be one, and an output that fails.
    {
        memoryfs fs;
        fs.folder("dir");
        fs.sparse("huge.csv", std::int64_t{65} << 20);
        for (const char* input : {"none.csv", "dir", "huge.csv"}) {
            fakeoutputs files;
            const result r = run({"--repair", input, "out.csv"}, fs, files);
            EXPECT_EQ(r.status, 1) << input;
            EXPECT_EQ(r.console,
                      golden(std::string("texts/") + (input == std::string("huge.csv") ? "convert-repair-toolarge"
                                                                                       : "convert-repair-unreadable")))
                << input;
            EXPECT_TRUE(files.created.empty()) << input;
        }
        // An output whose new file cannot be made, or fills the disk, or cannot take its place: the
        // repair's report, then the failure.
        fs.put("t.csv", excelsaved);
        struct failing {
            std::function<void(fakeoutputs&)> make;
            const char* golden;
        };
        for (const failing& c : {
                 failing{[](fakeoutputs& f) {
                             f.refuse = writeerror{writestep::create, writecause::denied, 13};
                         },
                         "convert-outputfailed-denied"},
                 failing{[](fakeoutputs& f) { f.room = 10; }, "convert-outputfailed-full"},
                 failing{[](fakeoutputs& f) {
                             f.replacefails = writeerror{writestep::replace, writecause::other, 18};
                         },
                         "convert-outputfailed-replace"},
             }) {
            fakeoutputs files;
            c.make(files);
            const result r = run({"--repair", "t.csv", "out.csv"}, fs, files);
            EXPECT_EQ(r.status, 2) << c.golden;
            EXPECT_EQ(r.console, golden("texts/convert-repair-excel-report") + golden(std::string("texts/") + c.golden))
                << c.golden;
            EXPECT_TRUE(files.closed.empty()) << c.golden;
        }
    }
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--repair", "t.csv"},
             {"--repair", "t.csv", "a.csv", "b.csv"},
             {"--repair", "--pos", "p.txt", "t.csv", "out.csv"},
             {"--repair", "--locate", "t.csv"},
             {"--repair", "--repair", "t.csv", "out.csv"},
         }) {
        memoryfs fs;
        fs.put("t.csv", excelsaved);
        fakeoutputs files;
        const result r = run(args, fs, files);
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_EQ(r.console, golden("texts/convert-usage"));
        EXPECT_TRUE(files.created.empty());
        EXPECT_TRUE(fs.asked.empty());
    }
}

// The conversion held to the export the table was made from: a translation converts, a table
// whose other columns changed is refused with no output, and the export itself is never written.
TEST(convertagainst, OnlyTheTextMayDifferAndTheExportIsNeverTheOutput) {
    const std::string translated = quotedheader + "\r\n" +
                                   "\"1\",\"UI_1\",\"\xE5\xBC\x80\xE5\xB1\x80\",\"\",\"\",\"\"\r\n" +
                                   rows.substr(rows.find("\"2\""));
    std::string renamed = translated;
    renamed.replace(renamed.find("UI_1"), 4, "UI_X");
    struct tcase {
        const char* name;
        std::string input;
        std::vector<std::string> args;
        int status;
        const char* golden;  // the whole output, or null when it is the conversion's report
    };
    const tcase cases[] = {
        {"a translation", translated, {"--against", "e.csv", "t.csv", "out.csv"}, 0, nullptr},
        {"a changed StringId", renamed, {"t.csv", "out.csv", "--against", "e.csv"}, 2, "convert-against-differs"},
        {"the export as the output",
         translated,
         {"--against", "e.csv", "t.csv", "e.csv"},
         2,
         "convert-outputisagainst"},
        {"another name of the export",
         translated,
         {"--against", "e.csv", "t.csv", "again.csv"},
         2,
         "convert-outputisagainst"},
        {"the export as the repair's output",
         translated,
         {"--repair", "t.csv", "e.csv", "--against", "e.csv"},
         2,
         "convert-outputisagainst"},
    };
    for (const tcase& c : cases) {
        memoryfs fs;
        fs.put("e.csv", table);
        fs.link("e.csv", "again.csv");
        fs.put("t.csv", c.input);
        fakeoutputs files;
        const result r = run(c.args, fs, files);
        EXPECT_EQ(r.status, c.status) << c.name;
        if (c.golden) {
            EXPECT_EQ(r.console, stored(r.console, std::string("texts/") + c.golden)) << c.name;
            EXPECT_TRUE(files.closed.empty()) << c.name << ": written though refused (over the export, maybe)";
        } else {
            EXPECT_EQ(r.console.find(texts::report::againstrefused), std::string::npos) << c.name;
            EXPECT_EQ(files.closed["out.csv"], converted(translated)) << c.name;
        }
    }
    // Held to the export, the table is read whole: one too large for any table is not converted.
    memoryfs fs;
    fs.put("e.csv", table);
    fs.sparse("huge.csv", std::int64_t{65} << 20);
    fakeoutputs files;
    const result r = run({"--against", "e.csv", "huge.csv", "out.csv"}, fs, files);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, stored(r.console, "texts/convert-against-toolarge"));
    EXPECT_TRUE(files.created.empty());
}

// Keeps the two streams apart, because --locate prints the region on one and its report on the
// other.
struct located {
    int status;
    std::string out, err;
};

// Does the work of run for --locate: it hands back standard error instead of demanding that it be
// empty, and checks that no output file was created.
located locate(const std::vector<std::string>& args, filesystem& fs) {
    fakeoutputs files;
    std::ostringstream out, err;
    test::toolconsole con;
    const int status = runconvert({args, false, "V9.9.9test"}, fs, files, con, out, err);
    EXPECT_TRUE(files.created.empty());
    return {status, out.str(), err.str()};
}

TEST(convertlocate, PrintsTheRegionAsPosTxtTakesIt) {
    const std::string english = test::readfile(RVK_ENGLISH_CSV);
    const auto n = static_cast<std::uint32_t>(english.size());
    // The bytes of a text asset as the search must find them: the length in front, then the
    // English table itself.
    const std::string asset = test::lengthrecord(n) + english;
    const textregion builtin;
    struct tcase {
        const char* name;
        // These are the places of the text itself. Its record lies 4 bytes before, which is why
        // the loop writes at at - 4.
        std::vector<std::int64_t> at;  // where the assets' texts begin
        int status;
        std::string out;
    };
    // Both regions found have the same length: 0x2ca38f3c - 0x2c8e9548 = 0x14f9f4, and so has
    // 0x1014f9f4 - 0x10000000. With no asset or with two there is no single answer, so nothing is
    // printed and the status is 1.
    const tcase cases[] = {
        {"the stand-in", {builtin.start}, 0, "0x2c8e9548\n0x2ca38f3c\n"},
        {"moved by a later release", {0x10000000}, 0, "0x10000000\n0x1014f9f4\n"},
        {"no text asset", {}, 1, ""},
        {"two text assets", {0x1000, 0x400000}, 1, ""},
    };
    for (const tcase& c : cases) {
        memoryfs fs;
        // A sparse file of 768 MiB, large enough to hold the built-in region near 0x2ca38f3c
        // without storing the space before it.
        fs.sparse("Data\\game.assets", 0x30000000, "");
        // Two assets do not overlap: the first begins at 0x1000 and ends at 0x1509f4, well before
        // 0x400000.
        for (std::int64_t at : c.at) fs.bytes("Data\\game.assets").write(at - 4, asset.data(), asset.size());
        const located r = locate({"--locate", "Data\\game.assets"}, fs);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name << ": standard output holds the region and nothing else";
        EXPECT_FALSE(r.err.empty()) << c.name << ": the report goes to standard error";
        if (c.at.size() == 2) {
            EXPECT_NE(r.err.find("0x1000"), std::string::npos) << "the places found are listed";
            EXPECT_NE(r.err.find("0x400000"), std::string::npos) << "the places found are listed";
        }
        // What it prints is a pos.txt that test mode takes.
        if (c.status == 0) {
            fs.put("7rvktest\\pos.txt", r.out);
            textregion region;
            EXPECT_TRUE(readregionfile(fs, "7rvktest\\pos.txt", region)) << c.name;
            EXPECT_EQ(region.start, c.at[0]) << c.name;
            // The region includes the padding to a multiple of 4: a length of 5 gives 8, and 8
            // stays 8.
            EXPECT_EQ(region.end, c.at[0] + static_cast<std::int64_t>((english.size() + 3) / 4 * 4)) << c.name;
        }
    }
    // Ties the built-in numbers to the stored English table: whoever replaces the table learns
    // here that the region has to follow.
    EXPECT_EQ(builtin.end, builtin.start + static_cast<std::int64_t>((english.size() + 3) / 4 * 4));

    // A file that cannot be read, and command lines that mix --locate with a table.
    memoryfs fs;
    fs.folder("Data");
    fs.put("t.csv", table);
    const located folder = locate({"--locate", "Data"}, fs);
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.out, "");
    EXPECT_EQ(golden("texts/convert-locate-unreadable"), folder.err);
    // The command takes exactly one file, no --pos, and may be given once. The usage goes to
    // standard output even here, although the reports of --locate go to standard error.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--locate"},
                                               {"--locate", "Data", "t.csv"},
                                               {"--pos", "p.txt", "--locate", "Data"},
                                               {"--locate", "a", "--locate", "b"}}) {
        const located r = locate(args, fs);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, golden("texts/convert-usage"));
    }
}

TEST(convertlocate, ReportsAreTheirStoredBytes) {
    const std::string one = test::lengthrecord(68) + tableheader;  // a header line of 68 bytes
    memoryfs fs;
    fs.sparse("found", 0x10000, one, 0x1000 - 4);
    fs.sparse("none", 0x10000);
    fs.sparse("two", 0x10000, one + "1234" + one, 0x1000 - 4);
    struct tcase {
        const char* file;
        const char* golden;
    };
    // The report names where pos.txt goes as the system writes paths.
    const char* found = localfilerules() == filerules::windows ? "convert-locate-found" : "convert-locate-found-posix";
    for (const tcase& c :
         {tcase{"found", found}, tcase{"none", "convert-locate-none"}, tcase{"two", "convert-locate-two"}}) {
        EXPECT_EQ(locate({"--locate", c.file}, fs).err, golden(std::string("texts/") + c.golden)) << c.file;
    }
}

// A game file in a Steam library: the settings name the build Steam installed, as its library's
// manifest says; a file elsewhere, or a library without the game's manifest, gets none.
TEST(convertlocate, NamesTheSteamBuildOfAFileInALibrary) {
    const std::string one = test::lengthrecord(68) + tableheader;
    const std::string game = "/mnt/sd/SteamLibrary/steamapps/common/Tarvessa";
    for (bool manifest : {true, false}) {
        memoryfs fs;
        test::fakeplaces where{fs};
        fs.sparse(game + "/Data/sharedassets0.assets", 0x10000, one, 0x1000 - 4);
        if (manifest)
            fs.put("/mnt/sd/SteamLibrary/steamapps/appmanifest_2415010.acf",
                   "\"AppState\" { \"installdir\" \"Tarvessa\" \"buildid\" \"16823317\" }");
        fakeoutputs files;
        std::ostringstream out, err;
        test::toolconsole con;
        const steamplaces steam{&where, [&where](const std::string& root) { return where.open(root); }};
        EXPECT_EQ(runconvert({{"--locate", game + "/Data/sharedassets0.assets"}, false, "V9.9.9test"}, fs, files, con,
                             out, err, steam),
                  0);
        EXPECT_EQ(err.str().find("-DRVK_GAME_BUILDID=16823317\n") != std::string::npos, manifest) << manifest;
        EXPECT_NE(err.str().find("-DRVK_REGION_START=4096 -DRVK_REGION_END=4164\n"), std::string::npos);
    }
}

TEST(convertreport, VersionAndHelpPrintAtOnce) {
    struct tcase {
        std::vector<std::string> args;
        bool slashhelp;
        int status;
        std::string out;
    };
    const std::string usage = golden("texts/convert-usage");
    const tcase cases[] = {
        {{"--version"}, false, 0, "7rvk-convert V9.9.9test\n"},
        {{"t.csv", "--version"}, false, 0, "7rvk-convert V9.9.9test\n"},
        {{"--help"}, false, 0, usage},
        {{"/?"}, true, 0, usage},
        // Elsewhere "/?" is a name like any other: a table that is not there.
        {{"/?"}, false, 1, golden("texts/convert-report-unreadable")},
    };
    for (const tcase& c : cases) {
        memoryfs fs;
        fs.put("t.csv", table);
        fakeoutputs files;
        std::ostringstream out, err;
        test::toolconsole con;
        // Called directly and not through run, which fixes the slash rule to false and so could
        // not ask for help with "/?".
        EXPECT_EQ(runconvert({c.args, c.slashhelp, "V9.9.9test"}, fs, files, con, out, err), c.status);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), "");
    }
}

TEST(convertreport, WaitsForAKeyWhenTheWindowIsItsAlone) {
    // Started by a double click or with a table dropped on it: the report, then the exit prompt,
    // and the window stays until a key is pressed. No output file unless one is named.
    const std::vector<std::vector<std::string>> commands = {{"t.csv"}, {}, {"--locate", "t.csv"}, {"--version"}};
    for (const auto& args : commands) {
        memoryfs fs;
        fs.put("t.csv", table);
        fakeoutputs files;
        std::ostringstream out, err, alone;
        // The same command runs in both consoles: shared belongs to a shell, while own stands for
        // a window that would close with the program.
        test::toolconsole shared, own(true);
        const int status = runconvert({args, true, "V9.9.9test"}, fs, files, shared, out, err);
        std::ostringstream err2;
        EXPECT_EQ(runconvert({args, true, "V9.9.9test"}, fs, files, own, alone, err2), status);
        EXPECT_EQ(shared.waits, 0);
        EXPECT_EQ(own.waits, 1);
        // The shared run is the reference: the window of its own may add only the prompt. It goes
        // to standard output for --locate and --version too, and after the usage when no argument
        // was given.
        EXPECT_EQ(alone.str(), out.str() + golden("texts/exit-prompt"));
        EXPECT_TRUE(files.created.empty());
    }
}

}  // namespace
}  // namespace rvk

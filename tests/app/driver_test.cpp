// Whole runs of the installer in-process: scripted input, captured output, a clock that does
// not wait, and a game folder in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "app/driver.h"
#include "errortype.h"
#include "platform/restext.h"
#include "support/digestof.h"
#include "support/fakeinterrupts.h"
#include "support/fakes.h"
#include "support/gameasset.h"
#include "support/golden.h"
#include "support/memoryfs.h"
#include "textpatch/convertcsv.h"
#include "textpatch/regionfile.h"
#include "textpatch/tablecheck.h"
#include "textpatch/textregion.h"
#include "texts/messages.h"
#include "texts/report.h"
#include "verify/assetdigest.h"

namespace rvk {
namespace {

using test::golden;

using test::fakeconsole;
using test::fakeclock;
using test::fakeinterrupts;
using test::fakeresources;
using test::exportline;
using test::gameheader;
using test::lengthrecord;
using test::readfile;

const std::string asset = assetpath;
// Every run here is given a release whose text lies in a small file.
const textregion layout = test::smallregion;
// The digests a run is given.
struct known {
    std::string install, restore;
};
const std::string reprompt = golden("texts/menu-reprompt");
const std::string checking = golden("texts/checking");
const std::string done = golden("texts/done");
const std::string exitprompt = golden("texts/exit-prompt");
// The header line of a tester's table, as the translation platform exports it.
const std::string testheader = exportline;

std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// One run: its folder, its services, what it printed and what the music thread saw.
struct session {
    textregion region = layout;  // the release's
    memoryfs fs;
    std::ostringstream out;
    fakeconsole con{&out};
    fakeclock clk;
    fakeresources res = fakeresources::withprogramdata();
    fakeinterrupts intr;
    std::atomic<bool> musicstarted{false}, musicended{false};
    std::size_t outputatmusicstart = 0;

    int run(const std::string& input, const known& expected = {}) {
        std::istringstream in(input);
        return run(in, expected);
    }
    int run(std::istream& in, const known& expected = {}) {
        services sv{in, out, con, clk, fs, res, intr, [this](std::atomic<bool>& keepplaying) {
                        musicstarted = true;
                        while (keepplaying) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        musicended = true;
                    }};
        int status = runinstaller(sv, knownrelease{expected.install, expected.restore, region});
        EXPECT_TRUE(musicended) << "the music thread was not joined";
        return status;
    }
    // What came after the dedication and the screen.
    std::string afterscreen(const std::string& screen) const {
        const std::string all = out.str();
        const std::string head = golden("dedication");
        EXPECT_EQ(all.substr(0, head.size()), head);
        std::size_t at = all.find(screen, head.size());
        EXPECT_NE(at, std::string::npos) << "screen not shown";
        return at == std::string::npos ? all : all.substr(at + screen.size());
    }
    void testfolder() { fs.folder("7rvktest"); }
    // A small asset file of 'A' bytes with the game's table at offset at, and before it the
    // engine's record of the text asset's length when one is given.
    std::string smallasset(std::size_t n, std::size_t at, std::int64_t length = -1) {
        std::string file(n, 'A');
        const std::string old = std::string(tableheader) + "7,OLD_7,old,,,\n";
        file.replace(at, old.size(), old);
        if (length >= 0) file.replace(at - 4, 4, lengthrecord(static_cast<std::uint32_t>(length)));
        fs.put(asset, file);
        return file;
    }
    // An asset file of another game release: the text asset (its length recorded before
    // it as the engine keeps it, then the table, padded to four bytes) at at, and the next
    // object's bytes right after it.
    void release(std::int64_t at, const std::string& table, std::size_t recorded) {
        fs.sparse(asset, layout.end + (1 << 20), "other objects before", 4096);
        fs.bytes(asset).write(at - 4, (lengthrecord(static_cast<std::uint32_t>(recorded)) + table).data(),
                              table.size() + 4);
        const char nextbytes[] = "\x09\0\0\0m_Enabled\0\0\0next object";
        const std::string next(nextbytes, sizeof nextbytes - 1);
        fs.bytes(asset).write(recordend(at, static_cast<std::uint32_t>(table.size())), next.data(), next.size());
    }
    // A stand-in asset file: the English table in the release's region; with its length
    // recorded before it as the engine keeps it when asked (test mode looks for it).
    std::string standin(bool withrecord = false) {
        std::string english = res.data.at(resid::english);
        fs.sparse(asset, layout.end + 4096, english + std::string(1, '\0'), layout.start);
        if (withrecord)
            fs.bytes(asset).write(layout.start - 4, lengthrecord(static_cast<std::uint32_t>(english.size())).data(), 4);
        return english;
    }
};

TEST(driver, StartsMusicThenHoldsTheDedicationThenClearsAndShowsTheScreen) {
    session s;
    EXPECT_EQ(s.run(""), 1);  // input ends at the menu
    EXPECT_TRUE(s.musicstarted);
    EXPECT_EQ(s.clk.sleeps, std::vector<std::uint32_t>{6500});
    ASSERT_EQ(s.con.commands(), "cls,mode,discard");
    EXPECT_EQ(s.con.events[0].outputbefore, golden("dedication").size());
    EXPECT_EQ(s.con.events[1].outputbefore, golden("dedication").size());
    EXPECT_EQ(s.afterscreen(golden("normal-screen")), "\n");
}

TEST(driver, TestModeIsSwitchedOnByAFolderOrAFile) {
    for (bool asfile : {false, true}) {
        session s;
        if (asfile)
            s.fs.put("7rvktest", "not a folder");
        else
            s.testfolder();
        EXPECT_EQ(s.run("2\n3\n4\n"), 1);
        EXPECT_EQ(s.out.str(), golden("dedication") + golden("test-screen") + reprompt + reprompt + reprompt + "\n")
            << (asfile ? "file" : "folder");
    }
}

TEST(driver, MenuLoopTakesOneChoicePerLine) {
    struct row {
        const char* input;
        bool testmode;
        std::size_t reprompts;
        bool installs;  // reaches the install (here: fails on the missing asset file, code 19)
    };
    const row rows[] = {
        {"", false, 0, false},
        {"\n\n   \n\t\n", false, 0, false},
        {"abc\n", false, 1, false},
        {"abc\n\nxyz\n", false, 2, false},
        {" 1\n", false, 0, true},
        {"12\n", false, 0, true},
        {"a1\n1\n", false, 1, true},
        {"\xd6\xd0\n1\n", false, 1, true},  // a double-byte character is one line, one re-prompt
        {"2\n3\n4\nx\n1\n", true, 4, true},
        {"9\n", true, 1, false},
    };
    for (const row& r : rows) {
        session s;
        if (r.testmode) s.testfolder();
        int status = s.run(r.input);
        const std::string screen = golden(r.testmode ? "test-screen" : "normal-screen");
        std::string rest = s.afterscreen(screen);
        EXPECT_EQ(status, 1) << r.input;
        EXPECT_EQ(count(rest, reprompt), r.reprompts) << r.input;
        std::string tail = r.installs ? (r.testmode ? "" : checking) +
                                            message(errortype{errorcode::gamefilemissing, 2}, r.testmode) + exitprompt
                                      : "\n";
        ASSERT_GE(rest.size(), tail.size()) << r.input;
        EXPECT_EQ(rest.substr(rest.size() - tail.size()), tail) << r.input;
    }
}

TEST(driver, BannerFailureIsReportedInBothModes) {
    for (bool testmode : {false, true}) {
        session s;
        if (testmode) s.testfolder();
        s.res.data.erase(resid::banner);
        EXPECT_EQ(s.run("1\n"), 1);
        EXPECT_EQ(s.out.str(), golden("dedication") + message(errortype{1}) + exitprompt);
        EXPECT_EQ(s.con.commands(), "cls,mode,discard,pause");
    }
}

TEST(driver, DeclinedConfirmationEndsQuietly) {
    session s;
    s.standin(true);
    const std::string before = s.fs.get(asset, layout.start - 16, 4096);
    EXPECT_EQ(s.run("1\nn\n"), 0);
    std::string rest = s.afterscreen(golden("normal-screen"));
    EXPECT_EQ(rest, checking + golden("texts/install-prompt"));
    EXPECT_EQ(s.con.commands(), "cls,mode,discard,discard");  // no key wait
    EXPECT_EQ(s.fs.get(asset, layout.start - 16, 4096), before);
}

// Nobody is there to answer: nothing is written, no key is awaited, and the run reports failure.
// Whatever follows the choice on the menu's line is no answer either ("1y", "1 yes", "2n").
TEST(driver, InputEndingAtTheQuestionWritesNothingAndEndsWithStatus1) {
    for (const char* input : {"1\n", "1\nwhy\n\n", "2 okay", "1y\n"}) {
        session r;
        r.standin(true);
        const std::string before = r.fs.get(asset, layout.start - 16, 4096);
        EXPECT_EQ(r.run(input), 1) << input;
        const std::string prompt = golden(input[0] == '1' ? "texts/install-prompt" : "texts/restore-prompt");
        std::string rest = r.afterscreen(golden("normal-screen"));
        EXPECT_EQ(rest.substr(0, checking.size() + prompt.size()), checking + prompt) << input;
        EXPECT_EQ(rest.back(), '\n') << input << ": the console is left on a fresh line";
        EXPECT_EQ(rest.find(done), std::string::npos) << input;
        EXPECT_EQ(rest.find(exitprompt), std::string::npos) << input;
        EXPECT_EQ(r.con.commands(), "cls,mode,discard,discard") << input << ": no key wait";
        EXPECT_EQ(r.fs.get(asset, layout.start - 16, 4096), before) << input;
    }
}

// Only a line typed after the question answers it: the rest of the menu's line is thrown away, and
// on a console so is everything typed before the menu or the question is shown (during the
// dedication, while the file is checked). Piped lines are answers as they come.
TEST(driver, OnlyAnAnswerAfterTheQuestionCounts) {
    const struct {
        const char* input;
        int status;
        bool written;
    } piped[] = {
        {"1y\nn\n", 0, false},
        {"1 yes\nn\n", 0, false},
        {"2n\ny\n", 0, true},
        {"1\ny\n", 0, true},
    };
    for (const auto& c : piped) {
        session r;
        r.standin(true);
        EXPECT_EQ(r.run(c.input), c.status) << c.input;
        EXPECT_EQ(r.out.str().find(done) != std::string::npos, c.written) << c.input;
        // Interrupts are held from the first byte written on.
        EXPECT_EQ(std::count(r.intr.events.begin(), r.intr.events.end(), "hold") > 0, c.written) << c.input;
    }

    // Typed at a console: what was typed during the dedication, then what is typed once the menu
    // is shown, and once the question is shown.
    const struct {
        const char* ahead;
        std::vector<std::string> after;
        int status;
        bool written;
        bool asked;
    } typed[] = {
        {"1\ny\n", {}, 1, false, false},          // all typed before the menu: it waits on, and the input ends
        {"", {"1\ny\n"}, 1, false, true},         // the answer typed before the question
        {"", {"1n\n"}, 1, false, true},           // nor the rest of the menu's line
        {"2\n", {"1\n", "n\n"}, 0, false, true},  // each turn's keys answer only their own question
        {"2\n", {"1\n", "y\n"}, 0, true, true},
    };
    for (const auto& c : typed) {
        session r;
        r.standin(true);
        test::typedkeys keys(c.ahead, c.after);
        r.con.keys = &keys;
        std::istream in(&keys);
        std::string where = c.ahead;
        for (const std::string& a : c.after) where += " | " + a;
        EXPECT_EQ(r.run(in), c.status) << where;
        const std::string all = r.out.str();
        EXPECT_EQ(all.find(done) != std::string::npos, c.written) << where;
        EXPECT_EQ(std::count(r.intr.events.begin(), r.intr.events.end(), "hold") > 0, c.written) << where;
        // The discards come right before the menu and the question are shown.
        ASSERT_GE(r.con.events.size(), c.asked ? 4u : 3u) << where;
        EXPECT_EQ(r.con.events[2].command, "discard") << where;
        EXPECT_EQ(r.con.events[2].outputbefore, golden("dedication").size()) << where;
        if (!c.asked) continue;
        const std::string prompt = golden("texts/install-prompt");
        EXPECT_EQ(r.con.events[3].command, "discard") << where;
        EXPECT_EQ(r.con.events[3].outputbefore, all.find(prompt)) << where;
    }
}

TEST(driver, MissingChineseTableFailsAfterVerificationWithoutWriting) {
    session s;
    s.standin(true);
    const std::string before = s.fs.get(asset, layout.start - 16, 4096);
    s.res.data.erase(resid::chinese);
    EXPECT_EQ(s.run("1\ny\n"), 1);
    std::string rest = s.afterscreen(golden("normal-screen"));
    EXPECT_EQ(rest.substr(0, checking.size()), checking);
    EXPECT_EQ(rest.substr(rest.size() - message(errortype{1}).size() - exitprompt.size()),
              message(errortype{1}) + exitprompt);
    EXPECT_EQ(s.fs.get(asset, layout.start - 16, 4096), before);
}

TEST(driver, InstallThenRestoreGivesBackTheOriginalFile) {
    session s;
    const std::string english = s.standin(true);
    const std::string& chinese = s.res.data.at(resid::chinese);
    const std::int64_t length = s.fs.length(asset);

    // Expected digests of the file do not match here, so both runs confirm with "y".
    EXPECT_EQ(s.run("1\ny\n"), 0);
    std::string rest = s.afterscreen(golden("normal-screen"));
    EXPECT_EQ(rest.substr(rest.size() - done.size()), done);
    EXPECT_EQ(s.con.commands(), "cls,mode,discard,discard,pause");
    const std::size_t fill = static_cast<std::size_t>(layout.end - layout.start) - chinese.size();
    EXPECT_EQ(s.fs.get(asset, layout.start, chinese.size()), chinese);
    EXPECT_EQ(s.fs.get(asset, layout.start + static_cast<std::int64_t>(chinese.size()), fill), std::string(fill, '\0'));
    EXPECT_EQ(s.fs.length(asset), length);

    session again;
    again.res = std::move(s.res);
    again.fs = std::move(s.fs);
    EXPECT_EQ(again.run("2\ny\n"), 0);
    EXPECT_EQ(again.fs.get(asset, layout.start, english.size() + 1), english + std::string(1, '\0'));
    EXPECT_EQ(again.fs.get(asset, layout.start - 16, 16),
              std::string(12, '\0') + lengthrecord(static_cast<std::uint32_t>(english.size())));
    EXPECT_EQ(again.fs.length(asset), length);
}

TEST(driver, TestModeInstallsTheTestersTableAtTheRegionOfPosFile) {
    session s;
    s.testfolder();
    const std::string before = s.smallasset(4096, 0x100, 0x300);
    s.fs.put(regionfilepath, "0x100\n0x400\n");
    s.fs.put(testtablepath, testheader + "\"1\",\"ID_A_1\",\"Hi\",\"\",\"\",\"\"\n");
    EXPECT_EQ(s.run("1\n"), 0);
    // The screen shows the built-in positions: the region file is read after it. What will be
    // written is shown before the completion.
    EXPECT_EQ(s.afterscreen(golden("test-screen")),
              golden("texts/testmode-summary") + golden("texts/testmode-wayback") + done);
    const std::string table = gameheader + "1,ID_A_1,Hi,,,\n";
    const std::string file = s.fs.get(asset);
    EXPECT_EQ(file.substr(0, 0x100), before.substr(0, 0x100));
    EXPECT_EQ(file.substr(0x100, table.size()), table);
    EXPECT_EQ(file.substr(0x100 + table.size(), 0x300 - table.size()), std::string(0x300 - table.size(), '\0'));
    EXPECT_EQ(file.substr(0x400), std::string(4096 - 0x400, 'A'));
}

TEST(driver, MusicIsJoinedOnEveryEnding) {
    // Each run asserts the join itself.
    const struct {
        const char* ending;
        std::function<void(session&)> setup;
        const char* input;
        int status;
    } endings[] = {
        {"completed",
         [](session& s) {
             s.testfolder();
             s.smallasset(512, 4, 0x100);
             s.fs.put(regionfilepath, "0x4 0x104");
             s.fs.put(testtablepath, testheader + "\"1\",\"UI_1\",\"x\",\"\",\"\",\"\"\n");
         },
         "1\n", 0},
        {"failed", [](session&) {}, "1\n", 1},
        {"declined", [](session& s) { s.standin(true); }, "1\nN\n", 0},
        {"input ended", [](session&) {}, "x", 1},
        {"input ended at the question", [](session& s) { s.standin(true); }, "1\n", 1},
    };
    for (const auto& e : endings) {
        session s;
        e.setup(s);
        EXPECT_EQ(s.run(e.input), e.status) << e.ending;
    }
}

// What a careless player or a hostile tester may do: each case ends with its code's message and
// the exit prompt, prints no completion and leaves the game file byte for byte as it was.
TEST(driver, RefusalsTellWhyAndLeaveTheGameFileAlone) {
    const std::string english = fakeresources::withprogramdata().data.at(resid::english);
    const std::string table = testheader + "\"1\",\"UI_1\",\"x\",\"\",\"\",\"\"\n";
    const auto hex = [](std::int64_t v) {
        char s[32];
        std::snprintf(s, sizeof s, "0x%llx", static_cast<unsigned long long>(v));
        return std::string(s);
    };
    struct tcase {
        const char* name;
        bool testmode;
        std::function<void(session&)> setup;
        std::string input;
        errortype code;
    };
    const tcase cases[] = {
        {"a folder at the asset's path", false, [](session& s) { s.fs.folder(asset); }, "1\n", {errorcode::gamefile}},
        {"a pipe at the asset's path", false, [](session& s) { s.fs.special(asset); }, "1\n", {errorcode::gamefile}},
        // Refused at start-up, before the menu: the choice is never read.
        {"pos.txt in decimal", true,
         [&](session& s) {
             s.standin(true);
             s.fs.put(regionfilepath, std::to_string(layout.start) + "\n" + std::to_string(layout.end) + "\n");
             s.fs.put(testtablepath, table);
         },
         "1\n", posrefusal(posfault{posfault::startform, 1, std::to_string(layout.start)})},
        {"pos.txt saved as UTF-16", true,
         [&](session& s) {
             s.standin(true);
             s.fs.put(regionfilepath, std::string("\xFF\xFE"
                                                  "0\0x\0"
                                                  "1\0"
                                                  "0\0",
                                                  10));
             s.fs.put(testtablepath, table);
         },
         "1\n", posrefusal(posfault{posfault::utf16})},
        {"pos.txt with one number", true,
         [&](session& s) {
             s.standin(true);
             s.fs.put(regionfilepath, "0x10000000\r\n");
             s.fs.put(testtablepath, table);
         },
         "1\n", posrefusal(posfault{posfault::oneonly, 2})},
        {"pos.txt with a dash between", true,
         [&](session& s) {
             s.standin(true);
             s.fs.put(regionfilepath, hex(layout.start) + " - " + hex(layout.end));
             s.fs.put(testtablepath, table);
         },
         "1\n", posrefusal(posfault{posfault::endform, 1, "- " + hex(layout.end)})},
        {"a region inside the file where no table lies",
         true,
         [&](session& s) {
             s.standin(true);
             s.fs.put(regionfilepath, "0x1000\n0x8000\n");
             s.fs.put(testtablepath, table);
         },
         "1\n",
         {errorcode::notextasset, 0, "0x1000"}},
        {"the end a few bytes past the text asset",
         true,
         [&](session& s) {
             s.standin(true);
             s.fs.put(regionfilepath, hex(layout.start) + "\n" + hex(layout.end + 0x100) + "\n");
             s.fs.put(testtablepath, table);
         },
         "1\n",
         {errorcode::notextasset, static_cast<std::int64_t>(english.size()), hex(layout.end)}},
        {"the end a little short",
         true,
         [&](session& s) {
             s.standin(true);
             s.fs.put(regionfilepath, hex(layout.start) + "\n" + hex(layout.end - 16) + "\n");
             s.fs.put(testtablepath, table);
         },
         "1\n",
         {errorcode::notextasset, static_cast<std::int64_t>(english.size()), hex(layout.end)}},
        {"an English.csv saved as GBK",
         true,
         [&](session& s) {
             s.standin(true);
             s.fs.put(testtablepath, testheader + "\"1\",\"UI_1\",\"\xBF\xAA\xCA\xBC\",\"\",\"\",\"\"\r\n");
         },
         "1\n",
         {errorcode::notutf8, 2, "2\tx\tUI_1\n"}},  // the row and its StringId
        {"an English.csv without its header",
         true,
         [&](session& s) {
             s.standin(true);
             s.fs.put(testtablepath, "\"1\",\"UI_1\",\"x\",\"\",\"\",\"\"\n\"2\",\"UI_2\",\"y\",\"\",\"\",\"\"\n");
         },
         "1\n",
         {errorcode::noheader}},
        {"an empty English.csv",
         true,
         [&](session& s) {
             s.standin(true);
             s.fs.put(testtablepath, "");
         },
         "1\n",
         {errorcode::emptytable}},
        {"no English.csv", true, [&](session& s) { s.standin(true); }, "1\n", {errorcode::testtable}},
        {"English.csv is a device",
         true,
         [&](session& s) {
             s.standin(true);
             s.fs.special(testtablepath);
         },
         "1\n",
         {errorcode::testtable}},
        {"a folder at the asset's path, test mode",
         true,
         [&](session& s) {
             s.fs.folder(asset);
             s.fs.put(testtablepath, table);
         },
         "1\n",
         {errorcode::gamefile}},
    };
    for (const tcase& c : cases) {
        session s;
        if (c.testmode) s.testfolder();
        c.setup(s);
        const bool file = s.fs.kind(asset) == entrykind::file;
        const std::int64_t length = file ? s.fs.length(asset) : 0;
        const std::string region = file ? s.fs.get(asset, layout.start - 8192, 8192 * 2 + 2000000) : "";
        const std::string head = file ? s.fs.get(asset, 0, 8192) : "";
        EXPECT_EQ(s.run(c.input), 1) << c.name;
        const std::string want = message(c.code, c.testmode) + exitprompt;
        const std::string all = s.out.str();
        EXPECT_EQ(all.find(texts::report::willwrite), std::string::npos)
            << c.name << ": a refused table was shown as to be written";
        ASSERT_GE(all.size(), want.size()) << c.name;
        EXPECT_EQ(all.substr(all.size() - want.size()), want) << c.name;
        EXPECT_EQ(all.find(done), std::string::npos) << c.name;
        if (file) {
            EXPECT_EQ(s.fs.length(asset), length) << c.name;
            EXPECT_EQ(s.fs.get(asset, 0, 8192), head) << c.name;
            EXPECT_EQ(s.fs.get(asset, layout.start - 8192, 8192 * 2 + 2000000), region) << c.name;
        }
        EXPECT_TRUE(s.intr.events.empty()) << c.name << ": interrupts were held, so a write began";
    }
}

std::uint32_t littleendian(const std::string& four) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(four[static_cast<std::size_t>(i)]);
    return v;
}

std::string hex(std::int64_t v) {
    char s[32];
    std::snprintf(s, sizeof s, "0x%llx", static_cast<unsigned long long>(v));
    return s;
}

// After a game update the text asset is shorter or longer than the pack's release, or lies
// elsewhere in the file. Its digest is none the installer knows, so it would ask, and "Y" would
// cut into the game's text or into what follows it. The region is held to the text asset's length
// record first: refused before the question with code 24, whichever the choice, and the file
// stays byte for byte as it was. A region that does lie inside the text asset but holds no table
// is code 11, and a file too short for the region 9, both before the question as well.
void updatedgame(const char* input) {
    const std::string english = fakeresources::withprogramdata().data.at(resid::english);
    const std::uint32_t room = static_cast<std::uint32_t>(layout.end - layout.start);
    const auto updated = [&](std::uint32_t length) {
        return errortype{errorcode::gameupdated, length, hex(recordend(layout.start, length))};
    };
    const std::string shorter = english.substr(0, english.size() - 50000);
    const std::string longer = english + english.substr(40, 30000);
    std::string changed = english;
    changed[changed.size() / 2] ^= 1;  // in a row's text, far from the header
    const struct {
        const char* name;
        std::function<void(session&)> make;
        errortype refusal;
    } releases[] = {
        {"a shorter text asset", [&](session& s) { s.release(layout.start, shorter, shorter.size()); },
         updated(static_cast<std::uint32_t>(shorter.size()))},
        {"four bytes shorter than the region",
         [&](session& s) { s.release(layout.start, english.substr(4), room - 4); }, updated(room - 4)},
        {"a longer text asset", [&](session& s) { s.release(layout.start, longer, longer.size()); },
         updated(static_cast<std::uint32_t>(longer.size()))},
        {"one byte longer than the region", [&](session& s) { s.release(layout.start, english + "xx", room + 1); },
         updated(room + 1)},
        // (Moved with its text unchanged, it is the pack's text, found where it lies: see below.)
        {"the text asset moved on, a byte of it changed",
         [&](session& s) { s.release(layout.start + 4096, changed, changed.size()); }, updated(0)},
        {"the text asset moved back by a few bytes, a byte of it changed",
         [&](session& s) { s.release(layout.start - 64, changed, changed.size()); },
         updated(littleendian(changed.substr(60, 4)))},  // the header's bytes where the record was
        {"the length record changed by hand",
         [&](session& s) {
             s.standin(true);
             s.fs.bytes(asset).write(layout.start - 4, lengthrecord(1000000).data(), 4);
             s.fs.bytes(asset).write(layout.start + 1000000, "next object", 11);
         },
         updated(1000000)},
        {"the record fits, the region holds no table",
         [&](session& s) {
             s.standin(true);
             s.fs.bytes(asset).write(layout.start, "Id,Text\r\n", 9);
         },
         {errorcode::notatable}},
        {"a file too short for the region",
         [&](session& s) { s.fs.sparse(asset, layout.end - 1, english, layout.start); },
         {errorcode::regionoutside}},
    };
    for (const auto& r : releases) {
        session s;
        r.make(s);
        const std::string where = std::string(r.name) + ", " + input[0];
        const std::int64_t length = s.fs.length(asset);
        const std::string before = s.fs.get(asset, layout.start - 8192, room + 16384 + 65536);
        EXPECT_EQ(s.run(input), 1) << where;
        EXPECT_EQ(s.afterscreen(golden("normal-screen")), checking + message(r.refusal) + exitprompt) << where;
        EXPECT_EQ(s.fs.length(asset), length) << where;
        EXPECT_EQ(s.fs.get(asset, layout.start - 8192, room + 16384 + 65536), before) << where;
        EXPECT_EQ(std::count(s.intr.events.begin(), s.intr.events.end(), "hold"), 0) << where << ": a write began";
    }
}

TEST(driver, UpdatedGameIsRefusedBeforeTheQuestionOnInstall) { updatedgame("1\ny\n"); }
TEST(driver, UpdatedGameIsRefusedBeforeTheQuestionOnRestore) { updatedgame("2\ny\n"); }

// A file in a state the installer knows is not held to the length record: its digest is the proof
// (the real release's record is not known here). The stand-in without one installs, is found
// installed, restores and is found English, as always.
TEST(driver, KnownStatesAreNotHeldToTheLengthRecord) {
    const auto digestof = [](memoryfs& fs) {
        auto f = fs.openupdate(asset);
        return assetdigest(*f).finish().value();
    };
    session first;
    first.standin();  // no record before the region
    const std::string english = digestof(first.fs);
    EXPECT_EQ(first.run("1\n", {english, "another"}), 0);
    EXPECT_EQ(first.afterscreen(golden("normal-screen")), checking + done);
    memoryfs fs = std::move(first.fs);
    const known release{english, digestof(fs)};
    const struct {
        const char* input;
        const char* tail;
    } runs[] = {{"1\n", "texts/already-installed"}, {"2\n", "texts/done"}, {"2\n", "texts/already-english"}};
    for (const auto& r : runs) {
        session s;
        s.fs = std::move(fs);
        EXPECT_EQ(s.run(r.input, release), 0) << r.input << r.tail;
        EXPECT_EQ(s.afterscreen(golden("normal-screen")), checking + golden(r.tail)) << r.input << r.tail;
        fs = std::move(s.fs);
    }
    EXPECT_EQ(digestof(fs), english);
}

// Another installer on the same game folder holds the file: this one is told the file is in use
// and writes nothing, in both modes.
TEST(driver, SecondInstallerAtTheSameTimeGetsCode20AndWritesNothing) {
    for (bool testmode : {false, true}) {
        session s;
        if (testmode) {
            s.testfolder();
            s.fs.put(testtablepath, testheader + "\"1\",\"UI_1\",\"x\",\"\",\"\",\"\"\n");
        }
        s.standin();
        auto first = s.fs.openupdate(asset);
        ASSERT_TRUE(first);
        EXPECT_EQ(s.run("1\ny\n"), 1);
        const std::string all = s.out.str();
        const std::string want = message(errortype{errorcode::gamefileinuse, 11}) + exitprompt;
        EXPECT_EQ(all.substr(all.size() - want.size()), want) << testmode;
        EXPECT_EQ(s.fs.get(asset, layout.start, 64), s.res.data.at(resid::english).substr(0, 64)) << testmode;
    }
}

// How many reads of the asset file have ended at its end. (The file system is looked at without
// noting a request: the run's own requests are tested.)
int readsended(const memoryfs& fs) {
    try {
        return fs.info(asset).readsended;
    } catch (const std::runtime_error&) {
        return 0;  // no file there
    }
}

// Waits (a while at most) until the digest that runs through the menu has read the held asset
// file to its end: a change a test makes to the file from then on races no read. (before: the
// reads that had ended so when the run began.) False when it never did.
bool waitdigested(const memoryfs& fs, int before) {
    if (!fs.held(asset)) return true;
    for (int i = 0; i < 1000 && readsended(fs) == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return readsended(fs) != before;
}

// Serves its text one byte per read, and notes whether the asset file is held when the
// confirmation asks for its answer.
struct probinginput : std::streambuf {
    probinginput(memoryfs& f, std::string t) : fs(f), text(std::move(t)), ended(readsended(f)) {}
    int_type underflow() override {
        if (at >= text.size()) return traits_type::eof();
        if (text[at] == 'y') heldatanswer = fs.held(asset);
        if (at == 0 && onchoice) {
            if (waitfordigest) {
                EXPECT_TRUE(waitdigested(fs, ended)) << "the digest never read to the file's end";
            }
            onchoice();
        }
        c = text[at++];
        setg(&c, &c, &c + 1);
        return traits_type::to_int_type(c);
    }
    memoryfs& fs;
    std::string text;
    std::size_t at = 0;
    char c = 0;
    bool heldatanswer = false;
    std::function<void()> onchoice;  // when the menu's choice is first read
    bool waitfordigest = true;       // and once the digest has read the file to its end
    int ended;
};

// Why the game file cannot be had is told by its cause, with the system's number, and nothing is
// written: the file missing, another program having it (another installer, the game), no rights,
// read-only, no regular file, and the path no longer naming the file that was checked. In each
// mode a test of its own.
void cannotbehad(bool testmode) {
    const std::string table = testheader + "\"1\",\"UI_1\",\"x\",\"\",\"\",\"\"\n";
    struct tcase {
        const char* name;
        std::function<void(session&)> setup;
        std::function<void(session&)> atchoice;  // once the menu's choice is read
        errortype failure;
        bool normalonly = false;  // a tester's install opens the file only after the choice
    };
    const tcase cases[] = {
        {"no file", [](session&) {}, {}, {errorcode::gamefilemissing, 2}},
        {"a folder", [](session& s) { s.fs.folder(asset); }, {}, {errorcode::gamefile}},
        {"the game has it, and the open says so (a sharing violation)",
         [](session& s) {
             s.standin();
             s.fs.fault(asset).openerror = {filecause::inuse, 32};
         },
         {},
         {errorcode::gamefileinuse, 32}},
        {"the game has it, and the write's start finds it",
         [](session& s) { s.standin(); },
         [](session& s) {
             s.fs.fault(asset).writeerror = {filecause::inuse, 16};
         },
         {errorcode::gamefileinuse, 16}},
        {"no rights to it",
         [](session& s) { s.standin(); },
         [](session& s) {
             s.fs.fault(asset).writeerror = {filecause::denied, 13};
         },
         {errorcode::gamefiledenied, 13}},
        {"read-only",
         [](session& s) { s.standin(); },
         [](session& s) { s.fs.readonly(asset); },
         {errorcode::gamefilereadonly, 13}},
        {"renamed away after the check, another put in its place",
         [](session& s) { s.standin(); },
         [](session& s) {
             s.fs.rename(asset, "old.assets");
             s.standin();
         },
         {errorcode::gamefilechanged},
         true},
        {"renamed away after the check, nothing in its place",
         [](session& s) { s.standin(); },
         [](session& s) { s.fs.rename(asset, "old.assets"); },
         {errorcode::gamefilechanged},
         true},
    };
    for (const tcase& c : cases) {
        if (testmode && c.normalonly) continue;
        session s;
        if (testmode) {
            s.testfolder();
            s.fs.put(testtablepath, table);
        }
        c.setup(s);
        // The region is held against the text asset's length record before the write: by test mode,
        // and outside it for a file in no known state (the test's digests are none).
        if (s.fs.kind(asset) == entrykind::file)
            s.fs.bytes(asset).write(layout.start - 4,
                                    lengthrecord(static_cast<std::uint32_t>(layout.end - layout.start - 1)).data(), 4);
        std::vector<std::pair<std::string, std::string>> before;
        probinginput probe(s.fs, "1\ny\n");
        probe.onchoice = [&] {
            if (c.atchoice) c.atchoice(s);
            for (const char* path : {assetpath, "old.assets"})
                if (s.fs.kind(path) == entrykind::file)
                    before.emplace_back(path, s.fs.get(path, layout.start - 16, 4096));
        };
        std::istream in(&probe);
        EXPECT_EQ(s.run(in), 1) << c.name << testmode;
        const std::string want = message(c.failure, testmode) + exitprompt;
        const std::string all = s.out.str();
        ASSERT_GE(all.size(), want.size()) << c.name << testmode;
        EXPECT_EQ(all.substr(all.size() - want.size()), want) << c.name << testmode;
        for (const auto& [path, bytes] : before)
            EXPECT_EQ(s.fs.get(path, layout.start - 16, 4096), bytes) << c.name << testmode << ": " << path;
        EXPECT_EQ(std::count(s.intr.events.begin(), s.intr.events.end(), "hold"), 0)
            << c.name << testmode << ": a write began";
    }
}

TEST(driver, GameFileThatCannotBeHadIsToldByItsCause) { cannotbehad(false); }
TEST(driver, GameFileThatCannotBeHadIsToldByItsCauseInTestMode) { cannotbehad(true); }

// The file checked is the file written: it is held from the digest until it is closed.
TEST(driver, AssetIsHeldFromTheDigestToTheEndOfTheWrite) {
    session s;
    s.standin(true);
    probinginput probe(s.fs, "1\ny\n");
    std::istream in(&probe);
    EXPECT_EQ(s.run(in), 0);
    EXPECT_TRUE(probe.heldatanswer) << "another program could change the file between the check and the write";
    EXPECT_FALSE(s.fs.held(asset)) << "released at the end";
}

// An asset file of some pieces' length, too short for the release's region, its digest, and a
// count of the bytes read from it, noted apart before and after the menu choice.
struct digestrig {
    session s;
    std::string digesttext;
    std::string expected;                       // the install digest the run is given
    std::string already = "no restore digest";  // and the digest of a file installed already
    std::int64_t length = 16 << 20;             // pieces enough for a choice that comes in the middle
    // Counted on the reading thread, and looked at by the test's once the run is over.
    std::atomic<std::int64_t> before{0}, after{0};
    std::atomic<bool> chosen{false};
    bool waitfordigest = true;  // the choice comes once the whole file has been read
    // For a slow disk's reads: each after the first waits (a few seconds at most) for the choice,
    // so that however the machine schedules the threads, the rest of the digest is waited for.
    bool firstread = true;  // the digest's reading thread's own
    void afterfirstread() {
        if (std::exchange(firstread, false)) return;
        for (int i = 0; i < 10000 && !chosen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    explicit digestrig(bool testmode = false) {
        if (testmode) s.testfolder();
        s.fs.sparse(asset, length, "some bytes", 12345678);
        s.region = {length + 4096, length + 8192};  // past the file's end: nothing is written
        auto f = s.fs.openupdate(asset);
        assetdigest d(*f);
        digesttext = d.finish().value();
        expected = digesttext;
        f.reset();
        s.fs.asked.clear();
        s.fs.fault(asset).afterread = [this](std::int64_t, std::size_t n) {
            (chosen ? after : before) += static_cast<std::int64_t>(n);
        };
    }
    int run(const std::string& input, const std::function<void()>& atchoice = {}) {
        probinginput in(s.fs, input);
        // The digest reads on by itself while the player sits at the menu; a change made at the
        // choice comes after it, never in the middle of one of its reads.
        in.waitfordigest = waitfordigest;
        in.onchoice = [&] {
            chosen = true;
            if (atchoice) atchoice();
        };
        std::istream stream(&in);
        return s.run(stream, {expected, already});
    }
};

TEST(driver, DigestGoesOnThroughTheDedicationAndTheMenu) {
    digestrig r;
    r.run("1\n");
    EXPECT_EQ(r.before, r.length) << "the whole file is read before the choice";
    EXPECT_EQ(r.after, 0) << "the player waits for no digest after the choice";
    EXPECT_EQ(r.s.clk.sleeps, std::vector<std::uint32_t>{6500}) << "the rest of the pause is slept";
    EXPECT_EQ(r.s.out.str().find(golden("texts/install-prompt")), std::string::npos) << "the digest matched";
    EXPECT_NE(r.s.out.str().find(checking), std::string::npos) << "the checking line is shown all the same";
}

// The digests are compared as bytes: case, blanks and length all count. The file here is too
// short for the region, so a digest that matches nothing is refused at once (code 9); one that
// matched the install's would load the Chinese table, which is missing (code 1), and one that
// matched the installed file's would say so.
TEST(driver, ExpectedDigestMatchesOnlyByteForByte) {
    const std::string exact = digestrig().digesttext;
    std::string lower = exact;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const struct {
        std::string expected;
        std::string tail;
    } cases[] = {
        {exact, message(errortype{errorcode::resource}) + exitprompt},
        {lower, message(errortype{errorcode::regionoutside}) + exitprompt},
        {exact + " ", message(errortype{errorcode::regionoutside}) + exitprompt},
        {" " + exact, message(errortype{errorcode::regionoutside}) + exitprompt},
        {exact.substr(0, 31), message(errortype{errorcode::regionoutside}) + exitprompt},
        {"", message(errortype{errorcode::regionoutside}) + exitprompt},
    };
    for (const auto& c : cases) {
        for (bool installed : {false, true}) {
            digestrig r;
            r.s.res.data.erase(resid::chinese);
            r.expected = installed ? "none" : c.expected;
            if (installed) r.already = c.expected;
            r.run("1\ny\n");
            const std::string tail = installed && c.expected == exact ? golden("texts/already-installed") : c.tail;
            EXPECT_EQ(r.s.afterscreen(golden("normal-screen")), checking + tail)
                << '"' << c.expected << '"' << installed;
        }
    }
}

// A choice made before the digest is done waits only for the rest of it: nothing read before is
// read again. On a pipe nothing of the wait is shown.
TEST(driver, ChoiceBeforeTheDigestEndsWaitsForTheRestOnly) {
    digestrig r;
    r.waitfordigest = false;
    r.run("1\n");
    EXPECT_EQ(r.before + r.after, r.length) << "what was read before the choice is read again";
    EXPECT_EQ(r.s.out.str().find(golden("texts/install-prompt")), std::string::npos) << "the digest matched";
    EXPECT_EQ(r.s.afterscreen(golden("normal-screen")).find('\r'), std::string::npos)
        << "a progress line went to a pipe";
}

// On a console, a wait of more than a second for the rest of the digest shows how far it has
// come, on one line written over in place, and clears that line when the digest is done: what
// follows is as it would be without it.
TEST(driver, LongWaitForTheDigestShowsItsProgressOnAConsole) {
    for (int columns : {0, 120}) {
        digestrig r;
        r.waitfordigest = false;
        r.s.con.columns = columns;
        r.s.fs.fault(asset).afterread = [&r](std::int64_t, std::size_t n) {
            r.afterfirstread();
            (r.chosen ? r.after : r.before) += static_cast<std::int64_t>(n);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a slow disk: 10 MB/s
        };
        r.run("1\n");
        // (The banner's rows are cut to a console's width: the screen is not the stored one.)
        const std::string all = r.s.out.str();
        ASSERT_NE(all.find(checking), std::string::npos);
        const std::string rest = all.substr(all.find(checking));
        // (The region lies past the file's end: the run ends with its refusal, once the digest is done.)
        const std::size_t refusal = rest.find(message(errortype{errorcode::regionoutside}));
        ASSERT_NE(refusal, std::string::npos);
        const std::string waited = rest.substr(checking.size(), refusal - checking.size());
        if (columns == 0) {
            EXPECT_EQ(waited.find('\r'), std::string::npos) << "a progress line went to a pipe";
            continue;
        }
        // Lines written over one another: each begins with a carriage return and none ends the line.
        ASSERT_FALSE(waited.empty()) << "a wait of more than a second showed nothing";
        EXPECT_EQ(waited.find('\n'), std::string::npos);
        EXPECT_EQ(waited.front(), '\r');
        const std::string last = texts::checkprogress(0, r.length).substr(0, 6);  // "已校验" in GBK
        EXPECT_NE(waited.find(last), std::string::npos);
        // The last thing written clears the line and goes back to its start.
        const std::size_t clear = waited.rfind('\r', waited.size() - 2);
        ASSERT_NE(clear, std::string::npos);
        EXPECT_EQ(waited.back(), '\r');
        EXPECT_EQ(waited.substr(clear + 1, waited.size() - clear - 2), std::string(waited.size() - clear - 2, ' '));
    }
}

// A game that is running is told right after the choice, before the rest of the digest is waited
// for.
TEST(driver, RunningGameIsToldAtOnce) {
    digestrig r;
    r.waitfordigest = false;
    r.s.fs.fault(asset).afterread = [&r](std::int64_t, std::size_t n) {
        r.afterfirstread();
        (r.chosen ? r.after : r.before) += static_cast<std::int64_t>(n);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    r.s.fs.fault(asset).writeerror = {filecause::inuse, 16, "Tarvessa.exe"};
    r.s.fs.fault(asset).seenearly = true;
    EXPECT_EQ(r.run("1\n"), 1);
    EXPECT_EQ(r.s.afterscreen(golden("normal-screen")),
              checking + message(errortype{errorcode::gamefileinuse, 16, "Tarvessa.exe"}) + exitprompt);
    EXPECT_LT(r.before + r.after, r.length) << "the digest was waited for";
}

// Another program changed the file while the player sat at the menu: the digest taken before no
// longer counts, and the changed file no longer matches; a change with its time of last write set
// back, as "touch -r" does, is a change all the same.
TEST(driver, DigestIsTakenAgainWhenTheFileChangedMeanwhile) {
    for (bool timesetback : {false, true}) {
        // Found installed already, were it the file digested before.
        digestrig r;
        r.already = r.digesttext;
        r.expected = "another";
        r.run("1\nn\n", [&] {
            const std::int64_t written = r.s.fs.info(asset).modified;
            r.s.fs.bytes(asset).write(999, "x", 1);
            r.s.fs.touch(asset);
            if (timesetback) r.s.fs.settime(asset, written);
        });
        // (Then once more: a file in no known state whose region lies outside it is searched once
        // for a text an update moved, and this one holds none.)
        EXPECT_EQ(r.after, 2 * r.length) << "read again from its start, " << timesetback;
        EXPECT_EQ(r.s.out.str().find(golden("texts/already-installed")), std::string::npos)
            << "the changed file matched, " << timesetback;
    }
}

// A disk or a file system that fails a read of the game file: the run ends with the read error and
// the system's number, asks nothing and writes nothing, wherever the failed read lies, whichever
// the choice, and whether the digest was done during the dedication or after the choice. A digest
// of part of the file would have been taken for another release.
TEST(driver, ReadErrorDuringTheDigestEndsTheRunWithoutAQuestion) {
    const std::int64_t length = (6 << 20) + 512;  // several of the reader's pieces
    const struct {
        const char* name;
        std::int64_t failat, endat;
        errortype failure;
    } cases[] = {
        {"the first block", 0, -1, {errorcode::gamefileunreadable, 5}},
        {"the middle", length / 2 + 3, -1, {errorcode::gamefileunreadable, 5}},
        {"the last block", length - 10, -1, {errorcode::gamefileunreadable, 5}},
        {"reads that end early", -1, length - 4096, {errorcode::gamefileunreadable, 0}},
    };
    for (const auto& c : cases) {
        for (const char* input : {"1\ny\n", "2\ny\n"}) {
            for (bool slowdisk : {false, true}) {
                session s;
                s.fs.sparse(asset, length, "bytes", 1 << 20);
                s.fs.fault(asset).failat = c.failat;
                s.fs.fault(asset).endat = c.endat;
                if (slowdisk) s.clk.perlook = 1000;  // the digest goes on after the choice
                const std::string before = s.fs.get(asset);
                const std::string where = std::string(c.name) + " " + input[0] + (slowdisk ? " slow" : "");
                EXPECT_EQ(s.run(input), 1) << where;
                EXPECT_EQ(s.afterscreen(golden("normal-screen")), checking + message(c.failure) + exitprompt) << where;
                EXPECT_EQ(s.con.commands(), "cls,mode,discard,pause") << where;
                EXPECT_EQ(s.fs.get(asset), before) << where;
            }
        }
    }
}

TEST(driver, NothingIsReadEarlyInTestMode) {
    digestrig r(true);
    r.s.fs.put(testtablepath, testheader + "\"1\",\"UI_1\",\"x\",\"\",\"\",\"\"\n");
    r.run("1\n");
    EXPECT_EQ(r.before, 0);
    EXPECT_EQ(r.s.fs.asked.front(), "kind 7rvktest") << "the test folder is looked for before anything is opened";
}

// A game file that cannot be had is asked for once in test mode, at the choice; outside it, once
// at the start and once more at the choice (another installer may have let go meanwhile).
TEST(driver, AMissingGameFileIsAskedForOnceEachTimeItIsNeeded) {
    for (const bool testmode : {true, false}) {
        session s;
        if (testmode) s.testfolder();
        EXPECT_EQ(s.run("1\n"), 1) << testmode;
        EXPECT_EQ(std::count(s.fs.asked.begin(), s.fs.asked.end(), "update " + asset), testmode ? 1 : 2) << testmode;
    }
}

// An interrupt during the write waits for the whole region, then ends the run before the
// completion text.
TEST(driver, InterruptDuringTheWriteEndsTheRunOnlyOnceTheRegionIsWhole) {
    session s;
    const std::string english = s.standin(true);
    const std::string& chinese = s.res.data.at(resid::chinese);
    int writes = 0;
    s.fs.fault(asset).afterwrite = [&](std::int64_t, std::size_t) {
        if (++writes == 1) s.intr.arrive();
    };
    bool whole = false;
    std::size_t printed = 0;
    s.intr.onend = [&] {
        const std::size_t fill = static_cast<std::size_t>(layout.end - layout.start) - chinese.size();
        whole =
            s.fs.get(asset, layout.start, chinese.size()) == chinese &&
            s.fs.get(asset, layout.start + static_cast<std::int64_t>(chinese.size()), fill) == std::string(fill, '\0');
        printed = s.out.str().size();
    };
    s.run("1\ny\n");
    EXPECT_EQ(s.intr.ended, 1);
    EXPECT_TRUE(whole) << "the run ended with the region half written";
    EXPECT_EQ(s.out.str().substr(printed).find(done), 0u) << "the end came before the completion text";
}

// Input that does something the moment the answer to the question is first read: what another
// program does to the game file while the player takes their time.
struct answerinput : std::streambuf {
    answerinput(std::string t, std::function<void()> then) : text(std::move(t)), atanswer(std::move(then)) {}
    int_type underflow() override {
        if (at >= text.size()) return traits_type::eof();
        if (text[at] == 'y' && atanswer) std::exchange(atanswer, nullptr)();
        c = text[at++];
        setg(&c, &c, &c + 1);
        return traits_type::to_int_type(c);
    }
    std::string text;
    std::function<void()> atanswer;
    std::size_t at = 0;
    char c = 0;
};

// What was checked is what is written: a game file that another program changes, replaces or
// renames away while the question is on the screen (a Steam update) is refused right before the
// first byte, whatever the change, and nothing is written into it or into what took its place.
// Where the stamp cannot tell (a file system whose times did not move), the bytes the question
// was asked on are proved again: the length record that an update changes.
TEST(driver, FileChangedDuringTheQuestionIsNotWritten) {
    const std::uint32_t updated = static_cast<std::uint32_t>(layout.end - layout.start) + 4096;
    const struct {
        const char* name;
        std::function<void(session&)> meanwhile;
        errortype failure;
    } cases[] = {
        {"the length record rewritten in place by an update",
         [&](session& s) {
             s.fs.bytes(asset).write(layout.start - 4, lengthrecord(updated).data(), 4);
             s.fs.touch(asset);
         },
         {errorcode::gamefilechanged}},
        {"a byte far from the region rewritten",
         [](session& s) {
             s.fs.bytes(asset).write(100, "x", 1);
             s.fs.touch(asset);
         },
         {errorcode::gamefilechanged}},
        {"a byte rewritten and its time of last write set back",
         [](session& s) {
             const std::int64_t was = s.fs.info(asset).modified;
             s.fs.bytes(asset).write(100, "x", 1);
             s.fs.settime(asset, was);
         },
         {errorcode::gamefilechanged}},
        {"replaced by another file",
         [](session& s) {
             s.fs.rename(asset, "old.assets");
             s.standin(true);
         },
         {errorcode::gamefilechanged}},
        {"renamed away", [](session& s) { s.fs.rename(asset, "old.assets"); }, {errorcode::gamefilechanged}},
        {"the record rewritten where the times did not move",
         [&](session& s) { s.fs.bytes(asset).write(layout.start - 4, lengthrecord(updated).data(), 4); },
         {errorcode::gameupdated, updated,
          "0x" +
              [&] {
                  char end[24];
                  std::snprintf(end, sizeof end, "%llx",
                                static_cast<unsigned long long>(recordend(layout.start, updated)));
                  return std::string(end);
              }()}},
    };
    for (const auto& c : cases) {
        for (const char* choice : {"1", "2"}) {
            session s;
            s.standin(true);
            std::vector<std::pair<std::string, std::string>> after;
            answerinput input(std::string(choice) + "\ny\n", [&] {
                c.meanwhile(s);
                for (const char* path : {assetpath, "old.assets"})
                    if (s.fs.kind(path) == entrykind::file) after.emplace_back(path, s.fs.get(path));
            });
            std::istream in(&input);
            const std::string where = std::string(c.name) + " " + choice;
            EXPECT_EQ(s.run(in), 1) << where;
            const std::string want = message(c.failure) + exitprompt;
            const std::string all = s.out.str();
            ASSERT_GE(all.size(), want.size()) << where;
            EXPECT_EQ(all.substr(all.size() - want.size()), want) << where;
            EXPECT_EQ(all.find(done), std::string::npos) << where;
            ASSERT_FALSE(after.empty()) << where << ": the question was never answered";
            for (const auto& [path, bytes] : after) EXPECT_EQ(s.fs.get(path), bytes) << where << ": " << path;
            EXPECT_EQ(std::count(s.intr.events.begin(), s.intr.events.end(), "hold"), 0) << where << ": a write began";
        }
    }
}

// Test mode holds the tester's file to the same rule: a change between the region's checks and
// the write is refused.
TEST(driver, FileChangedDuringTestModesChecksIsNotWritten) {
    session s;
    s.testfolder();
    s.standin(true);
    s.fs.put(testtablepath, testheader + "\"1\",\"UI_1\",\"x\",\"\",\"\",\"\"\n");
    bool changed = false;
    s.fs.fault(asset).afterread = [&](std::int64_t, std::size_t) {
        if (std::exchange(changed, true)) return;
        s.fs.bytes(asset).write(100, "x", 1);
        s.fs.touch(asset);
    };
    const std::string before = s.fs.get(asset, layout.start, 64);
    EXPECT_EQ(s.run("1\n"), 1);
    EXPECT_TRUE(changed);
    const std::string want = message(errortype{errorcode::gamefilechanged}, true) + exitprompt;
    const std::string all = s.out.str();
    ASSERT_GE(all.size(), want.size());
    EXPECT_EQ(all.substr(all.size() - want.size()), want);
    EXPECT_EQ(s.fs.get(asset, layout.start, 64), before);
}

// A file system that, from a moment on, answers no call on the game file: every call waits until
// the test lets it go on, as on a network drive whose connection is gone.
struct quietfs : forwardingfs {
    struct gate {
        std::mutex m;
        std::condition_variable changed;
        bool open = true;
        int waiting = 0;
        void pass() {
            std::unique_lock lock(m);
            ++waiting;
            changed.wait(lock, [&] { return open; });
            --waiting;
            changed.notify_all();
        }
        void set(bool on) {
            const std::lock_guard lock(m);
            open = on;
            changed.notify_all();
        }
        // Let every call go on and wait until the calls left behind have come back and closed
        // what they opened: nothing of the test's is touched after it.
        void release() {
            std::unique_lock lock(m);
            open = true;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return waiting == 0 && inuse == 0; });
        }
        void enter() {
            const std::lock_guard lock(m);
            ++inuse;
        }
        void leave() {
            const std::lock_guard lock(m);
            --inuse;
            changed.notify_all();
        }
        int inuse = 0;  // opens under way and files open
    };
    struct quietfile final : updatefile {
        quietfile(std::unique_ptr<updatefile> f, std::shared_ptr<gate> gt, std::int64_t after)
            : inner(std::move(f)), g(std::move(gt)), from(after) {
            g->enter();
        }
        ~quietfile() override {
            inner.reset();
            g->leave();
        }
        std::int64_t length() override {
            if (read_ >= lengthfrom) g->pass();
            return inner->length();
        }
        std::int64_t read(void* data, std::size_t n) override {
            if (read_ >= from) g->pass();
            const std::int64_t got = inner->read(data, n);
            read_ += std::max<std::int64_t>(got, 0);
            return got < 0 ? readfailed(inner->lastreaderror()) : got;
        }
        filestamp stamp() override {
            if (read_ >= from) g->pass();
            return inner->stamp();
        }
        bool seek(std::int64_t offset) override { return inner->seek(offset); }
        bool startwrite() override { return inner->startwrite(); }
        std::size_t write(const void* data, std::size_t n) override { return inner->write(data, n); }
        bool flush() override { return inner->flush(); }
        bool close() override { return inner->close(); }
        std::unique_ptr<updatefile> inner;
        std::shared_ptr<gate> g;
        std::int64_t from, lengthfrom = INT64_MAX, read_ = 0;
    };

    using forwardingfs::forwardingfs;
    std::unique_ptr<updatefile> openupdate(const std::string& path) override {
        const std::shared_ptr<gate> gt = g;
        gt->enter();
        opened = true;
        if (atopen) gt->pass();
        auto f = inner_.openupdate(path);
        std::unique_ptr<updatefile> file;
        if (f) {
            auto q = std::make_unique<quietfile>(std::move(f), gt, quietfrom);
            q->lengthfrom = lengthquietfrom;
            file = std::move(q);
        }
        gt->leave();
        return file;
    }
    std::shared_ptr<gate> g = std::make_shared<gate>();
    bool atopen = false;                       // the open itself waits
    std::int64_t quietfrom = INT64_MAX;        // the calls after so many bytes were read wait
    std::int64_t lengthquietfrom = INT64_MAX;  // only its length waits, after so many bytes
    std::atomic<bool> opened{false};           // an open has begun
};

// Output that notes whether the game file's open had begun when the first byte was written.
struct notingoutput final : std::streambuf {
    notingoutput(std::streambuf& to, const std::atomic<bool>& began) : to_(to), began_(began) {}
    bool openedfirst = false;

protected:
    std::streamsize xsputn(const char* data, std::streamsize n) override {
        note();
        return to_.sputn(data, n);
    }
    int_type overflow(int_type c) override {
        note();
        return traits_type::eq_int_type(c, traits_type::eof()) ? traits_type::not_eof(c)
                                                               : to_.sputc(static_cast<char>(c));
    }

private:
    void note() {
        if (std::exchange(written_, true)) return;
        openedfirst = began_;
    }
    std::streambuf& to_;
    const std::atomic<bool>& began_;
    bool written_ = false;
};

// A game file whose disk stops answering is told as such within the bound, and nothing is
// written: its open during the dedication, its digest after some bytes, or after the digest the
// checks before the write (whatever a check would make of a length it never got). The calls left
// behind come back once the disk answers, without touching the run that went on without them.
TEST(driver, DiskThatStopsAnsweringIsToldAndNothingIsWritten) {
    constexpr std::int64_t length = 8 << 20;  // a digest of several pieces
    const struct {
        const char* name;
        bool atopen;
        std::int64_t from, lengthfrom;
        bool known;  // the file's digest is the one an install expects
    } cases[] = {
        {"the open", true, INT64_MAX, INT64_MAX, false},
        {"the digest's first read", false, 0, INT64_MAX, false},
        {"the digest's middle", false, 3 << 20, INT64_MAX, false},
        {"the write's look at the length of a known file", false, INT64_MAX, length, true},
        {"the check of a file in no known state", false, INT64_MAX, length, false},
    };
    for (const auto& c : cases) {
        session s;
        s.standin(true);
        s.fs.bytes(asset).resize(length);
        const std::string digest = c.known ? test::digestof(s.fs.get(asset)) : std::string();
        quietfs q(s.fs);
        q.atopen = c.atopen;
        q.quietfrom = c.from;
        q.lengthquietfrom = c.lengthfrom;
        q.g->set(false);
        std::istringstream in("1\ny\n");
        // The dedication is on the screen before the open, which may wait for the disk.
        notingoutput noting(*s.out.rdbuf(), q.opened);
        std::ostream out(&noting);
        services sv{in, out, s.con, s.clk, q, s.res, s.intr, {}};
        sv.stallbound = std::chrono::milliseconds(500);  // a thread answers within it under the sanitizers
        const std::string before = s.fs.get(asset, layout.start - 16, 4096);
        EXPECT_EQ(runinstaller(sv, knownrelease{digest, "", layout}), 1) << c.name;
        const std::string want = checking + message(errortype{errorcode::gamefilestalled}) + exitprompt;
        EXPECT_EQ(s.afterscreen(golden("normal-screen")), want) << c.name;
        EXPECT_FALSE(noting.openedfirst) << c.name << ": the dedication waited for the disk";
        q.g->release();
        EXPECT_EQ(s.fs.get(asset, layout.start - 16, 4096), before) << c.name;
        EXPECT_EQ(std::count(s.intr.events.begin(), s.intr.events.end(), "hold"), 0) << c.name;
    }
}

// A first write that puts nothing into the file (its disk full) leaves it as it was and says why,
// with the system's number; one that stops later says the file may be partly written.
TEST(driver, FullDiskIsToldByItsCause) {
    const struct {
        std::int64_t room;
        errortype failure;
    } cases[] = {
        {0, {errorcode::gamefileunwritten, 28}},
        {1000, {errorcode::partwritten, 28}},
    };
    for (const auto& c : cases) {
        session s;
        s.standin(true);
        s.fs.fault(asset).room = c.room;
        EXPECT_EQ(s.run("1\ny\n"), 1) << c.room;
        const std::string want = message(c.failure) + exitprompt;
        const std::string all = s.out.str();
        ASSERT_GE(all.size(), want.size());
        EXPECT_EQ(all.substr(all.size() - want.size()), want) << c.room;
    }
}

// A game updated since this pack's release, whose English text did not change but moved in the
// file (an update changed something before it): the pack finds it by its bytes, installs there
// after saying so and asking as for any unknown file, knows the install there, restores the
// English text there to a file byte for byte as before, and knows that too. Moved by a few bytes,
// by megabytes, past the built-in region.
TEST(driver, TextMovedByAnUpdateIsInstalledAndRestoredWhereItLies) {
    const std::int64_t room = layout.end - layout.start;
    for (std::int64_t moved : {layout.start + 4, layout.start + (4 << 20), layout.end + 4096}) {
        session s;
        const std::string& english = s.res.data.at(resid::english);
        const std::string& chinese = s.res.data.at(resid::chinese);
        s.fs.sparse(asset, layout.end + (8 << 20), "other objects, some of them changed", 4096);
        const std::string text = lengthrecord(static_cast<std::uint32_t>(english.size())) + english + '\0';
        s.fs.bytes(asset).write(moved - 4, text.data(), text.size());
        const std::string before = s.fs.get(asset);
        const textregion there{moved, moved + room};
        const std::string where = std::to_string(moved);

        struct step {
            const char* input;
            std::string said;  // after the checking line
        };
        const step steps[] = {
            {"1\ny\n", texts::movedenglish(there) + golden("texts/install-prompt") + done},
            {"1\n", golden("texts/already-installed")},
            {"2\ny\n", texts::movedinstalled(there) + golden("texts/restore-prompt") + done},
            {"2\n", golden("texts/already-english")},
        };
        for (const step& st : steps) {
            session r;
            r.fs = std::move(s.fs);
            EXPECT_EQ(r.run(st.input), 0) << where << " " << st.input;
            EXPECT_EQ(r.afterscreen(golden("normal-screen")), checking + st.said) << where << " " << st.input;
            if (st.input == std::string("1\ny\n")) {
                EXPECT_EQ(r.fs.get(asset, moved, chinese.size()), chinese) << where;
                EXPECT_EQ(r.fs.get(asset, moved + static_cast<std::int64_t>(chinese.size()),
                                   static_cast<std::size_t>(room) - chinese.size()),
                          std::string(static_cast<std::size_t>(room) - chinese.size(), '\0'))
                    << where;
                // Nothing else of the file changed.
                std::string want = before;
                want.replace(static_cast<std::size_t>(moved), static_cast<std::size_t>(room),
                             chinese + std::string(static_cast<std::size_t>(room) - chinese.size(), '\0'));
                EXPECT_EQ(r.fs.get(asset), want) << where;
            } else {
                EXPECT_EQ(r.fs.get(asset) == before, st.input[0] == '2') << where << " " << st.input;
            }
            s.fs = std::move(r.fs);
        }
    }
}

// On a console, a search of the whole file for the moved text that takes more than a second shows
// how far it has come, as the digest's wait does, and clears its line before the text found is
// told; a pipe gets none of it.
TEST(driver, LongSearchForTheMovedTextShowsItsProgressOnAConsole) {
    const std::int64_t room = layout.end - layout.start;
    const std::int64_t moved = layout.end + 4096;
    for (int columns : {0, 120}) {
        session s;
        s.con.columns = columns;
        const std::string& english = s.res.data.at(resid::english);
        s.fs.sparse(asset, layout.end + (24 << 20), "other objects", 4096);  // a search of several pieces
        const std::string text = lengthrecord(static_cast<std::uint32_t>(english.size())) + english + '\0';
        s.fs.bytes(asset).write(moved - 4, text.data(), text.size());
        s.clk.perlook = 300;  // every piece takes a while
        EXPECT_EQ(s.run("1\ny\n"), 0) << columns;
        const std::string all = s.out.str();
        const std::size_t from = all.find(checking), told = all.find(texts::movedenglish({moved, moved + room}));
        ASSERT_NE(from, std::string::npos) << columns;
        ASSERT_NE(told, std::string::npos) << columns;
        const std::string waited = all.substr(from + checking.size(), told - from - checking.size());
        const std::string searched = texts::searchprogress(0, 1).substr(0, 6);  // "已查找" in GBK
        if (columns == 0) {
            EXPECT_EQ(waited.find('\r'), std::string::npos) << "a progress line went to a pipe";
            continue;
        }
        EXPECT_NE(waited.find(searched), std::string::npos) << "a search of more than a second showed nothing";
        EXPECT_EQ(waited.find('\n'), std::string::npos);
        // The last thing written clears the line and goes back to its start.
        ASSERT_GE(waited.size(), 2u);
        const std::size_t clear = waited.rfind('\r', waited.size() - 2);
        ASSERT_NE(clear, std::string::npos);
        EXPECT_EQ(waited.back(), '\r');
        EXPECT_EQ(waited.substr(clear + 1, waited.size() - clear - 2), std::string(waited.size() - clear - 2, ' '));
    }
}

// Never a guess: two places that hold the pack's English text, or one whose bytes differ by one,
// are refused as an update this pack does not know (code 24, as before), and nothing is written.
TEST(driver, MovedTextIsNeverGuessed) {
    for (bool two : {true, false}) {
        session s;
        std::string english = s.res.data.at(resid::english);
        s.fs.sparse(asset, layout.end + (8 << 20), "other objects", 4096);
        for (std::int64_t at : {layout.end + 4096, layout.end + (2 << 20)}) {
            if (!two && at != layout.end + 4096) break;
            if (!two) english[english.size() / 2] ^= 1;
            const std::string text = lengthrecord(static_cast<std::uint32_t>(english.size())) + english + '\0';
            s.fs.bytes(asset).write(at - 4, text.data(), text.size());
        }
        const std::string before = s.fs.get(asset);
        EXPECT_EQ(s.run("1\ny\n"), 1) << two;
        const std::string rest = s.afterscreen(golden("normal-screen"));
        EXPECT_EQ(rest.substr(0, checking.size()), checking) << two;
        EXPECT_NE(rest.find(golden("texts/code") + "24"), std::string::npos) << two;
        EXPECT_EQ(rest.find(golden("texts/install-prompt")), std::string::npos) << two;
        EXPECT_EQ(s.fs.get(asset), before) << two;
    }
}

}  // namespace
}  // namespace rvk

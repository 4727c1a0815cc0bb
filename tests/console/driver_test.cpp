// Whole runs of the installer in-process: scripted input, captured output, a clock that does
// not wait, and a scratch game folder.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>

#include "console/driver.h"
#include "console/messages.h"
#include "support/fakes.h"
#include "support/scratch.h"

namespace rvk {
namespace {

using test::fakeconsole;
using test::fakeclock;
using test::fakeresources;
using test::readfile;
using test::scratch;

const std::string asset = "Data/sharedassets0.assets";
const std::string reprompt = "\t无效的选项，请重新选择：";
const std::string checking = "正在校验游戏文件完整性，请稍候...\n";
const std::string done = "\n完成！按任意键退出！\n";
const std::string exitprompt = "\n按任意键退出程序……";

std::string golden(const char* name) { return readfile(std::string(RVK_GOLDEN_DIR) + "/" + name + ".gbk"); }

// Matches may overlap, because the search resumes one character after the start of the last hit
// and not after its end.
std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// One run: its folder, its services, what it printed and what the music thread saw.
struct session {
    scratch dir;
    std::ostringstream out;
    fakeconsole con{&out};
    fakeclock clk;
    fakeresources res = fakeresources::withprogramdata();
    // Built from dir, as con is built from out. Members are initialised in the order they are
    // declared, so dir and out have to stay above the members that use them.
    std::unique_ptr<filesystem> fs = filesystem::make(dir.root().string());
    std::atomic<bool> musicstarted{false}, musicended{false};
    std::size_t outputatmusicstart = 0;

    // Meant to be called once per session: out keeps the text of earlier runs, and musicstarted
    // and musicended are not reset, so after a second run the join check could pass on the first
    // run's value.
    int run(const std::string& input, digests expected = {}) {
        std::istringstream in(input);
        // The body stands in for the music. It spins until the installer clears keepplaying and
        // sets musicended as its last step, so the flag is certain to be set after runinstaller
        // returns if the thread was joined before that.
        services sv{in, out, con, clk, *fs, res, [this](std::atomic<bool>& keepplaying) {
                        musicstarted = true;
                        while (keepplaying) std::this_thread::yield();
                        musicended = true;
                    }};
        int status = runinstaller(sv, expected);
        EXPECT_TRUE(musicended) << "the music thread was not joined";
        return status;
    }
    // What came after the dedication and the screen.
    std::string afterscreen(const std::string& screen) const {
        // Checks the dedication, then looks for the screen behind it, so a match cannot start
        // inside the dedication. A missing screen is recorded as a failure and the whole output is
        // returned, which then shows up in the caller's own comparison. ASSERT macros cannot be
        // used here because they need a function that returns void.
        const std::string all = out.str();
        const std::string head = golden("dedication");
        EXPECT_EQ(all.substr(0, head.size()), head);
        std::size_t at = all.find(screen, head.size());
        EXPECT_NE(at, std::string::npos) << "screen not shown";
        return at == std::string::npos ? all : all.substr(at + screen.size());
    }
    void testfolder() const { std::filesystem::create_directory(dir.root() / "7rvktest"); }
    // A full-size stand-in asset file: the English table in the default region.
    std::string standin() const {
        // A copy, so it outlives changes to res. The file gets the table plus one zero byte at
        // 747541832, but the caller gets the table without that byte.
        std::string english = res.data.at(104);
        dir.sparse(asset, 748916540 + 4096, english + std::string(1, '\0'), 747541832);
        return english;
    }
};

TEST(driver, startsmusicthendedicationheldthenclearsandshowsthescreen) {
    session s;
    EXPECT_EQ(s.run(""), 1);  // input ends at the menu
    EXPECT_TRUE(s.musicstarted);
    EXPECT_EQ(s.clk.sleeps, std::vector<std::uint32_t>{6500});
    ASSERT_EQ(s.con.commands(), "cls,mode");
    // Both commands see exactly the dedication printed: the clear comes after it, nothing is
    // written between clearing and sizing, and the screen follows both.
    EXPECT_EQ(s.con.events[0].outputbefore, golden("dedication").size());
    EXPECT_EQ(s.con.events[1].outputbefore, golden("dedication").size());
    // Input that ends at the menu adds a single line break, with no message and no exit prompt.
    EXPECT_EQ(s.afterscreen(golden("normalscreen")), "\n");
}

TEST(driver, testmodebyfolderorbyfile) {
    // The mere existence of the name 7rvktest switches the mode; its kind does not matter.
    for (bool asfile : {false, true}) {
        session s;
        if (asfile)
            s.dir.put("7rvktest", "not a folder");
        else
            s.testfolder();
        // In test mode 2, 3 and 4 are no valid choices, so each costs one re-prompt before the
        // input ends.
        EXPECT_EQ(s.run("2\n3\n4\n"), 1);
        EXPECT_EQ(s.out.str(), golden("dedication") + golden("testscreen") + reprompt + reprompt + reprompt + "\n")
            << (asfile ? "file" : "folder");
    }
}

TEST(driver, menuloop) {
    struct row {
        const char* input;
        bool testmode;
        std::size_t reprompts;
        bool installs;  // reaches the install (here: fails on the missing asset file)
    };
    // The first character that is not blank decides a line: " 1" and "12" both install, "a1" is
    // refused once as a whole line. Blank lines are passed over without a re-prompt, so "abc", an
    // empty line and "xyz" give two.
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
        const std::string screen = golden(r.testmode ? "testscreen" : "normalscreen");
        std::string rest = s.afterscreen(screen);
        EXPECT_EQ(status, 1) << r.input;
        EXPECT_EQ(count(rest, reprompt), r.reprompts) << r.input;
        // An install ends on message 2 and the exit prompt, preceded by the checking text in
        // normal mode alone, since test mode does not verify the file. Rows that run out of input
        // end on a bare line break.
        std::string tail = r.installs ? (r.testmode ? "" : checking) + message(2) + exitprompt : "\n";
        // Has to stop the test here: with a shorter rest the unsigned subtraction below would wrap
        // and substr would throw.
        ASSERT_GE(rest.size(), tail.size()) << r.input;
        EXPECT_EQ(rest.substr(rest.size() - tail.size()), tail) << r.input;
    }
}

TEST(driver, bannerfailureisreportedinbothmodes) {
    for (bool testmode : {false, true}) {
        session s;
        if (testmode) s.testfolder();
        s.res.data.erase(105);
        EXPECT_EQ(s.run("1\n"), 1);
        // Comparing the whole output shows that no screen text slips out first. Test mode fails as
        // well, so the banner is needed there even though its screen is a different one.
        EXPECT_EQ(s.out.str(), golden("dedication") + message(1) + exitprompt);
        EXPECT_EQ(s.con.commands(), "cls,mode,pause");
    }
}

TEST(driver, declinedconfirmationendsquietly) {
    session s;
    s.dir.put(asset, "not the game file");
    // One line serves two questions: "1" picks the install and the "n" left behind it answers the
    // confirmation. Declining counts as a normal end, hence status 0.
    EXPECT_EQ(s.run("1n\n"), 0);
    std::string rest = s.afterscreen(golden("normalscreen"));
    EXPECT_EQ(rest.substr(0, checking.size()), checking);
    EXPECT_EQ(rest.find(done), std::string::npos);
    EXPECT_EQ(s.con.commands(), "cls,mode");  // no key wait
    EXPECT_EQ(s.dir.get(asset), "not the game file");
}

TEST(driver, missingchinesetablefailsafterverificationwithoutwriting) {
    session s;
    s.dir.put(asset, "not the game file");
    // The banner, 105, stays in place, so the run gets past the menu and fails at the table
    // instead.
    s.res.data.erase(106);
    EXPECT_EQ(s.run("1y\n"), 1);
    std::string rest = s.afterscreen(golden("normalscreen"));
    EXPECT_EQ(rest.substr(0, checking.size()), checking);
    EXPECT_EQ(rest.substr(rest.size() - message(1).size() - exitprompt.size()), message(1) + exitprompt);
    EXPECT_EQ(s.res.frees, 1);  // the banner; the failed table was never held
    EXPECT_EQ(s.dir.get(asset), "not the game file");
}

TEST(driver, installthenrestoregivesbacktheoriginalfile) {
    session s;
    const std::string english = s.standin();
    // A reference into s.res, so it is used only before s.res is moved into the second session.
    // The English table is held as a copy because it is compared after that move.
    const std::string& chinese = s.res.data.at(106);
    const std::string path = s.dir.path(asset);

    // Expected digests of the file do not match here, so both runs confirm with "y".
    EXPECT_EQ(s.run("1y\n"), 0);
    std::string rest = s.afterscreen(golden("normalscreen"));
    EXPECT_EQ(rest.substr(rest.size() - done.size()), done);
    EXPECT_EQ(s.con.commands(), "cls,mode,pause");
    EXPECT_EQ(test::readat(path, 747541832, chinese.size()), chinese);
    EXPECT_EQ(test::readat(path, 747541832 + chinese.size(), 780241), std::string(780241, '\0'));
    // The install overwrites bytes in place; the length must stay as it was.
    EXPECT_EQ(std::filesystem::file_size(path), 748916540u + 4096u);

    session again;
    again.res = std::move(s.res);
    // rename does not create missing parent folders, so Data has to exist first. Moving the file
    // avoids copying its roughly 749 million bytes.
    std::filesystem::create_directories(again.dir.root() / "Data");
    std::filesystem::rename(path, again.dir.path(asset));
    EXPECT_EQ(again.run("2\ny\n"), 0);
    EXPECT_EQ(test::readat(again.dir.path(asset), 747541832, english.size() + 1), english + std::string(1, '\0'));
    // The 16 bytes just ahead of the region are still zero, so neither run wrote before its start.
    EXPECT_EQ(test::readat(again.dir.path(asset), 747541832 - 16, 16), std::string(16, '\0'));
}

TEST(driver, testmodeinstallsthetesterstableattheregionofposfile) {
    session s;
    s.testfolder();
    s.dir.put(asset, std::string(4096, 'A'));
    // The first number is the start of the region and the second its end, which is not part of it:
    // 0x100 to 0x400 gives 0x300, or 768, bytes.
    s.dir.put("7rvktest/pos.txt", "0x100\n0x400\n");
    // The first line is dropped and replaced by the full column header, and the quotes around the
    // fields go, as the expected table below shows.
    s.dir.put("7rvktest/English.csv", "h\n\"1\",\"ID_A_1\",\"Hi\",\"\",\"\",\"\"\n");
    EXPECT_EQ(s.run("1\n"), 0);
    // The screen shows the built-in positions: the region file is read after it.
    EXPECT_EQ(s.afterscreen(golden("testscreen")), done);
    const std::string table = "NumberId,StringId,Text,CharacterId,FabricEventString,FabricFilePath\n1,ID_A_1,Hi,,,\n";
    const std::string file = s.dir.get(asset);
    EXPECT_EQ(file.substr(0, 0x100), std::string(0x100, 'A'));
    EXPECT_EQ(file.substr(0x100, table.size()), table);
    // The table is 83 bytes long, so 685 zero bytes must follow it up to 0x400. The checks before
    // and after this one make sure that the 256 bytes ahead of the region and the 3072 behind it
    // keep their "A".
    EXPECT_EQ(file.substr(0x100 + table.size(), 0x300 - table.size()), std::string(0x300 - table.size(), '\0'));
    EXPECT_EQ(file.substr(0x400), std::string(4096 - 0x400, 'A'));
}

TEST(driver, musicisjoinedoneveryending) {
    // completed, failed, declined, input ended: each run asserts the join itself.
    {
        session s;
        s.testfolder();
        s.dir.put(asset, std::string(256, 'A'));
        // Here a blank separates the two positions instead of a line break, and the region covers
        // the whole 256-byte file.
        s.dir.put("7rvktest/pos.txt", "0x0 0x100");
        // A table with no rows still installs.
        s.dir.put("7rvktest/English.csv", "h\n");
        EXPECT_EQ(s.run("1\n"), 0);
    }
    {
        session s;
        EXPECT_EQ(s.run("1\n"), 1);
    }
    {
        session s;
        s.dir.put(asset, "x");
        // A capital N on a line of its own declines too.
        EXPECT_EQ(s.run("1\nN\n"), 0);
    }
    {
        session s;
        // An unfinished last line is still read as a choice; the input then ends and the run
        // fails.
        EXPECT_EQ(s.run("x"), 1);
    }
}

}  // namespace
}  // namespace rvk

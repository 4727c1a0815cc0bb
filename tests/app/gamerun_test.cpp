// Whole runs started outside the game's folder, on a machine in memory: the game found in a
// Steam library or beside the program, the player's answer, and the run going on there as if
// started there; and runs on a file already in the state the choice asks for.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>

#include "app/driver.h"
#include "errortype.h"
#include "platform/restext.h"
#include "support/digestof.h"
#include "support/fakeinterrupts.h"
#include "support/fakeplaces.h"
#include "support/fakes.h"
#include "support/gameasset.h"
#include "support/golden.h"
#include "support/memoryfs.h"
#include "textpatch/convertcsv.h"
#include "textpatch/regionfile.h"
#include "textpatch/tablecheck.h"
#include "textpatch/textregion.h"
#include "texts/messages.h"

namespace rvk {
namespace {

using test::golden;

using test::fakeclock;
using test::fakeconsole;
using test::fakeinterrupts;
using test::fakeresources;
using test::readfile;

// Every run here is given a release whose text lies in a small file.
const textregion layout = test::smallregion;
// The digests a run is given.
struct known {
    std::string install, restore;
};
const std::string steam = "/home/p/.local/share/Steam";
const std::string game = steam + "/steamapps/common/Tarvessa";
const std::string sdgame = "/mnt/sd/steamapps/common/Tarvessa";

std::string shown(const std::string& folder) { return "[" + folder + "]"; }

// A screen with the game's folder, found elsewhere, named on a line of its own above the menu: the
// screen's last lines are the menu's (four line ends on the normal screen, eight on the test screen's).
std::string withfolder(const std::string& screen, const std::string& folder, int menulines) {
    std::size_t at = screen.size();
    for (int i = 0; i < menulines; ++i) at = screen.rfind('\n', at - 1);
    return screen.substr(0, at + 1) + golden("texts/menu-folder") + folder + "\n" + screen.substr(at + 1);
}

// Input served a byte at a time, telling the test where each read begins.
class watchedinput final : public std::streambuf {
public:
    watchedinput(std::string data, std::function<void(std::size_t)> onread)
        : data_(std::move(data)), onread_(std::move(onread)) {}

protected:
    int_type underflow() override {
        if (at_ >= data_.size()) return traits_type::eof();
        onread_(at_);
        setg(&data_[at_], &data_[at_], &data_[at_] + 1);
        ++at_;
        return traits_type::to_int_type(data_[at_ - 1]);
    }

private:
    std::string data_;
    std::size_t at_ = 0;
    std::function<void(std::size_t)> onread_;
};

// The player's machine: started in /work, which holds no game, the program in /downloads, and
// Steam in the home folder.
struct machine {
    memoryfs fs;
    test::fakeplaces where{fs};
    std::unique_ptr<filesystem> working = where.open("/work");
    std::ostringstream out;
    fakeconsole con{&out};
    fakeclock clk;
    fakeresources res = fakeresources::withprogramdata();
    fakeinterrupts intr;

    machine() {
        fs.folder("/work");
        fs.folder("/downloads");
        fs.folder(steam + "/steamapps");
        where.program = "/downloads";
        where.steam = {steam};
        where.opened.clear();
    }
    int run(const std::string& input, const known& expected = {}) {
        std::istringstream in(input);
        return run(in, expected);
    }
    int run(std::istream& in, const known& expected = {}) {
        services sv{in,  out,  con, clk,    *working,
                    res, intr, {},  &where, [this](const std::string& root) {
                        return where.open(root); }};
        return runinstaller(sv, knownrelease{expected.install, expected.restore, layout, packbuild});
    }
    static constexpr const char* packbuild = "10486472";  // the release the pack is made for
    static std::string asset(const std::string& folder) { return folder + "/Data/sharedassets0.assets"; }
    // A stand-in asset file in folder: the English table in the release's region, its
    // length recorded before it as the engine keeps it.
    void standin(const std::string& folder) {
        const std::string& english = res.data.at(resid::english);
        const std::uint32_t n = static_cast<std::uint32_t>(english.size());
        fs.sparse(asset(folder), layout.end + 4096, test::lengthrecord(n) + english + std::string(1, '\0'),
                  layout.start - 4);
    }
    // A small game folder with a tester's files: test mode writes its table at 0x100 at once (the
    // text asset there, its length of 0x300 recorded before it; a table with the export header).
    void testergame(const std::string& folder) {
        std::string file = std::string(4096, 'A').replace(0x100, std::string(tableheader).size(), tableheader);
        file.replace(0xFC, 4, test::lengthrecord(0x300));
        fs.put(asset(folder), file);
        fs.put(folder + "/" + regionfilepath, "0x100\n0x400\n");
        fs.put(folder + "/" + testtablepath, test::quotednames +
                                                 "\n"
                                                 "\"1\",\"ID_A_1\",\"Hi\",\"\",\"\",\"\"\n");
    }
    // The tester's row follows the header where 'A's were.
    bool testerwrote(const std::string& folder) {
        return fs.get(asset(folder), 0x100 + static_cast<std::int64_t>(std::string(tableheader).size()), 13) ==
               "1,ID_A_1,Hi,,";
    }
    bool installed(const std::string& folder) {
        const std::string& chinese = res.data.at(resid::chinese);
        return fs.get(asset(folder), layout.start, chinese.size()) == chinese;
    }
};

TEST(gamerun, TheGameFoundInASteamLibraryIsWhereTheRunGoesOn) {
    machine m;
    m.standin(game);
    // The answer is read with the asset file already held: its digest began with the answer.
    bool heldatmenu = false;
    watchedinput input("y\n1\ny\n", [&](std::size_t at) {
        if (at == 2) heldatmenu = m.fs.held(machine::asset(game));
    });
    std::istream in(&input);
    EXPECT_EQ(m.run(in), 0);
    // (The test's expected digests are none of the file's, so the install asks first.)
    EXPECT_EQ(m.out.str(), golden("dedication") + texts::foundfolder(shown(game)) +
                               withfolder(golden("normal-screen"), shown(game), 4) + golden("texts/checking") +
                               golden("texts/install-prompt") + golden("texts/done"));
    // Looked for during the dedication, which keeps its time; the question's screen is cleared.
    EXPECT_EQ(m.clk.sleeps, std::vector<std::uint32_t>{6500});
    EXPECT_EQ(m.con.commands(), "cls,discard,cls,mode,discard,discard,pause");
    EXPECT_EQ(m.con.events[1].outputbefore, golden("dedication").size()) << "the keys go before the question";
    EXPECT_TRUE(heldatmenu);
    EXPECT_TRUE(m.installed(game));
    EXPECT_FALSE(m.fs.exists(machine::asset("/work")));
}

// In a folder found elsewhere, the game file that cannot be had is told by its cause as in the
// working folder: the cause comes through the found folder's file system.
TEST(gamerun, AFoundGameThatCannotBeHadIsToldByItsCause) {
    machine m;
    m.standin(game);
    m.fs.fault(machine::asset(game)).openerror = {filecause::inuse, 32};
    EXPECT_EQ(m.run("y\n1\ny\n"), 1);
    const std::string want = message(errortype{errorcode::gamefileinuse, 32}) + golden("texts/exit-prompt");
    const std::string all = m.out.str();
    ASSERT_GE(all.size(), want.size());
    EXPECT_EQ(all.substr(all.size() - want.size()), want);
}

// Nothing found names every place looked in; a folder found and declined is named as not used,
// never told as not found.
TEST(gamerun, NoFolderTakenEndsWithWhyNone) {
    const std::string lookedin = shown("/work") + "\n" + shown("/downloads") + "\n" + shown(game);
    const errortype nothing{errorcode::nogamefolder, 0, lookedin}, declined{errorcode::folderdeclined, 0, shown(game)};
    const struct {
        const char* name;
        bool found;
        const char* input;
        std::string asked;  // what the player was asked before the message
        errortype why;
    } rows[] = {
        {"nothing found", false, "", "", nothing},
        {"the answer N", true, "n\n", texts::foundfolder(shown(game)), declined},
        {"the answer no after a line that answers nothing", true, "x\nNO\n",
         texts::foundfolder(shown(game)) + texts::answerreprompt, declined},
    };
    for (const auto& r : rows) {
        machine m;
        if (r.found) m.standin(game);
        EXPECT_EQ(m.run(r.input), 1) << r.name;
        EXPECT_EQ(m.out.str(), golden("dedication") + r.asked + message(r.why) + golden("texts/exit-prompt")) << r.name;
        EXPECT_EQ(m.con.commands(), r.found ? "cls,discard,pause" : "cls,pause") << r.name;  // no menu, a key awaited
        if (r.found) {
            EXPECT_FALSE(m.fs.held(machine::asset(game))) << r.name;
        }
    }
}

TEST(gamerun, SeveralFoundAreNumberedAndOneIsTakenByItsNumber) {
    const struct {
        const char* input;
        int reprompts;
        const char* taken;  // "" for none
    } rows[] = {
        {"2\n1\n", 0, "sd"},
        {"1\n1\n", 0, "steam"},
        {" 2 \r\n1\n", 0, "sd"},
        {"\n\n2\n1\n", 0, "sd"},              // blank lines bring nothing
        {"3\nabc\n-1\n2x\n2\n1\n", 4, "sd"},  // out of the list, no number: one re-prompt a line
        {"02\n1\n", 0, "sd"},
        {"0\n", 0, ""},
        {"99999999999999999999\n0\n", 1, ""},
    };
    for (const auto& r : rows) {
        machine m;
        m.testergame(game);
        m.testergame(sdgame);
        m.fs.put(steam + "/steamapps/libraryfolders.vdf", R"("libraryfolders" { "1" { "path" "/mnt/sd" } })");
        const int status = m.run(r.input);
        const std::string out = m.out.str();
        std::string head = golden("dedication") + texts::foundfolders({shown(game), shown(sdgame)});
        for (int i = 0; i < r.reprompts; ++i) head += texts::folderreprompt;
        EXPECT_EQ(out.substr(0, head.size()), head) << r.input;
        if (std::string(r.taken).empty()) {
            EXPECT_EQ(status, 1) << r.input;
            const errortype declined{errorcode::folderdeclined, 0, shown(game) + "\n" + shown(sdgame)};
            EXPECT_NE(out.find(message(declined)), std::string::npos) << r.input;
        } else {
            EXPECT_EQ(status, 0) << r.input;
        }
        EXPECT_EQ(m.testerwrote(sdgame), std::string(r.taken) == "sd") << r.input;
        EXPECT_EQ(m.testerwrote(game), std::string(r.taken) == "steam") << r.input;
    }
}

TEST(gamerun, InputEndingAtTheQuestionEndsWithoutAKey) {
    for (bool several : {false, true}) {
        machine m;
        m.standin(game);
        if (several) {
            m.standin(sdgame);
            m.fs.put(steam + "/steamapps/libraryfolders.vdf", R"("libraryfolders" { "1" { "path" "/mnt/sd" } })");
        }
        EXPECT_EQ(m.run(""), 1);
        EXPECT_EQ(m.con.commands(), "cls,discard");
        EXPECT_EQ(m.out.str().back(), '\n');
    }
}

// Keys typed during the dedication answer neither the question for the one folder found nor the
// number of the list: the player takes only a folder shown to them. What is typed once each
// question is shown answers it.
TEST(gamerun, KeysTypedBeforeTheFolderQuestionAnswerNothing) {
    const struct {
        const char* name;
        bool several;
        const char* ahead;
        std::vector<std::string> after;  // typed once each question is shown
        int status;
        const char* taken;  // "" for none
    } rows[] = {
        {"one, all typed ahead", false, "y\n1\n", {}, 1, ""},
        {"one, answered once asked", false, "y\n1\n", {"y\n", "1\n"}, 0, "steam"},
        {"several, all typed ahead", true, "2\n1\n", {}, 1, ""},
        {"several, answered once asked", true, "2\n1\n", {"1\n", "1\n"}, 0, "steam"},
    };
    for (const auto& r : rows) {
        machine m;
        m.testergame(game);
        if (r.several) {
            m.testergame(sdgame);
            m.fs.put(steam + "/steamapps/libraryfolders.vdf", R"("libraryfolders" { "1" { "path" "/mnt/sd" } })");
        }
        test::typedkeys keys(r.ahead, r.after);
        m.con.keys = &keys;
        std::istream in(&keys);
        EXPECT_EQ(m.run(in), r.status) << r.name;
        EXPECT_EQ(m.testerwrote(game), std::string(r.taken) == "steam") << r.name;
        if (r.several) {
            EXPECT_FALSE(m.testerwrote(sdgame)) << r.name;
        }
        const std::string asked =
            r.several ? texts::foundfolders({shown(game), shown(sdgame)}) : texts::foundfolder(shown(game));
        EXPECT_EQ(m.out.str().substr(0, golden("dedication").size() + asked.size()), golden("dedication") + asked)
            << r.name;
    }
}

TEST(gamerun, AFolderFoundForATesterRunsInTestMode) {
    machine m;
    const std::string folder = "/downloads";  // the program's own folder, with the tester's files
    m.testergame(folder);
    EXPECT_EQ(m.run("y\n1\n"), 0);
    EXPECT_EQ(m.out.str(), golden("dedication") + texts::foundfolder(shown(folder)) +
                               withfolder(golden("test-screen"), shown(folder), 8) + golden("texts/testmode-summary") +
                               golden("texts/testmode-wayback") + golden("texts/done"));
    EXPECT_TRUE(m.testerwrote(folder));
}

TEST(gamerun, TheWorkingFolderHoldingTheGameIsUsedWithoutLookingElsewhere) {
    for (const char* held : {"asset", "test folder"}) {
        machine m;
        m.testergame(game);
        if (std::string(held) == "asset")
            m.fs.put(machine::asset("/work"), "x");
        else
            m.fs.folder("/work/7rvktest");
        m.run("");
        EXPECT_TRUE(m.where.opened.empty()) << held;
        EXPECT_EQ(m.out.str().find(golden("texts/found-one").substr(0, 10)), std::string::npos) << held;
    }
}

// A file that already holds what the choice would write is left alone: no question, no write.
TEST(gamerun, AFileAlreadyAsAskedIsSaidSoAndLeftAlone) {
    const std::string other = "0123456789ABCDEF0123456789ABCDEF";
    const std::string file = "the game file as this installer leaves it";
    const std::string digest = test::digestof(file);
    const struct {
        const char* choice;
        known expected;
        const char* said;
    } rows[] = {
        {"1\n", {other, digest}, "texts/already-installed"},
        {"2\n", {digest, other}, "texts/already-english"},
    };
    for (const auto& r : rows) {
        machine m;
        m.fs.put(machine::asset("/work"), file);
        EXPECT_EQ(m.run(r.choice, r.expected), 0) << r.choice;
        EXPECT_EQ(m.out.str(),
                  golden("dedication") + golden("normal-screen") + golden("texts/checking") + golden(r.said))
            << r.choice;
        EXPECT_EQ(m.con.commands(), "cls,mode,discard,pause") << r.choice;
        EXPECT_EQ(m.fs.get(machine::asset("/work")), file) << r.choice;
        EXPECT_TRUE(m.where.opened.empty()) << r.choice;
    }
}

// The expected digest is judged first: a build whose two digests are the same goes on to write
// (here into a file too short for the region, which is refused).
TEST(gamerun, TheExpectedDigestComesBeforeTheOther) {
    for (const char* choice : {"1\n", "2\n"}) {
        machine m;
        m.fs.put(machine::asset("/work"), "short");
        const std::string digest = test::digestof("short");
        EXPECT_EQ(m.run(choice, known{digest, digest}), 1) << choice;
        EXPECT_EQ(m.out.str(), golden("dedication") + golden("normal-screen") + golden("texts/checking") +
                                   message(errortype{errorcode::regionoutside}) + golden("texts/exit-prompt"))
            << choice;
    }
}

// A game in a Steam library whose update this pack does not know is named by the build Steam
// installed, beside the one the pack was made for: in the refusal of an update that changed the
// text, and in the line that finds the pack's text where an update moved it.
TEST(gamerun, AnUpdatedGameIsNamedByItsSteamBuild) {
    const std::string manifest =
        "\"AppState\"\n{\n\t\"appid\"\t\t\"2415010\"\n\t\"installdir\"\t\t\"Tarvessa\"\n\t\"LastUpdated\"\t\t"
        "\"1767225600\"\n\t\"buildid\"\t\t\"16823317\"\n}\n";
    const std::string release = texts::gamerelease("16823317", 1767225600, machine::packbuild);
    for (bool changed : {true, false}) {
        machine m;
        std::string english = m.res.data.at(resid::english);
        if (changed) english[english.size() / 2] ^= 1;
        const std::int64_t moved = layout.start + 4096;
        m.fs.sparse(machine::asset(game), layout.end + (1 << 20), "other objects", 4096);
        const std::string text = test::lengthrecord(static_cast<std::uint32_t>(english.size())) + english + '\0';
        m.fs.bytes(machine::asset(game)).write(moved - 4, text.data(), text.size());
        m.fs.put(steam + "/steamapps/appmanifest_2415010.acf", manifest);
        m.run("y\n1\ny\n");
        const std::string out = m.out.str();
        if (changed) {
            errortype refused{errorcode::gameupdated, 0, "0x" + [] {
                                  char end[24];
                                  std::snprintf(end, sizeof end, "%llx",
                                                static_cast<unsigned long long>(recordend(layout.start, 0)));
                                  return std::string(end);
                              }()};
            refused.release = release;
            EXPECT_NE(out.find(message(refused)), std::string::npos) << "the refusal does not name the build";
        } else {
            const textregion there{moved, moved + (layout.end - layout.start)};
            EXPECT_NE(out.find(texts::movedenglish(there, release)), std::string::npos) << "the line does not name it";
            EXPECT_NE(out.find(golden("texts/done")), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace rvk

// The game's folder looked for outside the working folder: the reading of Steam's library list,
// and the search over a machine held in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/gamefolder.h"
#include "support/fakeplaces.h"
#include "support/fakes.h"
#include "support/memoryfs.h"
#include "texts/messages.h"

namespace rvk {
namespace {

using strings = std::vector<std::string>;

// Two libraries as Steam writes the file since 2021, the Windows paths' backslashes doubled.
const std::string twolibraries = R"("libraryfolders"
{
	"0"
	{
		"path"		"C:\\Program Files (x86)\\Steam"
		"label"		""
		"contentid"		"4126262302383512345"
		"totalsize"		"0"
		"apps"
		{
			"228980"		"182870261"
		}
	}
	"1"
	{
		"path"		"D:\\SteamLibrary"
		"label"		"games"
		"apps"
		{
			"2415010"		"9873612800"
		}
	}
}
)";

TEST(libraryfolders, ReadsThePathsOfEveryFormSteamWrites) {
    const struct {
        const char* name;
        std::string text;
        strings paths;
    } rows[] = {
        {"two libraries", twolibraries, {"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary"}},
        {"the form before 2021: numbered entries",
         "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1612345678\"\n\t\"ContentStatsID\"\t\t\"-123\"\n"
         "\t\"1\"\t\t\"D:\\\\Games\"\n\t\"2\"\t\t\"/mnt/sd/SteamLibrary\"\n}\n",
         {"D:\\Games", "/mnt/sd/SteamLibrary"}},
        {"Linux paths, LF only, keys in another case",
         "\"libraryfolders\" { \"0\" { \"PATH\" \"/home/p/.local/share/Steam\" } \"1\" { \"Path\" \"/run/media/sd\" } }",
         {"/home/p/.local/share/Steam", "/run/media/sd"}},
        {"comments, conditions and unquoted tokens",
         "// written by Steam\nlibraryfolders\n{\n\t0 // the first\n\t{\n\t\tpath \"/a\" [$LINUX]\n\t}\n\t\"1\" [$WIN32]\n"
         "\t{\n\t\t\"path\" \"/b\"\n\t}\n}\n",
         {"/a", "/b"}},
        {"escaped quotes and backslashes, other backslashes as they are",
         R"("libraryfolders" { "0" { "path" "D:\\My \"Games\"\\x\q" } })",
         {"D:\\My \"Games\"\\x\\q"}},
        {"a path elsewhere than in a library's block is no library",
         R"("path" "/top" "libraryfolders" { "path" "/one" "0" { "apps" { "path" "/three" } "path" "/two" } })",
         {"/two"}},
        {"a library with an empty path", R"("libraryfolders" { "0" { "path" "" } "1" { "path" "/x" } })", {"/x"}},
        {"CR LF lines",
         "\"libraryfolders\"\r\n{\r\n\t\"0\"\r\n\t{\r\n\t\t\"path\"\t\t\"/crlf\"\r\n\t}\r\n}\r\n",
         {"/crlf"}},
        {"nothing", "", {}},
        {"no key-value text at all",
         "\x7f"
         "ELF\x02\x01\x01",
         {}},
    };
    for (const auto& r : rows) EXPECT_EQ(libraryfolders(r.text), r.paths) << r.name;
}

// n blocks, each inside the one before, and their ends.
std::string nested(int n) {
    std::string open, close;
    for (int i = 0; i < n; ++i) {
        open += "\"k\" { ";
        close += "} ";
    }
    return open + close;
}

TEST(libraryfolders, KeepsWhatComesBeforeAPartItCannotRead) {
    const std::string first = R"("libraryfolders" { "0" { "path" "/first" } )";
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"the file cut inside a string", first + R"("1" { "path" "/sec)"},
        {"the file cut after a key", first + R"("1" { "path")"},
        {"a block without a key", first + R"({ "path" "/second" })"},
        {"a brace too many", R"("libraryfolders" { "0" { "path" "/first" } } } "x" { "0" { "path" "/second" } })"},
        {"a key without a value", first + R"("1" { "path" } "2" { "path" "/second" })"},
        {"blocks nested past any list's depth", first + nested(40) + R"("1" { "path" "/second" })"},
        {"a zero byte in the text", first + std::string(1, '\0') + R"("1" { "path" "/second" })"},
    };
    for (const auto& r : rows) EXPECT_EQ(libraryfolders(r.text), strings{"/first"}) << r.name;
}

TEST(libraryfolders, TakesAtMostItsNumberOfLibraries) {
    std::string text = "\"libraryfolders\" {";
    for (std::size_t i = 0; i < maxlibraries + 10; ++i)
        text += " \"" + std::to_string(i) + "\" { \"path\" \"/lib" + std::to_string(i) + "\" }";
    text += " }";
    const strings paths = libraryfolders(text);
    ASSERT_EQ(paths.size(), maxlibraries);
    EXPECT_EQ(paths.front(), "/lib0");
    EXPECT_EQ(paths.back(), "/lib" + std::to_string(maxlibraries - 1));
}

// A machine in memory: the player's home with Steam's usual folders, a working folder without
// the game, and the program somewhere else again.
struct machine {
    memoryfs fs;
    test::fakeplaces where{fs};
    const std::string home = "/home/p";
    const std::string native = home + "/.local/share/Steam";
    const std::string old = home + "/.steam/steam";
    const std::string flatpak = home + "/.var/app/com.valvesoftware.Steam/.local/share/Steam";

    machine() {
        fs.folder("/work");
        fs.folder("/downloads/7rvk");
        where.program = "/downloads/7rvk";
        where.steam = {native, old, flatpak};
    }
    static std::string gamein(const std::string& library) { return library + "/steamapps/common/Tarvessa"; }
    void game(const std::string& folder) { fs.sparse(folder + "/Data/sharedassets0.assets", 1000); }
    void steamat(const std::string& folder) { fs.folder(folder + "/steamapps"); }
    void vdf(const std::string& steam, const std::string& text) {
        fs.put(steam + "/steamapps/libraryfolders.vdf", text);
    }
    // Places that answer are never waited out, however slow a loaded machine makes them; the
    // cases of places that do not answer give a bound of their own.
    gamesearch search(std::chrono::milliseconds bound = std::chrono::minutes(1)) {
        return findgame(
            where, [this](const std::string& root) { return where.open(root); }, lookout::threads(), bound);
    }
    static std::string shown(const std::string& folder) { return "[" + folder + "]"; }
};

TEST(findgame, LooksInTheProgramsFolderAndInEachSteamFolder) {
    machine m;
    const struct {
        const char* name;
        std::string steam;  // where Steam is, if anywhere
        std::string game;   // where the game is
    } rows[] = {
        {"beside the program", "", "/downloads/7rvk"},
        {"in the native Steam", m.native, machine::gamein(m.native)},
        {"in Steam under the old name", m.old, machine::gamein(m.old)},
        {"in the Flatpak Steam", m.flatpak, machine::gamein(m.flatpak)},
    };
    for (const auto& r : rows) {
        machine t;
        if (!r.steam.empty()) t.steamat(r.steam);
        t.game(r.game);
        const gamesearch s = t.search();
        EXPECT_EQ(s.found, strings{r.game}) << r.name;
        ASSERT_FALSE(s.lookedin.empty()) << r.name;
        EXPECT_EQ(s.lookedin.front(), machine::shown("/work")) << r.name;
    }
}

TEST(findgame, ATestersFolderBesideTheProgramIsAGameFolder) {
    for (bool asfile : {false, true}) {
        machine m;
        if (asfile)
            m.fs.put("/downloads/7rvk/7rvktest", "");
        else
            m.fs.folder("/downloads/7rvk/7rvktest");
        EXPECT_EQ(m.search().found, strings{"/downloads/7rvk"}) << (asfile ? "file" : "folder");
    }
}

TEST(findgame, ReadsEveryLibraryTheListNames) {
    machine m;
    m.steamat(m.native);
    m.fs.folder("/mnt/sd/SteamLibrary");
    m.fs.folder("/data/games");
    m.vdf(m.native,
          R"("libraryfolders" { "0" { "path" "/home/p/.local/share/Steam" } "1" { "path" "/mnt/sd/SteamLibrary" })"
          R"( "2" { "path" "/data/games" } })");
    m.game(machine::gamein("/data/games"));
    const gamesearch s = m.search();
    EXPECT_EQ(s.found, strings{"/data/games/steamapps/common/Tarvessa"});
    // Each library once, the Steam folder first although the list names it as well.
    EXPECT_EQ(s.lookedin, (strings{machine::shown("/work"), machine::shown("/downloads/7rvk"),
                                   machine::shown(machine::gamein(m.native)),
                                   machine::shown(machine::gamein("/mnt/sd/SteamLibrary")),
                                   machine::shown(machine::gamein("/data/games"))}));
}

TEST(findgame, ABrokenListStillGivesTheLibrariesBeforeTheBreak) {
    machine m;
    m.steamat(m.native);
    m.fs.folder("/lib/a");
    m.fs.folder("/lib/b");
    m.game(machine::gamein("/lib/a"));
    m.game(machine::gamein("/lib/b"));
    m.vdf(m.native, R"("libraryfolders" { "1" { "path" "/lib/a" } "2" { "path" "/lib/b)");
    EXPECT_EQ(m.search().found, strings{machine::gamein("/lib/a")});
}

TEST(findgame, ReadsTheListNoFurtherThanItsBound) {
    machine m;
    m.steamat(m.native);
    for (const char* lib : {"/lib/early", "/lib/late"}) {
        m.fs.folder(lib);
        m.game(machine::gamein(lib));
    }
    const std::string head = R"("libraryfolders" { "1" { "path" "/lib/early" } )";
    const std::string tail = R"("2" { "path" "/lib/late" } })";
    // Blanks up to the bound: the second library lies past it.
    m.vdf(m.native, head + std::string(maxvdfbytes - head.size(), ' ') + tail);
    EXPECT_EQ(m.search().found, strings{machine::gamein("/lib/early")});
    // The same list within the bound gives both.
    m.vdf(m.native, head + tail);
    EXPECT_EQ(m.search().found, (strings{machine::gamein("/lib/early"), machine::gamein("/lib/late")}));
}

TEST(findgame, SeveralGamesComeInTheOrderLookedIn) {
    machine m;
    m.game("/downloads/7rvk");
    m.steamat(m.native);
    m.steamat(m.flatpak);
    m.fs.folder("/mnt/sd");
    m.vdf(m.native, R"("libraryfolders" { "1" { "path" "/mnt/sd" } })");
    m.game(machine::gamein(m.flatpak));
    m.game(machine::gamein("/mnt/sd"));
    m.game(machine::gamein(m.native));
    EXPECT_EQ(m.search().found, (strings{"/downloads/7rvk", machine::gamein(m.native), machine::gamein("/mnt/sd"),
                                         machine::gamein(m.flatpak)}));
}

TEST(findgame, AFolderReachedTwiceIsFoundOnce) {
    machine m;
    // ~/.steam/steam is a link to the native Steam folder; the program was started from the
    // game's folder by a link's name; the list names the Steam folder by another name too.
    m.steamat(m.native);
    m.where.links[m.old] = m.native;
    m.where.links["/games"] = m.native + "/steamapps/common";
    m.where.program = "/games/Tarvessa";
    m.vdf(m.native, R"("libraryfolders" { "0" { "path" "/home/p/.steam/steam" } })");
    m.game(machine::gamein(m.native));
    const gamesearch s = m.search();
    EXPECT_EQ(s.found, strings{machine::gamein(m.native)});
    EXPECT_EQ(s.lookedin, (strings{machine::shown("/work"), machine::shown(machine::gamein(m.native))}));
}

// A library that Steam's list names and that is not there is most likely a memory card or a
// drive that is not plugged in: it is named as missing, in the list's order, each once however
// many lists name it. One that is there without the game's folder is named as looked in.
TEST(findgame, NothingFoundNamesEveryFolderLookedIn) {
    machine m;
    m.steamat(m.native);
    m.steamat(m.flatpak);
    m.fs.folder("/mnt/sd");
    m.fs.folder(machine::gamein("/mnt/sd") + "/Data");  // a game folder without its asset file
    m.vdf(m.native, R"("libraryfolders" { "1" { "path" "/mnt/sd" } "2" { "path" "/unplugged" } })");
    m.vdf(m.flatpak, R"("libraryfolders" { "1" { "path" "/unplugged" } "2" { "path" "/run/media/deck/SD" } })");
    const gamesearch s = m.search();
    EXPECT_TRUE(s.found.empty());
    EXPECT_EQ(s.lookedin,
              (strings{machine::shown("/work"), machine::shown("/downloads/7rvk"),
                       machine::shown(machine::gamein(m.native)), machine::shown(machine::gamein("/mnt/sd")),
                       texts::missinglibrary(machine::shown("/unplugged")), machine::shown(machine::gamein(m.flatpak)),
                       texts::missinglibrary(machine::shown("/run/media/deck/SD"))}));
}

// The program put in the game's Data folder of a copy (not in a Steam library): the search does
// not find the game one folder up, and names the program's folder with the word to move it
// there, wherever that folder is named. A folder of that name without the asset file, or the
// asset file in a folder of another name, is no such case.
TEST(findgame, AProgramInTheGamesDataFolderIsToldToMoveUp) {
    const std::string data = "/copy/Tarvessa/Data";
    const struct {
        const char* name;
        std::string program;
        std::string working;
        bool asset;
        strings lookedin;
    } cases[] = {
        {"started from elsewhere",
         data,
         "/work",
         true,
         {machine::shown("/work"), texts::programindata(machine::shown(data))}},
        {"started in it (a double click)", data, data, true, {texts::programindata(machine::shown(data))}},
        {"the folder named in another case",
         "/copy/Tarvessa/data",
         "/work",
         true,
         {machine::shown("/work"), texts::programindata(machine::shown("/copy/Tarvessa/data"))}},
        {"a Data folder without the asset file", data, "/work", false, {machine::shown("/work"), machine::shown(data)}},
        {"the asset file in a folder of another name",
         "/copy/Tarvessa/Database",
         "/work",
         true,
         {machine::shown("/work"), machine::shown("/copy/Tarvessa/Database")}},
    };
    for (const auto& c : cases) {
        machine m;
        m.where.program = c.program;
        m.where.working = c.working;
        m.fs.folder(c.program);
        if (c.asset) m.fs.sparse(c.program + "/sharedassets0.assets", 1000);
        const gamesearch s = m.search();
        EXPECT_TRUE(s.found.empty()) << c.name;
        EXPECT_EQ(s.lookedin, c.lookedin) << c.name;
    }
}

TEST(findgame, WhatTheSystemCannotTellIsLeftOut) {
    machine m;
    m.where.program.clear();    // the program's own path cannot be had
    m.where.working = "/gone";  // the working folder was removed meanwhile
    m.steamat(m.native);
    m.fs.folder("/lib/ok");
    m.game(machine::gamein("/lib/ok"));
    m.fs.folder("/lib/\xff");
    m.game(machine::gamein("/lib/\xff"));
    m.where.unconvertible = {"/lib/\xff"};
    // A name with a zero byte in it is no path, and no look can be asked for it.
    const std::string zero("/lib/ok\0/x", 10);
    m.vdf(m.native, "\"libraryfolders\" { \"1\" { \"path\" \"/lib/\xff\" } \"2\" { \"path\" \"" + zero +
                        "\" } \"3\" { \"path\" \"/lib/ok\" } }");
    ASSERT_EQ(libraryfolders(m.fs.get(m.native + "/steamapps/libraryfolders.vdf"))[1], zero);
    const gamesearch s = m.search();
    EXPECT_EQ(s.found, strings{machine::gamein("/lib/ok")});
    EXPECT_EQ(s.lookedin.front(), machine::shown("/gone"));
    for (const std::string& looked : s.lookedin) EXPECT_EQ(looked.find('\0'), std::string::npos) << looked;
}

TEST(findgame, TheWorkingFolderIsNotLookedInAgain) {
    machine m;
    m.where.program = "/work";
    m.steamat(m.native);
    m.where.working = machine::gamein(m.native);  // started in Steam's empty game folder
    m.fs.folder(m.where.working);
    const gamesearch s = m.search();
    EXPECT_TRUE(s.found.empty());
    EXPECT_EQ(s.lookedin, (strings{machine::shown(machine::gamein(m.native)), machine::shown("/work")}));
    for (const std::string& root : m.where.opened) EXPECT_NE(root, machine::gamein(m.native));
}

// A place whose file system stops answering (a dead network share, a FUSE server gone quiet)
// is passed over once its bound has passed and named as not answering where it would have been
// named; the others are looked in all the same.
TEST(findgame, APlaceThatDoesNotAnswerIsPassedOverAndNamed) {
    using namespace std::chrono_literals;
    machine m;
    const std::string nas = "/mnt/nas/SteamLibrary";
    const std::string native = machine::gamein(m.native), data = machine::gamein("/data/games"),
                      share = machine::gamein(nas), flatpak = machine::gamein(m.flatpak);
    const auto shown = [](const std::string& f) { return machine::shown(f); };
    const auto none = [](const std::string& f) { return texts::notanswering(machine::shown(f)); };
    const struct {
        const char* name;
        std::string stalled;
        strings found;
        strings lookedin;
    } rows[] = {
        {"a library",
         nas,
         {data, flatpak},
         {shown("/work"), shown("/downloads/7rvk"), shown(native), shown(data), none(share), shown(flatpak)}},
        {"the game's folder in a library",
         share,
         {data, flatpak},
         {shown("/work"), shown("/downloads/7rvk"), shown(native), shown(data), none(share), shown(flatpak)}},
        {"a Steam folder",
         m.native,
         {flatpak},
         {shown("/work"), shown("/downloads/7rvk"), none(m.native), shown(flatpak)}},
        {"the program's folder",
         "/downloads",
         {data, share, flatpak},
         {shown("/work"), none("/downloads/7rvk"), shown(native), shown(data), shown(share), shown(flatpak)}},
    };
    // Each row waits out its stalled place's bound, all rows at once; the places that answer
    // have the bound to do it in, loaded machine or not.
    const auto row = [&](const auto& r) {
        machine t;
        t.steamat(t.native);
        t.steamat(t.flatpak);
        t.game(flatpak);
        for (const std::string& library : {std::string("/data/games"), nas}) {
            t.fs.folder(library);
            t.game(machine::gamein(library));
        }
        t.vdf(t.native, R"("libraryfolders" { "1" { "path" "/data/games" } "2" { "path" "/mnt/nas/SteamLibrary" } })");
        t.where.stalled = {r.stalled};
        const gamesearch s = t.search(3s);
        return std::tuple(s.found, s.lookedin, t.where.waiting());
    };
    std::vector<std::future<std::tuple<strings, strings, int>>> results;
    for (const auto& r : rows) results.push_back(std::async(std::launch::async, row, r));
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto [found, lookedin, waiting] = results[i].get();
        EXPECT_EQ(found, rows[i].found) << rows[i].name;
        EXPECT_EQ(lookedin, rows[i].lookedin) << rows[i].name;
        EXPECT_EQ(waiting, 1) << rows[i].name << ": the stalled look is left behind, still waiting";
    }
}

// However many places stall, each waits out its bound beside the others, not after them: the
// search takes about two bounds (the lists, then the libraries), not one for each place.
TEST(findgame, PlacesThatDoNotAnswerAreWaitedForSideBySide) {
    using namespace std::chrono_literals;
    machine m;
    m.steamat(m.native);
    std::string list = R"("libraryfolders" {)";
    strings stalled;
    for (int i = 0; i < 8; ++i) {
        const std::string library = "/mnt/share" + std::to_string(i);
        m.fs.folder(library);
        stalled.push_back(library);
        list += " \"" + std::to_string(i) + "\" { \"path\" \"" + library + "\" }";
    }
    m.vdf(m.native, list + " }");
    m.where.stalled = stalled;
    const auto start = std::chrono::steady_clock::now();
    const gamesearch s = m.search(1s);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 6s) << "eight stalled libraries at 1 s each, one after another, take 8 s";
    EXPECT_EQ(m.where.waiting(), 8);
    EXPECT_TRUE(s.found.empty());
    EXPECT_EQ(s.lookedin.size(), 11u);  // the working, the program's and the Steam folder, and the eight
    EXPECT_EQ(s.lookedin.back(), texts::notanswering("[" + machine::gamein("/mnt/share7") + "]"));
}

// The search runs while the dedication is shown: a place slower than the bound (a disk waking
// up, a busy machine) still has the dedication's time to answer, and a round that waits on a
// place that does not answer waits that long, not only the bound.
TEST(findgame, ARoundWaitsUntilTheDedicationsEndWhenThatIsLater) {
    using namespace std::chrono_literals;
    machine m;
    m.steamat(m.native);
    m.fs.folder("/mnt/nas");
    m.vdf(m.native, R"("libraryfolders" { "1" { "path" "/mnt/nas" } })");
    m.where.stalled = {"/mnt/nas"};
    const auto start = std::chrono::steady_clock::now();
    const gamesearch s = findgame(
        m.where, [&m](const std::string& root) { return m.where.open(root); }, lookout::threads(), 100ms,
        start + 1500ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms) << "the round ended at its bound";
    EXPECT_TRUE(s.found.empty());
    EXPECT_EQ(s.lookedin.back(), texts::notanswering("[" + machine::gamein("/mnt/nas") + "]"));
}

// The folders found are taken by what a Chinese input method types as well: a full-width
// number (GBK or UTF-8) at the list, a full-width Y or N at the one folder's question.
TEST(choosefolder, TakesFullWidthNumbersAndLetters) {
    const strings one{"[/a]"}, three{"[/a]", "[/b]", "[/c]"};
    const struct {
        const char* name;
        const strings& shown;
        std::string input;
        std::optional<std::size_t> taken;
        int reprompts;
    } cases[] = {
        {"GBK 2", three, "\xa3\xb2\n", 1, 0},
        {"UTF-8 3 among blanks", three, " \xef\xbc\x93 \r\n", 2, 0},
        {"GBK 0 takes none", three, "\xa3\xb0\n", std::nullopt, 0},
        {"a full-width 0 before the 1", three, "\xef\xbc\x90\xa3\xb1\n", 0, 0},
        {"10 is no number of the list", three, "\xa3\xb1\xa3\xb0\n2\n", 1, 1},
        {"a full-width comma is no digit", three, "\xa3\xac\n\xef\xbc\x8c\n1\n", 0, 2},
        {"GBK Y", one, "\xa3\xd9\n", 0, 0},
        {"UTF-8 n", one, "\xef\xbd\x8e\n", std::nullopt, 0},
        {"a full-width digit answers no Y/N question", one, "\xa3\xb1\ny\n", 0, 1},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream out;
        test::fakeconsole con;
        EXPECT_EQ(choosefolder(c.shown, in, out, con), c.taken) << c.name;
        const std::string question =
            c.shown.size() == 1 ? texts::foundfolder(c.shown[0]) : texts::foundfolders(c.shown);
        const std::string again = c.shown.size() == 1 ? texts::answerreprompt : texts::folderreprompt;
        std::string expected = question;
        for (int i = 0; i < c.reprompts; ++i) expected += again;
        EXPECT_EQ(out.str(), expected) << c.name;
    }
}

}  // namespace
}  // namespace rvk

// Places on a POSIX system: links followed to one name, names found in any letter case, Steam's
// folders in the home folder, UTF-8 names shown in GBK.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/places.h"
#include "support/scratch.h"

namespace rvk {
namespace {

using test::scratch;
namespace stdfs = std::filesystem;

// Sets an environment variable for the test's time, and puts it back.
class setenvfor {
public:
    setenvfor(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~setenvfor() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(places, LinksLeadToTheFolderTheyNameAndCaseIsFoundAsTheFolderHasIt) {
    scratch dir;
    stdfs::create_directories(dir.root() / "share/Steam/steamapps/common/Tarvessa");
    stdfs::create_directories(dir.root() / "dot");
    stdfs::create_directory_symlink(dir.root() / "share/Steam", dir.root() / "dot/steam");
    places& p = places::system();
    const auto real = p.locate(dir.path("share/Steam"));
    ASSERT_TRUE(real);
    EXPECT_EQ(*real, stdfs::canonical(dir.root() / "share/Steam").string());
    EXPECT_EQ(p.locate(dir.path("dot/steam")), real);
    EXPECT_EQ(p.locate(dir.path("dot/STEAM/steamapps/COMMON/tarvessa")), *real + "/steamapps/common/Tarvessa");
    // Two names that differ only in case and no exact one: neither is taken.
    stdfs::create_directories(dir.root() / "twice/Games");
    stdfs::create_directories(dir.root() / "twice/GAMES");
    EXPECT_TRUE(p.locate(dir.path("twice/Games")));
    EXPECT_FALSE(p.locate(dir.path("twice/games")));
}

TEST(places, SteamIsLookedForInTheHomeFolder) {
    const struct {
        const char* home;
        std::vector<std::string> folders;
    } rows[] = {
        {"/home/p",
         {"/home/p/.local/share/Steam", "/home/p/.steam/steam",
          "/home/p/.var/app/com.valvesoftware.Steam/.local/share/Steam",
          "/home/p/snap/steam/common/.local/share/Steam"}},
        {"/home/p/",
         {"/home/p/.local/share/Steam", "/home/p/.steam/steam",
          "/home/p/.var/app/com.valvesoftware.Steam/.local/share/Steam",
          "/home/p/snap/steam/common/.local/share/Steam"}},
    };
    for (const auto& r : rows) {
        setenvfor home("HOME", r.home);
        EXPECT_EQ(places::system().steamfolders(), r.folders) << r.home;
    }
    // Without HOME the user's entry in the password database names the home folder.
    setenvfor home("HOME", nullptr);
    const std::vector<std::string> folders = places::system().steamfolders();
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_TRUE(pw && pw->pw_dir);
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders[0], std::string(pw->pw_dir) + "/.local/share/Steam");
}

// The README and the players' Linux guide name every Steam folder the search looks in, as the
// player writes it (from the home folder, "~/..."): a folder added to the search is added there.
TEST(places, TheDocumentsNameEverySteamFolderLookedIn) {
    setenvfor home("HOME", "/home/p");
    const std::vector<std::string> folders = places::system().steamfolders();
    ASSERT_FALSE(folders.empty());
    for (const char* document : {"README.md", "docs/player-guide-linux.txt.in"}) {
        std::ifstream in(std::string(RVK_SOURCE_DIR) + "/" + document, std::ios::binary);
        ASSERT_TRUE(in) << document;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::string& folder : folders) {
            ASSERT_EQ(folder.rfind("/home/p/", 0), 0u) << folder;
            const std::string written = "~" + folder.substr(std::string("/home/p").size());
            EXPECT_NE(text.find(written), std::string::npos) << document << " does not name " << written;
        }
    }
}

// A backslash is a character of a name here: a library in "my\\games" is that folder, never
// "my/games", and the installer's own path is joined below it with slashes.
TEST(places, ABackslashIsACharacterOfTheName) {
    scratch dir;
    stdfs::create_directories(dir.root() / "my\\games/steamapps/common/Tarvessa");
    stdfs::create_directories(dir.root() / "my/games/steamapps/common/Tarvessa");
    places& p = places::system();
    const std::string library = dir.path("my\\games");
    const std::string game = p.join(library, "steamapps\\common\\Tarvessa");
    EXPECT_EQ(game, library + "/steamapps/common/Tarvessa");
    EXPECT_EQ(p.locate(game), stdfs::canonical(dir.root()).string() + "/my\\games/steamapps/common/Tarvessa");
    stdfs::remove_all(dir.root() / "my\\games");
    EXPECT_FALSE(p.locate(game)) << "found by the other name";
}

TEST(places, TheProgramsFolderHoldsTheRunningProgram) {
    const std::string folder = places::system().programfolder();
    EXPECT_TRUE(stdfs::equivalent(folder, stdfs::canonical("/proc/self/exe").parent_path())) << folder;
}

TEST(places, NamesAreShownInGbk) {
    const struct {
        const char* name;
        std::string path;
        std::string shown;
    } rows[] = {
        {"Chinese", "/home/\xe7\x8e\xa9\xe5\xae\xb6/\xe6\xb8\xb8\xe6\x88\x8f",
         "/home/\xcd\xe6\xbc\xd2/\xd3\xce\xcf\xb7"},
        {"a Latin letter GBK has", "/home/caf\xc3\xa9", "/home/caf\xa8\xa6"},
        {"a character GBK lacks", "/home/\xf0\x9f\x8e\xae/x", "/home/?/x"},
        {"bytes that are no UTF-8", "/home/\xff\xfe/x", "/home/\\xFF\\xFE/x"},
        {"a character cut at the end", "/home/\xe6\xb8", "/home/\\xE6\\xB8"},
        {"an escape sequence and a line feed", "/home/p/\x1b[2J\nx", "/home/p/\\x1B[2J\\nx"},
        {"a backslash, a character of the name", "/home/p\\steamapps", "/home/p\\steamapps"},
    };
    for (const auto& r : rows) EXPECT_EQ(places::system().shown(r.path), r.shown) << r.name;
}

}  // namespace
}  // namespace rvk

// The platform's temporary folder and its create-only file calls: on Windows the user's own
// folder and calls that never replace a name; elsewhere none at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "music/testenv.h"
#include "platform/environment.h"
#include "support/scratch.h"

namespace rvk::test {
namespace {

namespace fs = std::filesystem;

std::wstring wide(const fs::path& p) { return p.wstring(); }

// The names in a folder with the kind of each, links not followed.
[[maybe_unused]] std::map<std::string, fs::file_type> listing(const fs::path& folder) {
    std::map<std::string, fs::file_type> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names[e.path().filename().string()] = e.symlink_status().type();
    return names;
}

#ifdef _WIN32

TEST(environment, CreateNewMakesAFileWithExactlyTheBytes) {
    scratch dir;
    const std::string bytes("a\0b\r\nc\x1a", 7);
    std::wstring path = wide(dir.root()) + L"\\new.tmp";
    EXPECT_TRUE(environment::system().createnew(path, bytes.data(), bytes.size()));
    EXPECT_EQ(dir.get("new.tmp"), bytes);
}

TEST(environment, CreateNewNeverReplacesAnExistingName) {
    scratch dir;
    std::wstring path = wide(dir.root()) + L"\\taken.tmp";
    dir.put("taken.tmp", "first");
    EXPECT_FALSE(environment::system().createnew(path, "second", 6));
    EXPECT_EQ(dir.get("taken.tmp"), "first");

    fs::create_directory(dir.root() / "folder.tmp");
    EXPECT_FALSE(environment::system().createnew(wide(dir.root()) + L"\\folder.tmp", "x", 1));
}

TEST(environment, CreateNewRefusesALinkAndCreatesNothingWhereItPoints) {
    scratch dir;
    std::error_code ec;
    fs::create_symlink(dir.root() / "target.txt", dir.root() / "dangling.tmp", ec);
    if (ec) GTEST_SKIP() << "symbolic links cannot be made here";
    EXPECT_FALSE(environment::system().createnew(wide(dir.root()) + L"\\dangling.tmp", "x", 1));
    EXPECT_FALSE(fs::exists(dir.root() / "target.txt")) << "the link was followed";
}

TEST(environment, CreateNewInAMissingFolderFails) {
    scratch dir;
    EXPECT_FALSE(environment::system().createnew(wide(dir.root()) + L"\\none\\x.tmp", "x", 1));
}

TEST(environment, RemoveFileDeletesFilesButNotFolders) {
    scratch dir;
    dir.put("gone.tmp", "x");
    fs::create_directory(dir.root() / "kept.tmp");
    environment::system().removefile(wide(dir.root()) + L"\\gone.tmp");
    environment::system().removefile(wide(dir.root()) + L"\\kept.tmp");
    environment::system().removefile(wide(dir.root()) + L"\\never.tmp");  // nothing to report
    EXPECT_FALSE(fs::exists(dir.root() / "gone.tmp"));
    EXPECT_TRUE(fs::is_directory(dir.root() / "kept.tmp"));
}

TEST(environment, TempFolderIsTheVariableTempInAnyCase) {
    variable temp("TEMP", "C:\\some where");
    EXPECT_EQ(environment::system().tempfolder(), std::optional<std::wstring>(L"C:\\some where"));
}

TEST(environment, WithoutTempTheSystemsTemporaryPathWithoutItsBackslash) {
    variable temp("TEMP", nullptr);
    variable tmp("TMP", "C:\\windows\\temp\\");
    auto folder = environment::system().tempfolder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_FALSE(folder->empty());
    EXPECT_NE(folder->back(), L'\\');
}

#else

// FluidSynth plays the tune from memory, so the player never needs a temporary folder here, and
// a fixed name in a folder other users can write (the shared /tmp) is never reached.
TEST(environment, NoTemporaryFolderWhateverTheVariablesSay) {
    struct foldercase {
        const char* temp;
        const char* tmpdir;
        const char* runtime;
    };
    const foldercase cases[] = {
        {"/t/first", "/t/second", "/run/user/1000"},
        {nullptr, "/t/second", nullptr},
        {nullptr, nullptr, "/run/user/1000"},
        {nullptr, nullptr, nullptr},  // sudo, su, ssh without a login manager, containers
        {"", "", ""},
    };
    for (const foldercase& c : cases) {
        auto shown = [](const char* v) { return v ? "\"" + std::string(v) + "\"" : std::string("(unset)"); };
        SCOPED_TRACE("temp=" + shown(c.temp) + " TMPDIR=" + shown(c.tmpdir) + " XDG_RUNTIME_DIR=" + shown(c.runtime));
        variable temp("temp", c.temp);
        variable tmpdir("TMPDIR", c.tmpdir);
        variable runtime("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(environment::system().tempfolder(), std::nullopt);
    }
}

// Whatever is asked of it, the environment creates nothing and removes nothing: a file, a link
// or a FIFO that another user planted stays as it is, and no new name appears.
TEST(environment, NeverCreatesOrRemovesAFile) {
    scratch dir;
    dir.put("planted.tmp", "another user's");
    dir.put("target.txt", "not the player's");
    fs::create_symlink(dir.root() / "target.txt", dir.root() / "link.tmp");
    ASSERT_EQ(mkfifo((dir.root() / "fifo.tmp").c_str(), 0666), 0);
    const auto before = listing(dir.root());
    environment& env = environment::system();
    for (const char* name : {"planted.tmp", "link.tmp", "fifo.tmp", "new.tmp"}) {
        SCOPED_TRACE(name);
        const std::wstring path = wide(dir.root()) + L"\\" + std::wstring(name, name + std::strlen(name));
        EXPECT_FALSE(env.createnew(path, "x", 1));
        env.removeonend(path);
        env.removefile(path);
    }
    EXPECT_EQ(listing(dir.root()), before);
    EXPECT_EQ(dir.get("planted.tmp"), "another user's");
    EXPECT_EQ(dir.get("target.txt"), "not the player's");
}

#endif

}  // namespace
}  // namespace rvk::test

// What only a POSIX system has: pipes and devices by name, links, and names that differ in
// letter case, which Windows never tells apart.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/files.h"
#include "support/scratch.h"

namespace rvk {
namespace {

using test::scratch;
namespace stdfs = std::filesystem;

// A pipe would block the open, a device would never end: neither is opened at all.
TEST(filesystem, PipesAndDevicesAreNeverOpened) {
    scratch dir;
    stdfs::create_directories(dir.root() / "Data");
    ASSERT_EQ(::mkfifo(dir.path("Data/sharedassets0.assets").c_str(), 0600), 0);
    auto fs = filesystem::make(dir.root().string());
    EXPECT_EQ(fs->kind("Data\\sharedassets0.assets"), entrykind::other);
    EXPECT_EQ(fs->openupdate("Data\\sharedassets0.assets"), nullptr);
    EXPECT_EQ(fs->openread("Data\\sharedassets0.assets"), nullptr);
    EXPECT_EQ(fs->openread("/dev/zero"), nullptr);
    EXPECT_EQ(fs->openupdate("/dev/zero"), nullptr);
}

TEST(filesystem, LinkToAFileIsFollowed) {
    scratch dir;
    dir.put("real.assets", "bytes");
    stdfs::create_directories(dir.root() / "Data");
    stdfs::create_symlink(dir.root() / "real.assets", dir.root() / "Data" / "sharedassets0.assets");
    stdfs::create_symlink(dir.root() / "nowhere", dir.root() / "dangling");
    auto fs = filesystem::make(dir.root().string());
    EXPECT_EQ(fs->kind("Data\\sharedassets0.assets"), entrykind::file);
    EXPECT_EQ(fs->kind("dangling"), entrykind::other);
    auto f = fs->openupdate("Data\\sharedassets0.assets");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->length(), 5);
}

// A new file is made only where nothing has the name: another's file stays as it is, and a link
// planted at the name is not followed (its target, missing or not, is never made or written).
TEST(filesystem, NewFileOnlyWhereNothingHasTheName) {
    scratch dir;
    dir.put("theirs", "another's");
    stdfs::create_symlink(dir.root() / "target", dir.root() / "link");
    dir.put("kept", "kept");
    stdfs::create_symlink(dir.root() / "kept", dir.root() / "linktofile");
    EXPECT_TRUE(createnewfile(dir.path("new")));
    EXPECT_EQ(dir.get("new"), "");
    EXPECT_FALSE(createnewfile(dir.path("new"))) << "made twice";
    EXPECT_FALSE(createnewfile(dir.path("theirs")));
    EXPECT_EQ(dir.get("theirs"), "another's");
    EXPECT_FALSE(createnewfile(dir.path("link")));
    EXPECT_FALSE(stdfs::exists(dir.root() / "target")) << "the link was followed";
    EXPECT_FALSE(createnewfile(dir.path("linktofile")));
    EXPECT_EQ(dir.get("kept"), "kept");
    EXPECT_FALSE(createnewfile(dir.path("nofolder/new")));
}

// Each part of a path is found as Windows finds it: the exact name first, else the one name that
// differs from it only in letter case; two such names and no exact one: none is taken.
TEST(filesystem, NamesAreFoundInAnyLetterCase) {
    struct tcase {
        const char* name;
        std::vector<std::string> files;  // made in the scratch folder, with slashes
        std::string asked;               // as the installer names it
        std::string found;               // the file read, or "" for none
    };
    const tcase cases[] = {
        {"exact names", {"Data/sharedassets0.assets"}, "Data\\sharedassets0.assets", "Data/sharedassets0.assets"},
        {"folder in lower case",
         {"data/sharedassets0.assets"},
         "Data\\sharedassets0.assets",
         "data/sharedassets0.assets"},
        {"file in mixed case",
         {"Data/SharedAssets0.assets"},
         "Data\\sharedassets0.assets",
         "Data/SharedAssets0.assets"},
        {"both parts differ", {"DATA/SHAREDASSETS0.ASSETS"}, "Data\\sharedassets0.assets", "DATA/SHAREDASSETS0.ASSETS"},
        {"tester's folder and table", {"7RVKTest/english.csv"}, "7rvktest\\English.csv", "7RVKTest/english.csv"},
        {"region file", {"7rvkTEST/POS.TXT"}, "7rvktest\\pos.txt", "7rvkTEST/POS.TXT"},
        {"an exact match wins",
         {"7rvktest/English.csv", "7rvktest/english.csv"},
         "7rvktest\\English.csv",
         "7rvktest/English.csv"},
        {"two other cases: none", {"7rvktest/english.csv", "7rvktest/ENGLISH.CSV"}, "7rvktest\\English.csv", ""},
        {"other letters do not match", {"7rvktest/Englisch.csv"}, "7rvktest\\English.csv", ""},
        {"non-ASCII bytes are not folded", {"7rvktest/\xC3\x89nglish.csv"}, "7rvktest\\\xC3\xA9nglish.csv", ""},
    };
    for (const tcase& c : cases) {
        scratch dir;
        for (const std::string& f : c.files) dir.put(f, f);
        auto fs = filesystem::make(dir.root().string());
        auto file = fs->openread(c.asked);
        if (c.found.empty()) {
            EXPECT_EQ(file, nullptr) << c.name;
            EXPECT_EQ(fs->kind(c.asked), entrykind::none) << c.name;
            continue;
        }
        ASSERT_TRUE(file) << c.name;
        std::string got(c.found.size(), '?');
        EXPECT_TRUE(readexact(*file, got.data(), got.size()));
        EXPECT_EQ(got, c.found) << c.name;
        EXPECT_EQ(fs->kind(c.asked), entrykind::file) << c.name;
        EXPECT_NE(fs->openupdate(c.asked), nullptr) << c.name;
    }
    // The test folder's name in another case still switches test mode on.
    scratch dir;
    stdfs::create_directory(dir.root() / "7RVKTEST");
    EXPECT_EQ(filesystem::make(dir.root().string())->kind("7rvktest"), entrykind::folder);
}

// A file's stamp changes with any change to it, also when its time of last write is set back to
// what it was: the time of the last change cannot be set back. (On Windows the held file shares
// no writing, so no other program changes it meanwhile.)
TEST(filesystem, StampSeesAChangeWithItsWriteTimeSetBack) {
    scratch dir;
    dir.put("asset", "0123456789");
    const auto written = stdfs::last_write_time(dir.path("asset"));
    auto fs = filesystem::make(dir.root().string());
    auto f = fs->openupdate("asset");
    ASSERT_TRUE(f);
    const filestamp before = f->stamp();
    EXPECT_EQ(before.length, 10);
    EXPECT_NE(before.changed, 0);
    EXPECT_EQ(f->stamp(), before) << "nothing happened";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // past the clock's grain
    {
        std::fstream other(dir.path("asset"), std::ios::in | std::ios::out | std::ios::binary);
        other.seekp(3);
        other.write("x", 1);
    }
    stdfs::last_write_time(dir.path("asset"), written);
    const filestamp after = f->stamp();
    EXPECT_EQ(after.modified, before.modified) << "the write time was set back";
    EXPECT_EQ(after.length, before.length);
    EXPECT_NE(after, before) << "a change with its time set back went unseen";
}

// The path must still name the held file when the write begins: a file renamed away and another
// put in its place (as rsync and editors that save by rename do), or a link to another file, gets
// nothing.
TEST(filesystem, WriteIsRefusedWhenThePathNoLongerNamesTheHeldFile) {
    const struct {
        const char* name;
        std::function<void(const scratch&)> swap;
        bool refused;
    } cases[] = {
        {"left alone", [](const scratch&) {}, false},
        {"renamed away, another put in its place",
         [](const scratch& d) {
             stdfs::rename(d.path("Data/sharedassets0.assets"), d.path("old.assets"));
             d.put("Data/sharedassets0.assets", "new file");
         },
         true},
        {"renamed away, nothing in its place",
         [](const scratch& d) { stdfs::rename(d.path("Data/sharedassets0.assets"), d.path("old.assets")); }, true},
        {"deleted, another put in its place",
         [](const scratch& d) {
             stdfs::remove(d.path("Data/sharedassets0.assets"));
             d.put("Data/sharedassets0.assets", "new file");
         },
         true},
        {"a link to another file put in its place",
         [](const scratch& d) {
             stdfs::rename(d.path("Data/sharedassets0.assets"), d.path("old.assets"));
             d.put("other.assets", "new file");
             stdfs::create_symlink(d.path("other.assets"), d.path("Data/sharedassets0.assets"));
         },
         true},
        {"a link to the held file itself put in its place",
         [](const scratch& d) {
             stdfs::rename(d.path("Data/sharedassets0.assets"), d.path("old.assets"));
             stdfs::create_symlink(d.path("old.assets"), d.path("Data/sharedassets0.assets"));
         },
         false},
        {"the Data folder renamed away and another made",
         [](const scratch& d) {
             stdfs::rename(d.root() / "Data", d.root() / "Old");
             d.put("Data/sharedassets0.assets", "new file");
         },
         true},
    };
    for (const auto& c : cases) {
        scratch dir;
        dir.put("Data/sharedassets0.assets", "original");
        auto fs = filesystem::make(dir.root().string());
        auto f = fs->openupdate("Data\\sharedassets0.assets");
        ASSERT_TRUE(f) << c.name;
        c.swap(dir);
        EXPECT_EQ(f->startwrite(), !c.refused) << c.name;
        if (c.refused) {
            EXPECT_EQ(f->lasterror().cause, filecause::replaced) << c.name;
            EXPECT_EQ(f->write("X", 1), 0u) << c.name;
        }
    }
}

// Another process with a pipe back to the test, named "rvkholder" (the name the installer gives
// the player for it): it opens (or maps) the file
// that reach names once it has run in the new process, says so, and keeps it until the pipe
// closes. reach gives an empty name when it cannot be done here (no rights for a mount).
class holder {
public:
    holder(const std::function<std::string()>& reach, bool mapped) {
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Nothing of the test's own: a forked child would hold the test's descriptors too.
            for (int fd = 3; fd < 4096; ++fd)
                if (fd != ready[1] && fd != hold[0]) ::close(fd);
            ::prctl(PR_SET_NAME, "rvkholder");
            const std::string path = reach();
            char c = 's';
            if (path.empty()) _exit(::write(ready[1], &c, 1) == 1 ? 0 : 1);
            int fd = ::open(path.c_str(), O_RDONLY);
            if (fd < 0) _exit(1);
            if (mapped) {
                void* m = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
                ::close(fd);  // only the mapping is left
                if (m == MAP_FAILED) _exit(1);
            }
            c = 'r';
            if (::write(ready[1], &c, 1) != 1) _exit(1);
            while (::read(hold[0], &c, 1) > 0) {}
            _exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        release_ = hold[1];
        char c = 0;
        if (::read(ready[0], &c, 1) == 1) state_ = c;
        ::close(ready[0]);
    }
    holder(const std::string& path, bool mapped) : holder([path] { return path; }, mapped) {}
    ~holder() {
        if (release_ >= 0) ::close(release_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    bool ok() const { return state_ == 'r'; }
    bool cannot() const { return state_ == 's'; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    char state_ = 0;
};

// The file at path seen through a bind mount of folder in a mount namespace of the caller's own,
// as a sandboxed game (Flatpak, Steam's runtime container) sees its library; empty without the
// rights to make one.
std::string throughbindmount(const std::string& folder, const std::string& path) {
    if (::unshare(CLONE_NEWNS) != 0) return {};
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return {};
    const std::string point = folder + "/bound";
    ::mkdir(point.c_str(), 0700);
    if (::mount(folder.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0) return {};
    return point + "/" + path;
}

// How a holder reaches the game file in its scratch folder; empty where that cannot be done here.
using reachway = std::function<std::string(const scratch&)>;

// The write is refused while a holder that reached the file so has it open (or only mapped), and
// goes on while one has another file or this process has the file open for reading. False when
// the holder could not reach the file here.
bool refusedwhileheld(const reachway& reach, bool mapped, const std::string& name) {
    scratch dir;
    dir.put("Data/sharedassets0.assets", std::string(8192, 'a'));
    dir.put("other.assets", "another file");
    stdfs::create_hard_link(dir.root() / "Data/sharedassets0.assets", dir.root() / "hard.assets");
    stdfs::create_symlink(dir.root() / "Data/sharedassets0.assets", dir.root() / "soft.assets");
    auto fs = filesystem::make(dir.root().string());
    auto f = fs->openupdate("Data\\sharedassets0.assets");
    EXPECT_TRUE(f) << name;
    if (!f) return true;
    {
        holder game([&] { return reach(dir); }, mapped);
        if (game.cannot()) return false;
        EXPECT_TRUE(game.ok()) << name;
        if (!game.ok()) return true;
        EXPECT_FALSE(f->startwrite()) << name;
        EXPECT_EQ(f->lasterror(), (fileerror{filecause::inuse, EBUSY, "rvkholder"})) << name;
        EXPECT_EQ(f->write("X", 1), 0u) << name;
    }
    {
        holder elsewhere(dir.path("other.assets"), mapped);
        EXPECT_TRUE(elsewhere.ok()) << name;
        auto reader = fs->openread("Data\\sharedassets0.assets");  // this process's own
        EXPECT_TRUE(reader) << name;
        EXPECT_TRUE(f->startwrite()) << name << ": another file held elsewhere, or the file held here";
    }
    return true;
}

// Linux has no share modes: a game running under wine or Proton has the file open or mapped while
// a native program writes it, unless the writer looks, however it reached the file. The
// installer's own descriptors do not count.
TEST(filesystem, WriteIsRefusedWhileAnotherProcessHasTheFileOpenOrMapped) {
    const struct {
        const char* name;
        reachway reach;
    } ways[] = {
        {"by its name", [](const scratch& d) { return d.path("Data/sharedassets0.assets"); }},
        {"through a hard link", [](const scratch& d) { return d.path("hard.assets"); }},
        {"through a symbolic link", [](const scratch& d) { return d.path("soft.assets"); }},
    };
    for (const auto& w : ways)
        for (bool mapped : {false, true})
            EXPECT_TRUE(refusedwhileheld(w.reach, mapped, std::string(w.name) + (mapped ? ", mapped only" : ", open")));
}

// A sandboxed game reaches the file through a bind mount in a mount namespace of its own: its
// descriptor names another mount and another path.
TEST(filesystem, WriteIsRefusedWhileAProcessHoldsTheFileThroughABindMount) {
    const reachway reach = [](const scratch& d) {
        return throughbindmount(d.root().string(), "Data/sharedassets0.assets");
    };
    for (bool mapped : {false, true}) {
        if (!refusedwhileheld(reach, mapped, mapped ? "mapped only" : "open"))
            GTEST_SKIP() << "no rights to make a mount namespace and a bind mount here";
    }
}

}  // namespace
}  // namespace rvk

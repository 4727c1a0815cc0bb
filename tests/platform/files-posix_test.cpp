// What only a POSIX system has: pipes and devices by name, links, and names that differ in
// letter case, which Windows never tells apart.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <string>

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
    EXPECT_EQ(fs->opentext("Data\\sharedassets0.assets"), nullptr);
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

}  // namespace
}  // namespace rvk

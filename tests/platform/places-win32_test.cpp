// Places on Windows: Steam's own way of writing a path (forward slashes, lower case) leads to
// the folder under its real name, and Steam's lists are read as UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/places.h"
#include "support/scratch.h"

namespace rvk {
namespace {

using test::scratch;

TEST(places, SteamsFormOfAPathLeadsToTheFolderUnderItsRealName) {
    scratch dir;
    dir.put("Steam Folder/steamapps/libraryfolders.vdf", "");
    places& p = places::system();
    const auto real = p.locate(dir.path("Steam Folder"));
    ASSERT_TRUE(real);
    EXPECT_EQ(real->substr(real->size() - 13), "\\Steam Folder");
    EXPECT_EQ(real->find('/'), std::string::npos) << *real;
    std::string steams = dir.path("Steam Folder");
    std::replace(steams.begin(), steams.end(), '\\', '/');
    std::transform(steams.begin(), steams.end(), steams.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(p.locate(steams), real) << steams;
    EXPECT_EQ(p.shown("c:/program files (x86)/steam"), "c:\\program files (x86)\\steam");
}

TEST(places, AFolderOfAnyNameIsFoundAndItsFilesOpened) {
    // A Chinese name, whatever the ANSI code page: the name goes on as UTF-8 to the file system.
    scratch dir;
    const std::filesystem::path game = dir.root() / std::filesystem::path(u8"\u6e38\u620f Tarvessa");
    std::filesystem::create_directories(game / "Data");
    const std::u8string wanted = game.u8string();
    const auto real = places::system().locate(std::string(wanted.begin(), wanted.end()));
    ASSERT_TRUE(real);
    EXPECT_NE(real->find("\xE6\xB8\xB8\xE6\x88\x8F Tarvessa"), std::string::npos) << *real;
    EXPECT_EQ(filesystem::make(*real)->kind("Data"), entrykind::folder);
}

TEST(places, SteamsListsAreReadAsUtf8) {
    places& p = places::system();
    EXPECT_EQ(p.fromutf8("D:\\SteamLibrary"), "D:\\SteamLibrary");
    EXPECT_EQ(p.fromutf8(""), "");
    EXPECT_FALSE(p.fromutf8("D:\\\xff\xfe"));  // no UTF-8
}

}  // namespace
}  // namespace rvk

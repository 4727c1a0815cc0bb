// Places on Windows: Steam's own way of writing a path (forward slashes, lower case) leads to
// the folder under its real name, and Steam's lists are read as UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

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
    std::string backslashed = steams;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    EXPECT_EQ(p.locate(backslashed), real) << backslashed;
    EXPECT_EQ(p.join("d:/steamlibrary", "steamapps\\common\\Tarvessa"), "d:/steamlibrary\\steamapps\\common\\Tarvessa");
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

// Sets an environment variable for the test's time, and puts it back.
class setenvfor {
public:
    setenvfor(const wchar_t* name, const std::wstring& value) : name_(name) {
        wchar_t old[32768];
        const DWORD n = GetEnvironmentVariableW(name, old, 32768);
        if (n > 0 && n < 32768) old_ = std::wstring(old, n);
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~setenvfor() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

bool registrynamessteam() {
    DWORD bytes = 0;
    return RegGetValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", RRF_RT_REG_SZ, nullptr, nullptr,
                        &bytes) == ERROR_SUCCESS ||
           RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Valve\\Steam", L"InstallPath", RRF_RT_REG_SZ,
                        nullptr, nullptr, &bytes) == ERROR_SUCCESS;
}

// A Steam copied from another machine or left by a cleaned registry is in its default folder.
TEST(places, WithoutTheRegistrysWordSteamIsLookedForInItsDefaultFolders) {
    if (registrynamessteam()) GTEST_SKIP() << "this machine's registry names a Steam folder";
    setenvfor x86(L"ProgramFiles(x86)", L"D:\\Programs (x86)\\");
    setenvfor programs(L"ProgramFiles", L"D:\\Programs");
    EXPECT_EQ(places::system().steamfolders(),
              (std::vector<std::string>{"D:\\Programs (x86)\\Steam", "D:\\Programs\\Steam"}));
    // A 32-bit system has no folder for 32-bit programs apart.
    SetEnvironmentVariableW(L"ProgramFiles(x86)", nullptr);
    EXPECT_EQ(places::system().steamfolders(), std::vector<std::string>{"D:\\Programs\\Steam"});
}

TEST(places, SteamsListsAreReadAsUtf8) {
    places& p = places::system();
    EXPECT_EQ(p.fromutf8("D:\\SteamLibrary"), "D:\\SteamLibrary");
    EXPECT_EQ(p.fromutf8(""), "");
    EXPECT_FALSE(p.fromutf8("D:\\\xff\xfe"));  // no UTF-8
}

}  // namespace
}  // namespace rvk

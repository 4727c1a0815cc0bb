// The platform's temporary folder and its create-only file calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "music/testenv.h"
#include "platform/environment.h"
#include "support/scratch.h"

namespace rvk::test {
namespace {

namespace fs = std::filesystem;

std::wstring wide(const fs::path& p) { return p.wstring(); }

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

#ifdef _WIN32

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

TEST(environment, TempFolderIsTempThenTmpdirThenRuntimeDirThenTmp) {
    struct foldercase {
        const char* temp;
        const char* tmpdir;
        const char* runtime;
        const wchar_t* expected;
    };
    const foldercase cases[] = {
        {"/t/first", "/t/second", "/run/user/1000", L"/t/first"},
        {nullptr, "/t/second", "/run/user/1000", L"/t/second"},
        {"", "/t/second", "/run/user/1000", L"/t/second"},
        {nullptr, nullptr, "/run/user/1000", L"/run/user/1000"},
        {"", "", "/run/user/1000", L"/run/user/1000"},
        {nullptr, nullptr, nullptr, L"/tmp"},
        {"", "", "", L"/tmp"},
        {"/t/with blank", nullptr, nullptr, L"/t/with blank"},
    };
    for (const foldercase& c : cases) {
        auto shown = [](const char* v) { return v ? "\"" + std::string(v) + "\"" : std::string("(unset)"); };
        SCOPED_TRACE("temp=" + shown(c.temp) + " TMPDIR=" + shown(c.tmpdir) + " XDG_RUNTIME_DIR=" + shown(c.runtime));
        variable temp("temp", c.temp);
        variable tmpdir("TMPDIR", c.tmpdir);
        variable runtime("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(environment::system().tempfolder(), std::optional<std::wstring>(c.expected));
    }
}

// Any bytes a folder's name may hold come back unchanged through the wide form.
TEST(environment, FolderNamesBytesSurviveTheWideFormAndTheBackslash) {
    scratch dir;
    const std::string name = "\xe4\xb8\xb4\xe6\x97\xb6 \xff";  // UTF-8 and a byte that is no UTF-8
    fs::create_directory(dir.root() / name);
    variable temp("temp", (dir.root() / name).c_str());
    auto folder = environment::system().tempfolder();
    ASSERT_TRUE(folder.has_value());
    std::wstring path = *folder + L"\\zem_chinese_bgm.tmp";
    EXPECT_EQ(narrowpath(path), (dir.root() / name / "zem_chinese_bgm.tmp").string());
    EXPECT_TRUE(environment::system().createnew(path, "x", 1));
    EXPECT_EQ(dir.get(name + "/zem_chinese_bgm.tmp"), "x");
}

#endif

}  // namespace
}  // namespace rvk::test

// This machine's file system as the installer uses it, on real files in a scratch folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/scratch.h"

namespace rvk {
namespace {

using test::scratch;
namespace stdfs = std::filesystem;

// Bytes that a text-mode read would change: line ends and the DOS end-of-file byte.
const std::string raw = std::string("a\r\nb\x1a\r\r\nc\0d", 11);

// Gathers the rest of the file from its current position. The loop ends at a read of 0 or less, so
// a failed read gives a short string rather than an error, and it is the caller's comparison that
// catches it. The 11 bytes of raw need at least two reads of up to 7.
std::string readall(inputfile& f) {
    std::string s;
    char buf[7];  // small reads, so that a read is asked for more than once
    for (std::int64_t got; (got = f.read(buf, sizeof buf)) > 0;) s.append(buf, static_cast<std::size_t>(got));
    return s;
}

TEST(filesystem, TellsTheKindOfWhatIsAtAPath) {
    scratch dir;
    dir.put("Data/sharedassets0.assets", "x");
    auto fs = filesystem::make(dir.root().string());
    // The file was put with a forward slash and is asked for with a backslash, so names relative
    // to the root must work with the backslash on every system.
    EXPECT_EQ(fs->kind("Data\\sharedassets0.assets"), entrykind::file);
    EXPECT_EQ(fs->kind("Data"), entrykind::folder);
    EXPECT_EQ(fs->kind("Data\\missing"), entrykind::none);
    EXPECT_EQ(fs->kind("7rvktest"), entrykind::none);
    EXPECT_TRUE(fs->exists("Data"));
    EXPECT_FALSE(fs->exists("7rvktest"));
}

TEST(filesystem, ReadsRawBytes) {
    scratch dir;
    dir.put("7rvktest/English.csv", raw);
    auto fs = filesystem::make(dir.root().string());
    auto f = fs->openread("7rvktest\\English.csv");
    ASSERT_TRUE(f);
    // The length counts bytes on disk, 11 here; line ends folded into one character would make the
    // text read shorter than that.
    EXPECT_EQ(f->length(), static_cast<std::int64_t>(raw.size()));
    EXPECT_EQ(readall(*f), raw);
    EXPECT_EQ(fs->openread("7rvktest\\missing.csv"), nullptr);
}

TEST(filesystem, UpdateOpensOnlyAnExistingRegularFileAndWritesOnlyAWritableOne) {
    scratch dir;
    auto fs = filesystem::make(dir.root().string());
    EXPECT_EQ(fs->openupdate("Data\\sharedassets0.assets"), nullptr);
    // A null result alone would not show this: an open that creates what is missing could leave an
    // empty file behind and still fail later.
    EXPECT_FALSE(stdfs::exists(dir.root() / "Data" / "sharedassets0.assets")) << "never created";

    // A folder under the asset's own name: the path exists, but is no regular file. POSIX lets a
    // folder be opened for reading, so a successful system open is not enough to go by.
    stdfs::create_directories(dir.root() / "Data" / "sharedassets0.assets");
    EXPECT_EQ(fs->openupdate("Data\\sharedassets0.assets"), nullptr) << "a folder";
    EXPECT_EQ(fs->openread("Data\\sharedassets0.assets"), nullptr) << "a folder";
    // Only the inner folder goes, so that a file can take its name next.
    stdfs::remove(dir.root() / "Data" / "sharedassets0.assets");

    dir.put("Data/sharedassets0.assets", "original");
    // The given permissions replace the old ones, so nobody keeps the right to write.
    stdfs::permissions(dir.path("Data/sharedassets0.assets"), stdfs::perms::owner_read | stdfs::perms::group_read);
    auto f = fs->openupdate("Data\\sharedassets0.assets");
    ASSERT_TRUE(f) << "a read-only file is held and read";
    // Filled with '?' so that bytes a short read did not deliver show up in the comparison.
    std::string back(8, '?');
    EXPECT_TRUE(readexact(*f, back.data(), back.size()));
    EXPECT_EQ(back, "original");
    EXPECT_FALSE(f->startwrite()) << "and not written";
    // Without a successful startwrite a write takes no bytes and reports 0.
    EXPECT_EQ(f->write("x", 1), 0u);
    f.reset();
    EXPECT_EQ(dir.get("Data/sharedassets0.assets"), "original");
}

// A second installer cannot hold the file while the first does; a reader still can read it.
TEST(filesystem, HeldFileKeepsOtherInstallersOutButNotReaders) {
    scratch dir;
    dir.put("asset", "0123456789");
    auto fs = filesystem::make(dir.root().string());
    auto first = fs->openupdate("asset");
    ASSERT_TRUE(first);
    EXPECT_EQ(fs->openupdate("asset"), nullptr) << "a second installer";
    auto reader = fs->openread("asset");
    ASSERT_TRUE(reader) << "a reader is shut out";
    reader.reset();  // Windows' write takes the file for itself: a reader left open would stop it
    ASSERT_TRUE(first->startwrite());
    EXPECT_EQ(fs->openupdate("asset"), nullptr) << "a second installer while the first writes";
    ASSERT_TRUE(first->seek(2));
    EXPECT_EQ(first->write("ab", 2), 2u);
    EXPECT_TRUE(first->close());
    first.reset();
    EXPECT_EQ(dir.get("asset"), "01ab456789");
    EXPECT_NE(fs->openupdate("asset"), nullptr) << "free again once closed";
}

// Positions past 4 GiB, on a sparse file: the writer's offsets are 64-bit all the way down.
TEST(filesystem, UpdateWritesAndReadsBackAtLargeOffsets) {
    scratch dir;
    // This is 4294979641; cut to 32 bits it would be 12345, and the write would land near the
    // start of the file.
    const std::int64_t at = (std::int64_t{1} << 32) + 12345;
    dir.sparse("big", at + 100, "before", 0);
    auto fs = filesystem::make(dir.root().string());
    auto f = fs->openupdate("big");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->length(), at + 100);
    ASSERT_TRUE(f->startwrite());
    ASSERT_TRUE(f->seek(at));
    ASSERT_EQ(f->write(raw.data(), raw.size()), raw.size());
    ASSERT_TRUE(f->flush());
    // The write left the position 11 bytes further on, so the read back has to return to where it
    // began.
    ASSERT_TRUE(f->seek(at));
    std::string back(raw.size(), '?');
    ASSERT_TRUE(readexact(*f, back.data(), back.size()));
    EXPECT_EQ(back, raw);
    std::string tail(100, '?');
    // The position is now at + 11 in a file of at + 100 bytes: 89 bytes remain and 100 are asked
    // for.
    EXPECT_FALSE(readexact(*f, tail.data(), tail.size())) << "a read past the end is no whole read";
    EXPECT_TRUE(f->close());
    // Read again by the test's own helper after the close, so that matching mistakes in seek and
    // read cannot hide a wrong offset.
    EXPECT_EQ(test::readat(dir.path("big"), at, raw.size()), raw);
    EXPECT_EQ(static_cast<std::int64_t>(stdfs::file_size(dir.path("big"))), at + 100);
}

// Why the asset file cannot be had, as the file system tells it: each cause with the system's
// own error number.
TEST(filesystem, FailedOpenTellsItsCauseAndTheSystemsNumber) {
#if defined(_WIN32)
    // Windows tells a missing folder from a missing file by number, while POSIX gives ENOENT for
    // both; the cause is the same either way.
    const std::int64_t nofile = 2, nofolder = 3;  // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
#else
    const std::int64_t nofile = ENOENT, nofolder = ENOENT;
#endif
    scratch dir;
    auto fs = filesystem::make(dir.root().string());
    EXPECT_EQ(fs->openupdate("Data\\sharedassets0.assets"), nullptr);
    EXPECT_EQ(fs->lasterror(), (fileerror{filecause::missing, nofolder})) << "no Data folder";
    stdfs::create_directories(dir.root() / "Data");
    EXPECT_EQ(fs->openupdate("Data\\sharedassets0.assets"), nullptr);
    EXPECT_EQ(fs->lasterror(), (fileerror{filecause::missing, nofile})) << "no file in Data";
    stdfs::create_directories(dir.root() / "Data" / "sharedassets0.assets");
    EXPECT_EQ(fs->openupdate("Data\\sharedassets0.assets"), nullptr);
    EXPECT_EQ(fs->lasterror().cause, filecause::notregular) << "a folder";
    stdfs::remove(dir.root() / "Data" / "sharedassets0.assets");

    dir.put("Data/sharedassets0.assets", "game");
    auto first = fs->openupdate("Data\\sharedassets0.assets");
    ASSERT_TRUE(first);
    EXPECT_EQ(fs->openupdate("Data\\sharedassets0.assets"), nullptr);
    EXPECT_EQ(fs->lasterror().cause, filecause::inuse) << "a second installer";
    // The number for a held file is left open, but it must not be 0, which would read as no error.
    EXPECT_NE(fs->lasterror().number, 0);
    ASSERT_TRUE(first->startwrite());
    // The hold has to end here, or the next openupdate would be refused as in use before the
    // permissions mattered.
    first.reset();

    stdfs::permissions(dir.path("Data/sharedassets0.assets"), stdfs::perms::owner_read);
    auto f = fs->openupdate("Data\\sharedassets0.assets");
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->startwrite());
    // The error is asked of the file, since the open itself succeeded. Its number is one that
    // fileerrorof maps to denied, so readonly cannot come from the number alone: a file that opens
    // but refuses writing is told apart from one that cannot be opened.
    EXPECT_EQ(f->lasterror().cause, filecause::readonly) << "a read-only file";
#if defined(_WIN32)
    EXPECT_EQ(f->lasterror().number, 5) << "ERROR_ACCESS_DENIED, as an open for writing gets";
#else
    EXPECT_EQ(f->lasterror().number, EACCES) << "as an open for writing gets";
#endif
}

// A path that leads nowhere a file can be had, on real files: each refusal as the system gives it,
// told by the cause the player hears about (no such file, code 19; any other failure, code 2) with
// the system's own number. (A full disk is the write's, told by its message: messages_test.)
TEST(filesystem, RefusalsOfThePathTellTheCauseAPlayerHears) {
    const struct {
        const char* what;
        void (*make)(const scratch& dir);  // the state of the folder
        std::string path;
        filecause cause;
        std::int64_t number;  // the system's, 0 for whatever it gives
    } cases[] = {
#if defined(_WIN32)
        {"a file where a folder is", [](const scratch& d) { d.put("Data", "x"); }, "Data\\file", filecause::missing,
         3},  // ERROR_PATH_NOT_FOUND
        {"a name no Windows file may have", [](const scratch&) {}, "Data?", filecause::other, 0},
#else
        {"a file where a folder is", [](const scratch& d) { d.put("Data", "x"); }, "Data\\file", filecause::missing,
         ENOTDIR},
        {"a link that leads to itself", [](const scratch& d) { stdfs::create_symlink("loop", d.root() / "loop"); },
         "loop", filecause::other, ELOOP},
        {"a name longer than the system takes", [](const scratch&) {}, std::string(300, 'n'), filecause::other,
         ENAMETOOLONG},
#endif
    };
    for (const auto& c : cases) {
        scratch dir;
        c.make(dir);
        auto fs = filesystem::make(dir.root().string());
        EXPECT_EQ(fs->openupdate(c.path), nullptr) << c.what;
        const fileerror why = fs->lasterror();
        EXPECT_EQ(why.cause, c.cause) << c.what;
        if (c.number != 0)
            EXPECT_EQ(why.number, c.number) << c.what;
        else
            EXPECT_NE(why.number, 0) << c.what << ": the system's number was lost";
    }
}

}  // namespace
}  // namespace rvk

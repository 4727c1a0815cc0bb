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
    EXPECT_EQ(f->length(), static_cast<std::int64_t>(raw.size()));
    EXPECT_EQ(readall(*f), raw);
    EXPECT_EQ(fs->openread("7rvktest\\missing.csv"), nullptr);
}

TEST(filesystem, UpdateOpensOnlyAnExistingRegularFileAndWritesOnlyAWritableOne) {
    scratch dir;
    auto fs = filesystem::make(dir.root().string());
    EXPECT_EQ(fs->openupdate("Data\\sharedassets0.assets"), nullptr);
    EXPECT_FALSE(stdfs::exists(dir.root() / "Data" / "sharedassets0.assets")) << "never created";

    stdfs::create_directories(dir.root() / "Data" / "sharedassets0.assets");
    EXPECT_EQ(fs->openupdate("Data\\sharedassets0.assets"), nullptr) << "a folder";
    EXPECT_EQ(fs->openread("Data\\sharedassets0.assets"), nullptr) << "a folder";
    stdfs::remove(dir.root() / "Data" / "sharedassets0.assets");

    dir.put("Data/sharedassets0.assets", "original");
    stdfs::permissions(dir.path("Data/sharedassets0.assets"), stdfs::perms::owner_read | stdfs::perms::group_read);
    auto f = fs->openupdate("Data\\sharedassets0.assets");
    ASSERT_TRUE(f) << "a read-only file is held and read";
    std::string back(8, '?');
    EXPECT_TRUE(readexact(*f, back.data(), back.size()));
    EXPECT_EQ(back, "original");
    EXPECT_FALSE(f->startwrite()) << "and not written";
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
    ASSERT_TRUE(f->seek(at));
    std::string back(raw.size(), '?');
    ASSERT_TRUE(readexact(*f, back.data(), back.size()));
    EXPECT_EQ(back, raw);
    std::string tail(100, '?');
    EXPECT_FALSE(readexact(*f, tail.data(), tail.size())) << "a read past the end is no whole read";
    EXPECT_TRUE(f->close());
    EXPECT_EQ(test::readat(dir.path("big"), at, raw.size()), raw);
    EXPECT_EQ(static_cast<std::int64_t>(stdfs::file_size(dir.path("big"))), at + 100);
}

// Why the asset file cannot be had, as the file system tells it: each cause with the system's
// own error number.
TEST(filesystem, FailedOpenTellsItsCauseAndTheSystemsNumber) {
#if defined(_WIN32)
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
    EXPECT_NE(fs->lasterror().number, 0);
    ASSERT_TRUE(first->startwrite());
    first.reset();

    stdfs::permissions(dir.path("Data/sharedassets0.assets"), stdfs::perms::owner_read);
    auto f = fs->openupdate("Data\\sharedassets0.assets");
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->startwrite());
    EXPECT_EQ(f->lasterror().cause, filecause::readonly) << "a read-only file";
#if defined(_WIN32)
    EXPECT_EQ(f->lasterror().number, 5) << "ERROR_ACCESS_DENIED, as an open for writing gets";
#else
    EXPECT_EQ(f->lasterror().number, EACCES) << "as an open for writing gets";
#endif
}

// The system's error numbers, each to the cause a player is told.
TEST(filesystem, SystemErrorsMapToTheirCauses) {
    const struct {
        std::int64_t number;
        filecause cause;
    } cases[] = {
#if defined(_WIN32)
        {2, filecause::missing},    // ERROR_FILE_NOT_FOUND
        {3, filecause::missing},    // ERROR_PATH_NOT_FOUND
        {15, filecause::missing},   // ERROR_INVALID_DRIVE
        {53, filecause::missing},   // ERROR_BAD_NETPATH
        {32, filecause::inuse},     // ERROR_SHARING_VIOLATION
        {33, filecause::inuse},     // ERROR_LOCK_VIOLATION
        {1224, filecause::inuse},   // ERROR_USER_MAPPED_FILE
        {5, filecause::denied},     // ERROR_ACCESS_DENIED
        {19, filecause::readonly},  // ERROR_WRITE_PROTECT
        {1, filecause::other},      // ERROR_INVALID_FUNCTION
        {123, filecause::other},    // ERROR_INVALID_NAME
#else
        {ENOENT, filecause::missing},
        {ENOTDIR, filecause::missing},
        {EACCES, filecause::denied},
        {EPERM, filecause::denied},
        {EROFS, filecause::readonly},
        {ETXTBSY, filecause::inuse},
        {EBUSY, filecause::inuse},
        {EWOULDBLOCK, filecause::inuse},
        {EISDIR, filecause::notregular},
        {EIO, filecause::other},
        {ELOOP, filecause::other},
        {ENAMETOOLONG, filecause::other},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(fileerrorof(c.number), (fileerror{c.cause, c.number})) << c.number;
}

}  // namespace
}  // namespace rvk

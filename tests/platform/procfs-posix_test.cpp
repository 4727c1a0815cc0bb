// The kernel's records of processes as the look for a file's holders reads them: lines of the
// shapes Linux writes, and the system's own /proc read for this process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/procfs-posix.h"
#include "support/scratch.h"

namespace rvk {
namespace {

std::uint64_t device(unsigned major, unsigned minor) { return static_cast<std::uint64_t>(::makedev(major, minor)); }

TEST(procfs, MapsLinesGiveWhereAMappingStartsAndWhatItMaps) {
    const struct {
        const char* line;
        std::optional<mapping> read;
    } cases[] = {
        {"7f2c1a000000-7f2c1a021000 r--s 00000000 08:01 1311 /home/p/Tarvessa/Data/sharedassets0.assets",
         mapping{0x7f2c1a000000, {device(8, 1), 1311}}},
        // The path is padded to a column, and may hold spaces.
        {"7f2c1a000000-7f2c1a021000 r--s 00000000 08:01 1311                       /home/p/Steam Library/"
         "steamapps/common/Tarvessa/Data/sharedassets0.assets",
         mapping{0x7f2c1a000000, {device(8, 1), 1311}}},
        // A file whose name has gone (replaced by rename, deleted) is still mapped.
        {"7f2c1a000000-7f2c1a021000 r--p 00000000 08:01 1311 /home/p/Tarvessa/Data/sharedassets0.assets (deleted)",
         mapping{0x7f2c1a000000, {device(8, 1), 1311}}},
        // A path that looks like the fields before it is still only a path.
        {"400000-401000 r--p 00001000 08:02 99 /tmp/x 08:01 1311 /y", mapping{0x400000, {device(8, 2), 99}}},
        // The device is in hex: an NVMe disk's major number 259 reads 103, a large minor 3 digits.
        {"55d0c0a00000-55d0c0a01000 r--p 00000000 103:03 262147 /usr/bin/wine64",
         mapping{0x55d0c0a00000, {device(259, 3), 262147}}},
        {"7f0000000000-7f0000001000 rw-s 00000000 00:1a2 5 /dev/shm/wine-x",
         mapping{0x7f0000000000, {device(0, 0x1a2), 5}}},
        // An offset beyond 4 GiB in a large file.
        {"7f00-7f01 r--p 1a2b3c000 08:01 5 /game/big.assets", mapping{0x7f00, {device(8, 1), 5}}},
        // Memory of no file: inode 0, with a name or none at all.
        {"55d0c1a00000-55d0c1a21000 rw-p 00000000 00:00 0                          [heap]",
         mapping{0x55d0c1a00000, {0, 0}}},
        {"7ffd4e3f1000-7ffd4e3f3000 rw-p 00000000 00:00 0", mapping{0x7ffd4e3f1000, {0, 0}}},
        {"ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0                  [vsyscall]",
         mapping{0xffffffffff600000, {0, 0}}},
        // Other shapes are not guessed at.
        {"", std::nullopt},
        {"garbage", std::nullopt},
        {"7f00-7f01 r--p 00000000 08:01", std::nullopt},
        {"7f00-7f01 r--p 00000000 0801 5 /x", std::nullopt},
        {"7f00 r--p 00000000 08:01 5 /x", std::nullopt},
        {"7f00-7f01 r--p 00000000 08:01 5x /x", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<mapping> read = mapsline(c.line);
        ASSERT_EQ(read.has_value(), c.read.has_value()) << c.line;
        if (!read) continue;
        EXPECT_EQ(read->start, c.read->start) << c.line;
        EXPECT_EQ(read->file, c.read->file) << c.line;
    }
}

TEST(procfs, MapsOfAProcessAreReadLineByLine) {
    const std::string maps =
        "55d0c0a00000-55d0c0a01000 r--p 00000000 08:01 262147                     /usr/bin/wine64\n"
        "not a line of maps\n"
        "7f2c1a000000-7f2c1a021000 r--s 00000000 00:2d 1311 /home/p/Steam Library/Data/sharedassets0.assets (deleted)\n"
        "7ffd4e3f1000-7ffd4e3f3000 rw-p 00000000 00:00 0                          [stack]";  // no end of line
    const auto all = mappings(maps);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].file, (fileid{device(8, 1), 262147}));
    EXPECT_EQ(all[1].start, 0x7f2c1a000000u);
    EXPECT_EQ(all[1].file, (fileid{device(0, 0x2d), 1311}));
    EXPECT_EQ(all[2].file, (fileid{0, 0}));
    EXPECT_TRUE(mappings("").empty());
}

TEST(procfs, FdinfoGivesTheMountAndInodeWhereTheKernelDoes) {
    const struct {
        const char* name;
        const char* info;
        std::optional<std::uint64_t> mount, ino;
    } cases[] = {
        {"a file, with a lock on it",
         "pos:\t0\nflags:\t0100002\nmnt_id:\t29\nino:\t1311\nlock:\t1: FLOCK  ADVISORY  WRITE 4242 08:01:1311 0 EOF\n",
         29, 1311},
        {"before Linux 5.14: no inode", "pos:\t8192\nflags:\t0100000\nmnt_id:\t25\n", 25, std::nullopt},
        {"before Linux 3.15: neither", "pos:\t0\nflags:\t02\n", std::nullopt, std::nullopt},
        // An inotify descriptor's watches name inodes too, in hex, not at the start of a line.
        {"inotify", "pos:\t0\nflags:\t00\nmnt_id:\t15\nino:\t1057\ninotify wd:1 ino:7f5 sdev:800001 mask:fce\n", 15,
         1057},
        {"no end of the last line", "pos:\t0\nflags:\t02\nmnt_id:\t7\nino:\t18446744073709551615", 7,
         18446744073709551615u},
        {"numbers of another shape", "mnt_id:\tx\nino:\t12ab\nmnt_idx:\t3\n", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const fdfields f = fdinfofields(c.info);
        EXPECT_EQ(f.mount, c.mount) << c.name;
        EXPECT_EQ(f.ino, c.ino) << c.name;
    }
}

TEST(procfs, MountinfoGivesEachMountsDevice) {
    const std::string mountinfo =
        // Optional fields ("shared:N", "master:N", ...) stand before the "-"; the device is decimal.
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
        "36 22 98:0 /mnt1 /mnt/parent rw,noatime - ext3 /dev/root rw,errors=continue\n"
        "40 22 0:45 /@steam /home/p/Steam\\040Library rw,relatime shared:5 master:3 propagate_from:2 unbindable - btrfs "
        "/dev/nvme0n1p2 rw,subvol=/@steam\n"
        "41 22 259:3 / /games rw,relatime shared:7 - ext4 /dev/nvme1n1p1 rw\n"
        "a line of another shape\n"
        // A bind mount: another id, the same device.
        "612 40 0:45 /@steam/steamapps /run/host/steam rw,relatime - btrfs /dev/nvme0n1p2 rw";
    const auto mounts = mountdevices(mountinfo);
    const std::map<std::uint64_t, std::uint64_t> expected = {
        {22, device(8, 1)}, {36, device(98, 0)}, {40, device(0, 45)}, {41, device(259, 3)}, {612, device(0, 45)}};
    EXPECT_EQ(mounts, expected);
    // Maps give the same device in hex.
    EXPECT_EQ(mapsline("7f00-7f01 r--p 00000000 103:03 5 /games/x")->file.dev, mounts.at(41));
    EXPECT_TRUE(mountdevices("").empty());
}

TEST(procfs, LinkTextsNameAFilesPathOrNothing) {
    const struct {
        const char* link;
        std::optional<linkedname> named;
    } cases[] = {
        {"/home/p/Tarvessa/Data/sharedassets0.assets", linkedname{"/home/p/Tarvessa/Data/sharedassets0.assets", false}},
        {"/home/p/Steam Library/Data/sharedassets0.assets",
         linkedname{"/home/p/Steam Library/Data/sharedassets0.assets", false}},
        // The name has gone: the file it named is no longer the one at that path.
        {"/home/p/Tarvessa/Data/sharedassets0.assets (deleted)",
         linkedname{"/home/p/Tarvessa/Data/sharedassets0.assets", true}},
        {"/memfd:wine-mapping (deleted)", linkedname{"/memfd:wine-mapping", true}},
        {"/ (deleted)x", linkedname{"/ (deleted)x", false}},
        {"pipe:[31415]", std::nullopt},
        {"socket:[2718]", std::nullopt},
        {"anon_inode:[eventfd]", std::nullopt},
        {"anon_inode:inotify", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(linkedfile(c.link), c.named) << c.link;
    EXPECT_NE(linkedfile("/game/x (deleted)"), linkedfile("/game/x"));
}

// The system's own reader, on this process and a child that has gone: what the look over the
// processes is given on the kernel it runs on.
TEST(procfs, SystemRecordsDescribeAFileThisProcessHolds) {
    test::scratch dir;
    dir.put("held.assets", std::string(8192, 'a'));
    const std::string path = dir.path("held.assets");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    const auto proc = procfs::make();
    const std::string me = proc->self();
    const auto all = proc->processes();
    EXPECT_NE(std::find(all.begin(), all.end(), me), all.end()) << "this process is not listed";
    EXPECT_NE(std::find(all.begin(), all.end(), "1"), all.end()) << "the first process is not listed";

    const auto fds = proc->descriptors(me);
    ASSERT_TRUE(fds);
    const std::string name = std::to_string(fd);
    EXPECT_NE(std::find(fds->begin(), fds->end(), name), fds->end());
    EXPECT_EQ(proc->fdlink(me, name), std::filesystem::canonical(path).string());
    const auto info = proc->fdinfo(me, name);
    ASSERT_TRUE(info);
    const fdfields fields = fdinfofields(*info);
    ASSERT_TRUE(fields.mount) << *info;
    EXPECT_TRUE(mountdevices(proc->mountinfo(me).value_or("")).contains(*fields.mount));
    if (fields.ino) {  // Linux 5.14 and later
        EXPECT_EQ(*fields.ino, static_cast<std::uint64_t>(st.st_ino));
    }
    EXPECT_TRUE(proc->mountspace(me).value_or("").starts_with("mnt:[")) << proc->mountspace(me).value_or("none");
    EXPECT_FALSE(proc->command(me).value_or("").empty());
    EXPECT_FALSE(proc->command(me).value_or("").ends_with("\n"));

    void* m = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    ASSERT_NE(m, MAP_FAILED);
    const auto maps = mappings(proc->maps(me).value_or(""));
    const auto mine = std::find_if(maps.begin(), maps.end(),
                                   [&](const mapping& e) { return e.start == reinterpret_cast<std::uintptr_t>(m); });
    ASSERT_NE(mine, maps.end()) << "the mapping is not in maps";
    EXPECT_EQ(mine->file.ino, static_cast<std::uint64_t>(st.st_ino));
    ::munmap(m, 4096);
    ::close(fd);

    // A process that has gone gives nothing, whatever is asked.
    const pid_t child = ::fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string gone = std::to_string(child);
    EXPECT_FALSE(proc->maps(gone));
    EXPECT_FALSE(proc->descriptors(gone));
    EXPECT_FALSE(proc->fdinfo(gone, "0"));
    EXPECT_FALSE(proc->fdlink(gone, "0"));
    EXPECT_FALSE(proc->mountinfo(gone));
    EXPECT_FALSE(proc->mountspace(gone));
    EXPECT_FALSE(proc->command(gone));
}

}  // namespace
}  // namespace rvk

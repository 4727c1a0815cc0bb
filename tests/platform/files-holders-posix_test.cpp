// The look for other processes that hold the game's file, over canned records of processes: the
// kernels, file systems and sandboxes a player's machine may have, which the machine that runs
// the tests does not.
#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files-holders-posix.h"
#include "platform/procfs-posix.h"

namespace rvk {
namespace {

std::uint64_t device(unsigned major, unsigned minor) { return static_cast<std::uint64_t>(::makedev(major, minor)); }

struct fakefd {
    std::optional<std::string> link;
    std::optional<std::string> info;  // nothing: gone between its link and its fdinfo
};

// A process's records; each nothing where it cannot be read (gone meanwhile, or not ours).
struct fakeprocess {
    std::optional<std::map<std::string, fakefd>> fds = std::map<std::string, fakefd>();
    std::optional<std::string> maps = std::string();
    std::optional<std::string> mountinfo;
    std::optional<std::string> space;
    std::optional<std::string> command;
};

// Processes as listed, in order; one listed as nothing has gone before anything of it is read.
class fakeprocfs final : public procfs {
public:
    fakeprocfs(std::string me, std::vector<std::pair<std::string, std::optional<fakeprocess>>> listed)
        : me_(std::move(me)), listed_(std::move(listed)) {}

    std::vector<std::string> processes() override {
        std::vector<std::string> names;
        for (const auto& p : listed_) names.push_back(p.first);
        return names;
    }
    std::string self() override { return me_; }
    std::optional<std::string> maps(const std::string& process) override {
        const auto* p = find(process);
        return p ? p->maps : std::nullopt;
    }
    std::optional<std::vector<std::string>> descriptors(const std::string& process) override {
        const auto* p = find(process);
        if (!p || !p->fds) return std::nullopt;
        std::vector<std::string> names;
        for (const auto& fd : *p->fds) names.push_back(fd.first);
        return names;
    }
    std::optional<std::string> fdinfo(const std::string& process, const std::string& fd) override {
        const fakefd* d = findfd(process, fd);
        return d ? d->info : std::nullopt;
    }
    std::optional<std::string> fdlink(const std::string& process, const std::string& fd) override {
        const fakefd* d = findfd(process, fd);
        return d ? d->link : std::nullopt;
    }
    std::optional<std::string> mountinfo(const std::string& process) override {
        const auto* p = find(process);
        return p ? p->mountinfo : std::nullopt;
    }
    std::optional<std::string> mountspace(const std::string& process) override {
        const auto* p = find(process);
        return p ? p->space : std::nullopt;
    }
    std::optional<std::string> command(const std::string& process) override {
        const auto* p = find(process);
        return p ? p->command : std::nullopt;
    }

private:
    const fakeprocess* find(const std::string& process) const {
        for (const auto& p : listed_)
            if (p.first == process) return p.second ? &*p.second : nullptr;
        return nullptr;
    }
    const fakefd* findfd(const std::string& process, const std::string& fd) const {
        const auto* p = find(process);
        if (!p || !p->fds) return nullptr;
        const auto d = p->fds->find(fd);
        return d == p->fds->end() ? nullptr : &d->second;
    }

    std::string me_;
    std::vector<std::pair<std::string, std::optional<fakeprocess>>> listed_;
};

// The game's file as this process sees it, in a Steam library on a btrfs subvolume: stat gives
// the subvolume's own device (0:52), while the kernel's records of descriptors and mappings name
// the mount's (0:45, mount 40 here).
const std::string asset = "/home/p/Steam Library/steamapps/common/Tarvessa/Data/sharedassets0.assets";
const std::string hostmounts =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
    "40 22 0:45 /@steam /home/p/Steam\\040Library rw,relatime shared:5 - btrfs /dev/sda2 rw,subvol=/@steam\n";
const std::string hostspace = "mnt:[4026531841]";

heldfile gamefile() {
    return heldfilefrom({device(0, 52), 1311},
                        "pos:\t0\nflags:\t0100002\nmnt_id:\t40\nino:\t1311\n"
                        "lock:\t1: FLOCK  ADVISORY  WRITE 100 00:34:1311 0 EOF\n",
                        hostmounts, std::nullopt, asset);
}

// fdinfo of a file on a mount, as Linux 5.14 and later give it, and as older kernels do.
std::string info(unsigned mount, unsigned ino) {
    return "pos:\t0\nflags:\t0100000\nmnt_id:\t" + std::to_string(mount) + "\nino:\t" + std::to_string(ino) + "\n";
}
std::string oldinfo(unsigned mount) { return "pos:\t0\nflags:\t0100000\nmnt_id:\t" + std::to_string(mount) + "\n"; }

// A game under wine in the host's mount namespace, holding what fds and maps say.
fakeprocess game(std::map<std::string, fakefd> fds, std::string maps = {}) {
    fds.emplace("0", fakefd{"/dev/pts/0", info(25, 3)});
    fds.emplace("1", fakefd{"pipe:[31415]", "pos:\t0\nflags:\t01\nmnt_id:\t14\nino:\t31415\n"});
    fds.emplace("2",
                fakefd{"anon_inode:[eventfd]", "pos:\t0\nflags:\t02\nmnt_id:\t15\nino:\t1311\neventfd-count: 0\n"});
    maps =
        "55d0c0a00000-55d0c0a01000 r--p 00000000 08:01 262147                     /usr/bin/wine64\n"
        "55d0c1a00000-55d0c1a21000 rw-p 00000000 00:00 0                          [heap]\n" +
        maps;
    return {std::move(fds), std::move(maps), hostmounts, hostspace, "Tarvessa.exe"};
}

// A sandboxed game (Flatpak, Steam's container): a mount namespace of its own, where the library
// is a bind mount of the subvolume under another path and another mount id.
const std::string sandboxmounts =
    "600 580 0:61 / / rw,nosuid - overlay overlay rw\n"
    "612 600 0:45 /@steam/steamapps/common /run/host/games rw,relatime master:5 - btrfs /dev/sda2 rw\n";
const std::string sandboxasset = "/run/host/games/Tarvessa/Data/sharedassets0.assets";

fakeprocess sandboxed(std::map<std::string, fakefd> fds) {
    return {std::move(fds), std::string(), sandboxmounts, "mnt:[4026532301]", "Tarvessa.exe"};
}

struct scancase {
    const char* name;
    std::vector<std::pair<std::string, std::optional<fakeprocess>>> processes;
    std::optional<std::string> holder;
};

TEST(holders, OtherProcessesHoldingTheFileAreFoundByTheKernelsRecords) {
    const scancase cases[] = {
        {"nothing holds it",
         {{"200",
           game({{"7", {"/home/p/Steam Library/steamapps/common/Tarvessa/Data/level1", info(40, 1312)}}},
                "7f00-7f01 r--s 00000000 00:2d 1312 /home/p/Steam Library/steamapps/common/Tarvessa/Data/level1\n")}},
         std::nullopt},
        {"open, by its name", {{"200", game({{"7", {asset, info(40, 1311)}}})}}, "Tarvessa.exe"},
        // Only the mount's device, not stat's, and no path, say it is the file.
        {"open in a sandbox, through a bind mount",
         {{"300", sandboxed({{"9", {sandboxasset, info(612, 1311)}}})}},
         "Tarvessa.exe"},
        {"another file of the same mount", {{"200", game({{"7", {asset + ".bak", info(40, 1312)}}})}}, std::nullopt},
        // Inode numbers repeat on other file systems; in another mount namespace even the path
        // text may be the same.
        {"the same inode and path on another file system",
         {{"300", fakeprocess{std::map<std::string, fakefd>{{"9", {asset, info(40, 1311)}}}, std::string(),
                              "40 1 0:99 / / rw - tmpfs tmpfs rw\n", "mnt:[4026532302]", "other"}}},
         std::nullopt},
        {"the same path, another inode, the mounts not readable",
         {{"300", fakeprocess{std::map<std::string, fakefd>{{"9", {asset, info(40, 999)}}}, std::string(), std::nullopt,
                              std::nullopt, "other"}}},
         std::nullopt},
        {"the same inode, the mounts not readable, the same path",
         {{"300", fakeprocess{std::map<std::string, fakefd>{{"9", {asset, info(40, 1311)}}}, std::string(),
                              std::nullopt, std::nullopt, "Tarvessa.exe"}}},
         "Tarvessa.exe"},
        // Mount ids are each namespace's own: mount 40 of the first is another file system.
        {"mount ids read in each process's namespace",
         {{"300", fakeprocess{std::map<std::string, fakefd>{{"9", {asset, info(40, 1311)}}}, std::string(),
                              "40 1 0:99 / / rw - tmpfs tmpfs rw\n", "mnt:[4026532302]", "other"}},
          {"301", fakeprocess{std::map<std::string, fakefd>{{"4", {sandboxasset, info(40, 1311)}}}, std::string(),
                              "40 1 0:45 /@steam/steamapps/common /run/host/games rw - btrfs /dev/sda2 rw\n",
                              "mnt:[4026532303]", "Tarvessa.exe"}}},
         "Tarvessa.exe"},
        // Before Linux 5.14 fdinfo gives no inode: the link text is what is left.
        {"no inode in fdinfo, the same path", {{"200", game({{"7", {asset, oldinfo(40)}}})}}, "Tarvessa.exe"},
        {"no inode in fdinfo, another path", {{"200", game({{"7", {asset + ".bak", oldinfo(40)}}})}}, std::nullopt},
        {"no inode in fdinfo, the name gone (the file replaced)",
         {{"200", game({{"7", {asset + " (deleted)", oldinfo(40)}}})}},
         std::nullopt},
        {"gone between its descriptor's link and its fdinfo",
         {{"200", game({{"7", {asset, std::nullopt}}})}},
         "Tarvessa.exe"},
        {"mapped only",
         {{"200",
           game({}, "7f2c1a000000-7f2c1a021000 r--s 00000000 00:2d 1311                       " + asset + "\n")}},
         "Tarvessa.exe"},
        {"mapped, by stat's device",
         {{"200", game({}, "7f2c1a000000-7f2c1a021000 r--s 00000000 00:34 1311 " + asset + "\n")}},
         "Tarvessa.exe"},
        {"mapped: the same inode on another device",
         {{"200",
           game({}, "7f2c1a000000-7f2c1a021000 r--s 00000000 08:01 1311 /usr/lib/x86_64-linux-gnu/libc.so.6\n")}},
         std::nullopt},
        {"mapped: the file replaced since, the old one still mapped",
         {{"200", game({}, "7f2c1a000000-7f2c1a021000 r--s 00000000 00:2d 1207 " + asset + " (deleted)\n")}},
         std::nullopt},
        {"this process's own descriptor and mapping",
         {{"100", game({{"5", {asset, info(40, 1311)}}},
                       "7f2c1a000000-7f2c1a021000 r--s 00000000 00:2d 1311 " + asset + "\n")}},
         std::nullopt},
        {"a process gone once listed, then the game",
         {{"150", std::nullopt}, {"200", game({{"7", {asset, info(40, 1311)}}})}},
         "Tarvessa.exe"},
        {"a process whose descriptors went while they were read, then the game",
         {{"150", fakeprocess{std::map<std::string, fakefd>{{"3", {std::nullopt, std::nullopt}}}, std::nullopt,
                              std::nullopt, std::nullopt, std::nullopt}},
          {"200", game({{"7", {asset, info(40, 1311)}}})}},
         "Tarvessa.exe"},
        {"a process not ours to look at",
         {{"1", fakeprocess{std::nullopt, std::nullopt, std::nullopt, std::nullopt, "systemd"}}},
         std::nullopt},
        {"the holder gone before its name was read",
         {{"200", fakeprocess{std::map<std::string, fakefd>{{"7", {asset, info(40, 1311)}}}, std::string(), hostmounts,
                              hostspace, std::nullopt}}},
         ""},
    };
    const heldfile file = gamefile();
    for (const scancase& c : cases) {
        fakeprocfs proc("100", c.processes);
        EXPECT_EQ(holderof(proc, file), c.holder) << c.name;
    }
}

// A file of an overlay (a container's, or Steam's runtime) is mapped as the file below it: only
// a mapping of its own tells what the other processes' maps name it by.
TEST(holders, AFileOfAnOverlayIsFoundMappedAsTheFileBelowIt) {
    const std::string mounts = "50 1 0:60 / / rw - overlay overlay rw,lowerdir=/l,upperdir=/u,workdir=/w\n";
    const std::string path = "/game/Data/sharedassets0.assets";
    const std::string maps = "7f2c1a000000-7f2c1a021000 r--s 00000000 08:03 77 " + path + "\n";
    fakeprocfs proc("100",
                    {{"200", fakeprocess{std::map<std::string, fakefd>(), maps, mounts, hostspace, "Tarvessa.exe"}}});
    const std::string ownfdinfo = info(50, 1311);
    EXPECT_EQ(holderof(proc, heldfilefrom({device(0, 60), 1311}, ownfdinfo, mounts, fileid{device(8, 3), 77}, path)),
              "Tarvessa.exe");
    EXPECT_EQ(holderof(proc, heldfilefrom({device(0, 60), 1311}, ownfdinfo, mounts, std::nullopt, path)), std::nullopt)
        << "found without the mapping's name of the file";
}

// What the kernel gives of this process's own descriptor: fdinfo's inode where the kernel gives
// one, stat's where not; and nothing of a mount that mountinfo does not list, or of a link text
// that names no path.
TEST(holders, TheFileIsNamedByWhatThisProcessCanLearnOfIt) {
    const fileid stated{device(0, 52), 1311};
    const fileid mounted{device(0, 45), 1311};
    const struct {
        const char* name;
        std::optional<std::string> fdinfo, mountinfo, link;
        std::vector<fileid> ids;
        std::optional<linkedname> named;
    } cases[] = {
        {"all of it", info(40, 1311), hostmounts, asset, {stated, mounted}, linkedname{asset, false}},
        {"no inode in fdinfo", oldinfo(40), hostmounts, asset, {stated, mounted}, linkedname{asset, false}},
        {"a mount not listed", info(41, 1311), hostmounts, asset, {stated}, linkedname{asset, false}},
        {"no fdinfo, no mountinfo, no link", std::nullopt, std::nullopt, std::nullopt, {stated}, std::nullopt},
        {"a link of no path", info(40, 1311), hostmounts, "anon_inode:[memfd]", {stated, mounted}, std::nullopt},
    };
    for (const auto& c : cases) {
        const heldfile file = heldfilefrom(stated, c.fdinfo, c.mountinfo, std::nullopt, c.link);
        EXPECT_EQ(file.ids, c.ids) << c.name;
        EXPECT_EQ(file.link, c.named) << c.name;
    }
}

}  // namespace
}  // namespace rvk

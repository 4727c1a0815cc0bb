// Other processes that have a file open, seen through /proc: Linux has no share modes, so a game
// running under wine or Proton reads its asset file while a native program writes it unless the
// writer looks for it first. Another process's file is never opened, read or stat-ed here: one
// on a network share or a FUSE file system that has stopped answering would stop this look for
// good (and a hard mount would not even let the player interrupt it). What is compared is what
// the kernel says of them: each mapping's device and inode, each descriptor's mount and inode
// (its fdinfo, the mount's device from the process's mountinfo) or, where the kernel gives no
// inode there, the descriptor's link text.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/files-holders-posix.h"
#include "platform/procfs-posix.h"

namespace rvk {
namespace {

// This process as /proc names it, whatever its number in the namespace /proc was mounted from.
const std::string self = "self";

// The mounts of other processes, read once for each mount namespace: a mount's id means
// something only in its own.
class mounttables {
public:
    explicit mounttables(procfs& proc) : proc_(proc) {}

    std::optional<std::uint64_t> device(const std::string& process, std::uint64_t mount) {
        const std::string ns = proc_.mountspace(process).value_or("process " + process);
        auto table = tables_.find(ns);
        if (table == tables_.end())
            table = tables_.emplace(ns, mountdevices(proc_.mountinfo(process).value_or(std::string()))).first;
        const auto m = table->second.find(mount);
        if (m == table->second.end()) return std::nullopt;
        return m->second;
    }

private:
    procfs& proc_;
    std::map<std::string, std::map<std::uint64_t, std::uint64_t>> tables_;
};

// Any of the process's descriptors is of the file.
bool hasopen(procfs& proc, const std::string& process, const heldfile& file, mounttables& mounts) {
    const auto fds = proc.descriptors(process);
    if (!fds) return false;  // gone, or not ours to look at
    for (const std::string& fd : *fds) {
        const std::optional<std::string> text = proc.fdlink(process, fd);
        const std::optional<linkedname> name = text ? linkedfile(*text) : std::nullopt;
        if (!name) continue;  // gone, or no file's
        const std::optional<std::string> info = proc.fdinfo(process, fd);
        const fdfields fields = info ? fdinfofields(*info) : fdfields{};
        if (fields.ino) {
            if (!file.hasinode(*fields.ino)) continue;
            if (const auto dev = fields.mount ? mounts.device(process, *fields.mount) : std::nullopt) {
                if (file.is({*dev, *fields.ino})) return true;
                continue;
            }
        }
        // A kernel that gives no inode there, or a mount the process's table does not list.
        if (file.link && *name == *file.link) return true;
    }
    return false;
}

// Any of the process's mappings is of the file.
bool hasmapped(procfs& proc, const std::string& process, const heldfile& file) {
    const auto maps = proc.maps(process);
    if (!maps) return false;
    const std::vector<mapping> all = mappings(*maps);
    return std::any_of(all.begin(), all.end(), [&](const mapping& m) { return m.file.ino != 0 && file.is(m.file); });
}

// The file of a page of fd mapped here: what another process's maps name it by.
std::optional<fileid> mappedfile(procfs& proc, int fd) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void* address = ::mmap(nullptr, page, PROT_READ, MAP_PRIVATE, fd, 0);
    if (address == MAP_FAILED) return std::nullopt;
    std::optional<fileid> id;
    if (const auto maps = proc.maps(self)) {
        const auto start = reinterpret_cast<std::uintptr_t>(address);
        for (const mapping& m : mappings(*maps))
            if (m.start == start && m.file.ino != 0) id = m.file;
    }
    ::munmap(address, page);
    return id;
}

}  // namespace

bool heldfile::is(const fileid& id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

bool heldfile::hasinode(std::uint64_t ino) const {
    return std::any_of(ids.begin(), ids.end(), [&](const fileid& id) { return id.ino == ino; });
}

heldfile heldfilefrom(const fileid& stated, const std::optional<std::string>& fdinfo,
                      const std::optional<std::string>& mountinfo, const std::optional<fileid>& mapped,
                      const std::optional<std::string>& link) {
    heldfile file;
    file.ids.push_back(stated);
    if (fdinfo) {
        const fdfields fields = fdinfofields(*fdinfo);
        if (fields.mount && mountinfo) {
            const auto mounts = mountdevices(*mountinfo);
            if (const auto m = mounts.find(*fields.mount); m != mounts.end())
                file.ids.push_back({m->second, fields.ino.value_or(stated.ino)});
        }
    }
    if (mapped) file.ids.push_back(*mapped);
    if (link) file.link = linkedfile(*link);
    return file;
}

std::optional<std::string> holderof(procfs& proc, const heldfile& file) {
    const std::string me = proc.self();
    mounttables mounts(proc);
    for (const std::string& process : proc.processes()) {
        if (process == me) continue;
        if (hasopen(proc, process, file, mounts) || hasmapped(proc, process, file))
            return proc.command(process).value_or(std::string());
    }
    return std::nullopt;
}

std::optional<std::string> heldelsewhere(int fd, const struct stat& st) {
    const auto proc = procfs::make();
    const std::string name = std::to_string(fd);
    const heldfile file =
        heldfilefrom({static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
                     proc->fdinfo(self, name), proc->mountinfo(self), mappedfile(*proc, fd), proc->fdlink(self, name));
    return holderof(*proc, file);
}

}  // namespace rvk

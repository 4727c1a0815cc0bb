// Other processes that have a file open, seen through /proc: Linux has no share modes, so a game
// running under wine or Proton reads its asset file while a native program writes it unless the
// writer looks for it first. Another process's file is never opened, read or stat-ed here: one
// on a network share or a FUSE file system that has stopped answering would stop this look for
// good (and a hard mount would not even let the player interrupt it). What is compared is what
// the kernel says of them: each mapping's device and inode, each descriptor's mount and inode
// (its fdinfo, the mount's device from the process's mountinfo) or, where the kernel gives no
// inode there, the descriptor's link text.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/files-holders.h"

namespace rvk {
namespace {

using number = unsigned long long;

// A file as the kernel's records name it.
struct fileid {
    number dev;
    number ino;
    bool operator==(const fileid&) const = default;
};

// A small file of /proc, whole; nothing when it cannot be read (the process has gone).
std::optional<std::string> readproc(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fd);
    return text;
}

std::optional<std::string> linktext(const std::string& path) {
    std::vector<char> buf(4096);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<std::size_t>(n));
        if (buf.size() > (1u << 20)) return std::nullopt;
        buf.resize(buf.size() * 2);
    }
}

// The number after "name:" at the start of a line of an fdinfo file.
std::optional<number> field(const std::string& info, const char* name) {
    const std::string key = std::string(name) + ":";
    for (std::size_t at = 0; at < info.size();) {
        const std::size_t end = std::min(info.find('\n', at), info.size());
        if (info.compare(at, key.size(), key) == 0) {
            const char* from = info.c_str() + at + key.size();
            char* to = nullptr;
            const number n = std::strtoull(from, &to, 10);
            if (to != from) return n;
            return std::nullopt;
        }
        at = end + 1;
    }
    return std::nullopt;
}

// The device of each mount by its number, from a process's mountinfo: "ID PARENT MAJ:MIN ...".
// The device is the file system's, the one the kernel names in mappings (on btrfs that is not
// always the one stat gives).
std::map<number, number> mountsof(const std::string& process) {
    std::map<number, number> mounts;
    const std::optional<std::string> text = readproc(process + "/mountinfo");
    if (!text) return mounts;
    for (std::size_t at = 0; at < text->size();) {
        const std::size_t end = std::min(text->find('\n', at), text->size());
        const std::string line = text->substr(at, end - at);
        number id = 0;
        unsigned major = 0, minor = 0;
        if (std::sscanf(line.c_str(), "%llu %*u %u:%u", &id, &major, &minor) == 3) mounts[id] = ::makedev(major, minor);
        at = end + 1;
    }
    return mounts;
}

// The names the kernel's records may give the file: the device and inode stat gives, the
// device of its mount with the inode of its descriptor, and those of a mapping of it (a file of
// an overlay is mapped as the file below it); and its descriptor's link text.
struct target {
    std::vector<fileid> ids;
    std::string link;

    bool is(const fileid& id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
    bool hasinode(number ino) const {
        return std::any_of(ids.begin(), ids.end(), [&](const fileid& id) { return id.ino == ino; });
    }
};

// The device and inode of the mapping that starts at address, in this process's maps.
std::optional<fileid> mappedat(const void* address) {
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return std::nullopt;
    std::optional<fileid> id;
    char* line = nullptr;
    std::size_t size = 0;
    const auto wanted = reinterpret_cast<number>(address);
    while (!id && ::getline(&line, &size, maps) > 0) {
        number start = 0, ino = 0;
        unsigned major = 0, minor = 0;
        if (std::sscanf(line, "%llx-%*x %*s %*s %x:%x %llu", &start, &major, &minor, &ino) == 4 && start == wanted)
            id = fileid{::makedev(major, minor), ino};
    }
    std::free(line);
    std::fclose(maps);
    return id;
}

target targetof(int fd, const struct stat& st) {
    target t;
    t.ids.push_back({static_cast<number>(st.st_dev), static_cast<number>(st.st_ino)});
    const std::string self = "/proc/self";
    if (const auto info = readproc(self + "/fdinfo/" + std::to_string(fd))) {
        const auto mount = field(*info, "mnt_id");
        const number ino = field(*info, "ino").value_or(static_cast<number>(st.st_ino));
        if (mount) {
            const auto mounts = mountsof(self);
            if (const auto m = mounts.find(*mount); m != mounts.end()) t.ids.push_back({m->second, ino});
        }
    }
    const long page = ::sysconf(_SC_PAGESIZE);
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(page), PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped != MAP_FAILED) {
        if (const auto id = mappedat(mapped); id && id->ino != 0) t.ids.push_back(*id);
        ::munmap(mapped, static_cast<std::size_t>(page));
    }
    t.link = linktext(self + "/fd/" + std::to_string(fd)).value_or(std::string());
    return t;
}

// The mounts of other processes, read once for each mount namespace.
class mounttables {
public:
    std::optional<number> device(const std::string& process, number mount) {
        const std::string ns = linktext(process + "/ns/mnt").value_or(process);
        auto table = tables_.find(ns);
        if (table == tables_.end()) table = tables_.emplace(ns, mountsof(process)).first;
        const auto m = table->second.find(mount);
        if (m == table->second.end()) return std::nullopt;
        return m->second;
    }

private:
    std::map<std::string, std::map<number, number>> tables_;
};

// Any of the process's descriptors is of the file.
bool hasopen(const std::string& process, const target& file, mounttables& mounts) {
    const std::string folder = process + "/fd";
    DIR* d = ::opendir(folder.c_str());
    if (!d) return false;  // gone, or not ours to look at
    bool found = false;
    while (!found) {
        const dirent* e = ::readdir(d);
        if (!e) break;
        if (e->d_name[0] == '.') continue;
        // Pipes, sockets and the kernel's own objects have no path; only a file's link starts with '/'.
        const std::optional<std::string> link = linktext(folder + "/" + e->d_name);
        if (!link || !link->starts_with("/")) continue;
        const std::optional<std::string> info = readproc(process + "/fdinfo/" + e->d_name);
        const std::optional<number> ino = info ? field(*info, "ino") : std::nullopt;
        const std::optional<number> mount = info ? field(*info, "mnt_id") : std::nullopt;
        if (ino && mount) {
            if (!file.hasinode(*ino)) continue;
            if (const auto dev = mounts.device(process, *mount)) {
                found = file.is({*dev, *ino});
                continue;
            }
        }
        // A kernel that gives no inode there, or a mount the process's table no longer lists.
        found = !file.link.empty() && *link == file.link;
    }
    ::closedir(d);
    return found;
}

// Any of the process's mappings is of the file. A line reads "start-end perms offset MAJ:MIN
// inode path".
bool hasmapped(const std::string& process, const target& file) {
    std::FILE* maps = std::fopen((process + "/maps").c_str(), "re");
    if (!maps) return false;
    bool found = false;
    char* line = nullptr;
    std::size_t size = 0;
    while (!found && ::getline(&line, &size, maps) > 0) {
        unsigned major = 0, minor = 0;
        number ino = 0;
        if (std::sscanf(line, "%*s %*s %*s %x:%x %llu", &major, &minor, &ino) < 3 || ino == 0) continue;
        found = file.is({::makedev(major, minor), ino});
    }
    std::free(line);
    std::fclose(maps);
    return found;
}

std::string commandof(const std::string& process) {
    std::string name = readproc(process + "/comm").value_or(std::string());
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

}  // namespace

std::optional<std::string> heldelsewhere(int fd, const struct stat& st) {
    const target file = targetof(fd, st);
    DIR* proc = ::opendir("/proc");
    if (!proc) return std::nullopt;
    const long self = static_cast<long>(::getpid());
    mounttables mounts;
    std::optional<std::string> holder;
    while (!holder) {
        const dirent* e = ::readdir(proc);
        if (!e) break;
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || pid == self) continue;
        const std::string process = std::string("/proc/") + e->d_name;
        if (hasopen(process, file, mounts) || hasmapped(process, file)) holder = commandof(process);
    }
    ::closedir(proc);
    return holder;
}

}  // namespace rvk

// Other processes that have a file open, seen through /proc: Linux has no share modes, so a game
// running under wine or Proton reads its asset file while a native program writes it unless the
// writer looks for it first.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files-holders.h"

namespace rvk {
namespace {

bool same(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Any of the process's descriptors leads to the file.
bool hasopen(const std::string& process, const struct stat& file) {
    const std::string folder = process + "/fd";
    DIR* d = ::opendir(folder.c_str());
    if (!d) return false;  // gone, or not ours to look at
    bool found = false;
    while (!found) {
        const dirent* e = ::readdir(d);
        if (!e) break;
        if (e->d_name[0] == '.') continue;
        struct stat st;
        found = ::stat((folder + "/" + e->d_name).c_str(), &st) == 0 && same(st, file);
    }
    ::closedir(d);
    return found;
}

// Any of the process's mappings is of the file. A line reads "start-end perms offset MAJ:MIN
// inode path"; some file systems (btrfs subvolumes, overlays) show another device there than
// stat does, so a line with the file's inode and another device counts when its path leads to the
// file.
bool hasmapped(const std::string& process, const struct stat& file) {
    std::FILE* maps = std::fopen((process + "/maps").c_str(), "re");
    if (!maps) return false;
    bool found = false;
    char* line = nullptr;
    std::size_t size = 0;
    while (!found && ::getline(&line, &size, maps) > 0) {
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        int pathat = 0;
        if (std::sscanf(line, "%*s %*s %*s %x:%x %llu %n", &major, &minor, &inode, &pathat) < 3) continue;
        if (inode == 0 || inode != static_cast<unsigned long long>(file.st_ino)) continue;
        if (::makedev(major, minor) == file.st_dev) {
            found = true;
            break;
        }
        std::string path = line + pathat;
        while (!path.empty() && path.back() == '\n') path.pop_back();
        struct stat st;
        found = path.starts_with("/") && ::stat(path.c_str(), &st) == 0 && same(st, file);
    }
    std::free(line);
    std::fclose(maps);
    return found;
}

}  // namespace

bool heldelsewhere(const struct stat& st) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    const long self = static_cast<long>(::getpid());
    bool found = false;
    while (!found) {
        const dirent* e = ::readdir(proc);
        if (!e) break;
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || pid == self) continue;
        const std::string process = std::string("/proc/") + e->d_name;
        found = hasopen(process, st) || hasmapped(process, st);
    }
    ::closedir(proc);
    return found;
}

}  // namespace rvk

// Between the POSIX files and the look at other processes.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/procfs-posix.h"

namespace rvk {

// Whether a process other than this one has the file open on fd (whose fstat is st) open or
// mapped, as far as the system lets this user look: the name of the first such process found
// (its command name as the system keeps it, empty when that is gone), nothing when there is none.
// Only the kernel's own records of the other processes are read (their mappings, their
// descriptors' mounts, inodes and link texts): nothing of theirs is opened or stat-ed, so the
// look itself touches no file system where another process has a file. It may still wait on a
// process: the kernel gives a process's maps under that process's lock of its memory map, and
// one stuck with that lock held or asked for (a thread of it in mmap, or faulting in a page, on a
// file system that has stopped answering) keeps the read of its maps waiting as long. Where the
// file is watched (watchedfile.h, as the game file is) the look then costs the watch's bound, and
// the file is told as stalled.
// Processes the user may not look at are passed over.
std::optional<std::string> heldelsewhere(int fd, const struct stat& st);

// The names the kernel's records may give a file this process holds: the device and inode stat
// gives, the device of its mount with the inode of its descriptor (on btrfs not always stat's
// device), those of a mapping of it (a file of an overlay is mapped as the file below it); and
// its descriptor's link text, where that names a path.
struct heldfile {
    std::vector<fileid> ids;
    std::optional<linkedname> link;

    bool is(const fileid& id) const;
    bool hasinode(std::uint64_t ino) const;
};

// The held file from this process's records of it: stat's device and inode, its descriptor's
// fdinfo and link text, this process's mountinfo and the file of a mapping of it (each nothing
// where it could not be had).
heldfile heldfilefrom(const fileid& stated, const std::optional<std::string>& fdinfo,
                      const std::optional<std::string>& mountinfo, const std::optional<fileid>& mapped,
                      const std::optional<std::string>& link);

// heldelsewhere's look over the processes proc lists, for a file described as above.
std::optional<std::string> holderof(procfs& proc, const heldfile& file);

}  // namespace rvk

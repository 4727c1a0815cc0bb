// Between the POSIX files and the look at other processes.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace rvk {

// Whether a process other than this one has the file open on fd (whose fstat is st) open or
// mapped, as far as the system lets this user look: the name of the first such process found
// (its command name as the system keeps it, empty when that is gone), nothing when there is none.
// Only the kernel's own records of the other processes are read (their mappings, their
// descriptors' mounts, inodes and link texts): nothing of theirs is opened or stat-ed, so a file
// system that has stopped answering where another process has a file cannot stop the look.
// Processes the user may not look at are passed over.
std::optional<std::string> heldelsewhere(int fd, const struct stat& st);

}  // namespace rvk

// Between the POSIX files and the look at other processes.
#pragma once

#include <sys/stat.h>

namespace rvk {

// Whether a process other than this one has the file of st open or mapped, as far as the system
// lets this user look: each process's descriptors, followed to their files, and its mappings, by
// device and inode. Processes the user may not look at are passed over.
bool heldelsewhere(const struct stat& st);

}  // namespace rvk

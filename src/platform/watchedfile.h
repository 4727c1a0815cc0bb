// The asset file watched for a disk that stops answering: a network drive whose connection has
// gone, a FUSE server gone quiet, a removable disk pulled out. A call that waits on such a disk in
// the kernel cannot be interrupted, so every call that may wait on the file's disk is made on a
// thread of the file's own, and the caller waits for it only so long.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/files.h"

namespace rvk {

// Opens the file by open (which tells why it could not, as a file system's lasterror does) on a
// thread of its own (startthread's, which takes no interrupt), and hands out the file
// seen through that thread. When the open, or any later call but write and flush, has not
// returned within bound, the file is stalled for good: that call and every one after it fail at
// once (a read gives -1, startwrite refuses with filecause::stalled, stamp gives an empty stamp)
// and stalled() says so. The thread that waits on the disk is left behind with the file and its
// own buffer, so that nothing of the caller's is touched when the disk answers at last; it closes
// the file then. Null when the open failed or stalled, with why set.
// Callers on several threads take their turns at the file in the order they came; told, when
// given, hears how many callers hold or wait for a turn each time that changes, on the caller's
// thread and under the file's own lock (so it must not call the file): for a test that must know
// a caller is waiting before it lets the disk answer.
using fileopener = std::function<std::unique_ptr<updatefile>(fileerror& why)>;
using turnswatch = std::function<void(std::uint64_t callers)>;
std::unique_ptr<updatefile> openwatched(const fileopener& open, std::chrono::milliseconds bound, fileerror& why,
                                        turnswatch told = {});

}  // namespace rvk

// Looks at places that may never answer (a network share that has gone away, a FUSE server
// gone quiet, a disk that does not wake), side by side, each within a bound.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rvk {

class lookout {
public:
    // One look: what it found, as bytes of the caller's own form.
    using job = std::function<std::string()>;

    virtual ~lookout() = default;
    // Runs the jobs side by side and waits for them until bound has passed: the bytes each
    // returned, in the jobs' order, nothing for each that had not returned by then (or failed).
    // A job that has not returned is left behind, never waited for again; it must touch
    // nothing of the caller's that may go away.
    virtual std::vector<std::optional<std::string>> look(std::vector<job> jobs, std::chrono::milliseconds bound) = 0;

    // This system's. On POSIX systems each job runs in a process of its own, which shares
    // nothing with the caller: a thread that waits in the kernel for a file system that never
    // answers could not be stopped, and would keep the program from ever ending. On Windows a
    // thread for each.
    static lookout& system();
    // In this process, a thread for each job, for jobs that must work on the caller's memory.
    static lookout& threads();
};

// Starts body on a thread that nobody waits for or joins, as the thread lookout leaves a slow job
// behind; false when the system has no thread to give. This system's own threads: MinGW's POSIX
// threads lose a thread now and then when one is detached as it ends, another being started
// (it runs another thread's job, or none, or crashes).
bool startunjoined(std::function<void()> body);

}  // namespace rvk

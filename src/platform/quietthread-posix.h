// The signals a thread of this system's own never takes, for the POSIX sources that start one or
// put an interrupt off for a moment.
#pragma once

#include <csignal>

namespace rvk {

// Every signal but those a fault of the thread's own raises (SIGSEGV and its kind, which cannot
// wait), blocked in this thread for as long as this lives: an interrupt that arrives meanwhile
// waits for the main thread to take it, and a thread started meanwhile starts with the same mask.
class outsideblocked {
public:
    outsideblocked();
    ~outsideblocked();
    outsideblocked(const outsideblocked&) = delete;
    outsideblocked& operator=(const outsideblocked&) = delete;

private:
    sigset_t saved_{};
};

}  // namespace rvk

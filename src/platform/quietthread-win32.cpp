// Threads on Windows: threads of the system's own (CreateThread), not MinGW's POSIX threads, whose
// records a thread detached as it ends can leave shared by two threads (it then runs another's
// body, or none, or crashes). Windows hands the console's control events to a thread of its own,
// so no thread started here takes one.
#include "platform/quietthread.h"

#include <new>

#include <windows.h>

namespace rvk {
namespace {

DWORD WINAPI runbody(void* p) noexcept {
    const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(p));
    (*body)();
    return 0;
}

}  // namespace

struct quietthread::running {
    explicit running(HANDLE h) : thread(h) {}
    ~running() {
        if (thread) ::CloseHandle(thread);
    }
    running(const running&) = delete;
    running& operator=(const running&) = delete;
    HANDLE thread;
};

void quietthread::join() {
    if (running_) ::WaitForSingleObject(running_->thread, INFINITE);
    running_.reset();
}

bool quietthread::letgo() {
    if (!running_) return false;
    running_.reset();  // the handle closed: the thread runs on, its own
    return true;
}

quietthread startthread(std::function<void()> body) {
    // Everything that may run out of memory is had before the thread starts: a thread is never
    // left running with nobody holding it, and no memory means no thread, body not called.
    try {
        auto owned = std::make_unique<std::function<void()>>(std::move(body));
        auto r = std::make_shared<quietthread::running>(nullptr);
        r->thread = ::CreateThread(nullptr, 0, runbody, owned.get(), 0, nullptr);
        if (!r->thread) return {};
        static_cast<void>(owned.release());  // the thread's own now: runbody deletes it
        return quietthread(std::move(r));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace rvk

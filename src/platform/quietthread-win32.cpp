// Threads on Windows: threads of the system's own (CreateThread), not MinGW's POSIX threads, whose
// records a thread detached as it ends can leave shared by two threads (it then runs another's
// body, or none, or crashes). Windows hands the console's control events to a thread of its own,
// so no thread started here takes one.
#include "platform/quietthread.h"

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
    ~running() { ::CloseHandle(thread); }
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
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    const HANDLE thread = ::CreateThread(nullptr, 0, runbody, owned.get(), 0, nullptr);
    if (!thread) return {};
    static_cast<void>(owned.release());  // the thread's own now: runbody deletes it
    return quietthread(std::make_shared<quietthread::running>(thread));
}

}  // namespace rvk

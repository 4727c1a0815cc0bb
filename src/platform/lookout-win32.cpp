// Windows ends a process whatever its other threads wait for: a thread left waiting on a share
// that has gone away does not keep the program from ending.
#include <windows.h>

#include <exception>
#include <memory>

#include "platform/lookout.h"

namespace rvk {
namespace {

DWORD WINAPI unjoined(void* p) {
    const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(p));
    try {
        (*body)();
    } catch (...) {}  // a look's failure is its own, which finds nothing
    return 0;
}

}  // namespace

// No probes here: every look is a thread of this process.
std::optional<int> answerprobe(int, char**, const lookout::answerer&) { return std::nullopt; }

// Windows hands the console's control events to a thread of its own, never to this one.
bool startunjoined(std::function<void()> body) {
    // A thread of Windows' own, its handle let go at once: nothing of MinGW's thread records,
    // which a thread detached as it ends can leave shared by two threads.
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    const HANDLE thread = ::CreateThread(nullptr, 0, unjoined, owned.get(), 0, nullptr);
    if (!thread) return false;
    static_cast<void>(owned.release());  // the thread's own now: unjoined deletes it
    ::CloseHandle(thread);
    return true;
}

lookout& lookout::system() { return threads(); }

}  // namespace rvk

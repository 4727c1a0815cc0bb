// Interrupts on Windows: the console's control events, which Windows delivers on a thread of
// its own. Ctrl-C and Ctrl-Break end the process with the status a Ctrl-C gives; while the
// write holds interrupts they are noted and acted on when the hold ends. Closing the console
// window cannot be put off past the few seconds Windows allows, so its handler waits for the
// hold to end (the write takes well under that) and then ends the process.
#include "platform/interrupts.h"

#include <atomic>

#include <windows.h>

#include "platform/interrupts-undo.h"

namespace rvk {
namespace {

constexpr UINT ctrlcstatus = 0xC000013AU;  // STATUS_CONTROL_C_EXIT

std::atomic<int> holds{0};
std::atomic<bool> pending{false};
HANDLE released = nullptr;  // set while no hold is in place

[[noreturn]] void end() {
    static std::atomic<bool> ending{false};
    if (!ending.exchange(true)) {
        runundos();
        ExitProcess(ctrlcstatus);
    }
    for (;;) Sleep(INFINITE);  // the other thread is ending the process
}

BOOL WINAPI oncontrol(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (holds.load() > 0) {
            pending = true;
            return TRUE;
        }
        end();
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        pending = true;
        if (released) WaitForSingleObject(released, 4000);
        end();
    default: return FALSE;
    }
}

class win32interrupts final : public interrupts {
public:
    win32interrupts() {
        released = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        SetConsoleCtrlHandler(oncontrol, TRUE);
    }
    void hold() override {
        if (holds.fetch_add(1) == 0 && released) ResetEvent(released);
    }
    void release() override {
        if (holds.fetch_sub(1) != 1) return;
        if (released) SetEvent(released);
        if (pending.exchange(false)) end();
    }
    // Control events come on a thread of their own; no thread of the program takes them.
};

}  // namespace

interrupts& interrupts::system() {
    static win32interrupts i;
    return i;
}

}  // namespace rvk

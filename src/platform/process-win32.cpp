#include "platform/process.h"

#include <windows.h>

namespace rvk {

void startprocess() {
    // Every DLL loaded from here on, by the program or by a library on its behalf (winmm's
    // drivers, the run-time library's helpers), comes from the system folder alone: never from
    // the program's folder or the current one, the game folder, where mod loaders and other
    // users put DLLs of the same names. What the program imports at its start are DLLs that
    // Windows always takes from the system folder. The call came with Windows 8 (and an update
    // of Windows 7), so it is looked up; without it, the current folder is at least taken out
    // of the search.
    using setdefault = BOOL(WINAPI*)(DWORD flags);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC found = kernel ? GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr;
    // GetProcAddress answers with a generic function pointer; this one has the signature above.
    auto set = reinterpret_cast<setdefault>(reinterpret_cast<void*>(found));
    if (!set || !set(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
}

void takeconsolewindow() {
    // Explorer gives a console program a console window of its own when it is double-clicked.
}

}  // namespace rvk

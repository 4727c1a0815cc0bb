/* A winmm.dll as a mod loader or another user would leave it in a game folder: loaded into a
 * program, it leaves a mark beside itself (its own path with ".ran" appended) before the
 * program runs on. Its mciSendStringW fails every command. */
#define WIN32_LEAN_AND_MEAN /* no mmsystem.h: this file defines mciSendStringW itself */
#include <windows.h>

static void leavemark(HINSTANCE self) {
    wchar_t path[MAX_PATH + 8];
    DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    lstrcpyW(path + n, L".ran");
    HANDLE mark = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) leavemark(self);
    return TRUE;
}

/* The call as winmm declares it, though this one never writes a reply. */
/* NOLINTNEXTLINE(readability-non-const-parameter) */
__declspec(dllexport) DWORD WINAPI mciSendStringW(const wchar_t* command, wchar_t* reply, UINT length, HWND notify) {
    (void)command;
    (void)reply;
    (void)length;
    (void)notify;
    return 263; /* MCIERR_INVALID_DEVICE_NAME */
}

/* A program planted in a game folder under a command's name (mode.exe, mode.com): run, it
 * leaves a mark beside itself (its own path with ".ran" appended). */
#include <windows.h>

int main(void) {
    wchar_t path[MAX_PATH + 8];
    DWORD n = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    lstrcpyW(path + n, L".ran");
    HANDLE mark = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
    return 0;
}

/* A program that stands in for a running game: it holds a file open with the share mode it is
 * given (1 read, 3 read and write, 7 also delete), or maps it and closes it, or holds nothing and
 * only runs. Once it holds what it was asked to, it writes its process id to the file READY, and
 * it runs until READY is gone (or for five minutes at most, so that it never outlives a test that
 * failed).
 *
 * usage: holder READY                   runs, holding nothing
 *        holder READY FILE SHARE        holds FILE open with share mode SHARE
 *        holder READY FILE SHARE map    maps FILE, then closes the file and the mapping */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 4 && argc != 5) return 2;
    if (argc >= 4) {
        const DWORD share = (DWORD)wcstoul(argv[3], NULL, 10);
        HANDLE file = CreateFileW(argv[2], GENERIC_READ, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file == INVALID_HANDLE_VALUE) return 3;
        if (argc == 5) {
            HANDLE mapping = CreateFileMappingW(file, NULL, PAGE_READONLY, 0, 0, NULL);
            if (!mapping || !MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4096)) return 4;
            CloseHandle(mapping);
            CloseHandle(file);
        }
    }
    /* Written whole under another name first: READY never exists without the id in it. */
    wchar_t part[MAX_PATH + 8];
    if (wcslen(argv[1]) >= MAX_PATH) return 5;
    wcscpy(part, argv[1]);
    wcscat(part, L".part");
    HANDLE ready = CreateFileW(part, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (ready == INVALID_HANDLE_VALUE) return 5;
    char pid[16];
    DWORD put = 0;
    WriteFile(ready, pid, (DWORD)snprintf(pid, sizeof pid, "%lu", GetCurrentProcessId()), &put, NULL);
    CloseHandle(ready);
    if (!MoveFileExW(part, argv[1], MOVEFILE_REPLACE_EXISTING)) return 5;
    for (int i = 0; i < 3000 && GetFileAttributesW(argv[1]) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
    return 0;
}

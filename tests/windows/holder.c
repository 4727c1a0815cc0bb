/* A program that stands in for a running game or a virus scanner: it holds a file open with the
 * share mode it is given (1 read, 3 read and write, 7 also delete), maps it as well, or maps it
 * and closes it, or holds nothing and only runs. Once it holds what it was asked to, it writes
 * its process id to the file READY, and it runs until READY is gone (or for five minutes at most,
 * so that it never outlives a test that failed).
 *
 * usage: holder READY                   runs, holding nothing
 *        holder READY FILE SHARE        holds FILE open with share mode SHARE
 *        holder READY FILE SHARE view   holds FILE open so and a view of it
 *        holder READY FILE SHARE map    maps FILE, then closes the file and the mapping
 *
 * Any but the first may end with "after GO MS": once the file GO exists, it waits for the hold
 * that keeps writers out of FILE to go (the installer's, which it lets go of right before it
 * takes the file for its write), then MS milliseconds later deletes GO and lets go of FILE
 * (closes it, unmaps it) and runs on. That hold is seen by opening FILE for writing, which the
 * installer's hold refuses, so SHARE must let writers in (3 or 7). Status 6: the hold never went,
 * or GO could not be deleted. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

/* Waits, up to five minutes, for a writer to get into file: for every hold that keeps writers
 * out to have gone. The writer's handle is closed at once, so it stands in nobody's way. */
static int writerletin(const wchar_t* file) {
    for (int i = 0; i < 150000; ++i) {
        HANDLE h = CreateFileW(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return 1;
        }
        if (GetLastError() != ERROR_SHARING_VIOLATION) return 0;
        Sleep(2);
    }
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc < 2 || argc == 3) return 2;
    int at = 4, map = 0, view = 0;
    const wchar_t* go = NULL;
    DWORD after = 0;
    if (argc > at && (wcscmp(argv[at], L"map") == 0 || wcscmp(argv[at], L"view") == 0)) {
        map = 1;
        view = wcscmp(argv[at], L"view") == 0;
        ++at;
    }
    if (argc == at + 3 && wcscmp(argv[at], L"after") == 0) {
        go = argv[at + 1];
        after = (DWORD)wcstoul(argv[at + 2], NULL, 10);
        at += 3;
    }
    if (argc > 2 && argc != at) return 2;
    HANDLE file = INVALID_HANDLE_VALUE, mapping = NULL;
    const void* seen = NULL;
    if (argc > 2) {
        const DWORD share = (DWORD)wcstoul(argv[3], NULL, 10);
        file = CreateFileW(argv[2], GENERIC_READ, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file == INVALID_HANDLE_VALUE) return 3;
        if (map) {
            mapping = CreateFileMappingW(file, NULL, PAGE_READONLY, 0, 0, NULL);
            if (!mapping || !(seen = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4096))) return 4;
            if (!view) {
                CloseHandle(mapping);
                CloseHandle(file);
                mapping = NULL;
                file = INVALID_HANDLE_VALUE;
            }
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
    if (go) {
        for (int i = 0; i < 30000 && GetFileAttributesW(go) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(10);
        if (!writerletin(argv[2])) return 6;
        Sleep(after);
        if (!DeleteFileW(go)) return 6;
        if (seen) UnmapViewOfFile(seen);
        if (mapping) CloseHandle(mapping);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    for (int i = 0; i < 3000 && GetFileAttributesW(argv[1]) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
    return 0;
}

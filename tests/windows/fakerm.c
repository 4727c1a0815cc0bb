/* A Restart Manager for tests, put in place of the system's own in a wine prefix of a test's own
 * (wine's own names nobody). It answers as Windows documents these calls and lists, as using
 * every file registered: the calling process itself (as Windows lists the installer for its own
 * handle) and each process whose id is in RVK_FAKERM_PIDS (ids separated by commas; an id written
 * ID:FILE is listed only while FILE exists, for a holder that lets go by deleting it). It writes the
 * name of every file registered, one a line in UTF-8, to the file RVK_FAKERM_LOG names. With
 * RVK_FAKERM_FAIL set, RmGetList fails with ERROR_ACCESS_DENIED. */
#include <windows.h>

#include <restartmanager.h>
#include <stdlib.h>
#include <wchar.h>

#define SESSION 7

static DWORD users[64];
static UINT nusers;

static void findusers(void) {
    wchar_t list[512];
    nusers = 0;
    users[nusers++] = GetCurrentProcessId();
    DWORD n = GetEnvironmentVariableW(L"RVK_FAKERM_PIDS", list, 512);
    if (n == 0 || n >= 512) return;
    for (wchar_t *p = list, *end; *p && nusers < 64; p = *end ? end + 1 : end) {
        const unsigned long pid = wcstoul(p, &end, 10);
        if (end == p) break;
        int listed = 1;
        if (*end == L':') {
            wchar_t* file = end + 1;
            end = wcschr(file, L',');
            if (!end) end = file + wcslen(file);
            const wchar_t after = *end;
            *end = L'\0';
            listed = GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES;
            *end = after;
        }
        if (listed) users[nusers++] = (DWORD)pid;
    }
}

/* The calls as restartmanager.h declares them, their parameters named in this file's own way. */
/* NOLINTBEGIN(readability-inconsistent-declaration-parameter-name) */
__declspec(dllexport) DWORD WINAPI RmStartSession(DWORD* session, DWORD flags, WCHAR key[]) {
    if (!session || flags != 0 || !key) return ERROR_INVALID_PARAMETER;
    *session = SESSION;
    lstrcpyW(key, L"0123456789abcdef0123456789abcdef");
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI RmRegisterResources(DWORD session, UINT nfiles, LPCWSTR files[], UINT napps,
                                                       RM_UNIQUE_PROCESS apps[], UINT nservices, LPCWSTR services[]) {
    (void)apps;
    (void)services;
    if (session != SESSION) return ERROR_INVALID_HANDLE;
    if (napps || nservices) return ERROR_INVALID_PARAMETER;
    wchar_t logname[1024];
    DWORD n = GetEnvironmentVariableW(L"RVK_FAKERM_LOG", logname, 1024);
    if (n == 0 || n >= 1024) return ERROR_SUCCESS;
    HANDLE log =
        CreateFileW(logname, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (log == INVALID_HANDLE_VALUE) return ERROR_SUCCESS;
    for (UINT i = 0; i < nfiles; ++i) {
        char line[4096];
        int len = WideCharToMultiByte(CP_UTF8, 0, files[i], -1, line, sizeof line - 1, NULL, NULL);
        if (len <= 0) continue;
        line[len - 1] = '\n';
        DWORD put;
        WriteFile(log, line, (DWORD)len, &put, NULL);
    }
    CloseHandle(log);
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI
    RmGetList(DWORD session, UINT* needed, UINT* count, RM_PROCESS_INFO apps[], LPDWORD reasons) {
    if (session != SESSION) return ERROR_INVALID_HANDLE;
    if (!needed || !count || !reasons || (*count && !apps)) return ERROR_INVALID_PARAMETER;
    if (GetEnvironmentVariableW(L"RVK_FAKERM_FAIL", NULL, 0)) return ERROR_ACCESS_DENIED;
    findusers();
    *needed = nusers;
    *reasons = RmRebootReasonNone;
    if (*count < nusers) {
        *count = 0;
        return ERROR_MORE_DATA;
    }
    for (UINT i = 0; i < nusers; ++i) {
        RM_PROCESS_INFO* a = &apps[i];
        ZeroMemory(a, sizeof *a);
        a->Process.dwProcessId = users[i];
        lstrcpyW(a->strAppName, L"Fake App Name");
        a->ApplicationType = RmUnknownApp;
    }
    *count = nusers;
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI RmEndSession(DWORD session) {
    return session == SESSION ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
/* NOLINTEND(readability-inconsistent-declaration-parameter-name) */

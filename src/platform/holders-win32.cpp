// Other programs that use the asset file or run from the game's folder, seen through the Restart
// Manager and a snapshot of the processes, and the wait for one that lets go of the file.
#include "platform/holders-win32.h"
#include "platform/pathnames-win32.h"
#include "platform/utf8-win32.h"

#include <algorithm>
#include <vector>

#include <windows.h>

#include <restartmanager.h>
#include <tlhelp32.h>

namespace rvk {
namespace {

bool samenames(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring_view filenameof(std::wstring_view path) {
    const std::size_t at = path.find_last_of(L"\\/");
    return at == std::wstring_view::npos ? path : path.substr(at + 1);
}

// The folder as the file system names it, through junctions and links and with its long names:
// a game started through one name of its folder and an installer started through another are in
// the same place.
std::wstring finalfolder(const std::wstring& folder) {
    HANDLE h = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::wstring path = finalpath(h);
    CloseHandle(h);
    return path;
}

// The full path of a process's program file; empty when the process is gone or not ours to ask.
std::wstring imageof(DWORD pid) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!h) return {};
    std::wstring path(32768, L'\0');
    DWORD n = static_cast<DWORD>(path.size());
    const bool ok = QueryFullProcessImageNameW(h, 0, path.data(), &n);
    CloseHandle(h);
    if (!ok) return {};
    path.resize(n);
    return path;
}

struct restartmanager {
    decltype(&RmStartSession) start = nullptr;
    decltype(&RmRegisterResources) registerfiles = nullptr;
    decltype(&RmGetList) list = nullptr;
    decltype(&RmEndSession) end = nullptr;
};

template <class fn>
fn find(HMODULE m, const char* name) {
    // GetProcAddress answers with a generic function pointer; this one has the signature of fn.
    return reinterpret_cast<fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// rstrtmgr.dll is no DLL that Windows always takes from its own folder: a copy beside the program
// or in the game's folder, where mod loaders put DLLs, would be loaded in its place. It is taken
// from the system folder alone, or not at all (a Windows 7 without the search flags).
const restartmanager* loadrestartmanager() {
    static const restartmanager rm = [] {
        restartmanager r;
        HMODULE m = LoadLibraryExW(L"rstrtmgr.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!m) return r;
        r.start = find<decltype(r.start)>(m, "RmStartSession");
        r.registerfiles = find<decltype(r.registerfiles)>(m, "RmRegisterResources");
        r.list = find<decltype(r.list)>(m, "RmGetList");
        r.end = find<decltype(r.end)>(m, "RmEndSession");
        return r;
    }();
    return rm.start && rm.registerfiles && rm.list && rm.end ? &rm : nullptr;
}

// The processes that use the file, as the Restart Manager lists them; none when it fails.
std::vector<RM_PROCESS_INFO> users(const std::wstring& file) {
    const restartmanager* rm = loadrestartmanager();
    if (!rm || file.empty()) return {};
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (rm->start(&session, 0, key) != ERROR_SUCCESS) return {};
    std::vector<RM_PROCESS_INFO> list;
    LPCWSTR files[] = {file.c_str()};
    DWORD result = rm->registerfiles(session, 1, files, 0, nullptr, 0, nullptr);
    UINT count = 0;
    // The list may grow between asking its length and fetching it: then ERROR_MORE_DATA again.
    for (int tries = 0; result == ERROR_SUCCESS && tries < 8; ++tries) {
        UINT needed = 0;
        DWORD reasons = 0;
        count = static_cast<UINT>(list.size());
        result = rm->list(session, &needed, &count, list.empty() ? nullptr : list.data(), &reasons);
        if (result != ERROR_MORE_DATA) break;
        list.resize(std::size_t{needed} + 4);
        result = ERROR_SUCCESS;
        count = 0;
    }
    rm->end(session);
    list.resize(result == ERROR_SUCCESS && count <= list.size() ? count : 0);
    return list;
}

// A program other than this one whose program file lies in one of the folders: its path.
std::wstring findin(const std::vector<std::wstring>& folders, DWORD self) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return {};
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    std::wstring found;
    for (bool more = Process32FirstW(snapshot, &entry); more && found.empty();
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self || entry.th32ProcessID == 0) continue;
        const std::wstring image = imageof(entry.th32ProcessID);
        for (const std::wstring& folder : folders)
            if (!image.empty() && liesin(folder, image)) found = image;
    }
    CloseHandle(snapshot);
    return found;
}

}  // namespace

bool liesin(std::wstring_view folderpath, std::wstring_view filepath) {
    const std::wstring folderplain = plain(folderpath), pathplain = plain(filepath);
    std::wstring_view folder = folderplain, path = pathplain;
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.remove_suffix(1);
    if (folder.empty() || path.size() <= folder.size() + 1) return false;
    const wchar_t after = path[folder.size()];
    return (after == L'\\' || after == L'/') && samenames(folder, path.substr(0, folder.size()));
}

std::string runningin(const std::wstring& folder) {
    std::vector<std::wstring> folders;
    const std::wstring full = fullpath(folder);
    for (std::wstring f : {full, finalfolder(full)})
        if (!f.empty()) folders.push_back(std::move(f));
    return encode(filenameof(findin(folders, GetCurrentProcessId())));
}

std::string userof(const std::wstring& file) {
    const DWORD self = GetCurrentProcessId();
    // The Restart Manager wants the file's full path.
    for (const RM_PROCESS_INFO& user : users(fullpath(file))) {
        if (user.Process.dwProcessId == self) continue;  // the installer's own handle
        const std::wstring image = imageof(user.Process.dwProcessId);
        if (!image.empty()) return encode(filenameof(image));
        if (user.strAppName[0]) return encode(user.strAppName);
    }
    return {};
}

std::string holderof(const std::wstring& file, const std::wstring& folder) {
    std::string user = userof(file);
    return user.empty() ? runningin(folder) : user;
}

bool waitwhileheld(const std::function<bool()>& held, const std::function<std::uint64_t()>& now,
                   const std::function<void(std::uint32_t)>& sleep, holderwait wait) {
    const std::uint64_t start = now();
    while (held()) {
        const std::uint64_t gone = now() - start;
        if (gone >= wait.limit) return false;
        sleep(static_cast<std::uint32_t>(std::min<std::uint64_t>(wait.step, wait.limit - gone)));
    }
    return true;
}

}  // namespace rvk

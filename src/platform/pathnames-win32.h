// The names Windows gives a path: its full form, the one the file system gives an opened file or
// folder (links and junctions followed, the real letter case and long names), and that one
// without the "\\?\" in front, to be compared with a full path. For the Windows sources of this
// folder only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace rvk {

// path made full against the working folder; empty when the system gives none.
inline std::wstring fullpath(const std::wstring& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return {};
    std::wstring full(n, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (got == 0 || got >= n) return {};
    full.resize(got);
    return full;
}

// The path the file system gives the file or folder opened as h, "\\?\" and all; empty when it
// gives none.
inline std::wstring finalpath(HANDLE h) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return {};
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(n + 1);  // n is the room it needs then, its end included
    }
}

// The same path without the "\\?\" that lifts the length limit: "\\?\C:\x" is "C:\x" and
// "\\?\UNC\host\share" is "\\host\share".
inline std::wstring plain(std::wstring_view path) {
    if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + std::wstring(path.substr(8));
    if (path.starts_with(L"\\\\?\\")) path.remove_prefix(4);
    return std::wstring(path);
}

}  // namespace rvk

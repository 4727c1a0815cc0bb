// Names between the system's wide characters and the UTF-8 text the rest of the program keeps
// them in, whatever the system's code page: the installer's own paths are ASCII, and the tools
// take their arguments as wide characters and hand them on as UTF-8, so that any file name can be
// opened. For the Windows sources of this folder only.
#pragma once

#include <string>
#include <string_view>

#include <windows.h>

namespace rvk {

inline std::wstring widen(std::string_view s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// w in the code page given (UTF-8 unless another is named).
inline std::string encode(std::wstring_view w, UINT codepage = CP_UTF8) {
    if (w.empty()) return {};
    const int size = static_cast<int>(w.size());
    const int n = WideCharToMultiByte(codepage, 0, w.data(), size, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(codepage, 0, w.data(), size, s.data(), n, nullptr, nullptr);
    return s;
}

}  // namespace rvk

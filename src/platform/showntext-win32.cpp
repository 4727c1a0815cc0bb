// GBK as the console's code page 936, as Windows converts it.
#include <windows.h>

#include "platform/showntext-gbk.h"

namespace rvk {

std::string gbkfromutf8(std::string_view valid) {
    if (valid.empty()) return {};
    const int wn = MultiByteToWideChar(CP_UTF8, 0, valid.data(), static_cast<int>(valid.size()), nullptr, 0);
    if (wn <= 0) return std::string(valid.size(), '?');
    std::wstring wide(static_cast<std::size_t>(wn), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, valid.data(), static_cast<int>(valid.size()), wide.data(), wn);
    // No best fit: a character 936 lacks is '?', never a look-alike such as a plain letter for an
    // accented one. Every character here is one UTF-16 unit, so each one lacking is one '?'.
    const DWORD flags = WC_NO_BEST_FIT_CHARS;
    const int n = WideCharToMultiByte(936, flags, wide.data(), wn, nullptr, 0, "?", nullptr);
    if (n <= 0) return std::string(wide.size(), '?');
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(936, flags, wide.data(), wn, out.data(), n, "?", nullptr);
    return out;
}

}  // namespace rvk

// Where things are on Windows: the program by GetModuleFileNameW, Steam by the registry or in
// its default folders. Paths
// leave here as UTF-8 text, the form the file system widens back, so that a folder of any name
// can be had whatever the system's code page.
#include "platform/places.h"

#include <cwchar>

#include <windows.h>

#include "platform/pathnames-win32.h"
#include "platform/showntext.h"
#include "platform/utf8-win32.h"

namespace rvk {
namespace {

// The UTF-8 form of w, when it widens back to w itself (a lone surrogate does not).
std::optional<std::string> narrow(const std::wstring& w) {
    std::string s = encode(w);
    if (widen(s) != w) return std::nullopt;
    return s;
}

std::wstring slashed(std::wstring w) {
    for (wchar_t& c : w)
        if (c == L'/') c = L'\\';
    return w;
}

std::optional<std::wstring> registrytext(HKEY root, const wchar_t* key, const wchar_t* name) {
    DWORD bytes = 0;
    // An expandable string comes expanded, as a plain one (asking for the expandable type as
    // well would have to leave it unexpanded).
    const DWORD types = RRF_RT_REG_SZ;
    if (RegGetValueW(root, key, name, types, nullptr, nullptr, &bytes) != ERROR_SUCCESS || bytes == 0)
        return std::nullopt;
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(root, key, name, types, nullptr, value.data(), &bytes) != ERROR_SUCCESS) return std::nullopt;
    value.resize(wcsnlen(value.c_str(), value.size()));
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<std::wstring> environmenttext(const wchar_t* name) {
    const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return std::nullopt;
    std::wstring value(n, L'\0');
    const DWORD got = GetEnvironmentVariableW(name, value.data(), n);
    if (got == 0 || got >= n) return std::nullopt;
    value.resize(got);
    while (!value.empty() && (value.back() == L'\\' || value.back() == L'/')) value.pop_back();
    if (value.empty()) return std::nullopt;
    return value;
}

class win32places final : public places {
public:
    std::string workingfolder() override {
        const DWORD n = GetCurrentDirectoryW(0, nullptr);
        if (n == 0) return {};
        std::wstring buf(n, L'\0');
        const DWORD got = GetCurrentDirectoryW(n, buf.data());
        if (got == 0 || got >= n) return {};
        buf.resize(got);
        return narrow(buf).value_or(std::string());
    }

    std::string programfolder() override {
        std::wstring buf(MAX_PATH, L'\0');
        for (;;) {
            const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
            if (n == 0) return {};
            // A name cut to the buffer fills it to its last character.
            if (n < buf.size()) {
                buf.resize(n);
                break;
            }
            if (buf.size() > 32768) return {};
            buf.resize(buf.size() * 2);
        }
        const std::size_t slash = buf.rfind(L'\\');
        if (slash == std::wstring::npos) return {};
        return narrow(buf.substr(0, slash)).value_or(std::string());
    }

    std::vector<std::string> steamfolders() override {
        // Steam writes SteamPath with forward slashes and in lower case; the 32-bit installer
        // writes InstallPath to the machine's 32-bit view of the registry.
        std::vector<std::string> folders;
        const std::optional<std::wstring> values[] = {
            registrytext(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath"),
            registrytext(HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Valve\\Steam", L"InstallPath"),
        };
        for (const auto& v : values)
            if (v)
                if (auto folder = narrow(slashed(*v))) folders.push_back(*folder);
        if (!folders.empty()) return folders;
        // A Steam folder copied from another machine, or an install whose registry was cleaned,
        // leaves no value: Steam's installer puts it in its default folder.
        for (const wchar_t* programs : {L"ProgramFiles(x86)", L"ProgramFiles"})
            if (const auto root = environmenttext(programs))
                if (auto folder = narrow(slashed(*root + L"\\Steam"))) folders.push_back(*folder);
        return folders;
    }

    std::string join(const std::string& folder, const std::string& below) override {
        if (folder.empty() || below.empty()) return folder + below;
        const char last = folder.back();
        return last == '\\' || last == '/' ? folder + below : folder + "\\" + below;
    }

    std::optional<std::string> fromutf8(const std::string& text) override {
        if (text.empty()) return std::string();
        const int n =
            MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
        if (n <= 0) return std::nullopt;
        std::wstring w(static_cast<std::size_t>(n), L'\0');
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), w.data(), n);
        return narrow(w);
    }

    std::optional<std::string> locate(const std::string& path) override {
        if (path.empty()) return std::nullopt;
        const std::wstring wide = slashed(widen(path));
        HANDLE h =
            CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return std::nullopt;
        BY_HANDLE_FILE_INFORMATION info;
        const bool folder = GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        // Its real letter case, links and junctions followed; else the full path as given.
        std::wstring name = folder ? plain(finalpath(h)) : std::wstring();
        CloseHandle(h);
        if (!folder) return std::nullopt;
        if (name.empty()) name = fullpath(wide);
        if (name.empty()) return std::nullopt;
        // A drive's root keeps its backslash ("C:\"); any other folder ends without one.
        if (name.size() > 3 && name.back() == L'\\') name.pop_back();
        return narrow(name);
    }

    std::string shown(const std::string& path) override {
        std::string text = path;
        for (char& c : text)
            if (c == '/') c = '\\';
        return showntext(text);
    }
};

}  // namespace

places& places::system() {
    static win32places p;
    return p;
}

}  // namespace rvk

// The music player's surroundings on Windows.
#include "platform/environment.h"

#include "platform/interrupts.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <windows.h>

namespace rvk {
namespace {

class win32environment final : public environment {
public:
    std::optional<std::wstring> tempfolder() override {
        if (const wchar_t* value = _wgetenv(L"temp")) return std::wstring(value);
        // Without "temp" (and so without TEMP) the system still knows a temporary path, from
        // TMP or the user's profile. It ends with a backslash, which the file name brings.
        wchar_t buffer[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
        if (n == 0 || n > MAX_PATH) return std::nullopt;
        std::wstring folder(buffer, n);
        if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
        return folder;
    }

    bool createnew(const std::wstring& path, const void* data, std::size_t n) override {
        int fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0) return false;
        bool ok = _write(fd, data, static_cast<unsigned>(n)) == static_cast<int>(n);
        _close(fd);
        return ok;
    }

    void removefile(const std::wstring& path) override { _wremove(path.c_str()); }

    void removeonend(const std::wstring& path) override {
        if (path.size() >= sizeof onend / sizeof onend[0]) return;
        onend[0] = L'\0';
        path.copy(onend + 1, path.size());
        onend[path.size() + 1] = L'\0';
        onend[0] = L'\\';
        static const bool registered = (interrupts::atend(removeatend), true);
        (void)registered;
    }

private:
    static inline wchar_t onend[MAX_PATH * 4] = {};
    static void removeatend() {
        if (onend[0]) _wremove(onend + 1);
    }
};

}  // namespace

environment& environment::system() {
    static win32environment e;
    return e;
}

}  // namespace rvk

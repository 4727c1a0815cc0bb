// The music player's surroundings on POSIX systems.
#include "platform/environment.h"

#include "platform/interrupts.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace rvk {
namespace {

// One wide character per byte, so that any name the system gives comes back unchanged.
std::wstring widen(const char* bytes) {
    std::wstring w;
    for (const char* p = bytes; *p; ++p) w += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return w;
}

class posixenvironment final : public environment {
public:
    std::optional<std::wstring> tempfolder() override {
        // "temp" first, so that the same variable steers the player on every system; then the
        // user's own folders before the shared /tmp, where two users of one machine would meet
        // at the same file name. An empty value counts as unset.
        for (const char* name : {"temp", "TMPDIR", "XDG_RUNTIME_DIR"}) {
            const char* value = std::getenv(name);
            if (value && *value) return widen(value);
        }
        return std::wstring(L"/tmp");
    }

    bool createnew(const std::wstring& path, const void* data, std::size_t n) override {
        // O_EXCL also refuses a symbolic link of that name, dangling or not.
        int fd = ::open(narrowpath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        auto p = static_cast<const char*>(data);
        bool ok = true;
        while (n > 0) {
            ssize_t done = ::write(fd, p, n);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) {
                ok = false;
                break;
            }
            p += done;
            n -= static_cast<std::size_t>(done);
        }
        ::close(fd);
        return ok;
    }

    // unlink, not remove: a folder of that name stays, as it does on Windows.
    void removefile(const std::wstring& path) override { ::unlink(narrowpath(path).c_str()); }

    void removeonend(const std::wstring& path) override {
        const std::string name = narrowpath(path);
        if (name.size() >= sizeof onend) return;
        onend[0] = '\0';
        name.copy(onend + 1, name.size());
        onend[name.size() + 1] = '\0';
        onend[0] = '/';  // the name is whole: the undo may use it from here on
        static const bool registered = (interrupts::atend(removeatend), true);
        (void)registered;
    }

private:
    // Read by a signal handler: a fixed buffer whose first byte says whether it holds a name.
    static inline char onend[4097] = {};
    static void removeatend() {
        if (onend[0]) ::unlink(onend + 1);
    }
};

}  // namespace

std::string narrowpath(const std::wstring& path) {
    std::string s;
    s.reserve(path.size());
    for (wchar_t c : path) s += c == L'\\' ? '/' : static_cast<char>(static_cast<unsigned char>(c));
    return s;
}

environment& environment::system() {
    static posixenvironment e;
    return e;
}

}  // namespace rvk

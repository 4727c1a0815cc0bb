// Where things are on Linux and other POSIX systems: the program by /proc/self/exe, Steam in
// the home folder (native, the old ~/.steam link, Flatpak, Snap). Names are bytes, taken as
// UTF-8 when they are shown; a backslash is one of their characters, never a separator.
#include "platform/places.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/anycase-posix.h"
#include "platform/linktext-posix.h"
#include "platform/showntext.h"

namespace rvk {
namespace {

// The folder must not be empty, since back() is called on it; steamfolders and join check that
// first. A root of "/" gives "/name", not "//name".
std::string inside(const std::string& folder, const std::string& name) {
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// An unset or empty HOME falls back to the user's entry in the password database. Empty when
// neither names a folder, and steamfolders then has nothing to offer.
std::string homefolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

class posixplaces final : public places {
public:
    std::string workingfolder() override {
        std::vector<char> buf(PATH_MAX);
        for (;;) {
            if (::getcwd(buf.data(), buf.size())) return buf.data();
            // ERANGE alone means that the buffer was too short; any other error would come again
            // with a larger one. Doubling ends once the buffer has passed 1 MiB.
            if (errno != ERANGE || buf.size() > (1u << 20)) return {};
            buf.resize(buf.size() * 2);
        }
    }

    std::string programfolder() override {
        const std::string exe = ownpath();
        const std::size_t slash = exe.rfind('/');
        return slash == std::string::npos ? std::string() : exe.substr(0, slash == 0 ? 1 : slash);
    }

    std::vector<std::string> steamfolders() override {
        const std::string home = homefolder();
        if (home.empty()) return {};
        return {inside(home, ".local/share/Steam"), inside(home, ".steam/steam"),
                inside(home, ".var/app/com.valvesoftware.Steam/.local/share/Steam"),
                inside(home, "snap/steam/common/.local/share/Steam")};
    }

    std::string join(const std::string& folder, const std::string& below) override {
        std::string path = folder.empty() ? below : below.empty() ? folder : inside(folder, below);
        // Starts behind the folder, whose own backslashes belong to its names: "/a\b" with "c\d"
        // becomes "/a\b/c/d".
        for (std::size_t i = folder.size(); i < path.size(); ++i)
            if (path[i] == '\\') path[i] = '/';
        return path;
    }

    // Names are bytes here, and Steam's lists hold them as they are.
    std::optional<std::string> fromutf8(const std::string& text) override { return text; }

    std::optional<std::string> locate(const std::string& path) override {
        if (path.empty()) return std::nullopt;
        // realpath matches names exactly, so the letter case is settled before it.
        const std::string native = anycasepath("", path, false);
        // Given a null buffer, realpath allocates the result, which is freed here once copied.
        char* real = ::realpath(native.c_str(), nullptr);
        if (!real) return std::nullopt;
        std::string name(real);
        std::free(real);
        struct stat st;
        // realpath resolves plain files too; only a folder may pass.
        if (::stat(name.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
        return name;
    }

    std::string shown(const std::string& path) override { return showntext(path); }
};

}  // namespace

places& places::system() {
    static posixplaces p;
    return p;
}

}  // namespace rvk

// The kernel's records of processes in /proc, and the reading of their lines. Only the kernel's
// own files are read here (a process's maps, fdinfo, mountinfo, the link texts of its
// descriptors), never a file another process has open.
#include "platform/procfs-posix.h"
#include "platform/linktext-posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace rvk {
namespace {

// Calls fn with each line of text, without its end.
template <typename each>
void forlines(std::string_view text, each fn) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        fn(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// The number at the start of text, in the base, taken off text; nothing (and text as it was)
// when there are no digits.
template <typename unsignedtype>
std::optional<unsignedtype> takenumber(std::string_view& text, int base) {
    unsignedtype n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n, base);
    if (error != std::errc()) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return n;
}

bool take(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

// "MAJ:MIN" in the base (maps gives hex, mountinfo decimal), as the kernel's device number.
std::optional<std::uint64_t> takedevice(std::string_view& text, int base) {
    const auto major = takenumber<unsigned>(text, base);
    if (!major || !take(text, ':')) return std::nullopt;
    const auto minor = takenumber<unsigned>(text, base);
    if (!minor) return std::nullopt;
    return static_cast<std::uint64_t>(::makedev(*major, *minor));
}

// The field "name:" of an fdinfo line, a decimal number after tabs or spaces with nothing after it.
std::optional<std::uint64_t> fieldof(std::string_view line, std::string_view name) {
    if (!line.starts_with(name) || line.size() == name.size() || line[name.size()] != ':') return std::nullopt;
    line.remove_prefix(name.size() + 1);
    while (take(line, '\t') || take(line, ' ')) {}
    const auto n = takenumber<std::uint64_t>(line, 10);
    if (!n || line.find_first_not_of(" \t") != std::string_view::npos) return std::nullopt;
    return n;
}

// A small file of /proc, whole; nothing when it cannot be read (the process has gone).
std::optional<std::string> readproc(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fd);
    return text;
}

// The numbered entries of a folder of /proc (processes, descriptors); nothing when it cannot be
// listed.
std::optional<std::vector<std::string>> numbered(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos) names.emplace_back(name);
    }
    ::closedir(d);
    return names;
}

class systemprocfs final : public procfs {
public:
    std::vector<std::string> processes() override { return numbered("/proc").value_or(std::vector<std::string>()); }
    // Not getpid(): /proc may have been mounted from another PID namespace than this process's
    // (a sandbox that shares the host's /proc, unshare --pid without a /proc of its own), and
    // there this process has another number. Empty where /proc does not show this process at
    // all: then none of the numbers it lists is this one's.
    std::string self() override { return linktext("/proc/self").value_or(std::string()); }
    std::optional<std::string> maps(const std::string& process) override { return readproc(at(process) + "/maps"); }
    std::optional<std::vector<std::string>> descriptors(const std::string& process) override {
        return numbered(at(process) + "/fd");
    }
    std::optional<std::string> fdinfo(const std::string& process, const std::string& fd) override {
        return readproc(at(process) + "/fdinfo/" + fd);
    }
    std::optional<std::string> fdlink(const std::string& process, const std::string& fd) override {
        return linktext(at(process) + "/fd/" + fd);
    }
    std::optional<std::string> mountinfo(const std::string& process) override {
        return readproc(at(process) + "/mountinfo");
    }
    std::optional<std::string> mountspace(const std::string& process) override {
        return linktext(at(process) + "/ns/mnt");
    }
    std::optional<std::string> command(const std::string& process) override {
        auto name = readproc(at(process) + "/comm");
        while (name && !name->empty() && name->back() == '\n') name->pop_back();
        return name;
    }

private:
    static std::string at(const std::string& process) { return "/proc/" + process; }
};

}  // namespace

std::optional<mapping> mapsline(std::string_view line) {
    mapping m;
    const auto start = takenumber<std::uint64_t>(line, 16);
    if (!start || !take(line, '-') || !takenumber<std::uint64_t>(line, 16) || !take(line, ' ')) return std::nullopt;
    const std::size_t perms = line.find(' ');
    if (perms == 0 || perms == std::string_view::npos) return std::nullopt;
    line.remove_prefix(perms + 1);
    if (!takenumber<std::uint64_t>(line, 16) || !take(line, ' ')) return std::nullopt;
    const auto dev = takedevice(line, 16);
    if (!dev || !take(line, ' ')) return std::nullopt;
    const auto ino = takenumber<std::uint64_t>(line, 10);
    if (!ino || !(line.empty() || line.front() == ' ')) return std::nullopt;
    m.start = *start;
    m.file = {*dev, *ino};
    return m;
}

std::vector<mapping> mappings(std::string_view maps) {
    std::vector<mapping> found;
    forlines(maps, [&](std::string_view line) {
        if (auto m = mapsline(line)) found.push_back(*m);
    });
    return found;
}

fdfields fdinfofields(std::string_view info) {
    fdfields f;
    forlines(info, [&](std::string_view line) {
        if (auto n = fieldof(line, "mnt_id")) f.mount = n;
        if (auto n = fieldof(line, "ino")) f.ino = n;
    });
    return f;
}

std::map<std::uint64_t, std::uint64_t> mountdevices(std::string_view mountinfo) {
    std::map<std::uint64_t, std::uint64_t> mounts;
    forlines(mountinfo, [&](std::string_view line) {
        const auto id = takenumber<std::uint64_t>(line, 10);
        if (!id || !take(line, ' ') || !takenumber<std::uint64_t>(line, 10) || !take(line, ' ')) return;
        const auto dev = takedevice(line, 10);
        if (dev && take(line, ' ')) mounts[*id] = *dev;
    });
    return mounts;
}

std::optional<linkedname> linkedfile(std::string_view link) {
    if (!link.starts_with('/')) return std::nullopt;
    constexpr std::string_view gone = " (deleted)";
    if (link.ends_with(gone)) return linkedname{std::string(link.substr(0, link.size() - gone.size())), true};
    return linkedname{std::string(link), false};
}

std::unique_ptr<procfs> procfs::make() { return std::make_unique<systemprocfs>(); }

}  // namespace rvk

// The output on POSIX systems: links followed by hand, so that the file at their end is replaced
// and the links stay; the new file opened with O_EXCL beside it, and renamed over it.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>

#include "platform/linktext-posix.h"
#include "platform/outputfile.h"

namespace rvk {
namespace {

// As many links as the system itself follows in one name before it gives up (ELOOP).
constexpr int mostlinks = 40;

writecause causeof(int number) {
    switch (number) {
    case ENOSPC: return writecause::full;
    case EDQUOT: return writecause::quota;
    case EFBIG: return writecause::toolarge;
    case EACCES:
    case EPERM: return writecause::denied;
    case EROFS: return writecause::readonly;
    case ENOENT:
    case ENOTDIR: return writecause::missing;
    case ENAMETOOLONG: return writecause::nametoolong;
    case EILSEQ: return writecause::badname;  // a file system that takes UTF-8 names only
    case EBUSY:
    case ETXTBSY: return writecause::inuse;
    case EIO: return writecause::device;
    default: return writecause::other;
    }
}

writeerror failure(writestep step, int number) { return {step, causeof(number), number}; }

// The folder part of a path, with its last slash ("" for a name alone), and the name after it.
std::string folderof(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }
std::string nameof(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A link the system makes up rather than stores: those of /proc, where /dev/stdout and /dev/fd/N
// lead, name a file by the descriptor some process holds, not by a path. The text they give may
// be a file that was deleted or renamed since, a pipe or a terminal, and replacing the file the
// text names would write where the name given never led. So the output never goes through one;
// where standard output goes to a regular file, that file is the report's (see isstandard).
bool systemlink(const std::string& path) {
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct statfs fs;
    const bool proc = ::fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
    ::close(fd);
    return proc;
}

// Whether the file st is the one standard output or standard error (fd) goes to: the table must
// never replace the report, by whatever name or link the output leads there.
bool isstandard(const struct stat& st, int fd) {
    struct stat s;
    return ::fstat(fd, &s) == 0 && S_ISREG(s.st_mode) && s.st_dev == st.st_dev && s.st_ino == st.st_ino;
}

// The longest name the folder takes: 255 bytes on most file systems, fewer on some.
std::size_t namemost(const std::string& folder) {
    const long most = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return most > 0 ? static_cast<std::size_t>(most) : NAME_MAX;
}

class posixoutput final : public outputfile {
public:
    posixoutput(int fd, std::string temp, std::string path) : fd_(fd), temp_(std::move(temp)), path_(std::move(path)) {}
    ~posixoutput() override {
        if (fd_ >= 0) ::close(fd_);
        if (!placed_) ::unlink(temp_.c_str());
    }
    bool write(const void* data, std::size_t n) override {
        auto p = static_cast<const char*>(data);
        while (!failed_ && n > 0) {
            const ssize_t put = ::write(fd_, p, n);
            if (put < 0 && errno == EINTR) continue;
            // A write that takes nothing without an error is a full disk by another name.
            if (put <= 0) return fail(writestep::write, put < 0 ? errno : ENOSPC);
            p += put;
            n -= static_cast<std::size_t>(put);
        }
        return !failed_;
    }
    bool finish() override {
        if (failed_) return false;
        // Through to the disk before the rename: a file system that allocates late (or over a
        // network) tells of a full disk only here, and after the rename the old file is gone.
        // Where the system has no sync for the file, there is nothing to wait for.
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != ENOTSUP && errno != ENOSYS)
            return fail(writestep::write, errno);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) return fail(writestep::write, errno);
        if (::rename(temp_.c_str(), path_.c_str()) != 0) return fail(writestep::replace, errno);
        placed_ = true;
        return true;
    }
    writeerror lasterror() const override { return lasterror_; }

private:
    bool fail(writestep step, int number) {
        failed_ = true;
        lasterror_ = failure(step, number);
        return false;
    }

    int fd_;
    std::string temp_, path_;
    writeerror lasterror_;
    bool failed_ = false, placed_ = false;
};

class posixoutputs final : public outputfiles {
public:
    bool same(const std::string& a, const std::string& b) override {
        struct stat sa, sb;
        return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
               sa.st_ino == sb.st_ino;
    }

    outputplace find(const std::string& name) override {
        std::string path = name;
        struct stat st;
        for (int links = 0;; ++links) {
            if (::lstat(path.c_str(), &st) != 0) {
                // Nothing by the name given is made new; a link whose end is not there is not
                // followed to make one: that end may be anywhere (a link planted in a shared
                // folder, leading into another user's files or the system's), and nothing there
                // can be checked.
                if (links == 0) return {outputkind::none, name};
                return {outputkind::unresolved, path};
            }
            if (!S_ISLNK(st.st_mode)) break;
            if (systemlink(path)) return {outputkind::systemlink, path};
            const std::optional<std::string> text = links == mostlinks ? std::nullopt : linktext(path);
            if (!text || text->empty()) return {outputkind::unresolved, path};
            // A relative link is read from the folder it is in. The folders on the way are left to
            // the system: the new file is made by the same path, so it lands where the file is.
            path = text->front() == '/' ? *text : folderof(path) + *text;
        }
        if (!S_ISREG(st.st_mode)) return {outputkind::notfile, path};
        if (isstandard(st, STDOUT_FILENO) || isstandard(st, STDERR_FILENO)) return {outputkind::console, path};
        return {outputkind::file, path};
    }

    std::unique_ptr<outputfile> create(const std::string& path, writeerror& why) override {
        const std::string folder = folderof(path), name = nameof(path);
        std::size_t most = namemost(folder);
        // The file it replaces keeps its permissions: a table only its owner may read stays so.
        struct stat old;
        const bool replacing = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
        const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (unsigned n = 0; n < 100; ++n) {
            char tag[48];
            std::snprintf(tag, sizeof tag, ".%llx-%u.part", stamp, n);
            const std::string part = partname(name, tag, most, false);
            const std::string temp = folder + part;
            // Made new, never over a name that is there (another's file, a link planted in a
            // shared folder): only a file this made is written and removed.
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                if (replacing) ::fchmod(fd, old.st_mode & 0777);
                return std::make_unique<posixoutput>(fd, temp, path);
            }
            const int number = errno;
            if (number == EEXIST) continue;
            // A folder that takes shorter names than the system says: less of the output's name.
            const std::size_t head = part.size() - 1 - std::char_traits<char>::length(tag);
            if (number == ENAMETOOLONG && head > 0) {
                most = part.size() - head + head / 2;
                continue;
            }
            why = failure(writestep::create, number);
            return nullptr;
        }
        why = failure(writestep::create, EEXIST);
        return nullptr;
    }
};

}  // namespace

std::unique_ptr<outputfiles> outputfiles::make() { return std::make_unique<posixoutputs>(); }

}  // namespace rvk

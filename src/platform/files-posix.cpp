// Files on POSIX systems. The installer's backslash paths become slash paths under the root, and
// each part of a path is found as Windows would find it: when no entry has the exact name, an
// entry whose name differs only in ASCII letter case is taken, so a game folder or a tester's
// files named on Windows ("data", "7RVKTest", "english.csv") are found all the same.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <vector>

#include "platform/anycase-posix.h"
#include "platform/files-holders-posix.h"

namespace rvk {
namespace {

// Regular files only: a pipe would block the open, a device would never end.
int openregular(const std::string& path, int flags, fileerror& why) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = fileerrorof(errno);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0)
        why = fileerrorof(errno);
    else if (!S_ISREG(st.st_mode))
        why = {filecause::notregular, S_ISDIR(st.st_mode) ? EISDIR : 0};
    else
        why = {};
    if (why.cause != filecause::none) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::int64_t readsome(int fd, void* data, std::size_t n) {
    for (;;) {
        ssize_t got = ::read(fd, data, n);
        if (got < 0 && errno == EINTR) continue;
        return got;
    }
}

std::int64_t lengthof(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

filestamp stampof(int fd) {
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) return {};
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// A path of the file system as an absolute one: a relative path lies below the working folder.
// As it is when the working folder cannot be had.
std::string absolute(const std::string& path) {
    if (path.starts_with('/')) return path;
    std::vector<char> buf(PATH_MAX);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE || buf.size() > (1u << 20)) return path;
        buf.resize(buf.size() * 2);
    }
    const std::string working = buf.data();
    return working + (working.ends_with('/') ? "" : "/") + path;
}

// A refusal of the rights or of the read-only mark names the file, whose remedy (chmod) does.
fileerror naming(fileerror why, const std::string& path) {
    if (why.cause == filecause::denied || why.cause == filecause::readonly) why.path = absolute(path);
    return why;
}

class posixinput final : public inputfile {
public:
    explicit posixinput(int fd) : fd_(fd) {}
    ~posixinput() override { ::close(fd_); }
    std::int64_t length() override { return lengthof(fd_); }
    std::int64_t read(void* data, std::size_t n) override {
        const std::int64_t got = readsome(fd_, data, n);
        return got < 0 ? readfailed(errno) : got;
    }
    // Which file it is, for telling whether two names lead to one file.
    filestamp stamp() override { return stampof(fd_); }

private:
    int fd_;
};

// Held by an exclusive advisory lock, which every installer takes and readers never ask for.
// Opened for reading and writing where it may be written; otherwise for reading, with the reason
// the write will be refused.
class posixfile final : public updatefile {
public:
    posixfile(int fd, std::string path, fileerror unwritable)
        : fd_(fd), path_(std::move(path)), unwritable_(std::move(unwritable)) {}
    ~posixfile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    std::int64_t length() override { return fd_ >= 0 ? lengthof(fd_) : -1; }
    std::int64_t read(void* data, std::size_t n) override {
        if (fd_ < 0) return readfailed(EBADF);
        const std::int64_t got = readsome(fd_, data, n);
        return got < 0 ? readfailed(errno) : got;
    }
    filestamp stamp() override { return stampof(fd_); }
    bool seek(std::int64_t offset) override {
        return fd_ >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
    }
    bool startwrite() override {
        writing_ = false;
        if (fd_ < 0) return refuse({filecause::other, EBADF});
        if (unwritable_.cause != filecause::none) return refuse(unwritable_);
        // The path must still name the held file: a file renamed away (or deleted) and another put
        // in its place, or a link to another file, would get the bytes meant for the path.
        struct stat held, named;
        if (::fstat(fd_, &held) != 0) return refuse({filecause::other, errno});
        if (::stat(path_.c_str(), &named) != 0) {
            const int number = errno;
            return refuse({number == ENOENT || number == ENOTDIR ? filecause::replaced : filecause::other, number});
        }
        if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) return refuse({filecause::replaced, 0});
        // Nothing here keeps other programs from writing or reading it meanwhile, as share modes do
        // on Windows: one that has it open (the game) is looked for. The system gives no error
        // number for that; "busy" is the one it would give.
        if (auto holder = heldelsewhere(fd_, held)) return refuse({filecause::inuse, EBUSY, std::move(*holder)});
        writing_ = true;
        return true;
    }
    fileerror lasterror() const override { return lasterror_; }
    fileerror holder() override {
        struct stat held;
        if (fd_ < 0 || ::fstat(fd_, &held) != 0) return {};
        if (auto name = heldelsewhere(fd_, held)) return {filecause::inuse, EBUSY, std::move(*name)};
        return {};
    }
    std::size_t write(const void* data, std::size_t n) override {
        auto p = static_cast<const char*>(data);
        std::size_t done = 0;
        if (fd_ < 0 || !writing_) return writefailed(0, EBADF);
        while (done < n) {
            ssize_t put = ::write(fd_, p + done, n - done);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return writefailed(done, errno);
            // A regular file takes no bytes only when its disk has no room for them.
            if (put == 0) return writefailed(done, ENOSPC);
            done += static_cast<std::size_t>(put);
        }
        return done;
    }
    bool flush() override { return fd_ >= 0 && ::fsync(fd_) == 0; }
    bool close() override {
        int fd = fd_;
        fd_ = -1;
        return fd >= 0 && ::close(fd) == 0;
    }

private:
    bool refuse(fileerror why) {
        lasterror_ = std::move(why);
        return false;
    }

    int fd_;
    std::string path_;      // as it was found when the file was opened
    fileerror unwritable_;  // none when opened for writing
    fileerror lasterror_;
    bool writing_ = false;
};

class posixfs final : public filesystem {
public:
    explicit posixfs(std::string root) : root_(std::move(root)) {}

    entrykind kind(const std::string& path) override {
        struct stat st;
        const std::string native = nativepath(path);
        if (::lstat(native.c_str(), &st) != 0) return entrykind::none;
        // A link counts as what it leads to; a dangling one still exists as a name.
        if (S_ISLNK(st.st_mode) && ::stat(native.c_str(), &st) != 0) return entrykind::other;
        if (S_ISREG(st.st_mode)) return entrykind::file;
        if (S_ISDIR(st.st_mode)) return entrykind::folder;
        return entrykind::other;
    }

    std::unique_ptr<inputfile> openread(const std::string& path) override {
        fileerror why;
        int fd = openregular(nativepath(path), O_RDONLY, why);
        if (fd < 0) return nullptr;
        return std::make_unique<posixinput>(fd);
    }

    std::unique_ptr<updatefile> openupdate(const std::string& path) override {
        const std::string native = nativepath(path);
        struct stat st;
        if (::stat(native.c_str(), &st) != 0) return fail(naming(fileerrorof(errno), native));
        if (!S_ISREG(st.st_mode)) return fail({filecause::notregular, S_ISDIR(st.st_mode) ? EISDIR : 0});
        // A file without any write permission counts as read-only even for a user whose rights
        // would let a write through (root), as the read-only mark does on Windows: it is held and
        // read, and the write is refused with the error anyone else would get.
        fileerror unwritable{filecause::readonly, EACCES};
        int fd = -1;
        if (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) {
            fd = openregular(native, O_RDWR, unwritable);
            if (fd >= 0) unwritable = {};
        }
        if (fd < 0) {
            fileerror why;
            fd = openregular(native, O_RDONLY, why);
            if (fd < 0) return fail(naming(why, native));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int number = errno;
            ::close(fd);
            return fail(fileerrorof(number));
        }
        return std::make_unique<posixfile>(fd, native, naming(unwritable, native));
    }

    fileerror lasterror() const override { return lasterror_; }

    std::vector<std::string> names(const std::string& path) override {
        std::vector<std::string> found;
        const std::string native = path.empty() ? (root_.empty() ? "." : root_) : nativepath(path);
        DIR* d = ::opendir(native.c_str());
        if (!d) return found;
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") found.push_back(name);
        }
        ::closedir(d);
        return found;
    }

private:
    std::nullptr_t fail(fileerror why) {
        lasterror_ = std::move(why);
        return nullptr;
    }

    // The root's own path is taken as it is; the installer's parts below it are looked up.
    std::string nativepath(const std::string& path) const { return anycasepath(root_, path); }

    std::string root_;
    fileerror lasterror_;
};

}  // namespace

fileerror fileerrorof(std::int64_t number) {
    switch (number) {
    case ENOENT:
    case ENOTDIR: return {filecause::missing, number};
    case EACCES:
    case EPERM: return {filecause::denied, number};
    case EROFS: return {filecause::readonly, number};
    case ENOSPC:
    case EDQUOT: return {filecause::full, number};
    case ETXTBSY:
    case EBUSY:
    case EWOULDBLOCK: return {filecause::inuse, number};
    case EISDIR: return {filecause::notregular, number};
    default: return {filecause::other, number};
    }
}

std::unique_ptr<filesystem> filesystem::make(const std::string& root) { return std::make_unique<posixfs>(root); }

filerules localfilerules() { return filerules::posix; }

std::unique_ptr<inputfile> opennamed(const std::string& name, fileerror& why) {
    int fd = openregular(name, O_RDONLY, why);
    if (fd < 0) return nullptr;
    return std::make_unique<posixinput>(fd);
}

bool createnewfile(const std::string& name) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace rvk

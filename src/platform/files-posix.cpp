// Files on POSIX systems: the installer's backslash paths become slash paths under the root.
#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace rvk {
namespace {

class posixfile final : public updatefile {
public:
    explicit posixfile(int fd) : fd_(fd) {}
    ~posixfile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    std::int64_t length() override {
        struct stat st;
        return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
    }
    bool seek(std::int64_t offset) override {
        return fd_ >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
    }
    bool write(const void* data, std::size_t n) override {
        auto p = static_cast<const char*>(data);
        while (fd_ >= 0 && n > 0) {
            ssize_t done = ::write(fd_, p, n);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) return false;
            p += done;
            n -= static_cast<std::size_t>(done);
        }
        return fd_ >= 0;
    }
    bool read(void* data, std::size_t n) override {
        auto p = static_cast<char*>(data);
        while (fd_ >= 0 && n > 0) {
            ssize_t done = ::read(fd_, p, n);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) return false;
            p += done;
            n -= static_cast<std::size_t>(done);
        }
        return fd_ >= 0;
    }
    bool flush() override { return fd_ >= 0 && ::fsync(fd_) == 0; }
    bool close() override {
        int fd = fd_;
        fd_ = -1;
        return fd >= 0 && ::close(fd) == 0;
    }

private:
    int fd_;
};

class posixinput final : public inputfile {
public:
    explicit posixinput(int fd) : fd_(fd) {}
    ~posixinput() override { ::close(fd_); }
    std::int64_t length() override {
        struct stat st;
        return ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
    }
    std::int64_t read(void* data, std::size_t n) override {
        for (;;) {
            ssize_t got = ::read(fd_, data, n);
            if (got < 0 && errno == EINTR) continue;
            return got;
        }
    }

private:
    int fd_;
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
        int fd = ::open(nativepath(path).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        return std::make_unique<posixinput>(fd);
    }

    std::unique_ptr<std::istream> opentext(const std::string& path) override {
        auto in = std::make_unique<std::ifstream>(nativepath(path));
        if (!in->is_open()) return nullptr;
        return in;
    }

    std::unique_ptr<updatefile> openupdate(const std::string& path) override {
        std::string native = nativepath(path);
        struct stat st;
        // A file without any write permission counts as read-only even for a user whose
        // rights would let the open through (root), as the read-only mark does on Windows.
        if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return nullptr;
        int fd = ::open(native.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return nullptr;
        return std::make_unique<posixfile>(fd);
    }

private:
    std::string nativepath(const std::string& path) const {
        std::string p = path;
        for (char& c : p)
            if (c == '\\') c = '/';
        if (root_.empty() || (!p.empty() && p[0] == '/')) return p;
        return root_ + "/" + p;
    }

    std::string root_;
};

}  // namespace

std::unique_ptr<filesystem> filesystem::make(const std::string& root) {
    return std::make_unique<posixfs>(root);
}

}  // namespace rvk

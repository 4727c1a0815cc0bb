// Files on Windows, through the Win32 file API: the asset file is never created or truncated, is
// positioned with 64-bit offsets, and is held by share modes while the installer works on it.
#include "platform/files.h"

#include <filesystem>

#include <windows.h>

#include "platform/holders-win32.h"
#include "platform/utf8-win32.h"

namespace rvk {
namespace {

// Access denied says no more than that Windows would not: a folder opened as a file and a file
// marked read-only opened for writing get it too, and the path's attributes tell them apart. (An
// open for reading is never refused for the mark.)
fileerror errorof(DWORD number, const std::wstring& path, DWORD access) {
    fileerror why = fileerrorof(number);
    if (number != ERROR_ACCESS_DENIED) return why;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return why;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        why.cause = filecause::notregular;
    else if ((attributes & FILE_ATTRIBUTE_READONLY) && (access & GENERIC_WRITE))
        why.cause = filecause::readonly;
    return why;
}

// Regular files only: a device name (CON, NUL, a pipe) would block or never end.
HANDLE openregular(const std::wstring& path, DWORD access, DWORD share, fileerror& why) {
    HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = errorof(GetLastError(), path, access);
        return h;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        why = {filecause::notregular, 0};
        return INVALID_HANDLE_VALUE;
    }
    why = {};
    return h;
}

std::int64_t readsome(HANDLE h, void* data, std::size_t n) {
    DWORD piece = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n), done = 0;
    if (!ReadFile(h, data, piece, &done, nullptr)) return -1;
    return done;
}

std::int64_t lengthof(HANDLE h) {
    LARGE_INTEGER size;
    return GetFileSizeEx(h, &size) ? size.QuadPart : -1;
}

class win32input final : public inputfile {
public:
    explicit win32input(HANDLE h) : h_(h) {}
    ~win32input() override { CloseHandle(h_); }
    std::int64_t length() override { return lengthof(h_); }
    std::int64_t read(void* data, std::size_t n) override {
        const std::int64_t got = readsome(h_, data, n);
        return got < 0 ? readfailed(GetLastError()) : got;
    }

private:
    HANDLE h_;
};

// Installers keep each other out by an exclusive lock on one byte far beyond any file's end:
// nobody reads or writes there, so the lock stands in no one's way but another installer's.
bool lockout(HANDLE h) {
    OVERLAPPED at{};
    at.OffsetHigh = 0x40000000;  // byte 2^62
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
}

// The same file: its volume and index. Whether it is still as it was checked is the stamp's to
// tell, which the writer compares once write access is had (size, last write and last change).
bool samefile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// Held first by a handle that reads and shares reading only: no other program gets write access,
// readers are let in as they would be without the installer, and the lock keeps a second
// installer out at once.
// Windows cannot widen that handle's access, so the write takes a new handle that reads, writes
// and shares nothing, and the first goes. Only a handle that shares nothing meets every other: a
// reader that shares writing (as a C library's fopen does) would get in beside one that shares
// reading. A view of the file left after its handle was closed is met by no share mode at all.
// The new handle must show the very file that was read, else the write is refused.
class win32file final : public updatefile {
public:
    win32file(HANDLE h, std::wstring path, std::wstring folder)
        : h_(h), path_(std::move(path)), folder_(std::move(folder)) {}
    ~win32file() override {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    std::int64_t length() override { return h_ != INVALID_HANDLE_VALUE ? lengthof(h_) : -1; }
    std::int64_t read(void* data, std::size_t n) override {
        if (h_ == INVALID_HANDLE_VALUE) return readfailed(ERROR_INVALID_HANDLE);
        const std::int64_t got = readsome(h_, data, n);
        return got < 0 ? readfailed(GetLastError()) : got;
    }
    filestamp stamp() override {
        BY_HANDLE_FILE_INFORMATION info{};
        FILE_BASIC_INFO basic{};
        if (h_ == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h_, &info) ||
            !GetFileInformationByHandleEx(h_, FileBasicInfo, &basic, sizeof basic))
            return {};
        return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow),
                static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                          info.ftLastWriteTime.dwLowDateTime),
                basic.ChangeTime.QuadPart};
    }
    bool seek(std::int64_t offset) override {
        LARGE_INTEGER to;
        to.QuadPart = offset;
        return h_ != INVALID_HANDLE_VALUE && SetFilePointerEx(h_, to, nullptr, FILE_BEGIN);
    }
    bool startwrite() override {
        if (h_ == INVALID_HANDLE_VALUE) return refuse({filecause::other, ERROR_INVALID_HANDLE});
        if (writing_) return true;
        // Windows refuses write access to a file marked read-only; the mark is tested as well for
        // systems that let an administrator through (wine run as root). A folder at the path is
        // the held file's place taken (and folders often carry the mark for their own reasons).
        DWORD attributes = GetFileAttributesW(path_.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return refuse(moved(errorof(GetLastError(), path_, 0)));
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return refuse({filecause::replaced, 0});
        if (attributes & FILE_ATTRIBUTE_READONLY) return refuse({filecause::readonly, ERROR_ACCESS_DENIED});
        // The game may have read what it needs and run on with the file closed, where no share
        // mode meets it. The file is still held here, so nobody new can open it for writing while
        // this looks.
        std::string game = runningin(folder_);
        if (!game.empty()) return refuse({filecause::inuse, ERROR_SHARING_VIOLATION, std::move(game)});
        BY_HANDLE_FILE_INFORMATION read{}, written{};
        LARGE_INTEGER here{}, zero{};
        if (!GetFileInformationByHandle(h_, &read) || !SetFilePointerEx(h_, zero, &here, FILE_CURRENT))
            return refuse({filecause::other, GetLastError()});
        CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        // A program that has the file for a moment (a virus scanner looking at a file just read,
        // the search indexer) is waited for; one that still has it then is named where the
        // system can tell. While this waits the file is not held, so a program may write to it
        // meanwhile and go: the stamp the writer compares next shows that.
        fileerror why;
        const bool free = waitwhileheld(
            [&] {
                h_ = openregular(path_, GENERIC_READ | GENERIC_WRITE, 0, why);
                return h_ == INVALID_HANDLE_VALUE && why.number == ERROR_SHARING_VIOLATION;
            },
            [] { return GetTickCount64(); }, [](std::uint32_t ms) { Sleep(ms); });
        if (!free) return refuse({filecause::inuse, ERROR_SHARING_VIOLATION, holderof(path_, folder_)});
        if (h_ == INVALID_HANDLE_VALUE) return refuse(moved(why));
        fileerror after{};
        if (!GetFileInformationByHandle(h_, &written) || !SetFilePointerEx(h_, here, nullptr, FILE_BEGIN))
            after = {filecause::other, GetLastError()};
        else if (!samefile(read, written))
            after = {filecause::replaced, 0};
        else if (!lockout(h_))
            after = {filecause::inuse, GetLastError()};
        // A view of the file whose handle was closed is met by no share mode, but the Restart
        // Manager sees it. Every other handle has gone by now, a passing one included, so any
        // user it lists still has the file mapped.
        else if (std::string user = userof(path_); !user.empty())
            after = {filecause::inuse, ERROR_USER_MAPPED_FILE, std::move(user)};
        if (after.cause != filecause::none) {
            CloseHandle(h_);
            h_ = INVALID_HANDLE_VALUE;
            return refuse(after);
        }
        writing_ = true;
        return true;
    }
    fileerror lasterror() const override { return lasterror_; }
    fileerror holder() override {
        // What can be told while the file is still shared for reading: a program that runs from
        // the game's folder. Whoever has the file open is found when the write takes it alone.
        std::string game = runningin(folder_);
        if (game.empty()) return {};
        return {filecause::inuse, ERROR_SHARING_VIOLATION, std::move(game)};
    }
    std::size_t write(const void* data, std::size_t n) override {
        auto p = static_cast<const char*>(data);
        std::size_t done = 0;
        if (h_ == INVALID_HANDLE_VALUE || !writing_) return writefailed(0, ERROR_INVALID_HANDLE);
        while (done < n) {
            const std::size_t left = n - done;
            DWORD piece = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left), put = 0;
            if (!WriteFile(h_, p + done, piece, &put, nullptr)) return writefailed(done, GetLastError());
            if (put == 0) return writefailed(done, ERROR_DISK_FULL);
            done += put;
        }
        return done;
    }
    bool flush() override { return h_ != INVALID_HANDLE_VALUE && FlushFileBuffers(h_); }
    bool close() override {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h != INVALID_HANDLE_VALUE && CloseHandle(h);
    }

private:
    bool refuse(fileerror why) {
        lasterror_ = std::move(why);
        return false;
    }
    // The held file gone from its path is no missing game, and something else there no file of
    // the wrong kind: the path no longer names the file read.
    static fileerror moved(fileerror why) {
        if (why.cause == filecause::missing || why.cause == filecause::notregular) why.cause = filecause::replaced;
        return why;
    }

    HANDLE h_;
    std::wstring path_;
    std::wstring folder_;  // the game's: the root folder
    fileerror lasterror_;
    bool writing_ = false;
};

class win32fs final : public filesystem {
public:
    explicit win32fs(std::string root) : root_(std::move(root)) {}

    entrykind kind(const std::string& path) override {
        DWORD attributes = GetFileAttributesW(widen(nativepath(path)).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return entrykind::none;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return entrykind::folder;
        if (attributes & FILE_ATTRIBUTE_DEVICE) return entrykind::other;
        return entrykind::file;
    }

    std::unique_ptr<inputfile> openread(const std::string& path) override {
        fileerror why;
        HANDLE h = openregular(widen(nativepath(path)), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, why);
        if (h == INVALID_HANDLE_VALUE) return nullptr;
        return std::make_unique<win32input>(h);
    }

    std::unique_ptr<updatefile> openupdate(const std::string& path) override {
        const std::wstring native = widen(nativepath(path));
        HANDLE h = openregular(native, GENERIC_READ, FILE_SHARE_READ, lasterror_);
        if (h == INVALID_HANDLE_VALUE) return nullptr;
        if (!lockout(h)) {
            lasterror_ = {filecause::inuse, GetLastError()};
            CloseHandle(h);
            return nullptr;
        }
        return std::make_unique<win32file>(h, native, widen(root_.empty() ? "." : root_));
    }

    fileerror lasterror() const override { return lasterror_; }

    std::vector<std::string> names(const std::string& path) override {
        std::vector<std::string> found;
        const std::string folder = path.empty() ? (root_.empty() ? "." : root_) : nativepath(path);
        WIN32_FIND_DATAW entry;
        const HANDLE h = FindFirstFileW(widen(folder + "\\*").c_str(), &entry);
        if (h == INVALID_HANDLE_VALUE) return found;
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            found.push_back(encode(name));
        } while (FindNextFileW(h, &entry));
        FindClose(h);
        return found;
    }

private:
    std::string nativepath(const std::string& path) const {
        if (root_.empty() || (path.size() > 1 && path[1] == ':')) return path;
        return root_ + "\\" + path;
    }

    std::string root_;
    fileerror lasterror_;
};

}  // namespace

fileerror fileerrorof(std::int64_t number) {
    switch (number) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE: return {filecause::missing, number};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return {filecause::inuse, number};
    case ERROR_ACCESS_DENIED: return {filecause::denied, number};
    case ERROR_WRITE_PROTECT: return {filecause::readonly, number};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return {filecause::full, number};
    default: return {filecause::other, number};
    }
}

std::unique_ptr<filesystem> filesystem::make(const std::string& root) { return std::make_unique<win32fs>(root); }

filerules localfilerules() { return filerules::windows; }

std::unique_ptr<inputfile> opennamed(const std::string& name, fileerror& why) {
    HANDLE h = openregular(widen(name), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, why);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<win32input>(h);
}

bool createnewfile(const std::string& name) {
    // CREATE_NEW fails on any name that exists, a link included.
    HANDLE h = CreateFileW(widen(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

}  // namespace rvk

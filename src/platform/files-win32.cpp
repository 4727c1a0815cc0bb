// Files on Windows, through the Win32 file API so that the update open never creates or
// truncates, shares the file with other programs and positions with 64-bit offsets.
#include "platform/files.h"

#include <filesystem>
#include <fstream>

#include <windows.h>

namespace rvk {
namespace {

std::wstring widen(const std::string& s) {
    // The installer's own paths are ASCII; a root from the system may be in the ANSI code page.
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

class win32file final : public updatefile {
public:
    explicit win32file(HANDLE h) : h_(h) {}
    ~win32file() override {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    std::int64_t length() override {
        LARGE_INTEGER size;
        return h_ != INVALID_HANDLE_VALUE && GetFileSizeEx(h_, &size) ? size.QuadPart : -1;
    }
    bool seek(std::int64_t offset) override {
        LARGE_INTEGER to;
        to.QuadPart = offset;
        return h_ != INVALID_HANDLE_VALUE && SetFilePointerEx(h_, to, nullptr, FILE_BEGIN);
    }
    bool write(const void* data, std::size_t n) override {
        auto p = static_cast<const char*>(data);
        while (h_ != INVALID_HANDLE_VALUE && n > 0) {
            DWORD piece = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n), done = 0;
            if (!WriteFile(h_, p, piece, &done, nullptr) || done == 0) return false;
            p += done;
            n -= done;
        }
        return h_ != INVALID_HANDLE_VALUE;
    }
    bool read(void* data, std::size_t n) override {
        auto p = static_cast<char*>(data);
        while (h_ != INVALID_HANDLE_VALUE && n > 0) {
            DWORD piece = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n), done = 0;
            if (!ReadFile(h_, p, piece, &done, nullptr) || done == 0) return false;
            p += done;
            n -= done;
        }
        return h_ != INVALID_HANDLE_VALUE;
    }
    bool flush() override { return h_ != INVALID_HANDLE_VALUE && FlushFileBuffers(h_); }
    bool close() override {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h != INVALID_HANDLE_VALUE && CloseHandle(h);
    }

private:
    HANDLE h_;
};

class win32input final : public inputfile {
public:
    explicit win32input(HANDLE h) : h_(h) {}
    ~win32input() override { CloseHandle(h_); }
    std::int64_t length() override {
        LARGE_INTEGER size;
        return GetFileSizeEx(h_, &size) ? size.QuadPart : -1;
    }
    std::int64_t read(void* data, std::size_t n) override {
        DWORD piece = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n), done = 0;
        if (!ReadFile(h_, data, piece, &done, nullptr)) return -1;
        return done;
    }

private:
    HANDLE h_;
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
        HANDLE h = CreateFileW(widen(nativepath(path)).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (h == INVALID_HANDLE_VALUE) return nullptr;
        return std::make_unique<win32input>(h);
    }

    std::unique_ptr<std::istream> opentext(const std::string& path) override {
        // Opened through the C library in text mode, with the path as wide text.
        auto in = std::make_unique<std::ifstream>(std::filesystem::path(widen(nativepath(path))));
        if (!in->is_open()) return nullptr;
        return in;
    }

    std::unique_ptr<updatefile> openupdate(const std::string& path) override {
        // OPEN_EXISTING: never created; no truncation. Windows refuses GENERIC_WRITE on a file
        // marked read-only; the mark is tested as well for systems that let an administrator
        // through (wine run as root maps the mark to permissions that root ignores).
        const std::wstring native = widen(nativepath(path));
        DWORD attributes = GetFileAttributesW(native.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
            return nullptr;
        HANDLE h = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return nullptr;
        return std::make_unique<win32file>(h);
    }

private:
    std::string nativepath(const std::string& path) const {
        if (root_.empty() || (path.size() > 1 && path[1] == ':')) return path;
        return root_ + "\\" + path;
    }

    std::string root_;
};

}  // namespace

std::unique_ptr<filesystem> filesystem::make(const std::string& root) {
    return std::make_unique<win32fs>(root);
}

}  // namespace rvk

// The output on Windows: device names refused by their names, a link seen through by the path
// Windows gives for the file it opens, the new file made with CREATE_NEW beside it, hidden until
// MoveFileExW puts it in the file's place.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/outputfile.h"
#include "platform/pathnames-win32.h"
#include "platform/utf8-win32.h"

namespace rvk {
namespace {

// A user's quota used up (NTFS quotas): named in Windows' SDK, not in MinGW's headers.
constexpr DWORD quotaexceeded = 1295;

writecause causeof(DWORD number) {
    switch (number) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return writecause::full;
    case quotaexceeded: return writecause::quota;
    case ERROR_FILE_TOO_LARGE: return writecause::toolarge;
    case ERROR_ACCESS_DENIED: return writecause::denied;
    case ERROR_WRITE_PROTECT: return writecause::readonly;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return writecause::missing;
    case ERROR_FILENAME_EXCED_RANGE: return writecause::nametoolong;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return writecause::badname;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return writecause::inuse;
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR: return writecause::device;
    default: return writecause::other;
    }
}

writeerror failure(writestep step, DWORD number) { return {step, causeof(number), number}; }

bool separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Where the last part of a path begins: after its last separator, or after the drive of "C:name".
std::size_t lastpart(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash != std::wstring::npos) return slash + 1;
    return path.size() >= 2 && path[1] == L':' ? 2 : 0;
}

// Names Windows takes for a device in any folder and with any extension ("NUL", "c:\x\con.csv",
// "COM1 .txt"), and paths into the device namespace ("\\.\pipe\x", "\\?\GLOBALROOT\..."): none is
// a file that could be replaced, and opening one may block (a serial port) or print.
bool devicename(const std::wstring& path) {
    if (path.size() >= 4 && separator(path[0]) && separator(path[1]) && (path[2] == L'.' || path[2] == L'?') &&
        separator(path[3])) {
        if (path[2] == L'.') return true;
        const std::wstring rest = path.substr(4);
        const bool drive = rest.size() >= 2 && rest[1] == L':';
        const bool unc = rest.size() >= 4 && CompareStringOrdinal(rest.c_str(), 4, L"UNC\\", 4, TRUE) == CSTR_EQUAL;
        if (!drive && !unc) return true;
    }
    std::wstring base = path.substr(lastpart(path));
    base = base.substr(0, base.find_first_of(L".:"));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (CompareStringOrdinal(base.c_str(), -1, device, -1, TRUE) == CSTR_EQUAL) return true;
    if (base.size() != 4) return false;
    const bool port = CompareStringOrdinal(base.c_str(), 3, L"COM", 3, TRUE) == CSTR_EQUAL ||
                      CompareStringOrdinal(base.c_str(), 3, L"LPT", 3, TRUE) == CSTR_EQUAL;
    const wchar_t n = base[3];
    return port && ((n >= L'1' && n <= L'9') || n == L'\u00B9' || n == L'\u00B2' || n == L'\u00B3');
}

// Which file a handle is. The volume is 0 where the system does not tell it: wine gives that for
// a handle it inherited from its Unix parent (a redirected standard output), and the file's id
// alone then decides.
struct identity {
    bool known = false;
    ULONGLONG volume = 0;
    unsigned char id[16] = {};
};

identity identityof(HANDLE h) {
    identity i;
    FILE_ID_INFO info{};
    if (GetFileInformationByHandleEx(h, FileIdInfo, &info, sizeof info)) {
        i.known = true;
        i.volume = info.VolumeSerialNumber;
        std::memcpy(i.id, info.FileId.Identifier, sizeof i.id);
        return i;
    }
    // Before Windows 8, and on some file systems: the 64-bit index, which NTFS's 128-bit id holds
    // in its low bytes.
    BY_HANDLE_FILE_INFORMATION by{};
    if (!GetFileInformationByHandle(h, &by)) return i;
    i.known = true;
    i.volume = by.dwVolumeSerialNumber;
    const ULONGLONG index = (ULONGLONG{by.nFileIndexHigh} << 32) | by.nFileIndexLow;
    std::memcpy(i.id, &index, sizeof index);
    return i;
}

bool sameidentity(const identity& a, const identity& b) {
    return a.known && b.known && std::memcmp(a.id, b.id, sizeof a.id) == 0 &&
           (a.volume == b.volume || a.volume == 0 || b.volume == 0);
}

// Whether the file is the one a standard handle writes to: the table must never replace the
// report, by whatever name or link the output leads there.
bool isstandard(const identity& file, DWORD which) {
    HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK) return false;
    return sameidentity(file, identityof(h));
}

HANDLE openexisting(const std::wstring& path) {
    // Attributes only: nobody is kept out, and a folder opens too (to be told apart).
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

class win32output final : public outputfile {
public:
    win32output(HANDLE h, std::wstring temp, std::wstring path)
        : h_(h), temp_(std::move(temp)), path_(std::move(path)) {}
    ~win32output() override {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        if (!placed_) DeleteFileW(temp_.c_str());
    }
    bool write(const void* data, std::size_t n) override {
        auto p = static_cast<const char*>(data);
        while (!failed_ && n > 0) {
            const DWORD piece = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
            DWORD put = 0;
            if (!WriteFile(h_, p, piece, &put, nullptr)) return fail(writestep::write, GetLastError());
            if (put == 0) return fail(writestep::write, ERROR_DISK_FULL);
            p += put;
            n -= put;
        }
        return !failed_;
    }
    bool finish() override {
        if (failed_) return false;
        if (!FlushFileBuffers(h_)) return fail(writestep::write, GetLastError());
        // Hidden while it is made; the output it becomes is not.
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
        if (!SetFileInformationByHandle(h_, FileBasicInfo, &basic, sizeof basic))
            return fail(writestep::write, GetLastError());
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        if (!CloseHandle(h)) return fail(writestep::write, GetLastError());
        if (!MoveFileExW(temp_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return fail(writestep::replace, GetLastError());
        placed_ = true;
        return true;
    }
    writeerror lasterror() const override { return lasterror_; }

private:
    bool fail(writestep step, DWORD number) {
        failed_ = true;
        lasterror_ = failure(step, number);
        return false;
    }

    HANDLE h_;
    std::wstring temp_, path_;
    writeerror lasterror_;
    bool failed_ = false, placed_ = false;
};

class win32outputs final : public outputfiles {
public:
    bool same(const std::string& a, const std::string& b) override {
        HANDLE ha = openexisting(widen(a));
        if (ha == INVALID_HANDLE_VALUE) return false;
        HANDLE hb = openexisting(widen(b));
        const bool one = hb != INVALID_HANDLE_VALUE && sameidentity(identityof(ha), identityof(hb));
        if (hb != INVALID_HANDLE_VALUE) CloseHandle(hb);
        CloseHandle(ha);
        return one;
    }

    outputplace find(const std::string& name) override {
        const std::wstring wide = widen(name);
        if (devicename(wide)) return {outputkind::notfile, name};
        HANDLE h = openexisting(wide);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD number = GetLastError();
            // A link whose end is not there (Windows shows the link itself), or a loop of links:
            // nothing at their end can be checked, and it may be anywhere.
            const DWORD attributes = GetFileAttributesW(wide.c_str());
            if (number == ERROR_CANT_RESOLVE_FILENAME ||
                (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)))
                return {outputkind::unresolved, name};
            // There, but not to be opened even for its attributes: the checks that read it refuse it.
            if (attributes != INVALID_FILE_ATTRIBUTES) return {outputkind::file, name};
            return {outputkind::none, name};
        }
        BY_HANDLE_FILE_INFORMATION info{};
        outputplace place{outputkind::file, name};
        if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            place.kind = outputkind::notfile;
        } else {
            const identity file = identityof(h);
            if (isstandard(file, STD_OUTPUT_HANDLE) || isstandard(file, STD_ERROR_HANDLE)) {
                place.kind = outputkind::console;
            } else {
                // The file Windows opened by the name: another one than the name says when the name
                // is a link (or leads through one), and then that file is the one replaced.
                const std::wstring final = finalpath(h), full = fullpath(wide);
                if (!final.empty() && !full.empty() &&
                    CompareStringOrdinal(plain(final).c_str(), -1, full.c_str(), -1, TRUE) != CSTR_EQUAL)
                    place.path = encode(final);
            }
        }
        CloseHandle(h);
        return place;
    }

    std::unique_ptr<outputfile> create(const std::string& path, writeerror& why) override {
        const std::wstring wide = widen(path);
        const std::wstring folder = wide.substr(0, lastpart(wide));
        const std::string name = encode(wide.substr(lastpart(wide)));
        // 255 UTF-16 units a name on NTFS, FAT32 and exFAT. Fewer where the folder says so on
        // trying: a path past MAX_PATH, or wine on a Unix file system of 255 bytes a name, which
        // tells of a name too long as of one not found. So in a folder that is there, a name that
        // is not taken is tried again shorter.
        std::size_t most = 255;
        const DWORD attributes = GetFileAttributesW(folder.empty() ? L"." : folder.c_str());
        const bool folderthere = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (unsigned n = 0; n < 100; ++n) {
            char tag[48];
            std::snprintf(tag, sizeof tag, ".%llx-%u.part", stamp, n);
            const std::wstring part = widen(partname(name, tag, most, true));
            const std::wstring temp = folder + part;
            // Made new, never over a name that is there, a link included.
            HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
            if (h != INVALID_HANDLE_VALUE) return std::make_unique<win32output>(h, temp, wide);
            const DWORD number = GetLastError();
            if (number == ERROR_FILE_EXISTS || number == ERROR_ALREADY_EXISTS) continue;
            const std::size_t head = part.size() - 1 - std::strlen(tag);
            const bool toolong = number == ERROR_FILENAME_EXCED_RANGE ||
                                 (folderthere && (number == ERROR_PATH_NOT_FOUND || number == ERROR_FILE_NOT_FOUND));
            if (toolong && head > 0) {
                most = part.size() - head + head / 2;
                continue;
            }
            why = failure(writestep::create, number);
            return nullptr;
        }
        why = failure(writestep::create, ERROR_FILE_EXISTS);
        return nullptr;
    }
};

}  // namespace

std::unique_ptr<outputfiles> outputfiles::make() { return std::make_unique<win32outputs>(); }

}  // namespace rvk

// Programs that stand in the way of a write on Windows: the game running from its folder, which
// may have read what it needs and run on with the file closed, and whoever has the file open
// when the write wants it for itself, named where the system can tell who that is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace rvk {

// Whether path names something in folder or below it. Both are full Win32 paths (a "\\?\" in
// front is allowed); names are compared without regard to case, as Windows compares them.
bool liesin(std::wstring_view folder, std::wstring_view path);

// The file name (UTF-8) of a program other than this one whose program file lies in folder or
// below it, by the folder's name as given and as the file system names it (through junctions
// and links); empty when there is none. folder may be relative to the working folder.
std::string runningin(const std::wstring& folder);

// The file name (UTF-8) of a program other than this one that uses file, as far as the Restart
// Manager sees it (an open handle, a view of the file); empty when there is none, or when the
// Restart Manager cannot be had or fails. file may be relative to the working folder.
std::string userof(const std::wstring& file);

// userof(file), or else runningin(folder).
std::string holderof(const std::wstring& file, const std::wstring& folder);

// How long a write waits for a program that has the file for a moment only (a virus scanner, the
// search indexer, a backup), and how often it tries again meanwhile, in milliseconds.
struct holderwait {
    std::uint64_t limit = 2000;
    std::uint32_t step = 25;
};

// Calls held (one try to take the file) until it answers false, or until a try has found the
// file still held when wait.limit milliseconds had passed by now since the first; sleep(ms)
// between the tries, never past the limit. True when the last try found the file free.
bool waitwhileheld(const std::function<bool()>& held, const std::function<std::uint64_t()>& now,
                   const std::function<void(std::uint32_t)>& sleep, holderwait wait = {});

}  // namespace rvk

// Programs that stand in the way of a write on Windows although share modes let it through: a
// program may hold the asset file while sharing writes, or map it and close it, and a game may
// have read what it needs and run on with the file closed.
#pragma once

#include <string>
#include <string_view>

namespace rvk {

// Whether path names something in folder or below it. Both are full Win32 paths (a "\\?\" in
// front is allowed); names are compared without regard to case, as Windows compares them.
bool liesin(std::wstring_view folder, std::wstring_view path);

// The file name (UTF-8) of a program other than this one that uses file, as far as the Restart
// Manager sees it, or else whose program file lies in folder or below it; empty when there is
// none. file and folder may be relative to the working folder. Where the Restart Manager cannot
// be had or fails, only the programs' places are looked at.
std::string holderof(const std::wstring& file, const std::wstring& folder);

}  // namespace rvk

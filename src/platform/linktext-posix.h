// Symbolic links read whole on POSIX systems, for the POSIX sources of this folder: the text of
// a link of any length, and the running program's own path by /proc/self/exe.
#pragma once

#include <optional>
#include <string>

namespace rvk {

// The text path's link holds, as long as it is; nothing when it cannot be read (no such link,
// or longer than any the system makes).
std::optional<std::string> linktext(const std::string& path);

// The path of the program running now, as /proc/self/exe gives it; empty when it cannot be had.
std::string ownpath();

}  // namespace rvk

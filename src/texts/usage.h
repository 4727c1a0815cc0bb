// What the installer prints when asked for its usage or its version instead of a run.
#pragma once

#include <string>

namespace rvk::texts {

// The usage in Chinese: the options, where the program belongs, its menu and test mode. The
// options written with a slash (/?) are named where the system takes them.
std::string installerusage(bool slashoptions);
// The program's name and version text, with a line feed.
std::string installerversion();

}  // namespace rvk::texts

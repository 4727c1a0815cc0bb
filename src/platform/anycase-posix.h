// Between the POSIX services that take the installer's names: a name found as Windows finds it.
#pragma once

#include <string>

namespace rvk {

// The path on this system that names path (parts joined by "\" or "/", or by "/" alone where
// a backslash is a character of the name: a path of this system's own) below base, or below "/"
// when path begins with a separator: each part that does not exist with its exact case is taken
// in another letter case when exactly one entry of its folder has it so; otherwise, and when a
// folder cannot be read, the part stays as written. base is taken as it is.
std::string anycasepath(const std::string& base, const std::string& path, bool backslashes = true);

}  // namespace rvk

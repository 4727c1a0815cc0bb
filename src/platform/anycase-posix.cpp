#include "platform/anycase-posix.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "platform/lettercase.h"

namespace rvk {
namespace {

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The name of the entry in folder that stands for part: the part itself when it exists, else the
// one entry that differs from it only in letter case. Two or more such entries and none exact:
// none is taken, as the name would be ambiguous.
std::string findpart(const std::string& folder, const std::string& part) {
    struct stat st;
    const std::string exact = join(folder, part);
    if (::lstat(exact.c_str(), &st) == 0 || part == "." || part == "..") return part;
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return part;
    std::vector<std::string> found;
    while (dirent* e = ::readdir(d))
        if (sameignoringcase(part, e->d_name)) found.emplace_back(e->d_name);
    ::closedir(d);
    return found.size() == 1 ? found.front() : part;
}

}  // namespace

std::string anycasepath(const std::string& base, const std::string& path, bool backslashes) {
    const auto separator = [&](char c) { return c == '/' || (backslashes && c == '\\'); };
    std::string native = !path.empty() && separator(path[0]) ? "/" : base;
    std::string part;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !separator(path[i])) {
            part += path[i];
            continue;
        }
        if (!part.empty()) native = join(native, findpart(native, part));
        part.clear();
    }
    return native;
}

}  // namespace rvk

/*
 * Finds the installed build by checking that the game's folder lies in "steamapps/common", then
 * reading the manifests in the "steamapps" folder. steambuild hands each manifest's text and the
 * folder's own name to manifestbuild, which picks out the fields through vdfentries. The first
 * manifest that matches in name order decides.
 */
#include "app/steambuild.h"

#include <algorithm>

#include "platform/lettercase.h"

namespace rvk {

namespace {

// The last part of a path, after its last separator ('/', and '\\' where the system has it).
std::string lastpart(const std::string& path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

bool endswith(std::string_view s, std::string_view tail) {
    // The size test comes first: with a shorter s the subtraction would wrap around and substr
    // would throw.
    return s.size() >= tail.size() &&
           sameignoringcase(std::string(s.substr(s.size() - tail.size())), std::string(tail));
}

bool startswith(std::string_view s, std::string_view head) {
    return s.size() >= head.size() && sameignoringcase(std::string(s.substr(0, head.size())), std::string(head));
}

}  // namespace

std::optional<gamebuild> manifestbuild(std::string_view text, std::string_view installdir) {
    std::string dir, buildid, updated;
    // "AppState" { "appid" "..." "installdir" "..." "buildid" "..." "LastUpdated" "..." ... }
    vdfentries(text, [&](int depth, const std::string& key, const std::string& value) {
        // Deeper blocks may reuse these key names, so only the outermost block counts; true keeps
        // the reading going past them.
        if (depth != 1) return true;
        if (sameignoringcase(key, "installdir")) dir = value;
        if (sameignoringcase(key, "buildid")) buildid = value;
        if (sameignoringcase(key, "LastUpdated")) updated = value;
        return true;
    });
    const auto digits = [](const std::string& s) {
        // Eighteen digits fit in 64 bits (the limit, 9223372036854775807, has nineteen), so stoll
        // below cannot overflow and throw.
        return !s.empty() && s.size() <= 18 &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dir.empty() || !sameignoringcase(dir, std::string(installdir)) || !digits(buildid)) return std::nullopt;
    gamebuild b{buildid};
    // An unreadable time leaves lastupdated at 0, and the build still counts.
    if (digits(updated)) b.lastupdated = std::stoll(updated);
    return b;
}

std::optional<gamebuild> steambuild(places& where, const openfolder& open, const std::string& gamefolder) {
    if (gamefolder.empty() || !open) return std::nullopt;
    const std::optional<std::string> game = where.locate(gamefolder);
    const std::optional<std::string> common = where.locate(where.join(gamefolder, ".."));
    const std::optional<std::string> steamapps = where.locate(where.join(gamefolder, "..\\.."));
    if (!game || !common || !steamapps) return std::nullopt;
    if (!sameignoringcase(lastpart(*common), "common") || !sameignoringcase(lastpart(*steamapps), "steamapps"))
        return std::nullopt;
    const std::string name = lastpart(*game);
    std::unique_ptr<filesystem> library = open(*steamapps);
    if (!library) return std::nullopt;
    std::vector<std::string> manifests = library->names("");
    std::sort(manifests.begin(), manifests.end());
    for (const std::string& file : manifests) {
        if (!startswith(file, "appmanifest_") || !endswith(file, ".acf")) continue;
        auto in = library->openread(file);
        if (!in) continue;
        std::string text;
        char buf[8192];
        // A file of exactly 65536 bytes is kept: the loop reads once more and meets its end. A
        // longer one passes the limit, by 8192 bytes at most, and is skipped below.
        while (text.size() <= maxmanifestbytes) {
            const std::int64_t n = in->read(buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<std::size_t>(n));
        }
        if (text.size() > maxmanifestbytes) continue;
        if (auto b = manifestbuild(text, name)) return b;
    }
    return std::nullopt;
}

}  // namespace rvk

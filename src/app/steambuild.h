// Which Steam build of the game is installed, as the game's Steam library records it: so that a
// refusal of an update this pack does not know can name the build the player has beside the one
// the pack was made for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/gamefolder.h"
#include "platform/places.h"

namespace rvk {

// What an appmanifest_*.acf says of the game it installed.
struct gamebuild {
    std::string buildid;           // Steam's build number, decimal digits
    std::int64_t lastupdated = 0;  // when it was installed or last updated: seconds since 1970, UTC; 0: unknown
};

// The manifest's text: the build of the game installed in installdir, when it is that game's
// and says its build; nothing otherwise (another game's, another form).
std::optional<gamebuild> manifestbuild(std::string_view text, std::string_view installdir);

// The build of the game in gamefolder (a path of this system, as places has them) when the folder
// lies in a Steam library as Steam puts games there, steamapps/common/<name>: from the library's
// appmanifest_*.acf whose installdir is <name> (in any letter case). Nothing when the folder lies
// elsewhere, or no manifest there names it in a form that is read. Manifests longer than
// maxmanifestbytes are not read.
inline constexpr std::size_t maxmanifestbytes = 1 << 16;
std::optional<gamebuild> steambuild(places& where, const openfolder& open, const std::string& gamefolder);

}  // namespace rvk

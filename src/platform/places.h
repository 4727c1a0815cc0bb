// Where this system keeps what the installer looks for when it is not started in the game's
// folder: the working folder, the program's own folder and Steam's folders. Folders are narrow
// paths as filesystem::make takes them for a root.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rvk {

class places {
public:
    virtual ~places() = default;
    // The working folder; empty when it cannot be had.
    virtual std::string workingfolder() = 0;
    // The folder that holds the running program; empty when it cannot be had.
    virtual std::string programfolder() = 0;
    // The folders Steam may be installed in, in the order to look, whether they exist or not:
    // on Windows the user's SteamPath and the machine's InstallPath from the registry, or when
    // it names neither the Steam folders of %ProgramFiles(x86)% and %ProgramFiles%; elsewhere
    // the home folder's .local/share/Steam, .steam/steam, the Flatpak Steam's and the Snap's.
    virtual std::vector<std::string> steamfolders() = 0;
    // A path as Steam writes it in its lists (UTF-8) in the form of the system's other paths;
    // nothing when that form cannot hold it.
    virtual std::optional<std::string> fromutf8(const std::string& text) = 0;
    // folder with the installer's relative path below it (parts separated by '\\'), in the
    // system's own form.
    virtual std::string join(const std::string& folder, const std::string& below) = 0;
    // The existing folder at path, a path of this system (its parts separated by '/', on Windows
    // by '\\' as well; elsewhere a backslash is a character of a name) found in any letter case
    // where the system tells cases apart, under the one name the system gives it (links
    // followed), so that two ways to one folder give the same name. Nothing when there is no
    // such folder. It may wait as long as the folder's file system does.
    virtual std::optional<std::string> locate(const std::string& path) = 0;
    // A path as the console shows it: the system's own separators, then as showntext shows a
    // name (in GBK, control characters and bytes that are no UTF-8 escaped).
    virtual std::string shown(const std::string& path) = 0;

    static places& system();
};

}  // namespace rvk

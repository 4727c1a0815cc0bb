// The game's folder when the installer is not started in it: the program's own folder and the
// Steam libraries are looked in, in that order.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/lookout.h"
#include "platform/places.h"
#include "textpatch/gamelayout.h"

namespace rvk {

// Where a Steam library keeps the game, below the library's folder.
inline constexpr const char* steamgamepath = "steamapps\\common\\Tarvessa";
// Where a Steam installation lists its libraries, below its folder. The list names the
// libraries and their games' numbers in some kilobytes, some hundreds with thousands of games;
// what lies past maxvdfbytes is not read.
inline constexpr const char* libraryfile = "steamapps\\libraryfolders.vdf";
inline constexpr std::size_t maxvdfbytes = 4 << 20;

// The file system seen from a folder, as the run gets one for the folder it goes on in.
using openfolder = std::function<std::unique_ptr<filesystem>(const std::string& root)>;

// Whether a run started in the folder fs sees would find the game there: the folder holds the
// asset file's name or the test folder's.
bool holdsgame(filesystem& fs);

// Each key and value of Valve's key-value text (libraryfolders.vdf, an appmanifest_*.acf), in
// order, with the depth of the block it stands in (1 in the outermost), until entry answers false
// or the text ends, or a part that is no key-value text (what came before it counts).
using vdfentry = std::function<bool(int depth, const std::string& key, const std::string& value)>;
void vdfentries(std::string_view text, const vdfentry& entry);

// The library folders a libraryfolders.vdf lists, in its order: the "path" of each library's
// block, and in the older form the value of each entry whose name is a number. The text is read
// as far as it can be; what follows a part that is no key-value text is left out, what came
// before it is kept. At most maxlibraries are taken.
inline constexpr std::size_t maxlibraries = 64;
std::vector<std::string> libraryfolders(std::string_view text);

// What the search found: the game's folders in the order they were looked in, each under the
// name places::locate gives it, and every folder looked in, as the console shows it (the working
// folder first, one that did not answer in time said to be so, a library that Steam's list names
// but that is not there said to be missing, and the program's folder, when it is a game's Data
// folder holding the asset file, with the word to move the program one folder up), for the
// message when none is taken.
struct gamesearch {
    std::vector<std::string> found;
    std::vector<std::string> lookedin;
};

// How long a place may take to answer (a network share, a disk waking up) before it is passed
// over as one that does not answer.
inline constexpr std::chrono::milliseconds placebound{2000};

// Looks in the program's own folder, then in each Steam library of each Steam folder (the
// Steam folder itself first, then those its libraryfolders.vdf lists) at steamgamepath. A folder
// reached twice, by another name or through a link, is looked in once. The places are looked at
// side by side by the lookout: first the Steam folders' lists, then the libraries. Each of the two
// rounds gives its places bound to answer, or until `until` when that is later (the search runs
// while the dedication is on the screen, whose time a slow but healthy place may take as well),
// so that however many places stall the search ends about one bound after `until` at most.
// Each look is a request that answerlook answers with where and open: by a thread lookout in
// this process, where they are called in its threads (several at once; a call that never
// returns is left behind with copies of open and of the request, and where must outlive it), or
// by the system's lookout in probes, which answer with the system's own places and folders.
gamesearch findgame(places& where, const openfolder& open, lookout& by, std::chrono::milliseconds bound = placebound,
                    std::chrono::steady_clock::time_point until = {});

// Makes one look of findgame's at one place, as its request says: the bytes findgame reads the
// finding from, or none (an answer findgame takes for none) for a request that is none of its.
// A probe of the system's lookout answers with this, given the system's places and folders.
std::string answerlook(const lookout::request& r, places& where, const openfolder& open);

// Asks the player whether to go on in a folder found (shown as the console shows them): one
// with the Y/N question, several as a numbered list whose number is typed (0 for none). Answers
// are whole lines; a blank line is skipped, any other line that answers nothing brings one
// re-prompt. Only what is typed after the question is shown answers it: on a console, keys
// typed before (during the dedication) are thrown away first. The index of the folder taken,
// nullopt for none; raises inputended when the input ends first.
std::optional<std::size_t> choosefolder(const std::vector<std::string>& shown, std::istream& in, std::ostream& out,
                                        console& con);

}  // namespace rvk

// 7rvk-installer: puts the 7RVK Chinese text table into Tarvessa, or the English one back.
// Run from the game's root folder, or it looks for the game beside itself and in the Steam
// libraries; --help and --version print at once, other arguments are ignored. The real services are made here and
// handed down; nothing below makes one of its own.
#include <ostream>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "app/driver.h"
#include "app/gamefolder.h"
#include "buildconfig.h"
#include "music/musicloop.h"
#include "platform/lookout.h"
#include "platform/mididevice.h"
#include "platform/process.h"
#include "texts/usage.h"

int main(int argc, char** argv) {
    // A probe of the search for the game (this program started again to look at one place)
    // looks and ends before anything of the run is set up: its signals keep their defaults.
    if (const auto probed = rvk::answerprobe(argc, argv, [](const rvk::lookout::request& r) {
            return rvk::answerlook(r, rvk::places::system(),
                                   [](const std::string& root) { return rvk::filesystem::make(root); });
        }))
        return *probed;
    rvk::startprocess();
    switch (rvk::readrequest(std::vector<std::string>(argv + 1, argv + argc), RVK_SLASH_OPTIONS)) {
    case rvk::request::help: rvk::consoleout() << rvk::texts::installerusage(RVK_SLASH_OPTIONS) << std::flush; return 0;
    case rvk::request::version: rvk::consoleout() << rvk::texts::installerversion() << std::flush; return 0;
    case rvk::request::run: break;
    }
    rvk::takeconsolewindow();
    // Never destroyed: a call on the game file left behind on a disk that never answered may come
    // back into it while the process ends, after main has returned.
    static rvk::filesystem& fs = *rvk::filesystem::make("").release();
    const rvk::musicservices music{rvk::mididevice::system(), rvk::clock::system(), rvk::resources::program()};
    rvk::services sv{rvk::consolein(),
                     rvk::consoleout(),
                     rvk::console::system(),
                     rvk::clock::system(),
                     fs,
                     rvk::resources::program(),
                     rvk::interrupts::system(),
                     [&music](std::atomic<bool>& keepplaying) { rvk::musicloop(keepplaying, music); },
                     &rvk::places::system(),
                     [](const std::string& root) { return rvk::filesystem::make(root); },
                     &rvk::lookout::system()};
    return rvk::runinstaller(sv, {RVK_INSTALL_DIGEST, RVK_RESTORE_DIGEST, {}, RVK_GAME_BUILDID});
}

// The installer's run, from the dedication to the exit status.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>

#include "app/gamefolder.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/places.h"
#include "platform/resources.h"
#include "textpatch/gamelayout.h"

namespace rvk {

// Everything a run touches outside itself, so that a test can drive a whole run in-process.
struct services {
    std::istream& in;
    std::ostream& out;
    console& con;
    clock& clk;
    filesystem& fs;
    resources& res;
    interrupts& intr;
    // Body of the music thread: plays while the flag is true, returns soon after it turns false.
    std::function<void(std::atomic<bool>&)> music;
    // Where else to look for the game when the working folder does not hold it, and the file
    // system seen from a folder found there; a run without them stays in the working folder.
    places* elsewhere = nullptr;
    openfolder open = {};
    // What looks at those places, each within its bound; without it, threads of this process.
    lookout* look = nullptr;
    // How long a call on the game file may take (its disk waking up, a slow network drive)
    // before the disk is told as not answering.
    std::chrono::milliseconds stallbound = std::chrono::seconds(15);
};

// What the pack knows of the game release it is made for: the digests the asset file is expected
// to have before an install and before a restore, the region of that file that holds the game's
// text asset (test mode's too, where no region file names another), and its Steam build.
struct knownrelease {
    std::string install;
    std::string restore;
    textregion region = {};
    std::string build = {};  // its Steam build number, named beside the one found installed
};

// One run of the installer, in the working folder or in a game folder found elsewhere. Returns
// the exit status: 0 after a completed job, a declined confirmation or a file that already holds
// what the choice would write; 1 after a reported failure (no game folder taken among them) or
// when the input ends at a question or the menu.
int runinstaller(services& sv, const knownrelease& expected);

}  // namespace rvk

// The installer's run, from the dedication to the exit status.
#pragma once

#include <atomic>
#include <functional>
#include <iosfwd>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/resources.h"

namespace rvk {

// Everything a run touches outside itself, so that a test can drive a whole run in-process.
struct services {
    std::istream& in;
    std::ostream& out;
    console& con;
    clock& clk;
    filesystem& fs;
    resourcemodule& res;
    interrupts& intr;
    // Body of the music thread: plays while the flag is true, returns soon after it turns false.
    std::function<void(std::atomic<bool>&)> music;
};

// The digests the asset file is expected to have before an install and before a restore.
struct digests {
    std::string install;
    std::string restore;
};

// One run of the installer. Returns the exit status: 0 after a completed job or a declined
// confirmation, 1 after a reported failure or when the input ends at the menu or the question.
int runinstaller(services& sv, const digests& expected);

}  // namespace rvk

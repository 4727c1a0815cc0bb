// 7rvk-installer: puts the 7RVK Chinese text table into Tarvessa, or the English one back.
// Run from the game's root folder; takes no arguments. The real services are made here and
// handed down; nothing below makes one of its own.
#include "buildconfig.h"
#include "console/driver.h"
#include "music/musicloop.h"
#include "platform/environment.h"
#include "platform/mididevice.h"
#include "platform/process.h"

int main() {
    rvk::startprocess();
    auto fs = rvk::filesystem::make("");
    const rvk::musicservices music{rvk::mididevice::system(), rvk::clock::system(), rvk::resourcemodule::program(),
                                   rvk::environment::system()};
    rvk::services sv{rvk::consolein(),
                     rvk::consoleout(),
                     rvk::console::system(),
                     rvk::clock::system(),
                     *fs,
                     rvk::resourcemodule::program(),
                     rvk::interrupts::system(),
                     [&music](std::atomic<bool>& keepplaying) { rvk::musicloop(keepplaying, music); }};
    return rvk::runinstaller(sv, {RVK_INSTALL_DIGEST, RVK_RESTORE_DIGEST});
}

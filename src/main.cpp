// 7rvk-installer: puts the 7RVK Chinese text table into Tarvessa, or the English one back.
// Run from the game's root folder; takes no arguments.
#include "buildconfig.h"
#include "console/driver.h"
#include "music/music.h"

int main() {
    auto fs = rvk::filesystem::make("");
    rvk::services sv{rvk::consolein(),
                     rvk::consoleout(),
                     rvk::console::system(),
                     rvk::clock::system(),
                     *fs,
                     rvk::resourcemodule::program(),
                     rvk::interrupts::system(),
                     rvk::programmusic()};
    return rvk::runinstaller(sv, {RVK_INSTALL_DIGEST, RVK_RESTORE_DIGEST});
}

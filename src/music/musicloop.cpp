#include "music/musicloop.h"

#include <optional>

#include "errortype.h"
#include "music/bgmplayer.h"

namespace rvk {

void musicloop(std::atomic<bool>& keepplaying, const musicservices& sv) {
    std::optional<bgmplayer> player;
    try {
        player.emplace(sv);
    } catch (const errortype&) {
        // The tune is missing from the program's own resources (a damaged build). Nobody on this
        // thread could report it and the installer works the same without music, so the thread
        // only waits for the flag; nothing was written or opened.
    }
    if (player) sv.device.playfromstart();

    while (keepplaying.load()) {
        if (player && !sv.device.playing()) sv.device.playfromstart();
        sv.clk.sleep(musicpoll);
    }
}

}  // namespace rvk

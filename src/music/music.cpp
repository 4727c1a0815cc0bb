/*
 * Returns a callable that fetches the system services only when run, then stays in musicloop until
 * the flag clears.
 */
#include "music/music.h"

#include "music/musicloop.h"

namespace rvk {

std::function<void(std::atomic<bool>&)> programmusic() {
    return [](std::atomic<bool>& keepplaying) {
        musicservices sv{mididevice::system(), clock::system(), resourcemodule::program(), environment::system()};
        musicloop(keepplaying, sv);
    };
}

}  // namespace rvk

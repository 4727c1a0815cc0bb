// The opened tune: open in the sequencer, from the tune's own bytes.
#pragma once

#include "music/musicloop.h"

namespace rvk {

// Loads the tune and hands its bytes to the sequencer; raises errortype resource, before
// anything is opened, when the tune cannot be had. Release stops the tune and closes it in the
// sequencer on every path out of the owner.
class bgmplayer {
public:
    explicit bgmplayer(const musicservices& sv);
    ~bgmplayer();
    bgmplayer(const bgmplayer&) = delete;
    bgmplayer& operator=(const bgmplayer&) = delete;

private:
    const musicservices& sv_;
};

}  // namespace rvk

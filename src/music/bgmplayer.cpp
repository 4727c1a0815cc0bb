#include "music/bgmplayer.h"

#include "platform/restext.h"

namespace rvk {

bgmplayer::bgmplayer(const musicservices& sv) : sv_(sv) {
    restext tune(sv_.res);
    tune.loadres(resid::tune);
    // The device keeps what it needs of the bytes.
    sv_.device.open(tune.bytes());
}

bgmplayer::~bgmplayer() {
    sv_.device.stop();
    sv_.device.close();
}

}  // namespace rvk

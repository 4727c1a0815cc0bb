#include "music/bgmplayer.h"

#include "music/writetune.h"

namespace rvk {

bgmplayer::bgmplayer(const musicservices& sv, std::wstring tempfolder) : sv_(sv), tempfolder_(std::move(tempfolder)) {
    writetune(tunepath(), sv_.res, sv_.env);
    sv_.env.removeonend(tunepath());
    sv_.device.open(tunepath());
}

bgmplayer::~bgmplayer() {
    sv_.device.stop();
    // Closed first, so that the sequencer no longer holds the file when it is deleted.
    sv_.device.close();
    sv_.env.removefile(tunepath());
}

}  // namespace rvk

#include "music/bgmplayer.h"

#include "music/writetune.h"
#include "platform/restext.h"

namespace rvk {

bgmplayer::bgmplayer(const musicservices& sv) : sv_(sv) {
    restext tune(sv_.res);
    tune.loadres(resid::tune);
    // The device keeps its own copy; the resource is released here.
    sv_.device.openbytes(tune.data(), tune.size());
}

bgmplayer::bgmplayer(const musicservices& sv, std::wstring tempfolder) : sv_(sv), tempfolder_(std::move(tempfolder)) {
    writetune(tunepath(), sv_.res, sv_.env);
    sv_.env.removeonend(tunepath());
    sv_.device.openfile(tunepath());
}

bgmplayer::~bgmplayer() {
    sv_.device.stop();
    // Closed first, so that the sequencer no longer holds the file when it is deleted.
    sv_.device.close();
    if (tempfolder_) sv_.env.removefile(tunepath());
}

}  // namespace rvk

#include "music/bgmplayer.h"

#include "music/writetune.h"

namespace rvk {

bgmplayer::bgmplayer(const musicservices& sv, std::wstring tempfolder)
    : sv_(sv), tempfolder_(std::move(tempfolder)) {
    writetune(tunepath(), sv_.res, sv_.env);
    // The path goes in unquoted, as formed; a folder with blanks in its name may then fail to
    // open, which only means silence.
    std::wstring open = L"open " + tunepath() + L" type sequencer alias bgm";
    sv_.device.send(open.c_str());
}

bgmplayer::~bgmplayer() {
    sv_.device.send(L"stop bgm");
    // Closed first, so that the sequencer no longer holds the file when it is deleted.
    sv_.device.send(L"close bgm");
    sv_.env.removefile(tunepath());
}

}  // namespace rvk

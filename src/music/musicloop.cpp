#include "music/musicloop.h"

#include <cwchar>
#include <optional>

#include "errortype.h"
#include "music/bgmplayer.h"

namespace rvk {
namespace {

void restart(mididevice& device) {
    device.send(L"seek bgm to start");
    device.send(L"play bgm");
}

}  // namespace

void musicloop(std::atomic<bool>& keepplaying, const musicservices& sv) {
    std::optional<bgmplayer> player;
    if (std::optional<std::wstring> folder = sv.env.tempfolder()) {
        try {
            player.emplace(sv, std::move(*folder));
        } catch (const errortype&) {
            // The tune is missing from the program's own resources (a damaged build). Nobody on
            // this thread could report it and the installer works the same without music, so
            // the thread only waits for the flag; nothing was written or opened.
        }
    }
    if (player) restart(sv.device);

    wchar_t reply[128];
    while (keepplaying.load()) {
        if (player) {
            // Emptied before each request: one that fails must not be read as the reply before.
            reply[0] = L'\0';
            sv.device.send(L"status bgm mode", reply, sizeof reply / sizeof reply[0]);
            if (std::wcscmp(reply, L"stopped") == 0) restart(sv.device);
        }
        sv.clk.sleep(musicpoll);
    }
}

}  // namespace rvk

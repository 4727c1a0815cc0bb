// The MIDI sequencer on Windows: the command strings go to MCI as they are.
#include "platform/mididevice.h"

#include <windows.h>
#include <mmsystem.h>

namespace rvk {
namespace {

class mcidevice final : public mididevice {
public:
    void send(const wchar_t* command, wchar_t* reply, std::uint32_t replylength) override {
        // A failed request may leave the buffer as it was; the caller then sees an empty reply.
        if (reply && replylength > 0) reply[0] = L'\0';
        mciSendStringW(command, reply, reply ? replylength : 0, nullptr);
    }
};

}  // namespace

mididevice& mididevice::system() {
    static mcidevice d;
    return d;
}

}  // namespace rvk

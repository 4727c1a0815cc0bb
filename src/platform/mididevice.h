// The MIDI sequencer, driven by MCI command strings.
#pragma once

#include <cstdint>

namespace rvk {

// A sequencer that takes MCI command strings, as Windows' mciSendStringW does: "open <file> type
// sequencer alias <name>", "seek <name> to start", "play <name>", "status <name> mode",
// "stop <name>" and "close <name>". Results are never reported: a command that fails has no
// effect, and its reply, when one was asked for, is left empty.
class mididevice {
public:
    virtual ~mididevice() = default;
    // Sends one command. reply, when not null, receives the reply text, null-terminated and cut
    // to replylength characters with the null.
    virtual void send(const wchar_t* command, wchar_t* reply = nullptr, std::uint32_t replylength = 0) = 0;

    // The sequencer of this system. On Windows, MCI itself. Elsewhere FluidSynth plays the file
    // through a General MIDI soundfont; with no soundfont, no audio output or no FluidSynth in
    // the build every command fails and nothing is heard.
    static mididevice& system();
};

}  // namespace rvk

// The MIDI sequencer that plays the tune's file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace rvk {

// Plays one tune file at a time. No call reports a failure: a file that cannot be opened or a
// system that cannot be heard leaves the device silent, and every later call does nothing.
class mididevice {
public:
    virtual ~mididevice() = default;
    // Opens the tune file at path (the player's form: folder and name joined by a backslash).
    virtual void open(const std::wstring& path) = 0;
    // Starts the opened tune from its beginning; returns at once while the tune plays on.
    virtual void playfromstart() = 0;
    // Whether the tune still plays: false once it has played to its end, or was stopped. A
    // device that cannot tell (nothing opened, a request that failed) answers true, so that the
    // caller leaves it alone rather than starting it again and again.
    virtual bool playing() = 0;
    // Ends playback.
    virtual void stop() = 0;
    // Lets go of the file, so that it can be deleted, and of the sound output.
    virtual void close() = 0;

    // The sequencer of this system. On Windows, MCI. Elsewhere FluidSynth plays the file through
    // a General MIDI soundfont; with no soundfont, no audio output or no FluidSynth nothing is
    // heard.
    static mididevice& system();
};

// Windows: sends one MCI command string, with the reply buffer and its length in characters
// (null and 0 when no reply is wanted). By default mciSendStringW without a notification window.
using mcisender = std::function<void(const wchar_t* command, wchar_t* reply, std::uint32_t replylength)>;

// Windows: the MCI sequencer under the alias "bgm", every command string going through send.
// (Defined in the Windows build only.)
std::unique_ptr<mididevice> makemcidevice(mcisender send);

}  // namespace rvk

// The MIDI sequencer that plays the tune.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"

namespace rvk {

// Plays one tune at a time. No call reports a failure: a tune that cannot be opened or a
// system that cannot be heard leaves the device silent, and every later call does nothing.
class mididevice {
public:
    virtual ~mididevice() = default;
    // How the device takes its tune. One that needs a file (MCI's sequencer opens files only)
    // is given it by openfile; any other is given the tune's bytes by openbytes and never opens,
    // reads or removes a file of its own accord.
    virtual bool needsfile() const = 0;
    // Opens the tune file at path (the player's form: folder and name joined by a backslash).
    // Does nothing on a device that does not need a file.
    virtual void openfile(const std::wstring& path) = 0;
    // Opens the tune of a Standard MIDI File's bytes; the device keeps a copy, so the bytes may
    // go once it returns. Does nothing on a device that needs a file.
    virtual void openbytes(const void* data, std::size_t n) = 0;
    // Starts the opened tune from its beginning; returns at once while the tune plays on.
    virtual void playfromstart() = 0;
    // Whether the tune still plays: false once it has played to its end, or was stopped. A
    // device that cannot tell (nothing opened, a request that failed) answers true, so that the
    // caller leaves it alone rather than starting it again and again.
    virtual bool playing() = 0;
    // Ends playback.
    virtual void stop() = 0;
    // Lets go of the tune (and of its file, so that it can be deleted) and of the sound output.
    // Elsewhere than on Windows it returns within synthclosebound milliseconds whatever the
    // sound system does.
    virtual void close() = 0;

    // The sequencer of this system. On Windows, MCI, which needs a file; its library (winmm)
    // is loaded from the system folder alone when the first command is sent, and without it
    // nothing is heard. Elsewhere FluidSynth plays the tune's bytes from memory through a
    // General MIDI soundfont; with no soundfont, no audio output or no FluidSynth nothing is
    // heard.
    static mididevice& system();
};

// Windows: sends one MCI command string, with the reply buffer and its length in characters
// (null and 0 when no reply is wanted). By default mciSendStringW without a notification window.
using mcisender = std::function<void(const wchar_t* command, wchar_t* reply, std::uint32_t replylength)>;

// Windows: the MCI sequencer under the alias "bgm", every command string going through send.
// (Defined in the Windows build only.)
std::unique_ptr<mididevice> makemcidevice(mcisender send);

// Elsewhere: one tune in a software synthesiser with a sound output of its own. Making one and
// letting it go (the destructor) may each stall on a sound server that does not answer.
class synthtune {
public:
    virtual ~synthtune() = default;
    virtual void playfromstart() = 0;
    // False once the tune has played to its end, or was stopped.
    virtual bool playing() = 0;
    virtual void stop() = 0;
};

// Makes a tune of a Standard MIDI File's bytes, heard once it is started; null when nothing
// can be heard. Called on a thread of its own.
using synthopener = std::function<std::unique_ptr<synthtune>(const std::string& midi)>;

// The longest close waits for a tune to be let go, in milliseconds.
inline constexpr std::uint32_t synthclosebound = 1000;

// Elsewhere: the sequencer over a software synthesiser, which needs no file. openbytes copies
// the tune's bytes and has the tune made of them on a thread of its own; until it is there
// the device cannot tell whether it plays, and starting it does nothing. close hands the tune to
// another thread to be let go and waits on clk, at most synthclosebound ms, for that to end;
// a release that takes longer is abandoned to finish on its own, or with the process.
// (Defined in the builds without MCI only.)
std::unique_ptr<mididevice> makesynthdevice(synthopener opener, clock& clk);

}  // namespace rvk

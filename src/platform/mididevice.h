// The MIDI sequencer that plays the tune's file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"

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
    // Lets go of the file, so that it can be deleted, and of the sound output. Elsewhere than
    // on Windows it returns within synthclosebound milliseconds whatever the sound system does.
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

// Elsewhere: the sequencer over a software synthesiser. open reads the file's bytes at once (the
// file may be deleted after it) and has the tune made on a thread of its own; until it is there
// the device cannot tell whether it plays, and starting it does nothing. close hands the tune to
// another thread to be let go and waits on clk, at most synthclosebound ms, for that to end;
// a release that takes longer is abandoned to finish on its own, or with the process.
// (Defined in the builds without MCI only.)
std::unique_ptr<mididevice> makesynthdevice(synthopener opener, clock& clk);

}  // namespace rvk

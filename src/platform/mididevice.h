// The MIDI sequencer that plays the tune.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace rvk {

// Plays one tune at a time. No call reports a failure: a tune that cannot be opened or a
// system that cannot be heard leaves the device silent, and every later call does nothing.
class mididevice {
public:
    virtual ~mididevice() = default;
    // Opens the tune of a Standard MIDI File's bytes; the device keeps what it needs of them, so
    // the bytes may go once it returns.
    virtual void open(std::string_view midi) = 0;
    // Starts the opened tune from its beginning; returns at once while the tune plays on.
    virtual void playfromstart() = 0;
    // Whether the tune still plays: false once it has played to its end, or was stopped. A
    // device that cannot tell (nothing opened, a request that failed) answers true, so that the
    // caller leaves it alone rather than starting it again and again.
    virtual bool playing() = 0;
    // Ends playback.
    virtual void stop() = 0;
    // Lets go of the tune and of the sound output, and of whatever the device made to hold the
    // tune. Elsewhere than on Windows it returns within synthclosebound milliseconds whatever
    // the sound system does.
    virtual void close() = 0;

    // The sequencer of this system. On Windows, MCI, whose sequencer plays files only: the tune
    // goes into a file of the device's own in the user's temporary folder (tunefilename), which
    // close deletes; winmm is loaded from the system folder alone when the first command is sent,
    // and without it nothing is heard. Elsewhere FluidSynth plays the tune's bytes from memory
    // through a General MIDI soundfont, and no file is made; with no soundfont, no audio output
    // or no FluidSynth nothing is heard.
    static mididevice& system();
};

// Windows: sends one MCI command string, with the reply buffer and its length in characters
// (null and 0 when no reply is wanted). By default mciSendStringW without a notification window.
using mcisender = std::function<void(const wchar_t* command, wchar_t* reply, std::uint32_t replylength)>;

// Windows: the tune's file, appended to the temporary folder as it is (the name begins with its
// separator).
inline constexpr const wchar_t* tunefilename = L"\\zem_chinese_bgm.tmp";

// Windows: the user's temporary folder, which other users cannot write: the variable "temp"
// (the system ignores the case of the name), or the system's temporary path without its final
// backslash when it is not set; none when neither can be had.
std::optional<std::wstring> usertempfolder();
using tempfinder = std::function<std::optional<std::wstring>()>;

// Windows: the MCI sequencer under the alias "bgm", every command string going through send.
// open asks folder for the temporary folder and writes the tune into folder + tunefilename,
// create-only: a name that exists already (a file left by a run that was killed, a link,
// anything) is not opened, followed or written, and what is there is played. close deletes that
// file after the alias is closed (a folder is never removed), and so does an interrupt that ends
// the run first. Without a temporary folder nothing is written or sent. (Defined in the Windows
// build only.)
std::unique_ptr<mididevice> makemcidevice(mcisender send, tempfinder folder = usertempfolder);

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

// Elsewhere: the sequencer over a software synthesiser, which needs no file. open copies
// the tune's bytes and has the tune made of them on a thread of its own; until it is there
// the device cannot tell whether it plays, and starting it does nothing. close hands the tune to
// another thread to be let go and waits on clk, at most synthclosebound ms, for that to end;
// a release that takes longer is abandoned to finish on its own, or with the process.
// (Defined in the builds without MCI only.)
std::unique_ptr<mididevice> makesynthdevice(synthopener opener, clock& clk);

}  // namespace rvk

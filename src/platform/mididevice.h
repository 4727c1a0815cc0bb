// The MIDI sequencer that plays the tune.
#pragma once

#include <string_view>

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
    // tune. Elsewhere than on Windows it returns within a second whatever the sound system does.
    virtual void close() = 0;

    // The sequencer of this system. On Windows, MCI, whose sequencer plays files only: the tune
    // goes into a file of the device's own in the user's temporary folder, which close deletes;
    // winmm is loaded from the system folder alone when the first command is sent, and without it
    // nothing is heard. Elsewhere FluidSynth plays the tune's bytes from memory through a General
    // MIDI soundfont, and no file is made; with no soundfont, no audio output or no FluidSynth
    // nothing is heard.
    static mididevice& system();
};

}  // namespace rvk

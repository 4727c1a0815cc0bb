// The sequencer of the systems without MCI behind mididevice.h, over a software synthesiser
// whose tunes it makes and lets go on threads of its own: for mididevice::system() and the POSIX
// tests alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/mididevice.h"

namespace rvk {

// One tune in a software synthesiser with a sound output of its own. Making one and letting it go
// (the destructor) may each stall on a sound server that does not answer.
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

// The sequencer over a software synthesiser, which needs no file. open copies the tune's bytes and
// has the tune made of them on a thread of its own; until it is there the device cannot tell
// whether it plays, and starting it does nothing. close hands the tune to another thread to be let
// go and waits on clk, at most synthclosebound ms, for that to end; a release that takes longer is
// abandoned to finish on its own, or with the process.
std::unique_ptr<mididevice> makesynthdevice(synthopener opener, clock& clk);

}  // namespace rvk

// The music thread: the program's tune, played again and again until the driver says stop.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"
#include "platform/mididevice.h"
#include "platform/resources.h"

namespace rvk {

// What the music thread works with; it alone uses them while it runs.
struct musicservices {
    mididevice& device;
    clock& clk;
    resources& res;
};

// Milliseconds between two looks at the tune and at the flag.
inline constexpr std::uint32_t musicpoll = 100;

// Body of the music thread. Opens the tune in the device from its bytes and starts it, and then
// every poll restarts it from the beginning if it has played to its end, as long as keepplaying
// is true; at the first poll that finds the flag false it stops the tune, closes it and returns.
// Prints nothing and raises nothing: without a tune it only waits for the flag.
void musicloop(std::atomic<bool>& keepplaying, const musicservices& sv);

}  // namespace rvk

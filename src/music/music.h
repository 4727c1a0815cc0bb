// The music the installer plays while it runs.
#pragma once

#include <atomic>
#include <functional>

namespace rvk {

// The body of the music thread on this system's own sequencer, clock, temporary folder and
// the program's own tune: musicloop over the real services.
std::function<void(std::atomic<bool>&)> programmusic();

}  // namespace rvk

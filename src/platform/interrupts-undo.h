// Between the shared list of undos and each system's interrupt handling.
#pragma once

namespace rvk {

// Runs what was registered with interrupts::atend, the last first.
void runundos();

}  // namespace rvk

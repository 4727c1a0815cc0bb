// Waiting.
#pragma once

#include <cstdint>

namespace rvk {

class clock {
public:
    virtual ~clock() = default;
    // Suspends the calling thread for ms milliseconds.
    virtual void sleep(std::uint32_t ms) = 0;

    static clock& system();
};

}  // namespace rvk

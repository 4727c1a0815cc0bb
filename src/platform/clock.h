// Waiting, and telling how long something took.
#pragma once

#include <cstdint>

namespace rvk {

class clock {
public:
    virtual ~clock() = default;
    // Suspends the calling thread for ms milliseconds.
    virtual void sleep(std::uint32_t ms) = 0;
    // Milliseconds since some fixed moment, never going back.
    virtual std::uint64_t ms() = 0;

    static clock& system();
};

}  // namespace rvk

/*
 * Backs clock with the standard library's monotonic time through one shared object, built on first
 * use.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace rvk {
namespace {

class steadyclock final : public clock {
public:
    void sleep(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    std::uint64_t ms() override {
        // Changing the system date cannot move this count; fractions are dropped, so 1.9 ms reads
        // 1.
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }
};

}  // namespace

clock& clock::system() {
    static steadyclock c;
    return c;
}

}  // namespace rvk

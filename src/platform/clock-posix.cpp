#include "platform/clock.h"

#include <thread>

namespace rvk {
namespace {

class steadyclock final : public clock {
public:
    void sleep(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

clock& clock::system() {
    static steadyclock c;
    return c;
}

}  // namespace rvk

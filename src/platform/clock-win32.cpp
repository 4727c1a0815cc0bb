/*
 * Backs clock with Windows calls through one shared, stateless object.
 */
#include "platform/clock.h"

#include <windows.h>

namespace rvk {
namespace {

class win32clock final : public clock {
public:
    void sleep(std::uint32_t ms) override { Sleep(ms); }
    // The count is 64-bit, so it does not wrap after 49.7 days.
    std::uint64_t ms() override { return GetTickCount64(); }
};

}  // namespace

clock& clock::system() {
    static win32clock c;
    return c;
}

}  // namespace rvk

// Stand-ins for the music thread's services: a clock that only counts, and a sequencer that plays
// a tune of a given length on that clock, both writing into one log so that the order of the
// device's calls can be checked.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/mididevice.h"

namespace rvk::test {

struct logentry {
    std::uint64_t at;   // virtual milliseconds
    std::wstring what;  // a device call: "open", "playfromstart", "playing", "stop", "close"
};
using musiclog = std::vector<logentry>;

// Sleeping advances virtual time at once; a hook may act at the new time (clear the flag, as
// the main thread would). A loop that runs past limit has the flag cleared and is marked.
class virtualclock final : public clock {
public:
    void sleep(std::uint32_t ms) override;
    std::uint64_t ms() override { return now; }
    std::uint64_t now = 0;
    std::vector<std::uint32_t> sleeps;
    std::function<void(std::uint64_t)> onsleep;
    std::atomic<bool>* flag = nullptr;
    std::uint64_t limit = 600000;
    bool ranaway = false;
};

// A sequencer whose one tune lasts tunelength virtual milliseconds from each start; it keeps the
// bytes it is handed.
class fakedevice final : public mididevice {
public:
    fakedevice(const virtualclock& clk, musiclog& log) : clk_(clk), log_(log) {}
    void open(std::string_view midi) override;
    void playfromstart() override;
    bool playing() override;
    void stop() override;
    void close() override;

    std::uint64_t tunelength = 1000;
    // When set, the answer to every question whether the tune still plays.
    std::function<bool()> status;

    std::optional<std::string> openedbytes;  // the bytes it was handed
    std::vector<std::uint64_t> plays;        // virtual times of each start of an opened tune
    std::vector<std::wstring> commands() const;

private:
    const virtualclock& clk_;
    musiclog& log_;
    bool open_ = false;
    bool playing_ = false;
    std::uint64_t playedat_ = 0;
};

}  // namespace rvk::test

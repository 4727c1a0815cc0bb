/*
 * Sleeping adds to a counter instead of waiting. The device reads that counter to stamp each
 * logged call and to work out whether its tune still plays, so timing comes out the same on every
 * run.
 */
#include "support/musicfakes.h"

namespace rvk::test {

void virtualclock::sleep(std::uint32_t ms) {
    sleeps.push_back(ms);
    now += ms;
    if (onsleep) onsleep(now);
    // Checked after the hook has run; without a flag to clear, the limit has no effect.
    if (now > limit && flag) {
        ranaway = true;
        *flag = false;
    }
}

void fakedevice::open(std::string_view midi) {
    log_.push_back({clk_.now, L"open"});
    openedbytes = std::string(midi);
    open_ = true;
}

void fakedevice::playfromstart() {
    log_.push_back({clk_.now, L"playfromstart"});
    if (!open_) return;  // nothing opened: every later call does nothing
    playing_ = true;
    playedat_ = clk_.now;
    plays.push_back(clk_.now);
}

bool fakedevice::playing() {
    log_.push_back({clk_.now, L"playing"});
    if (status) return status();
    if (!open_) return true;  // cannot tell
    // A tune of 1000 started at 500 plays up to 1499 and is over at 1500.
    return playing_ && clk_.now < playedat_ + tunelength;
}

void fakedevice::stop() {
    log_.push_back({clk_.now, L"stop"});
    playing_ = false;
}

void fakedevice::close() {
    log_.push_back({clk_.now, L"close"});
    open_ = false;
    playing_ = false;
}

std::vector<std::wstring> fakedevice::commands() const {
    std::vector<std::wstring> out;
    for (const logentry& e : log_) out.push_back(e.what);
    return out;
}

}  // namespace rvk::test

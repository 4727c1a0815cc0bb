// Interrupts that a test sends by hand: holds are counted, and what would end the process is
// only noted, with a hook to look at the world at that moment.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/interrupts.h"

namespace rvk::test {

class fakeinterrupts final : public interrupts {
public:
    void hold() override {
        ++holds;
        events.push_back("hold");
    }
    void release() override {
        --holds;
        events.push_back("release");
        if (holds == 0 && pending) {
            pending = false;
            end();
        }
    }

    // An interrupt arrives now: it ends the run at once, or when the hold in place ends.
    void arrive() {
        events.push_back("interrupt");
        if (holds > 0)
            pending = true;
        else
            end();
    }

    int holds = 0;
    bool pending = false;
    int ended = 0;  // times the run would have ended
    std::vector<std::string> events;
    std::function<void()> onend;  // the moment the process would end

private:
    void end() {
        ++ended;
        events.push_back("end");
        if (onend) onend();
    }
};

}  // namespace rvk::test

// The console: its streams and the three console commands the installer runs.
#pragma once

#include <iosfwd>

namespace rvk {

// The console commands. The caller flushes its output first, so that everything printed
// before a command is on the screen when it runs. Results are never reported.
class console {
public:
    virtual ~console() = default;
    virtual void clear() = 0;    // "cls"
    virtual void setsize() = 0;  // "mode con cols=123 lines=40"
    virtual void waitkey() = 0;  // "pause>nul": one key, no echo; returns at once without a keyboard

    // The console of this process.
    static console& system();
};

// Standard output as the installer writes it: GBK bytes. Where the terminal shows another
// encoding the platform may convert on the way; a pipe or file always gets the exact bytes.
std::ostream& consoleout();
std::istream& consolein();

}  // namespace rvk

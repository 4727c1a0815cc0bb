// The console: its streams and the console commands the installer runs.
//
// Who flushes: the caller. Before it runs a console command it flushes the stream it printed
// to, so that everything printed is on the screen when the command runs; the commands flush
// nothing themselves. A read from consolein() flushes consoleout() first (the two are tied).
#pragma once

#include <iosfwd>

namespace rvk {

// The console commands. Results are never reported.
class console {
public:
    virtual ~console() = default;
    virtual void clear() = 0;  // "cls"
    // "mode con cols=123 lines=40"; returns once the new size has taken effect, or after a short
    // wait when the console lets the request pass. A console that cannot be given that size
    // keeps the size it has.
    virtual void setsize() = 0;
    // "pause>nul": discards the keys typed ahead, then waits for one key without echo and takes
    // all of it (an escape sequence or a multibyte character too); returns at once without a
    // keyboard.
    virtual void waitkey() = 0;
    // Throws away what was typed at the console and not yet read, so that the next read takes
    // only what is typed after this. True when the input is a console (or a terminal), false
    // when it is a file or a pipe, whose lines are left as they are.
    virtual bool discardinput() = 0;
    // The columns of the console that standard output is shown on, as it is now; 0 when the
    // output goes to a file or a pipe, or the width cannot be had.
    virtual int width() = 0;
    // Whether the console is this process's alone, so that its window closes when the process
    // ends (a program started from Explorer, or a file dropped on it): a report printed last would
    // be gone before it can be read. False in a terminal, a console shared with a shell, or none.
    virtual bool alone() { return false; }

    // The console of this process.
    static console& system();
};

// Standard output as the installer writes it: GBK bytes. A file or pipe gets exactly these
// bytes; a console or terminal gets the text in its own encoding. A closed or broken output
// swallows what is written and the run goes on.
std::ostream& consoleout();
// Standard error in the same way, for the tools' reports beside what they print for a script.
std::ostream& consoleerr();
std::istream& consolein();
// Whether a write to standard output has failed (a full disk, a closed pipe), after flushing
// consoleout(): for a tool whose exit status must say that its output is not whole.
bool consoleoutfailed();

// Puts the terminal's modes back as they were before a key wait changed them; nothing when no
// key wait is under way. Async-signal-safe, for a handler of a signal that ends the run.
void restoreconsole();

}  // namespace rvk

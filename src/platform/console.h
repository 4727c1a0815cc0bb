// The console: its streams and the console commands the installer runs.
//
// Who flushes: the caller. Before it runs a console command it flushes the stream it printed
// to, so that everything printed is on the screen when the command runs; the commands flush
// nothing themselves. A read from consolein() flushes consoleout() first (the two are tied).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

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

// Windows: the console calls that clear, size and wait, on the output and input of one console;
// a test stands a console of its own in for the system's. (Defined in the Windows build only.)
class win32consolecalls {
public:
    struct size {
        int columns, rows;
        bool operator==(const size&) const = default;
    };
    struct area {  // cells of the buffer, the last ones included
        int left, top, right, bottom;
        bool operator==(const area&) const = default;
    };
    struct screen {
        size buffer;
        area window;
        std::uint16_t attributes;
    };
    struct key {
        bool down;  // false as well for a record that is no key event
        std::uint16_t virtualkey;
    };

    virtual ~win32consolecalls() = default;
    virtual bool screeninfo(screen& s) = 0;  // GetConsoleScreenBufferInfo; false: no console
    virtual size largestwindow() = 0;        // GetLargestConsoleWindowSize
    virtual bool setbuffer(size s) = 0;      // SetConsoleScreenBufferSize
    virtual bool setwindow(area a) = 0;      // SetConsoleWindowInfo, in absolute cells
    // FillConsoleOutputCharacterW with blanks and FillConsoleOutputAttribute, from the top left.
    virtual void blank(std::uint32_t cells, std::uint16_t attributes) = 0;
    virtual void home() = 0;             // SetConsoleCursorPosition to the top left
    virtual bool inputisconsole() = 0;   // GetConsoleMode on the input
    virtual void discardinput() = 0;     // FlushConsoleInputBuffer
    virtual bool readinput(key& k) = 0;  // ReadConsoleInputW of one record; false: failed
    // GetConsoleProcessList: how many processes share the console; 0 when that cannot be had.
    virtual std::uint32_t processes() { return 0; }
};

// Windows: the console over those calls, without a command processor.
std::unique_ptr<console> makewin32console(win32consolecalls& calls);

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

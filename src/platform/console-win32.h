// The Windows console behind console.h, over the console calls it makes: for console::system()
// and the Windows tests alone.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/console.h"

namespace rvk {

// The console calls that clear, size and wait, on the output and input of one console; a test
// stands a console of its own in for the system's.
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

// The console over those calls, without a command processor.
std::unique_ptr<console> makewin32console(win32consolecalls& calls);

}  // namespace rvk

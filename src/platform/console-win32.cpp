// The console on Windows. No process is started for the screen: the console is cleared, sized
// and waited on through its own calls, as the command processor's "cls", "mode" and "pause" do
// it. The command processor would look for an external command ("mode") in the current folder,
// the game folder, before the system's, and run whatever a mod or another user put there.
//
// The console's code pages are never changed: text for a console is written as wide characters
// and read as wide characters, so that it is right whatever code page is set.
#include "platform/console-win32.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>

#include "platform/consolewriter.h"

namespace rvk {
namespace {

// The code page the installer's text is written in.
constexpr UINT gbk = 936;

// The size the screens are laid out for.
constexpr int columns = 123;
constexpr int lines = 40;

bool isconsole(HANDLE h) {
    DWORD mode;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

// Keys that end no wait on their own, as "pause" ignores them: the modifiers and the locks.
bool modifier(std::uint16_t key) {
    switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL: return true;
    default: return false;
    }
}

class win32console final : public console {
public:
    explicit win32console(win32consolecalls& calls) : calls_(calls) {}

    // The whole buffer blanked in its own colours, the cursor at the top left and the window
    // at the top of the buffer.
    void clear() override {
        win32consolecalls::screen s;
        if (!calls_.screeninfo(s)) return;
        calls_.blank(static_cast<std::uint32_t>(s.buffer.columns) * static_cast<std::uint32_t>(s.buffer.rows),
                     s.attributes);
        calls_.home();
        if (s.window.left != 0 || s.window.top != 0)
            calls_.setwindow({0, 0, s.window.right - s.window.left, s.window.bottom - s.window.top});
    }

    // Buffer and window both 123 x 40, as "mode con" leaves them. A buffer may never be smaller
    // than its window, and a window never larger than its buffer or than the screen allows; so
    // the window is first brought to the top left and shrunk to what the new buffer can hold,
    // then the buffer is sized, then the window. A console whose screen cannot show 123 x 40
    // is left alone, and so is one that refuses a step: what was changed is put back, so that
    // the width asked next is what the player sees and the banner is cut to it.
    void setsize() override {
        win32consolecalls::screen was;
        if (!calls_.screeninfo(was)) return;
        const win32consolecalls::area target{0, 0, columns - 1, lines - 1};
        if (was.buffer.columns == columns && was.buffer.rows == lines && same(was.window, target)) return;
        const win32consolecalls::size largest = calls_.largestwindow();
        if (largest.columns < columns || largest.rows < lines) return;

        const int width = was.window.right - was.window.left + 1;
        const int height = was.window.bottom - was.window.top + 1;
        if (!calls_.setwindow({0, 0, std::min(width, columns) - 1, std::min(height, lines) - 1})) return;
        if (!calls_.setbuffer({columns, lines})) {
            calls_.setwindow(was.window);
            return;
        }
        if (!calls_.setwindow(target)) {
            calls_.setbuffer(was.buffer);
            calls_.setwindow(was.window);
        }
    }

    // Keys typed ahead are dropped; then the first key pressed ends the wait. Nothing is echoed
    // and the console's modes stay as they are; Ctrl-C still reaches the interrupts.
    void waitkey() override {
        if (!calls_.inputisconsole()) return;
        calls_.discardinput();
        win32consolecalls::key k;
        while (calls_.readinput(k))
            if (k.down && !modifier(k.virtualkey)) return;
    }

    bool discardinput() override {
        if (!calls_.inputisconsole()) return false;
        calls_.discardinput();
        return true;
    }

    bool alone() override { return calls_.processes() == 1; }

    int width() override {
        win32consolecalls::screen s;
        if (!calls_.screeninfo(s)) return 0;
        return s.window.right - s.window.left + 1;
    }

private:
    static bool same(const win32consolecalls::area& a, const win32consolecalls::area& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }

    win32consolecalls& calls_;
};

// The calls on this process's standard output and input.
class systemcalls final : public win32consolecalls {
public:
    bool screeninfo(screen& s) override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!GetConsoleScreenBufferInfo(out(), &info)) return false;
        s.buffer = {info.dwSize.X, info.dwSize.Y};
        s.window = {info.srWindow.Left, info.srWindow.Top, info.srWindow.Right, info.srWindow.Bottom};
        s.attributes = info.wAttributes;
        return true;
    }
    size largestwindow() override {
        const COORD c = GetLargestConsoleWindowSize(out());
        return {c.X, c.Y};
    }
    bool setbuffer(size s) override {
        return SetConsoleScreenBufferSize(out(), COORD{static_cast<SHORT>(s.columns), static_cast<SHORT>(s.rows)});
    }
    bool setwindow(area a) override {
        const SMALL_RECT r{static_cast<SHORT>(a.left), static_cast<SHORT>(a.top), static_cast<SHORT>(a.right),
                           static_cast<SHORT>(a.bottom)};
        return SetConsoleWindowInfo(out(), TRUE, &r);
    }
    void blank(std::uint32_t cells, std::uint16_t attributes) override {
        DWORD done;
        FillConsoleOutputCharacterW(out(), L' ', cells, COORD{0, 0}, &done);
        FillConsoleOutputAttribute(out(), attributes, cells, COORD{0, 0}, &done);
    }
    void home() override { SetConsoleCursorPosition(out(), COORD{0, 0}); }
    bool inputisconsole() override { return isconsole(in()); }
    void discardinput() override { FlushConsoleInputBuffer(in()); }
    std::uint32_t processes() override {
        DWORD ids[2];
        return GetConsoleProcessList(ids, 2);
    }
    bool readinput(key& k) override {
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputW(in(), &record, 1, &got) || got != 1) return false;
        const bool iskey = record.EventType == KEY_EVENT;
        k.down = iskey && record.Event.KeyEvent.bKeyDown;
        k.virtualkey = iskey ? record.Event.KeyEvent.wVirtualKeyCode : 0;
        return true;
    }

private:
    static HANDLE out() { return GetStdHandle(STD_OUTPUT_HANDLE); }
    static HANDLE in() { return GetStdHandle(STD_INPUT_HANDLE); }
};

// Standard output for consolewriter. A console gets the text as UTF-16 through WriteConsoleW;
// a file or pipe gets the bytes through the run-time library's text mode, which makes every LF
// a CR LF. The console gets the same CR LF, so that it shows what text mode always gave it.
class win32sink final : public consolesink {
public:
    explicit win32sink(DWORD which = STD_OUTPUT_HANDLE, std::FILE* file = stdout)
        : out_(GetStdHandle(which)), file_(file), shown_(isconsole(out_)) {}

    bool astext() const override { return shown_; }
    void writebytes(const char* p, std::size_t n) override { std::fwrite(p, 1, n, file_); }
    void flush() override {
        if (!shown_) std::fflush(file_);
    }

    void writetext(const char* p, std::size_t n) override {
        if (n == 0) return;
        // No GBK character is more than one UTF-16 unit, so n units always suffice.
        std::wstring wide(n, L'\0');
        const int got = MultiByteToWideChar(gbk, 0, p, static_cast<int>(n), wide.data(), static_cast<int>(n));
        if (got <= 0) return;
        std::wstring text;
        text.reserve(static_cast<std::size_t>(got) + 64);
        for (int i = 0; i < got; ++i) {
            if (wide[static_cast<std::size_t>(i)] == L'\n') text += L'\r';
            text += wide[static_cast<std::size_t>(i)];
        }
        const wchar_t* w = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            DWORD done = 0;
            if (!WriteConsoleW(out_, w, static_cast<DWORD>(left), &done, nullptr) || done == 0) return;
            w += done;
            left -= done;
        }
    }

private:
    HANDLE out_;
    std::FILE* file_;
    bool shown_;
};

// Standard input from a console, read as wide characters and handed on as GBK bytes. Bytes read
// from a console (ReadFile, and so the run-time library's stdin) go through the console's input
// code page, and with UTF-8 (65001) the console host hands back a zero byte for every character
// beyond ASCII. As text mode does, CR LF becomes LF and Ctrl+Z ends the input; ReadConsoleW
// does neither by itself.
class win32reader final : public std::streambuf {
public:
    explicit win32reader(HANDLE in) : in_(in) { setg(buf_, buf_, buf_); }

protected:
    int_type underflow() override {
        while (gptr() == egptr()) {
            if (ended_) return traits_type::eof();
            wchar_t wide[1024];
            DWORD got = 0;
            if (!ReadConsoleW(in_, wide, 1024, &got, nullptr) || got == 0) return traits_type::eof();
            const int n = WideCharToMultiByte(gbk, 0, wide, static_cast<int>(got), buf_, sizeof buf_, nullptr, nullptr);
            int kept = 0;
            for (int i = 0; i < n; ++i) {
                const char c = buf_[i];
                if (c == '\x1a') {
                    ended_ = true;
                    break;
                }
                if (c == '\r' && (i + 1 == n || buf_[i + 1] == '\n')) continue;
                buf_[kept++] = c;
            }
            setg(buf_, buf_, buf_ + kept);
        }
        return traits_type::to_int_type(*gptr());
    }

private:
    HANDLE in_;
    bool ended_ = false;
    char buf_[2048];  // two bytes at most for each of the 1024 characters
};

}  // namespace

std::unique_ptr<console> makewin32console(win32consolecalls& calls) { return std::make_unique<win32console>(calls); }

console& console::system() {
    static systemcalls calls;
    static win32console c(calls);
    return c;
}

std::ostream& consoleout() {
    static win32sink sink;
    static consolewriter writer(sink);
    static std::ostream out(&writer);
    return out;
}

bool consoleoutfailed() {
    consoleout().flush();
    return std::ferror(stdout) != 0;
}

std::ostream& consoleerr() {
    static win32sink sink(STD_ERROR_HANDLE, stderr);
    static consolewriter writer(sink);
    static std::ostream err(&writer);
    return err;
}

std::istream& consolein() {
    static std::istream& in = []() -> std::istream& {
        HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
        if (!isconsole(h)) {
            std::cin.tie(&consoleout());
            return std::cin;
        }
        static win32reader reader(h);
        static std::istream console(&reader);
        console.tie(&consoleout());
        return console;
    }();
    return in;
}

void restoreconsole() {
    // No key wait changes the console's modes here: it reads input records as they come.
}

}  // namespace rvk

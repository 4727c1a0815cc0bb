// The console on Windows: the commands go to the command processor, as players' consoles
// expect. The console's code pages are never changed: text for a console is written as wide
// characters and read as wide characters, so that it is right whatever code page is set.
#include "platform/console.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>

#include "platform/consolewriter.h"

namespace rvk {
namespace {

// The code page the installer's text is written in.
constexpr UINT gbk = 936;

bool isconsole(HANDLE h) {
    DWORD mode;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

class win32console final : public console {
public:
    void clear() override { std::system("cls"); }
    void setsize() override { std::system("mode con cols=123 lines=40"); }
    void waitkey() override {
        HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        if (isconsole(in)) FlushConsoleInputBuffer(in);  // keys typed ahead do not end the wait
        std::system("pause>nul");
    }
    int width() override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
        return info.srWindow.Right - info.srWindow.Left + 1;
    }
};

// Standard output for consolewriter. A console gets the text as UTF-16 through WriteConsoleW;
// a file or pipe gets the bytes through the run-time library's text mode, which makes every LF
// a CR LF. The console gets the same CR LF, so that it shows what text mode always gave it.
class win32sink final : public consolesink {
public:
    explicit win32sink(DWORD which = STD_OUTPUT_HANDLE, std::FILE* file = stdout)
        : out_(GetStdHandle(which)), file_(file), shown_(isconsole(out_)) {}

    bool shown() const override { return shown_; }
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

console& console::system() {
    static win32console c;
    return c;
}

std::ostream& consoleout() {
    static win32sink sink;
    static consolewriter writer(sink);
    static std::ostream out(&writer);
    return out;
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
    // No key wait changes the console's modes here: "pause" runs in the command processor.
}

}  // namespace rvk

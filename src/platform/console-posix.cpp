// The console on POSIX systems. The Windows command processor is not there: the screen is
// cleared and sized with terminal escape sequences, and a key is awaited in non-canonical mode.
// None of it happens when the stream is not a terminal, so piped runs neither block nor get
// control bytes mixed into their output.
#include "platform/console.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <langinfo.h>
#include <locale.h>
#include <streambuf>
#include <string>
#include <termios.h>
#include <unistd.h>

#include <iconv.h>

namespace rvk {
namespace {

void emit(const char* s) {
    std::size_t n = std::strlen(s);
    while (n > 0) {
        ssize_t done = ::write(STDOUT_FILENO, s, n);
        if (done <= 0) return;
        s += done;
        n -= static_cast<std::size_t>(done);
    }
}

class posixconsole final : public console {
public:
    void clear() override {
        if (::isatty(STDOUT_FILENO)) emit("\033[H\033[2J\033[3J");
    }
    void setsize() override {
        // xterm's window operation; terminals that do not know it ignore it.
        if (::isatty(STDOUT_FILENO)) emit("\033[8;40;123t");
    }
    void waitkey() override {
        if (!::isatty(STDIN_FILENO)) return;
        termios saved;
        if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
        char key;
        ssize_t got;
        do got = ::read(STDIN_FILENO, &key, 1);
        while (got < 0 && errno == EINTR);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
};

// Passes the installer's GBK bytes to a terminal in the terminal's own encoding. A multibyte
// character cut by the buffer's end waits for its second byte; a byte that is no GBK at all is
// shown as '?'.
class gbkterminal final : public std::streambuf {
public:
    gbkterminal(std::streambuf* target, iconv_t cd) : target_(target), cd_(cd) { setp(buf_, buf_ + sizeof buf_); }
    ~gbkterminal() override {
        convert(true);
        iconv_close(cd_);
    }

protected:
    int_type overflow(int_type c) override {
        convert(false);
        if (c != traits_type::eof()) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        convert(false);
        return target_->pubsync();
    }

private:
    void convert(bool final) {
        char* in = buf_;
        std::size_t left = static_cast<std::size_t>(pptr() - pbase());
        while (left > 0) {
            char out[4096];
            char* o = out;
            std::size_t room = sizeof out;
            std::size_t r = iconv(cd_, &in, &left, &o, &room);
            target_->sputn(out, o - out);
            if (r != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            if (errno == EINVAL && !final) break;  // incomplete character: keep it
            target_->sputc('?');
            ++in;
            --left;
        }
        std::memmove(buf_, in, left);
        setp(buf_, buf_ + sizeof buf_);
        pbump(static_cast<int>(left));
    }

    std::streambuf* target_;
    iconv_t cd_;
    char buf_[4096];
};

std::ostream& makeconsoleout() {
    if (::isatty(STDOUT_FILENO)) {
        ::setlocale(LC_CTYPE, "");
        std::string codeset = ::nl_langinfo(CODESET);
        for (char& c : codeset) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        bool gbk = codeset == "GBK" || codeset == "GB2312" || codeset == "GB18030" || codeset == "CP936";
        if (!gbk) {
            iconv_t cd = iconv_open(codeset.c_str(), "GBK");
            if (cd != reinterpret_cast<iconv_t>(-1)) {
                static gbkterminal conv(std::cout.rdbuf(), cd);
                static std::ostream out(&conv);
                return out;
            }
        }
    }
    return std::cout;
}

}  // namespace

console& console::system() {
    static posixconsole c;
    return c;
}

std::ostream& consoleout() {
    static std::ostream& out = makeconsoleout();
    return out;
}

std::istream& consolein() {
    // Whatever the output holds is on the screen before the program waits for a line.
    static bool tied = (std::cin.tie(&consoleout()), true);
    (void)tied;
    return std::cin;
}

}  // namespace rvk

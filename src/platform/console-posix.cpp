// The console on POSIX systems. The Windows command processor is not there: the screen is
// cleared and sized with terminal escape sequences, and a key is awaited in non-canonical mode.
// None of it happens when the stream is not a terminal, so piped runs neither block nor get
// control bytes mixed into their output.
#include "platform/console.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

#include "platform/consolewriter.h"

namespace rvk {
namespace {

// The size the screens are laid out for.
constexpr int columns = 123;
constexpr int lines = 40;

bool outfailed = false;  // a write to standard output failed

void writeall(const char* p, std::size_t n, int fd = STDOUT_FILENO) {
    while (n > 0) {
        ssize_t done = ::write(fd, p, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {  // closed or broken: the rest is dropped
            if (fd == STDOUT_FILENO) outfailed = true;
            return;
        }
        p += done;
        n -= static_cast<std::size_t>(done);
    }
}

void emit(const char* s) { writeall(s, std::strlen(s)); }

int outputwidth() {
    if (!::isatty(STDOUT_FILENO)) return 0;
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return 0;
    return ws.ws_col;
}

void pause(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

// The terminal's modes while a key wait has changed them, for restoreconsole(). The flag is
// set only once the modes are stored and released with that order, so that a handler which
// finds it set (on this thread or another) reads the whole record, never a half-written one.
termios waitsaved;
std::atomic<bool> waiting{false};
static_assert(std::atomic<bool>::is_always_lock_free, "restoreconsole reads the flag in a signal handler");

// Reads what else of one key arrives soon after its first byte: the rest of an escape sequence
// or of a multibyte character comes in the same burst. Bounded, so that a key held down and
// repeating does not keep the program here.
void drainkey() {
    constexpr int gapms = 40, mostms = 250;
    for (int spent = 0; spent < mostms; spent += gapms) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, gapms) <= 0) return;
        char rest[64];
        if (::read(STDIN_FILENO, rest, sizeof rest) <= 0) return;
    }
}

class posixconsole final : public console {
public:
    // The screen only: the terminal's scrollback (what the player had above, a line this run
    // printed before the clear) stays, so no "erase saved lines" (ESC [3J) is sent.
    void clear() override {
        if (::isatty(STDOUT_FILENO)) emit("\033[H\033[2J");
    }

    void setsize() override {
        if (!::isatty(STDOUT_FILENO)) return;
        const int before = outputwidth();
        // xterm's window operation; terminals that do not know it ignore it.
        emit(("\033[8;" + std::to_string(lines) + ";" + std::to_string(columns) + "t").c_str());
        // A terminal that takes the request resizes a moment later. Only a narrower one needs
        // the wait: the width asked next decides whether the banner rows are cut.
        if (before == 0 || before >= columns) return;
        constexpr int stepms = 10, mostms = 300;
        for (int spent = 0; spent < mostms && outputwidth() == before; spent += stepms) pause(stepms);
    }

    void waitkey() override {
        if (!::isatty(STDIN_FILENO)) return;
        ::tcflush(STDIN_FILENO, TCIFLUSH);  // keys typed ahead do not end the wait
        termios saved;
        if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        waitsaved = saved;
        waiting.store(true, std::memory_order_release);
        if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
            char key;
            ssize_t got;
            do got = ::read(STDIN_FILENO, &key, 1);
            while (got < 0 && errno == EINTR);
            if (got == 1) drainkey();
            // Whatever is still on its way belongs to the key as well: nothing reaches the shell.
            ::tcflush(STDIN_FILENO, TCIFLUSH);
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        }
        waiting.store(false, std::memory_order_release);
    }

    bool discardinput() override {
        if (!::isatty(STDIN_FILENO)) return false;
        ::tcflush(STDIN_FILENO, TCIFLUSH);
        return true;
    }

    int width() override { return outputwidth(); }
};

// Standard output (or standard error) for consolewriter: for a terminal the text converted to
// the terminal's charset; a terminal whose locale names plain ASCII (the C and POSIX locales)
// cannot show Chinese in its own charset and gets UTF-8, which nearly every terminal understands.
// A file or pipe follows the locale: UTF-8 when its charset is UTF-8, so that a report stored
// under a UTF-8 desktop reads there, and the GBK bytes as they are under any other (the C
// locale included).
class posixsink final : public consolesink {
public:
    explicit posixsink(int fd = STDOUT_FILENO) : fd_(fd), shown_(::isatty(fd) == 1) {
        std::string codeset = "ANSI_X3.4-1968";
        if (locale_t l = ::newlocale(LC_CTYPE_MASK, "", locale_t{})) {
            codeset = ::nl_langinfo_l(CODESET, l);
            ::freelocale(l);
        }
        for (char& c : codeset) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const bool utf8 = codeset == "UTF-8" || codeset == "UTF8";
        if (!shown_) {
            if (utf8) cd_ = ::iconv_open("UTF-8", "GBK");
            return;
        }
        if (codeset == "GBK" || codeset == "GB2312" || codeset == "GB18030" || codeset == "CP936") return;
        if (codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII") codeset = "UTF-8";
        cd_ = ::iconv_open(codeset.c_str(), "GBK");
    }
    ~posixsink() override {
        if (converting()) ::iconv_close(cd_);
    }
    posixsink(const posixsink&) = delete;
    posixsink& operator=(const posixsink&) = delete;

    bool astext() const override { return shown_ || converting(); }
    void writebytes(const char* p, std::size_t n) override { writeall(p, n, fd_); }

    void writetext(const char* p, std::size_t n) override {
        if (!converting()) return writeall(p, n, fd_);
        char* in = const_cast<char*>(p);
        while (n > 0) {
            char out[4096];
            char* o = out;
            std::size_t room = sizeof out;
            const std::size_t r = ::iconv(cd_, &in, &n, &o, &room);
            writeall(out, static_cast<std::size_t>(o - out), fd_);
            if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
            // A character that is no GBK, or that the terminal's charset lacks, shows as '?'.
            writeall("?", 1, fd_);
            const auto lead = static_cast<unsigned char>(*in);
            const std::size_t skip = lead >= 0x81 && lead <= 0xFE && n >= 2 ? 2 : 1;
            in += skip;
            n -= skip;
        }
    }

private:
    bool converting() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    int fd_;
    bool shown_;
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

}  // namespace

console& console::system() {
    static posixconsole c;
    return c;
}

std::ostream& consoleout() {
    static posixsink sink;
    static consolewriter writer(sink);
    static std::ostream out(&writer);
    return out;
}

std::ostream& consoleerr() {
    static posixsink sink(STDERR_FILENO);
    static consolewriter writer(sink);
    static std::ostream err(&writer);
    return err;
}

std::istream& consolein() {
    // Whatever the output holds is on the screen before the program waits for a line.
    static bool tied = (std::cin.tie(&consoleout()), true);
    (void)tied;
    return std::cin;
}

bool consoleoutfailed() {
    consoleout().flush();
    return outfailed;
}

void restoreconsole() {
    if (waiting.load(std::memory_order_acquire)) ::tcsetattr(STDIN_FILENO, TCSANOW, &waitsaved);
}

}  // namespace rvk

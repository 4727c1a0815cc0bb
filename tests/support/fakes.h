// Stand-ins for the platform services, for driving the logic in-process.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/consolewriter.h"
#include "platform/files.h"
#include "platform/resources.h"

namespace rvk::test {

// A console sink that records what it is handed, call by call.
class fakesink final : public consolesink {
public:
    explicit fakesink(bool shown) : isshown(shown) {}
    bool astext() const override { return isshown; }
    void writebytes(const char* p, std::size_t n) override { calls.push_back({"bytes", std::string(p, n)}); }
    void writetext(const char* p, std::size_t n) override { calls.push_back({"text", std::string(p, n)}); }
    void flush() override { ++flushes; }

    struct call {
        std::string kind;  // "bytes" or "text"
        std::string data;
    };
    std::vector<call> calls;
    int flushes = 0;
    bool isshown;
    std::string received() const;  // the data of all calls, in order
};

// Keys typed at a console in turns, as a player types them: ahead is what was typed before the
// first question was shown (during the dedication, say), and each string of after is what is
// typed once the next question is shown, which the console's next discard stands for: it throws
// away what the console still holds and the next turn's keys follow. As a terminal hands them
// over, a read takes one line at a time. Once the keys typed so far are read, the input ends.
class typedkeys final : public std::streambuf {
public:
    typedkeys(std::string ahead, std::vector<std::string> after) : held_(std::move(ahead)), after_(std::move(after)) {}
    // The console's discard: the next question is shown.
    void nextturn() { held_ = next_ < after_.size() ? after_[next_++] : std::string(); }

private:
    int_type underflow() override;
    std::string held_;  // typed and not yet handed to the program
    std::string line_;  // handed over
    std::vector<std::string> after_;
    std::size_t next_ = 0;
};

// Records each console command with how much output had been written, or with a sink had
// reached the screen, when it ran. Its width is whatever the test sets.
class fakeconsole final : public console {
public:
    explicit fakeconsole(std::ostringstream* out = nullptr) : out_(out) {}
    explicit fakeconsole(const fakesink* screen) : screen_(screen) {}
    void clear() override { note("cls"); }
    void setsize() override { note("mode"); }
    void waitkey() override { note("pause"); }
    // Noted as "discard"; answers whether the test made the input a terminal (typed, or keys
    // given), whose next turn of keys then begins.
    bool discardinput() override {
        note("discard");
        if (keys) keys->nextturn();
        return typed || keys;
    }
    int width() override;

    struct event {
        std::string command;
        std::size_t outputbefore;  // bytes of output written before the command ran
    };
    std::vector<event> events;
    std::string commands() const;  // "cls,mode,pause"

    int columns = 0;                      // what width() answers: 0 is a file or pipe
    bool typed = false;                   // the input is typed at a terminal, not piped
    typedkeys* keys = nullptr;            // the keys typed at it, turn by turn
    int widthqueries = 0;                 // how often width() was asked
    std::size_t commandsbeforewidth = 0;  // commands run before it was last asked

private:
    void note(const char* what);
    std::ostringstream* out_ = nullptr;
    const fakesink* screen_ = nullptr;
};

// The console of a tool (7rvk-convert, 7rvk-digest): alone when the program was started from
// Explorer or had a file dropped on it; the key waits are counted.
class toolconsole final : public console {
public:
    explicit toolconsole(bool alone = false) : alone_(alone) {}
    void clear() override {}
    void setsize() override {}
    void waitkey() override { ++waits; }
    bool discardinput() override { return false; }
    int width() override { return 0; }
    bool alone() override { return alone_; }
    int waits = 0;

private:
    bool alone_;
};

// Returns at once and remembers what was asked. Time passes by the sleeps, and by perlook
// milliseconds at every look at the time (work that takes a while).
class fakeclock final : public clock {
public:
    void sleep(std::uint32_t ms) override {
        sleeps.push_back(ms);
        now += ms;
    }
    std::uint64_t ms() override {
        const std::uint64_t t = now;
        now += perlook;
        return t;
    }
    std::vector<std::uint32_t> sleeps;
    std::uint64_t now = 0;
    std::uint64_t perlook = 0;
};

// The program's resources as given bytes; an id without an entry is a resource that cannot be
// had.
class fakeresources final : public resources {
public:
    std::map<std::uint16_t, std::string> data;

    // The program's real data files, read from disk.
    static fakeresources withprogramdata();

    std::string_view bytes(std::uint16_t id) override {
        auto it = data.find(id);
        return it == data.end() ? std::string_view() : std::string_view(it->second);
    }
};

std::string readfile(const std::string& path);

// The code of the errortype that f raises; 0 when it returns normally.
int codeof(const std::function<void()>& f);

// A file that delivers its bytes in one read and then fails, as a device error would. It counts
// the reads, so that a test can tell the reader stopped at the error instead of trying again.
class failingread final : public inputfile {
public:
    explicit failingread(std::string bytes) : bytes_(std::move(bytes)) {}
    std::int64_t length() override { return -1; }
    std::int64_t read(void* data, std::size_t n) override {
        if (reads_++ > 0) return -1;
        n = std::min(n, bytes_.size());
        std::memcpy(data, bytes_.data(), n);
        return static_cast<std::int64_t>(n);
    }
    int reads() const { return reads_; }

private:
    std::string bytes_;
    int reads_ = 0;
};

}  // namespace rvk::test

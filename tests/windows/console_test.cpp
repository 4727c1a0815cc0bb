// The Windows console's clear, size and key wait, on a console of the test's own that keeps the
// rules the system's console keeps: a buffer never smaller than its window, a window inside its
// buffer and no larger than the screen allows.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "platform/console-win32.h"

namespace rvk {

// As a failed expectation shows them.
std::ostream& operator<<(std::ostream& o, const win32consolecalls::size& s) { return o << s.columns << "x" << s.rows; }
std::ostream& operator<<(std::ostream& o, const win32consolecalls::area& a) {
    return o << "(" << a.left << "," << a.top << ")-(" << a.right << "," << a.bottom << ")";
}

namespace test {
namespace {

using calls = win32consolecalls;

// Virtual key codes, as Windows numbers them.
constexpr std::uint16_t vkreturn = 0x0D, vkshift = 0x10, vkcontrol = 0x11, vkmenu = 0x12, vkcapital = 0x14,
                        vkescape = 0x1B, vkup = 0x26, vkx = 0x58, vklwin = 0x5B, vknumlock = 0x90;

class fakewinconsole final : public calls {
public:
    fakewinconsole(size buffer, area window, size largest) : buffer_(buffer), window_(window), largest_(largest) {
        cells_.assign(static_cast<std::size_t>(buffer.columns) * static_cast<std::size_t>(buffer.rows), {L'x', 0x07});
    }

    bool screeninfo(screen& s) override {
        log.push_back("info");
        if (!output) return false;
        s = {buffer_, window_, attributes};
        return true;
    }
    size largestwindow() override { return largest_; }
    bool setbuffer(size s) override {
        log.push_back("buffer");
        if (refuses()) return false;
        if (s.columns < window_.right + 1 || s.rows < window_.bottom + 1 || s.columns < 1 || s.rows < 1) return false;
        std::vector<cell> resized(static_cast<std::size_t>(s.columns * s.rows), {L' ', attributes});
        for (int r = 0; r < std::min(s.rows, buffer_.rows); ++r)
            for (int c = 0; c < std::min(s.columns, buffer_.columns); ++c)
                resized[at(s, c, r)] = cells_[at(buffer_, c, r)];
        cells_ = std::move(resized);
        buffer_ = s;
        return true;
    }
    bool setwindow(area a) override {
        log.push_back("window");
        if (refuses()) return false;
        if (a.left < 0 || a.top < 0 || a.right >= buffer_.columns || a.bottom >= buffer_.rows) return false;
        if (a.right < a.left || a.bottom < a.top) return false;
        if (a.right - a.left + 1 > largest_.columns || a.bottom - a.top + 1 > largest_.rows) return false;
        window_ = a;
        return true;
    }
    void blank(std::uint32_t n, std::uint16_t attr) override {
        log.push_back("blank");
        for (std::size_t i = 0; i < std::min<std::size_t>(n, cells_.size()); ++i) cells_[i] = {L' ', attr};
    }
    void home() override {
        log.push_back("home");
        cursor = {0, 0};
    }
    bool inputisconsole() override { return input; }
    std::uint32_t processes() override { return sharing; }
    void discardinput() override {
        log.push_back("discard");
        discarded += static_cast<int>(ahead.size());
        ahead.clear();
    }
    bool readinput(key& k) override {
        log.push_back("read");
        if (!ahead.empty()) {
            k = ahead.front();
            ahead.pop_front();
            return true;
        }
        if (coming.empty()) return false;  // the console's input has gone
        k = coming.front();
        coming.pop_front();
        return true;
    }

    size buffer() const { return buffer_; }
    area window() const { return window_; }
    bool blankwith(std::uint16_t attr) const {
        for (const cell& c : cells_)
            if (c.ch != L' ' || c.attr != attr) return false;
        return true;
    }
    int setcalls() const {
        int n = 0;
        for (const std::string& s : log) n += s == "buffer" || s == "window";
        return n;
    }

    bool output = true, input = true;
    std::uint32_t sharing = 2;  // processes on the console: this one and the command prompt
    std::uint16_t attributes = 0x1F;
    calls::size cursor{5, 7};
    int refuseat = -1;              // the setting call of this number (counted from 0) fails
    bool refuseall = false;         // every setting call fails: a console that cannot be resized
    std::deque<key> ahead, coming;  // keys typed before the wait, and during it
    int discarded = 0;
    std::vector<std::string> log;

private:
    struct cell {
        wchar_t ch;
        std::uint16_t attr;
    };
    static std::size_t at(size s, int c, int r) {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(s.columns) + static_cast<std::size_t>(c);
    }
    bool refuses() { return refuseall || setting_++ == refuseat; }

    size buffer_;
    area window_;
    size largest_;
    std::vector<cell> cells_;
    int setting_ = 0;
};

const calls::size target{123, 40};
const calls::area targetwindow{0, 0, 122, 39};

// From every usual starting point, shrinking or growing in either direction, the console ends
// at 123 x 40 with the window at the top left; the console's own rules refuse a wrong order.
TEST(win32console, SizeIsTakenFromEveryStartInTheOrderTheConsoleAllows) {
    struct sizecase {
        const char* what;
        calls::size buffer;
        calls::area window;
    };
    const sizecase cases[] = {
        {"Windows 10's default, 120 x 9001 behind 120 x 30", {120, 9001}, {0, 0, 119, 29}},
        {"the same scrolled to the bottom", {120, 9001}, {0, 8971, 119, 9000}},
        {"larger both ways", {200, 300}, {0, 0, 199, 59}},
        {"wider and shorter", {150, 25}, {0, 0, 149, 24}},
        {"narrower and taller", {80, 300}, {0, 0, 79, 59}},
        {"the old 80 x 25", {80, 25}, {0, 0, 79, 24}},
        {"scrolled sideways in a wide buffer", {300, 50}, {100, 10, 229, 49}},
    };
    for (const sizecase& c : cases) {
        SCOPED_TRACE(c.what);
        fakewinconsole con(c.buffer, c.window, {240, 63});
        auto cn = makewin32console(con);
        cn->setsize();
        EXPECT_EQ(con.buffer(), target);
        EXPECT_EQ(con.window(), targetwindow);
        EXPECT_EQ(cn->width(), 123);
    }
}

TEST(win32console, ConsoleAlreadyOfThatSizeIsLeftAlone) {
    fakewinconsole con(target, targetwindow, {240, 63});
    makewin32console(con)->setsize();
    EXPECT_EQ(con.setcalls(), 0);
}

// A screen that cannot show 123 x 40 (a large font, a small screen) keeps the console as it is,
// and the width reported is what the player sees, so the banner is cut to it.
TEST(win32console, ScreenTooSmallKeepsTheSize) {
    for (calls::size largest : {calls::size{100, 60}, calls::size{240, 39}}) {
        SCOPED_TRACE(testing::Message() << "largest window " << largest);
        fakewinconsole con({100, 9001}, {0, 0, 99, 29}, largest);
        auto cn = makewin32console(con);
        cn->setsize();
        EXPECT_EQ(con.setcalls(), 0);
        EXPECT_EQ(con.buffer(), (calls::size{100, 9001}));
        EXPECT_EQ(cn->width(), 100);
    }
}

// A console that refuses a step, whichever, is put back as it was; one that refuses every
// step keeps its size.
TEST(win32console, RefusedStepPutsTheConsoleBack) {
    for (int refuseat : {0, 1, 2, -1}) {
        SCOPED_TRACE(refuseat < 0 ? std::string("every step refused")
                                  : "step " + std::to_string(refuseat) + " refused");
        const calls::size buffer{120, 9001};
        const calls::area window{0, 8971, 119, 9000};
        fakewinconsole con(buffer, window, {240, 63});
        con.refuseat = refuseat;
        con.refuseall = refuseat < 0;
        auto cn = makewin32console(con);
        cn->setsize();
        EXPECT_EQ(con.buffer(), buffer);
        EXPECT_EQ(con.window(), window);
        EXPECT_EQ(cn->width(), 120);
    }
}

TEST(win32console, ClearBlanksTheWholeBufferInItsColoursAndGoesHome) {
    fakewinconsole con({120, 300}, {0, 100, 119, 129}, {240, 63});
    con.attributes = 0x1E;
    makewin32console(con)->clear();
    EXPECT_TRUE(con.blankwith(0x1E));
    EXPECT_EQ(con.cursor, (calls::size{0, 0}));
    EXPECT_EQ(con.window(), (calls::area{0, 0, 119, 29})) << "the window shows the top of the buffer";
}

TEST(win32console, WithoutAConsoleNothingIsCalled) {
    fakewinconsole con({120, 300}, {0, 0, 119, 29}, {240, 63});
    con.output = false;
    con.input = false;
    con.coming = {{true, vkx}};
    auto cn = makewin32console(con);
    cn->clear();
    cn->setsize();
    cn->waitkey();
    EXPECT_EQ(cn->width(), 0);
    for (const std::string& call : con.log) EXPECT_EQ(call, "info");
    EXPECT_EQ(con.coming.size(), 1u) << "a key was read without a console";
}

// The program is alone on its console (started from Explorer, a file dropped on it) only when the
// console has no other process; a count that cannot be had is no reason to wait for a key.
TEST(win32console, AloneOnlyWhenNoOtherProcessShares) {
    for (const auto& [sharing, alone] : {std::pair{0u, false}, {1u, true}, {2u, false}, {3u, false}}) {
        fakewinconsole con({120, 300}, {0, 0, 119, 29}, {240, 63});
        con.sharing = sharing;
        EXPECT_EQ(makewin32console(con)->alone(), alone) << sharing << " processes";
    }
}

// Keys typed before the wait are dropped; the first key pressed during it ends it, except the
// modifiers and locks, the release of a key held from before, and records that are no keys.
TEST(win32console, WaitEndsAtTheFirstKeyPressedDuringIt) {
    struct waitcase {
        const char* what;
        std::deque<calls::key> ahead, coming;
        std::size_t left;  // records of coming still unread when the wait ends
    };
    const waitcase cases[] = {
        {"a letter", {}, {{true, vkx}, {false, vkx}}, 1},
        {"Enter typed ahead, then Escape", {{true, vkreturn}, {false, vkreturn}}, {{true, vkescape}}, 0},
        {"an arrow key", {}, {{true, vkup}, {false, vkup}}, 1},
        {"the release of the Enter that chose", {}, {{false, vkreturn}, {true, vkx}}, 0},
        {"modifiers and locks first",
         {},
         {{true, vkshift},
          {true, vkcontrol},
          {true, vkmenu},
          {true, vkcapital},
          {true, vknumlock},
          {true, vklwin},
          {false, vkshift},
          {false, 0},
          {true, vkx},
          {false, vkx}},
         1},
    };
    for (const waitcase& c : cases) {
        SCOPED_TRACE(c.what);
        fakewinconsole con({120, 300}, {0, 0, 119, 29}, {240, 63});
        con.ahead = c.ahead;
        con.coming = c.coming;
        makewin32console(con)->waitkey();
        EXPECT_EQ(con.discarded, static_cast<int>(c.ahead.size()));
        EXPECT_EQ(con.coming.size(), c.left);
        EXPECT_EQ(con.log.front(), "discard") << "keys typed ahead were not dropped first";
    }
}

TEST(win32console, WaitEndsWhenTheInputFails) {
    fakewinconsole con({120, 300}, {0, 0, 119, 29}, {240, 63});
    con.coming = {{true, vkshift}};
    makewin32console(con)->waitkey();
    EXPECT_TRUE(con.coming.empty());
}

}  // namespace
}  // namespace test
}  // namespace rvk

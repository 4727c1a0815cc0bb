// The music thread's loop on a fake sequencer and a virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "errortype.h"
#include "music/bgmplayer.h"
#include "music/musicloop.h"
#include "support/fakes.h"
#include "support/musicfakes.h"

namespace rvk::test {
namespace {

// Bytes that a text-mode write or a terminated copy would change.
const std::string tunebytes = std::string("MThd\0\0\0\x06\r\n\x1a", 11) + std::string(300, '\x90');

struct musicrig {
    musiclog log;
    virtualclock clk;
    fakedevice device{clk, log};
    fakeresources res;
    std::atomic<bool> keepplaying{true};

    musicrig() {
        res.data[115] = tunebytes;
        clk.flag = &keepplaying;
    }
    void stopat(std::uint64_t ms) {
        clk.onsleep = [this, ms](std::uint64_t now) {
            if (now >= ms) keepplaying = false;
        };
    }
    void run() {
        musicloop(keepplaying, musicservices{device, clk, res});
        ASSERT_FALSE(clk.ranaway) << "the loop did not end when the flag was cleared";
    }
    // Position of the first log entry equal to what, or the log's size.
    std::size_t find(const std::wstring& what) const {
        auto it = std::find_if(log.begin(), log.end(), [&](const logentry& e) { return e.what == what; });
        return static_cast<std::size_t>(it - log.begin());
    }
    std::uint64_t timeof(const std::wstring& what) const { return log.at(find(what)).at; }
    int count(const std::wstring& what) const {
        return static_cast<int>(
            std::count_if(log.begin(), log.end(), [&](const logentry& e) { return e.what == what; }));
    }
};

// Whatever the tune's length against the poll, the restart comes at the first poll after the
// end, never before it.
TEST(musicloop, RestartsWithinOnePollOfTheEnd) {
    for (std::uint64_t length : {1050u, 1000u, 999u, 230u, 100u, 40u}) {
        SCOPED_TRACE("tune of " + std::to_string(length) + " ms");
        musicrig r;
        r.device.tunelength = length;
        r.stopat(6000);
        r.run();
        const auto& plays = r.device.plays;
        ASSERT_GE(plays.size(), 3u);
        EXPECT_EQ(plays.front(), 0u) << "the tune starts at once";
        for (std::size_t i = 1; i < plays.size(); ++i) {
            std::uint64_t end = plays[i - 1] + length;
            EXPECT_GE(plays[i], end) << "restarted before the end";
            EXPECT_LE(plays[i], end + musicpoll) << "more than one poll after the end";
        }
        EXPECT_EQ(r.count(L"playfromstart"), static_cast<int>(plays.size()));
        EXPECT_TRUE(
            std::all_of(r.clk.sleeps.begin(), r.clk.sleeps.end(), [](std::uint32_t ms) { return ms == musicpoll; }));
    }
}

TEST(musicloop, StopsWithinOnePollOfClearingTheFlag) {
    for (std::uint64_t clearedat : {1u, 100u, 250u, 999u, 1000u, 4321u}) {
        SCOPED_TRACE("flag cleared at " + std::to_string(clearedat) + " ms");
        musicrig r;
        r.device.tunelength = 1000;
        // The main thread clears the flag somewhere inside a sleep.
        r.clk.onsleep = [&r, clearedat](std::uint64_t now) {
            if (now >= clearedat) r.keepplaying = false;
        };
        r.run();
        std::uint64_t stoppedat = r.timeof(L"stop");
        EXPECT_LE(stoppedat, clearedat + musicpoll);
        ASSERT_EQ(r.device.commands().back(), L"close");
        EXPECT_EQ(r.log.back().at, stoppedat) << "stop and close follow at once";
    }
}

TEST(musicloop, FlagClearedBeforeTheLoopStillOpensStartsAndCleansUp) {
    musicrig r;
    r.keepplaying = false;
    r.run();
    std::vector<std::wstring> expected = {L"open", L"playfromstart", L"stop", L"close"};
    EXPECT_EQ(r.device.commands(), expected);
    EXPECT_TRUE(r.clk.sleeps.empty());
    EXPECT_EQ(r.device.openedbytes, std::optional<std::string>(tunebytes));
}

// The tune is started again exactly when the device says it no longer plays.
TEST(musicloop, RestartsOnlyWhenTheDeviceSaysTheTuneIsOver) {
    musicrig r;
    const std::vector<bool> answers = {true, false, true, true, false, false, true};
    std::size_t asked = 0;
    r.device.status = [&] { return asked < answers.size() ? answers[asked++] : true; };
    r.stopat(1000);
    r.run();
    EXPECT_EQ(asked, answers.size());
    // One start at the open, then one after each "no longer plays", at that poll.
    EXPECT_EQ(r.device.plays, (std::vector<std::uint64_t>{0, 100, 400, 500}));
}

// A build without its tune: the error stays on the music thread, which opens and plays nothing
// and still ends when told.
TEST(musicloop, TuneThatCannotBeHadIsSilence) {
    for (bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "no tune" : "an empty tune");
        musicrig r;
        if (missing)
            r.res.data.erase(115);
        else
            r.res.data[115].clear();
        r.stopat(400);
        ASSERT_NO_THROW(r.run());
        EXPECT_TRUE(r.device.commands().empty());
        EXPECT_EQ(r.clk.sleeps, (std::vector<std::uint32_t>{100, 100, 100, 100}));
    }
}

TEST(musicloop, SequencerGetsTheTunesBytesAndIsPolledUntilStopped) {
    musicrig r;
    r.stopat(350);
    r.run();
    std::vector<std::wstring> expected = {L"open",    L"playfromstart", L"playing", L"playing",
                                          L"playing", L"playing",       L"stop",    L"close"};
    EXPECT_EQ(r.device.commands(), expected);
    EXPECT_EQ(r.device.openedbytes, std::optional<std::string>(tunebytes));
}

// A sequencer that cannot tell whether the tune plays (nothing could be opened) is left alone:
// polled, never restarted, closed when told.
TEST(musicloop, SequencerThatCannotTellLeavesTheLoopPollingUntilStopped) {
    musicrig r;
    r.device.status = [] { return true; };
    r.stopat(1000);
    r.run();
    EXPECT_EQ(r.device.plays.size(), 1u);
    EXPECT_EQ(r.count(L"playing"), 10);
    EXPECT_EQ(r.clk.sleeps.size(), 10u);
    EXPECT_EQ(r.device.commands().back(), L"close");
}

// As the driver runs it: the flag cleared by another thread while the loop sleeps.
class realthreadclock final : public clock {
public:
    void sleep(std::uint32_t) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    std::uint64_t ms() override { return 0; }
};

TEST(musicloop, EndsWhenAnotherThreadClearsTheFlag) {
    musicrig r;
    realthreadclock clk;
    r.device.status = [] { return true; };
    std::atomic<int> polls{0};
    struct countingdevice final : public mididevice {
        mididevice& inner;
        std::atomic<int>& polls;
        countingdevice(mididevice& d, std::atomic<int>& p) : inner(d), polls(p) {}
        void open(std::string_view midi) override { inner.open(midi); }
        void playfromstart() override { inner.playfromstart(); }
        bool playing() override {
            ++polls;
            return inner.playing();
        }
        void stop() override { inner.stop(); }
        void close() override { inner.close(); }
    } device(r.device, polls);
    std::thread music(musicloop, std::ref(r.keepplaying), musicservices{device, clk, r.res});
    while (polls < 3) std::this_thread::yield();
    r.keepplaying = false;
    music.join();
    EXPECT_EQ(r.device.commands().back(), L"close");
}

TEST(bgmplayer, ReleasesOnTheWayOutOfItsOwner) {
    musicrig r;
    musicservices sv{r.device, r.clk, r.res};
    try {
        bgmplayer player(sv);
        EXPECT_EQ(r.device.openedbytes, std::optional<std::string>(tunebytes));
        throw exittype{};
    } catch (const exittype&) {}
    EXPECT_EQ(r.device.commands(), (std::vector<std::wstring>{L"open", L"stop", L"close"}));
}

TEST(bgmplayer, TuneThatCannotBeHadRaisesCodeOneBeforeAnythingIsOpened) {
    musicrig r;
    r.res.data.erase(115);
    musicservices sv{r.device, r.clk, r.res};
    EXPECT_EQ(codeof([&] { bgmplayer player(sv); }), 1);
    EXPECT_TRUE(r.device.commands().empty());
}

}  // namespace
}  // namespace rvk::test

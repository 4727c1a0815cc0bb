// The sequencer over a software synthesiser, on fake tunes whose making and release can be made
// to stall as a sound server that does not answer stalls them, and on a virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "music/musicloop.h"
#include "platform/mididevice-posix.h"
#include "support/fakes.h"
#include "support/musicfakes.h"
#include "support/scratch.h"

namespace rvk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Opened once by a test; threads that wait at it go on then.
class gate {
public:
    void open() {
        {
            std::lock_guard<std::mutex> l(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [this] { return open_; });
    }
    // For the test's own thread; the bound is there only for a broken build.
    bool waitabit() {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, 30s, [this] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

// What the fake tunes of one test share with it, across the device's threads.
struct tunecontrol {
    bool stallmake = false, stallrelease = false, silent = false;
    gate makego, releasego;  // a stalled making or release goes on when these open
    gate released;           // opens when a tune has been let go
    std::atomic<int> asked{0}, made{0}, starts{0}, stops{0}, lets{0};
    std::string midi;  // the bytes the tune was made of, written before made counts
    std::thread::id maker;
};

class faketune final : public synthtune {
public:
    explicit faketune(std::shared_ptr<tunecontrol> c) : c_(std::move(c)) {}
    ~faketune() override {
        if (c_->stallrelease) c_->releasego.wait();
        ++c_->lets;
        c_->released.open();
    }
    void playfromstart() override {
        ++c_->starts;
        playing_ = true;
    }
    bool playing() override { return playing_; }
    void stop() override {
        ++c_->stops;
        playing_ = false;
    }

private:
    std::shared_ptr<tunecontrol> c_;
    bool playing_ = false;
};

synthopener fakeopener(const std::shared_ptr<tunecontrol>& c) {
    return [c](const std::string& midi) -> std::unique_ptr<synthtune> {
        ++c->asked;
        if (c->stallmake) c->makego.wait();
        if (c->silent) return nullptr;
        c->midi = midi;
        c->maker = std::this_thread::get_id();
        auto tune = std::make_unique<faketune>(c);
        ++c->made;
        return tune;
    };
}

struct synthrig {
    scratch dir;
    std::shared_ptr<tunecontrol> c = std::make_shared<tunecontrol>();
    virtualclock clk;
    std::unique_ptr<mididevice> device = makesynthdevice(fakeopener(c), clk);
    const std::string tune = std::string("MThd\0\0\0\x06\0\x01", 10) + std::string(50, '\x90');
    // A device that waits for a stalled release on the caller's thread would hang the test for
    // good; after a while the stalls end, and the test fails instead.
    std::jthread watchdog{[c = c](const std::stop_token& stop) {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock<std::mutex> l(m);
        if (!cv.wait_for(l, stop, 60s, [] { return false; })) {
            if (stop.stop_requested()) return;
        }
        c->makego.open();
        c->releasego.open();
    }};

    void open() { device->open(tune); }
    // Until the tune is made the device cannot tell; made and not yet started, it is silent.
    bool waitmade() {
        for (int i = 0; i < 30000; ++i) {
            if (!device->playing()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    std::uint64_t slept() const {
        std::uint64_t sum = 0;
        for (std::uint32_t ms : clk.sleeps) sum += ms;
        return sum;
    }
};

TEST(synthdevice, MakesTheTuneOnAThreadOfItsOwnFromACopyOfTheBytes) {
    synthrig r;
    std::string handed = r.tune;
    r.device->open(handed);
    handed.assign(handed.size(), 'x');  // the caller's bytes may go once the open returns
    ASSERT_TRUE(r.waitmade());
    EXPECT_EQ(r.c->midi, r.tune);
    EXPECT_NE(r.c->maker, std::this_thread::get_id());

    r.device->playfromstart();
    EXPECT_TRUE(r.device->playing());
    r.device->stop();
    EXPECT_FALSE(r.device->playing());
    EXPECT_EQ(r.c->starts, 1);
    EXPECT_EQ(r.c->stops, 1);

    // Each wait of close lasts until the release has happened (and a moment more, for the
    // releasing thread to say so), so close sees it done.
    r.clk.onsleep = [&](std::uint64_t) {
        r.c->released.waitabit();
        std::this_thread::sleep_for(1ms);
    };
    r.device->close();
    EXPECT_EQ(r.c->lets, 1) << "a release that ends in time is waited for";
    EXPECT_LT(r.slept(), synthclosebound);
    EXPECT_TRUE(r.device->playing()) << "closed: the device can no longer tell";
}

TEST(synthdevice, BytesThatAreNoMidiFileAreNeverHandedToTheSynthesiser) {
    synthrig r;
    const std::string wave = "RIFF....WAVE";
    for (const std::string& bytes : {wave, std::string("MTh"), std::string()}) {
        r.device->open(bytes);
        r.device->playfromstart();
        EXPECT_TRUE(r.device->playing());
        r.device->close();
    }
    EXPECT_EQ(r.c->asked, 0);
    EXPECT_TRUE(r.clk.sleeps.empty());
}

TEST(synthdevice, NothingToHearLeavesTheDeviceSilent) {
    synthrig r;
    r.c->silent = true;
    r.open();
    r.device->playfromstart();
    EXPECT_TRUE(r.device->playing());
    r.clk.onsleep = [&](std::uint64_t) {
        for (int i = 0; i < 30000 && r.c->asked == 0; ++i) std::this_thread::sleep_for(1ms);
    };
    r.device->close();
    EXPECT_EQ(r.c->asked, 1);
    EXPECT_EQ(r.c->made, 0);
    EXPECT_EQ(r.c->starts, 0);
}

// A sound server that stalls the release: close gives up after its bound, and the release
// finishes on its own once the server answers.
TEST(synthdevice, CloseAbandonsAReleaseThatStallsAfterItsBound) {
    synthrig r;
    r.c->stallrelease = true;
    r.open();
    ASSERT_TRUE(r.waitmade());
    r.device->playfromstart();
    r.device->stop();
    r.device->close();
    EXPECT_EQ(r.slept(), synthclosebound);
    EXPECT_EQ(r.c->lets, 0) << "the release is still held by the server";

    r.c->releasego.open();
    EXPECT_TRUE(r.c->released.waitabit());
    EXPECT_EQ(r.c->lets, 1);
}

// A sound server that stalls the making: nothing is started meanwhile, close is bounded all
// the same, and a tune that is made after the close is let go unheard.
TEST(synthdevice, CloseWhileTheTuneIsBeingMadeIsBoundedAndTheTuneNeverPlays) {
    synthrig r;
    r.c->stallmake = true;
    r.open();
    r.device->playfromstart();
    EXPECT_TRUE(r.device->playing()) << "being made: the device cannot tell";
    r.device->stop();
    r.device->close();
    EXPECT_EQ(r.slept(), synthclosebound);

    r.c->makego.open();
    EXPECT_TRUE(r.c->released.waitabit());
    EXPECT_EQ(r.c->made, 1);
    EXPECT_EQ(r.c->lets, 1);
    EXPECT_EQ(r.c->starts, 0);
    EXPECT_EQ(r.c->stops, 0);
}

// The whole music thread on a device whose release stalls: once the flag is cleared the thread
// ends within one poll and the close's bound.
TEST(synthdevice, MusicLoopEndsWithinItsBoundWhenTheReleaseStalls) {
    synthrig r;
    r.c->stallrelease = true;
    fakeresources res;
    res.data[115] = r.tune;
    std::atomic<bool> keepplaying{true};
    r.clk.flag = &keepplaying;
    // The flag is cleared at the first poll after the tune has been started; until then each
    // poll gives the maker a moment of real time.
    std::optional<std::uint64_t> clearedat;
    r.clk.onsleep = [&](std::uint64_t now) {
        if (clearedat) return;
        if (r.c->starts > 0) {
            clearedat = now;
            keepplaying = false;
        } else {
            std::this_thread::sleep_for(1ms);
        }
    };
    musicloop(keepplaying, musicservices{*r.device, r.clk, res});
    const std::uint64_t endedat = r.clk.now;
    ASSERT_FALSE(r.clk.ranaway) << "the tune was never made";
    ASSERT_TRUE(clearedat.has_value());

    EXPECT_EQ(r.c->midi, r.tune);
    EXPECT_EQ(r.c->stops, 1) << "playback is stopped before the close";
    EXPECT_EQ(r.c->lets, 0) << "the release is still held by the server";
    EXPECT_LE(endedat, *clearedat + musicpoll + synthclosebound);

    r.c->releasego.open();
    EXPECT_TRUE(r.c->released.waitabit());
}

}  // namespace
}  // namespace rvk::test

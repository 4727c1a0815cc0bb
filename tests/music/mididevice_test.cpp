// The sequencer of this system, played for real. On POSIX systems FluidSynth sends its sound to
// a file (its "file" audio driver keeps real time), so the tests need no sound card.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#if defined(RVK_TEST_FLUIDSYNTH)
#include <dlfcn.h>
#endif

#include "music/musicloop.h"
#include "music/testenv.h"
#include "platform/environment.h"
#include "platform/mididevice.h"
#include "support/fakes.h"
#include "support/scratch.h"

namespace rvk::test {
namespace {

namespace fs = std::filesystem;

std::wstring wide(const fs::path& p) { return p.wstring(); }

// Whatever is called on it, a device with nothing open stays silent and leaves the caller alone.
TEST(mididevice, CallsBeforeAnythingIsOpenHaveNoEffect) {
    mididevice& d = mididevice::system();
    EXPECT_TRUE(d.playing());
    d.playfromstart();
    d.stop();
    d.close();
    EXPECT_TRUE(d.playing());
}

TEST(mididevice, FileThatIsNoMidiFileDoesNotOpen) {
    scratch dir;
    dir.put("zem_chinese_bgm.tmp", "no tune at all");
    mididevice& d = mididevice::system();
    d.open(wide(dir.root()) + L"\\zem_chinese_bgm.tmp");
    d.playfromstart();
    EXPECT_TRUE(d.playing()) << "nothing opened: the device cannot tell";
    d.close();
    d.open(wide(dir.root()) + L"\\missing.tmp");
    EXPECT_TRUE(d.playing());
    d.close();
}

#if defined(RVK_TEST_FLUIDSYNTH)

// Half a second of one piano note, then silence to the end of a bar at 120 beats a minute.
std::string shortmidi() {
    const unsigned char track[] = {0x00, 0xC0, 0x00, 0x00, 0x90, 0x45, 0x60, 0x83, 0x60,
                                   0x90, 0x45, 0x00, 0x83, 0x60, 0xFF, 0x2F, 0x00};
    std::string s("MThd\0\0\0\x06\0\0\0\x01\x01\xE0MTrk\0\0\0", 21);
    s += static_cast<char>(sizeof track);
    s.append(reinterpret_cast<const char*>(track), sizeof track);
    return s;
}

bool somesound(const fs::path& wav) {
    std::string bytes = readfile(wav.string());
    for (std::size_t i = 44; i < bytes.size(); ++i)
        if (bytes[i] != 0) return true;
    return false;
}

template <class condition>
bool waitfor(condition done) {
    // A bound for a broken build only; the tests assert what happens, not how fast.
    for (int i = 0; i < 3000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// The program loads FluidSynth when the music starts; these tests need it there as well. Kept
// loaded, as the program keeps it: unloading would strand what its libraries allocated.
bool fluidsynthhere() {
    for (const char* name : {"libfluidsynth.so.3", "libfluidsynth.so.2"})
        if (dlopen(name, RTLD_NOW | RTLD_LOCAL)) return true;
    return false;
}

struct fluidrig {
    scratch dir;
    fs::path wav = dir.root() / "out.wav";
    variable driver{"RVK_AUDIODRIVER", "file"};
    variable file{"RVK_AUDIOFILE", wav.string().c_str()};
    fluidrig() {
        if (!fs::exists("/usr/share/sounds/sf2/FluidR3_GM.sf2") &&
            !fs::exists("/usr/share/sounds/sf2/default-GM.sf2") && !fs::exists("/usr/share/sounds/sf2/TimGM6mb.sf2") &&
            !std::getenv("RVK_SOUNDFONT"))
            nofont = true;
        if (!fluidsynthhere()) nofont = true;
        dir.put("my tune.mid", shortmidi());
    }
    std::wstring tunepath() const { return wide(dir.root()) + L"\\my tune.mid"; }
    bool nofont = false;
};

TEST(mididevice, PlaysToItsEndThenNoLongerPlaysAndStartsAgain) {
    fluidrig r;
    if (r.nofont) GTEST_SKIP() << "no FluidSynth or no General MIDI soundfont on this machine";
    mididevice& d = mididevice::system();
    d.open(r.tunepath());  // a name with a blank
    // The tune is made on a thread of its own: until then the device cannot tell.
    ASSERT_TRUE(waitfor([&] { return !d.playing(); })) << "never made";
    d.playfromstart();
    EXPECT_TRUE(d.playing());
    ASSERT_TRUE(waitfor([&] { return !d.playing(); })) << "never reached its end";

    d.playfromstart();
    EXPECT_TRUE(waitfor([&] { return d.playing(); }));
    d.stop();
    EXPECT_FALSE(d.playing());
    d.close();
    EXPECT_TRUE(d.playing()) << "closed: the device can no longer tell";
    EXPECT_TRUE(somesound(r.wav)) << "nothing was heard";
}

TEST(mididevice, NamedSoundfontThatIsNotThereIsSilence) {
    fluidrig r;
    variable font("RVK_SOUNDFONT", (r.dir.root() / "none.sf2").string().c_str());
    mididevice& d = mididevice::system();
    d.open(r.tunepath());
    d.playfromstart();
    EXPECT_TRUE(d.playing()) << "nothing opened: the device cannot tell";
    d.close();
    EXPECT_FALSE(fs::exists(r.wav));
}

// The loop on the real sequencer: each time the short tune has played to its end, it starts
// again from the beginning.
TEST(mididevice, MusicLoopStartsTheTuneAgainAtItsEnd) {
    fluidrig r;
    if (r.nofont) GTEST_SKIP() << "no FluidSynth or no General MIDI soundfont on this machine";
    struct countingdevice final : public mididevice {
        mididevice& inner = mididevice::system();
        std::atomic<int> plays{0};
        void open(const std::wstring& path) override { inner.open(path); }
        void playfromstart() override {
            inner.playfromstart();
            ++plays;
        }
        bool playing() override { return inner.playing(); }
        void stop() override { inner.stop(); }
        void close() override { inner.close(); }
    } device;
    fakeresources res;
    res.data[115] = shortmidi();
    variable temp("temp", r.dir.root().c_str());
    std::atomic<bool> keepplaying{true};
    std::thread music([&] {
        musicloop(keepplaying, musicservices{device, clock::system(), res, environment::system()});
    });
    bool restarted = waitfor([&] { return device.plays >= 3; });
    keepplaying = false;
    music.join();
    EXPECT_TRUE(restarted) << "played " << device.plays << " times";
    EXPECT_FALSE(fs::exists(r.dir.root() / "zem_chinese_bgm.tmp"));
    EXPECT_TRUE(mididevice::system().playing()) << "closed: the device can no longer tell";
}

// The thread body that the installer starts, on the real sequencer, clock, folder and tune, made
// as the installer's main makes them.
TEST(musicloop, PlaysTheProgramsTuneFromItsTemporaryFileAndRemovesIt) {
    fluidrig r;
    if (r.nofont) GTEST_SKIP() << "no FluidSynth or no General MIDI soundfont on this machine";
    variable temp("temp", r.dir.root().c_str());
    fs::path tunefile = r.dir.root() / "zem_chinese_bgm.tmp";
    std::atomic<bool> keepplaying{true};
    const musicservices sv{mididevice::system(), clock::system(), resourcemodule::program(), environment::system()};
    std::thread music([&] { musicloop(keepplaying, sv); });
    bool appeared = waitfor([&] { return fs::exists(tunefile); });
    // Some sound reaches the output before the flag is cleared.
    bool sounded = waitfor([&] { return fs::exists(r.wav) && fs::file_size(r.wav) > 200000; });
    std::string written = appeared ? readfile(tunefile.string()) : "";
    keepplaying = false;
    music.join();
    ASSERT_TRUE(appeared);
    EXPECT_EQ(written, readfile(RVK_TUNE_MID));
    EXPECT_TRUE(sounded && somesound(r.wav));
    EXPECT_FALSE(fs::exists(tunefile));
}

#endif

}  // namespace
}  // namespace rvk::test

// The sequencer of this system, played for real. On POSIX systems FluidSynth sends its sound to
// a file (its "file" audio driver keeps real time), so the tests need no sound card.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#if defined(RVK_TEST_FLUIDSYNTH)
#include <dlfcn.h>
#endif

#include "music/musicloop.h"
#include "platform/mididevice.h"
#include "support/fakes.h"
#include "support/scratch.h"
#include "support/variable.h"

namespace rvk::test {
namespace {

namespace fs = std::filesystem;

// Whatever is called on it, a device with nothing open stays silent and leaves the caller alone.
TEST(mididevice, CallsBeforeAnythingIsOpenHaveNoEffect) {
    mididevice& d = mididevice::system();
    EXPECT_TRUE(d.playing());
    d.playfromstart();
    d.stop();
    d.close();
    EXPECT_TRUE(d.playing());
}

#ifndef _WIN32

TEST(mididevice, BytesThatAreNoMidiFileDoNotOpen) {
    mididevice& d = mididevice::system();
    d.open("no tune at all");
    d.playfromstart();
    EXPECT_TRUE(d.playing()) << "nothing opened: the device cannot tell";
    d.close();
}

#endif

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
    }
    const std::string tune = shortmidi();
    void open(mididevice& d) const { d.open(tune); }
    bool nofont = false;
};

TEST(mididevice, PlaysToItsEndThenNoLongerPlaysAndStartsAgain) {
    fluidrig r;
    if (r.nofont) GTEST_SKIP() << "no FluidSynth or no General MIDI soundfont on this machine";
    mididevice& d = mididevice::system();
    r.open(d);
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
    r.open(d);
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
        void open(std::string_view midi) override { inner.open(midi); }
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
    std::atomic<bool> keepplaying{true};
    std::thread music([&] { musicloop(keepplaying, musicservices{device, clock::system(), res}); });
    bool restarted = waitfor([&] { return device.plays >= 3; });
    keepplaying = false;
    music.join();
    EXPECT_TRUE(restarted) << "played " << device.plays << " times";
    EXPECT_TRUE(mididevice::system().playing()) << "closed: the device can no longer tell";
}

// The thread body that the installer starts, on the real sequencer, clock and tune, made as the
// installer's main makes them: the tune is heard, and the temporary folder that every variable
// names stays empty.
TEST(musicloop, PlaysTheProgramsTuneFromMemoryAndMakesNoFile) {
    fluidrig r;
    if (r.nofont) GTEST_SKIP() << "no FluidSynth or no General MIDI soundfont on this machine";
    fs::create_directory(r.dir.root() / "temp");
    const std::string temp = (r.dir.root() / "temp").string();
    variable t("temp", temp.c_str()), tmpdir("TMPDIR", temp.c_str()), runtime("XDG_RUNTIME_DIR", temp.c_str());
    std::atomic<bool> keepplaying{true};
    const musicservices sv{mididevice::system(), clock::system(), resources::program()};
    std::thread music([&] { musicloop(keepplaying, sv); });
    // Some sound reaches the output before the flag is cleared.
    bool sounded = waitfor([&] { return fs::exists(r.wav) && fs::file_size(r.wav) > 200000; });
    bool empty = fs::is_empty(r.dir.root() / "temp");
    keepplaying = false;
    music.join();
    EXPECT_TRUE(sounded && somesound(r.wav));
    EXPECT_TRUE(empty) << "something was made in the temporary folder while the tune played";
    EXPECT_TRUE(fs::is_empty(r.dir.root() / "temp"));
}

#endif

}  // namespace
}  // namespace rvk::test

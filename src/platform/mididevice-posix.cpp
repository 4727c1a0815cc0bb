// The MIDI sequencer on POSIX systems: FluidSynth with a General MIDI soundfont, loaded when
// the first tune is made, so that the program starts and runs silent without it. Settings, read
// at each open:
//   RVK_SOUNDFONT    the soundfont to play with, instead of the first of the usual places
//   RVK_AUDIODRIVER  the FluidSynth audio driver, instead of PulseAudio and then the library's
//                    default; with "file", RVK_AUDIOFILE names the file that receives the sound
#include "platform/mididevice-posix.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/quietthread.h"

namespace rvk {
namespace {

// FluidSynth's objects, opaque here.
struct fsettings;
struct fsynth;
struct fplayer;
struct fdriver;

// The calls the player makes, as FluidSynth 2 declares them (the same in its libraries of ABI
// 2 and 3). The library is looked up at run time, the newer first; it is never unloaded.
struct fluidapi {
    using logfunction = void (*)(int level, const char* message, void* data);
    logfunction (*fluid_set_log_function)(int level, logfunction fun, void* data);
    int (*fluid_is_soundfont)(const char* filename);
    fsettings* (*new_fluid_settings)();
    void (*delete_fluid_settings)(fsettings*);
    int (*fluid_settings_setnum)(fsettings*, const char* name, double value);
    int (*fluid_settings_setint)(fsettings*, const char* name, int value);
    int (*fluid_settings_setstr)(fsettings*, const char* name, const char* value);
    int (*fluid_settings_getstr_default)(fsettings*, const char* name, char** value);
    fsynth* (*new_fluid_synth)(fsettings*);
    void (*delete_fluid_synth)(fsynth*);
    int (*fluid_synth_sfload)(fsynth*, const char* filename, int resetpresets);
    int (*fluid_synth_all_sounds_off)(fsynth*, int channel);
    fplayer* (*new_fluid_player)(fsynth*);
    void (*delete_fluid_player)(fplayer*);
    int (*fluid_player_add_mem)(fplayer*, const void* buffer, std::size_t length);
    int (*fluid_player_play)(fplayer*);
    int (*fluid_player_stop)(fplayer*);
    int (*fluid_player_seek)(fplayer*, int ticks);
    int (*fluid_player_get_status)(fplayer*);
    int (*fluid_player_get_current_tick)(fplayer*);
    int (*fluid_player_get_total_ticks)(fplayer*);
    fdriver* (*new_fluid_audio_driver)(fsettings*, fsynth*);
    void (*delete_fluid_audio_driver)(fdriver*);
    void* library;

    static constexpr int ok = 0, failed = -1;
    static constexpr int loglevels = 5;      // panic, error, warning, information, debugging
    static constexpr int playerplaying = 1;  // FLUID_PLAYER_PLAYING

    // Null when no FluidSynth library can be loaded or one of the calls is missing from it.
    // Kept without a destructor: a release abandoned to a sound server may still call into the
    // library while the process ends.
    static const fluidapi* get() {
        static const fluidapi api = load();
        return api.library ? &api : nullptr;
    }

private:
    template <class function>
    bool find(function& f, const char* name) {
        f = reinterpret_cast<function>(dlsym(library, name));
        return f != nullptr;
    }

    static fluidapi load() {
        fluidapi api{};
        fluidapi* a = &api;
        for (const char* name : {"libfluidsynth.so.3", "libfluidsynth.so.2"})
            if ((a->library = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
        if (!a->library) return api;
#define RVK_FIND(name) a->find(a->name, #name)
        bool all = RVK_FIND(fluid_set_log_function) && RVK_FIND(fluid_is_soundfont) && RVK_FIND(new_fluid_settings) &&
                   RVK_FIND(delete_fluid_settings) && RVK_FIND(fluid_settings_setnum) &&
                   RVK_FIND(fluid_settings_setint) && RVK_FIND(fluid_settings_setstr) &&
                   RVK_FIND(fluid_settings_getstr_default) && RVK_FIND(new_fluid_synth) &&
                   RVK_FIND(delete_fluid_synth) && RVK_FIND(fluid_synth_sfload) &&
                   RVK_FIND(fluid_synth_all_sounds_off) && RVK_FIND(new_fluid_player) &&
                   RVK_FIND(delete_fluid_player) && RVK_FIND(fluid_player_add_mem) && RVK_FIND(fluid_player_play) &&
                   RVK_FIND(fluid_player_stop) && RVK_FIND(fluid_player_seek) && RVK_FIND(fluid_player_get_status) &&
                   RVK_FIND(fluid_player_get_current_tick) && RVK_FIND(fluid_player_get_total_ticks) &&
                   RVK_FIND(new_fluid_audio_driver) && RVK_FIND(delete_fluid_audio_driver);
#undef RVK_FIND
        // A library without one of them is of another kind; it stays loaded, unused.
        if (!all) api.library = nullptr;
        return api;
    }
};

std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

extern "C" void quietalsa(const char*, int, const char*, int, const char*, ...) {}

// The sound is all the player gives: neither FluidSynth nor the ALSA library beneath it may
// write to the console. ALSA comes with FluidSynth, and is reached through it.
void silencelibraries(const fluidapi& f) {
    static std::once_flag once;
    std::call_once(once, [&f] {
        for (int level = 0; level < fluidapi::loglevels; ++level) f.fluid_set_log_function(level, nullptr, nullptr);
        using handler = void (*)(const char*, int, const char*, int, const char*, ...);
        if (void* set = dlsym(f.library, "snd_lib_error_set_handler"))
            reinterpret_cast<int (*)(handler)>(set)(quietalsa);
    });
}

// Standard error held away while the sound's libraries start and stop: they write to it as they
// please, past any log setting (the sound server's client its "Failed to create secure
// directory" when the home folder or ~/.config cannot be written), and the player's screen is
// the program's own. The installer itself writes nothing to standard error, so none of its own
// errors goes with them; the libraries' words go to the null device. The hold is counted: the
// tune's making and an earlier tune's release may overlap.
class heldstderr {
public:
    heldstderr() {
        const std::lock_guard lock(state().m);
        if (state().holders++ > 0) return;
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) return;
        state().saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (state().saved >= 0) ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    ~heldstderr() {
        const std::lock_guard lock(state().m);
        if (--state().holders > 0 || state().saved < 0) return;
        ::dup2(state().saved, STDERR_FILENO);
        ::close(state().saved);
        state().saved = -1;
    }
    heldstderr(const heldstderr&) = delete;
    heldstderr& operator=(const heldstderr&) = delete;

private:
    struct shared {
        std::mutex m;
        int holders = 0;
        int saved = -1;
    };
    // Never destroyed: a release abandoned to a sound server may end after the program.
    static shared& state() {
        static shared* s = new shared;
        return *s;
    }
};

std::string findsoundfont(const fluidapi& f) {
    std::string named = setting("RVK_SOUNDFONT");
    if (!named.empty()) return f.fluid_is_soundfont(named.c_str()) ? named : "";
    // Debian's alternative for the default General MIDI font first, then the fonts of the
    // usual packages (fluid-soundfont-gm, timgm6mb-soundfont, musescore-general-soundfont).
    for (const char* candidate : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                  "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/MuseScore_General.sf2",
                                  "/usr/share/soundfonts/default.sf2", "/usr/share/soundfonts/FluidR3_GM.sf2",
                                  "/usr/share/soundfonts/FluidR3_GM.sf3", "/usr/share/sounds/sf3/default-GM.sf3"})
        if (f.fluid_is_soundfont(candidate)) return candidate;
    return "";
}

// One tune with a synthesiser and an audio output of its own.
class sequence final : public synthtune {
public:
    ~sequence() override {
        const heldstderr quiet;
        // The output goes first, so that nothing calls into the player while it is deleted.
        if (driver_) f_.delete_fluid_audio_driver(driver_);
        if (player_) f_.delete_fluid_player(player_);
        if (synth_) f_.delete_fluid_synth(synth_);
        if (settings_) f_.delete_fluid_settings(settings_);
    }

    // Null when nothing can be heard: no FluidSynth, no soundfont, no audio output.
    static std::unique_ptr<synthtune> make(const std::string& midi) {
        const heldstderr quiet;
        const fluidapi* f = fluidapi::get();
        if (!f) return nullptr;
        silencelibraries(*f);
        std::string font = findsoundfont(*f);
        if (font.empty()) return nullptr;

        auto s = std::unique_ptr<sequence>(new sequence(*f, midi));
        if (!(s->settings_ = f->new_fluid_settings())) return nullptr;
        // FluidSynth's own default of 0.2 leaves a General MIDI tune far quieter than a
        // hardware synthesiser would play it.
        f->fluid_settings_setnum(s->settings_, "synth.gain", 0.5);
        // Only the samples of the instruments the tune selects are read into memory, not the
        // whole soundfont (148 MB for the usual General MIDI one).
        f->fluid_settings_setint(s->settings_, "synth.dynamic-sample-loading", 1);
        if (!(s->synth_ = f->new_fluid_synth(s->settings_))) return nullptr;
        if (f->fluid_synth_sfload(s->synth_, font.c_str(), 1) == fluidapi::failed) return nullptr;
        if (!(s->player_ = f->new_fluid_player(s->synth_))) return nullptr;
        if (f->fluid_player_add_mem(s->player_, s->midi_.data(), s->midi_.size()) != fluidapi::ok) return nullptr;
        if (!s->startoutput()) return nullptr;
        return s;
    }

    void playfromstart() override {
        f_.fluid_player_seek(player_, 0);
        f_.fluid_player_play(player_);
    }
    void stop() override {
        f_.fluid_player_stop(player_);
        f_.fluid_synth_all_sounds_off(synth_, -1);
    }

    // The player goes on for the release of the last notes after its last event; the file has
    // played to its end as soon as the last event is behind it. Then a restart lets the tails
    // ring into the new beginning instead of leaving a gap.
    bool playing() override {
        if (f_.fluid_player_get_status(player_) != fluidapi::playerplaying) return false;
        int total = f_.fluid_player_get_total_ticks(player_);
        return total <= 0 || f_.fluid_player_get_current_tick(player_) < total;
    }

private:
    sequence(const fluidapi& f, const std::string& midi) : f_(f), midi_(midi) {}

    bool startoutput() {
        std::string named = setting("RVK_AUDIODRIVER");
        std::vector<std::string> drivers;
        if (!named.empty()) {
            drivers.push_back(named);
            std::string file = setting("RVK_AUDIOFILE");
            if (!file.empty()) f_.fluid_settings_setstr(settings_, "audio.file.name", file.c_str());
        } else {
            drivers.push_back("pulseaudio");
            char* fallback = nullptr;
            if (f_.fluid_settings_getstr_default(settings_, "audio.driver", &fallback) == fluidapi::ok && fallback &&
                drivers.front() != fallback)
                drivers.push_back(fallback);
        }
        for (const std::string& name : drivers) {
            if (f_.fluid_settings_setstr(settings_, "audio.driver", name.c_str()) != fluidapi::ok) continue;
            if ((driver_ = f_.new_fluid_audio_driver(settings_, synth_))) return true;
        }
        return false;
    }

    const fluidapi& f_;
    std::string midi_;  // the player reads the tune from here
    fsettings* settings_ = nullptr;
    fsynth* synth_ = nullptr;
    fplayer* player_ = nullptr;
    fdriver* driver_ = nullptr;
};

// What the device and the threads that make and let go of its tune share. The tune is written
// by the maker before it sets ready, and read by the device only after it has seen ready.
struct tuneslot {
    enum : int { making, ready, silent, closing, released };
    std::atomic<int> state{making};
    std::unique_ptr<synthtune> tune;
};

// A sound server that does not answer may hold the making of a tune and its release for many
// seconds; neither happens on the caller's thread, and close waits for the release only so long.
class synthdevice final : public mididevice {
public:
    synthdevice(synthopener opener, clock& clk) : opener_(std::move(opener)), clk_(clk) {}
    ~synthdevice() override { close(); }

    // FluidSynth plays a MIDI file from memory, so no file is ever made for it: nothing of the
    // player's lies in a folder that other users of the machine can write, and nothing found
    // there is read, followed or removed.
    void open(std::string_view bytes) override {
        if (slot_) return;  // one tune at a time
        if (bytes.substr(0, 4) != "MThd") return;
        std::string midi(bytes);
        slot_ = std::make_shared<tuneslot>();
        maker_ = startthread([slot = slot_, opener = opener_, midi = std::move(midi)] {
            std::unique_ptr<synthtune> tune = opener(midi);
            int was = tuneslot::making;
            if (tune) {
                slot->tune = std::move(tune);
                if (slot->state.compare_exchange_strong(was, tuneslot::ready)) return;
                slot->tune.reset();  // closed while it was being made: never heard
            } else if (slot->state.compare_exchange_strong(was, tuneslot::silent)) {
                return;
            }
            slot->state = tuneslot::released;
        });
        if (!maker_.joinable()) slot_->state = tuneslot::silent;  // no thread to make it: never heard
    }

    void playfromstart() override {
        if (synthtune* t = tune()) t->playfromstart();
    }
    bool playing() override {
        synthtune* t = tune();
        return !t || t->playing();
    }
    void stop() override {
        if (synthtune* t = tune()) t->stop();
    }

    void close() override {
        if (!slot_) return;
        int was = tuneslot::making;
        if (!slot_->state.compare_exchange_strong(was, tuneslot::closing)) {
            // Made (or found silent): the maker has ended.
            maker_.join();
            if (was == tuneslot::ready) {
                slot_->state = tuneslot::closing;
                const auto release = [slot = slot_] {
                    slot->tune.reset();
                    slot->state = tuneslot::released;
                };
                releaser_ = startthread(release);
                if (!releaser_.joinable()) release();  // no thread to be had: let go here, however long it takes
            } else {
                slot_->state = tuneslot::released;
            }
        }
        // Otherwise the maker lets go of the tune itself once it has it.
        constexpr std::uint32_t step = 10;
        for (std::uint32_t waited = 0; slot_->state != tuneslot::released && waited < synthclosebound; waited += step)
            clk_.sleep(step);
        bool done = slot_->state == tuneslot::released;
        for (quietthread* t : {&maker_, &releaser_}) {
            if (done)
                t->join();
            else
                t->letgo();  // abandoned: it holds its own share of the slot
        }
        slot_.reset();
    }

private:
    synthtune* tune() const { return slot_ && slot_->state == tuneslot::ready ? slot_->tune.get() : nullptr; }

    synthopener opener_;
    clock& clk_;
    std::shared_ptr<tuneslot> slot_;
    quietthread maker_, releaser_;
};

}  // namespace

std::unique_ptr<mididevice> makesynthdevice(synthopener opener, clock& clk) {
    return std::make_unique<synthdevice>(std::move(opener), clk);
}

mididevice& mididevice::system() {
    static synthdevice d(sequence::make, clock::system());
    return d;
}

}  // namespace rvk

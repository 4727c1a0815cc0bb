// The MIDI sequencer on POSIX systems: FluidSynth with a General MIDI soundfont. Settings, read
// at each open:
//   RVK_SOUNDFONT    the soundfont to play with, instead of the first of the usual places
//   RVK_AUDIODRIVER  the FluidSynth audio driver, instead of PulseAudio and then the library's
//                    default; with "file", RVK_AUDIOFILE names the file that receives the sound
#include "platform/mididevice.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/environment.h"

#ifdef RVK_HAVE_FLUIDSYNTH
#include <dlfcn.h>
#include <fluidsynth.h>
#include <mutex>
#endif

namespace rvk {
namespace {

#ifdef RVK_HAVE_FLUIDSYNTH

std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

extern "C" void quietalsa(const char*, int, const char*, int, const char*, ...) {}

// The sound is all the player gives: neither FluidSynth nor the ALSA library beneath it may
// write to the console. ALSA is reached through the loader, so the build does not need it.
void silencelibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, nullptr, nullptr);
        using handler = void (*)(const char*, int, const char*, int, const char*, ...);
        if (void* set = dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"))
            reinterpret_cast<int (*)(handler)>(set)(quietalsa);
    });
}

std::string findsoundfont() {
    std::string named = setting("RVK_SOUNDFONT");
    if (!named.empty()) return fluid_is_soundfont(named.c_str()) ? named : "";
    // Debian's alternative for the default General MIDI font first, then the fonts of the
    // usual packages (fluid-soundfont-gm, timgm6mb-soundfont, musescore-general-soundfont).
    for (const char* candidate : {
             "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
             "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/MuseScore_General.sf2",
             "/usr/share/soundfonts/default.sf2", "/usr/share/soundfonts/FluidR3_GM.sf2",
             "/usr/share/soundfonts/FluidR3_GM.sf3", "/usr/share/sounds/sf3/default-GM.sf3"})
        if (fluid_is_soundfont(candidate)) return candidate;
    return "";
}

// One tune with a synthesiser and an audio output of its own.
class sequence final : public synthtune {
public:
    ~sequence() override {
        // The output goes first, so that nothing calls into the player while it is deleted.
        if (driver_) delete_fluid_audio_driver(driver_);
        if (player_) delete_fluid_player(player_);
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
    }

    // Null when nothing can be heard.
    static std::unique_ptr<synthtune> make(const std::string& midi) {
        silencelibraries();
        std::string font = findsoundfont();
        if (font.empty()) return nullptr;

        auto s = std::unique_ptr<sequence>(new sequence);
        if (!(s->settings_ = new_fluid_settings())) return nullptr;
        // FluidSynth's own default of 0.2 leaves a General MIDI tune far quieter than a
        // hardware synthesiser would play it.
        fluid_settings_setnum(s->settings_, "synth.gain", 0.5);
        if (!(s->synth_ = new_fluid_synth(s->settings_))) return nullptr;
        if (fluid_synth_sfload(s->synth_, font.c_str(), 1) == FLUID_FAILED) return nullptr;
        s->midi_ = midi;
        if (!(s->player_ = new_fluid_player(s->synth_))) return nullptr;
        if (fluid_player_add_mem(s->player_, s->midi_.data(), s->midi_.size()) != FLUID_OK) return nullptr;
        if (!s->startoutput()) return nullptr;
        return s;
    }

    void playfromstart() override {
        fluid_player_seek(player_, 0);
        fluid_player_play(player_);
    }
    void stop() override {
        fluid_player_stop(player_);
        fluid_synth_all_sounds_off(synth_, -1);
    }

    // The player goes on for the release of the last notes after its last event; the file has
    // played to its end as soon as the last event is behind it. Then a restart lets the tails
    // ring into the new beginning instead of leaving a gap.
    bool playing() override {
        if (fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING) return false;
        int total = fluid_player_get_total_ticks(player_);
        return total <= 0 || fluid_player_get_current_tick(player_) < total;
    }

private:
    sequence() = default;

    bool startoutput() {
        std::string named = setting("RVK_AUDIODRIVER");
        std::vector<std::string> drivers;
        if (!named.empty()) {
            drivers.push_back(named);
            std::string file = setting("RVK_AUDIOFILE");
            if (!file.empty()) fluid_settings_setstr(settings_, "audio.file.name", file.c_str());
        } else {
            drivers.push_back("pulseaudio");
            char* fallback = nullptr;
            if (fluid_settings_getstr_default(settings_, "audio.driver", &fallback) == FLUID_OK && fallback &&
                drivers.front() != fallback)
                drivers.push_back(fallback);
        }
        for (const std::string& name : drivers) {
            if (fluid_settings_setstr(settings_, "audio.driver", name.c_str()) != FLUID_OK) continue;
            if ((driver_ = new_fluid_audio_driver(settings_, synth_))) return true;
        }
        return false;
    }

    std::string midi_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
};

#endif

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

    void open(const std::wstring& path) override {
        if (slot_) return;  // one tune at a time
        // Read here, so that the file may be deleted whatever becomes of the tune.
        std::ifstream in(narrowpath(path), std::ios::binary);
        if (!in) return;
        std::string midi{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (midi.compare(0, 4, "MThd") != 0) return;
        slot_ = std::make_shared<tuneslot>();
        maker_ = std::thread([slot = slot_, opener = opener_, midi = std::move(midi)] {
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
                releaser_ = std::thread([slot = slot_] {
                    slot->tune.reset();
                    slot->state = tuneslot::released;
                });
            } else {
                slot_->state = tuneslot::released;
            }
        }
        // Otherwise the maker lets go of the tune itself once it has it.
        constexpr std::uint32_t step = 10;
        for (std::uint32_t waited = 0; slot_->state != tuneslot::released && waited < synthclosebound; waited += step)
            clk_.sleep(step);
        bool done = slot_->state == tuneslot::released;
        for (std::thread* t : {&maker_, &releaser_}) {
            if (!t->joinable()) continue;
            if (done)
                t->join();
            else
                t->detach();  // abandoned: it holds its own share of the slot
        }
        slot_.reset();
    }

private:
    synthtune* tune() const { return slot_ && slot_->state == tuneslot::ready ? slot_->tune.get() : nullptr; }

    synthopener opener_;
    clock& clk_;
    std::shared_ptr<tuneslot> slot_;
    std::thread maker_, releaser_;
};

}  // namespace

std::unique_ptr<mididevice> makesynthdevice(synthopener opener, clock& clk) {
    return std::make_unique<synthdevice>(std::move(opener), clk);
}

mididevice& mididevice::system() {
#ifdef RVK_HAVE_FLUIDSYNTH
    synthopener opener = sequence::make;
#else
    // Built without FluidSynth: nothing can be heard.
    synthopener opener = [](const std::string&) { return std::unique_ptr<synthtune>(); };
#endif
    static synthdevice d(opener, clock::system());
    return d;
}

}  // namespace rvk

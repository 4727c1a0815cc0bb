// The MIDI sequencer on POSIX systems: FluidSynth with a General MIDI soundfont. Settings, read
// at each open:
//   RVK_SOUNDFONT    the soundfont to play with, instead of the first of the usual places
//   RVK_AUDIODRIVER  the FluidSynth audio driver, instead of PulseAudio and then the library's
//                    default; with "file", RVK_AUDIOFILE names the file that receives the sound
#include "platform/mididevice.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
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

// One opened file with a synthesiser and an audio output of its own.
class sequence {
public:
    ~sequence() {
        // The output goes first, so that nothing calls into the player while it is deleted.
        if (driver_) delete_fluid_audio_driver(driver_);
        if (player_) delete_fluid_player(player_);
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
    }

    // Null when the file is no MIDI file or nothing can be heard.
    static std::unique_ptr<sequence> open(const std::string& path) {
        silencelibraries();
        std::ifstream in(path, std::ios::binary);
        if (!in) return nullptr;
        std::string midi{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (midi.compare(0, 4, "MThd") != 0) return nullptr;
        std::string font = findsoundfont();
        if (font.empty()) return nullptr;

        auto s = std::unique_ptr<sequence>(new sequence);
        if (!(s->settings_ = new_fluid_settings())) return nullptr;
        // FluidSynth's own default of 0.2 leaves a General MIDI tune far quieter than a
        // hardware synthesiser would play it.
        fluid_settings_setnum(s->settings_, "synth.gain", 0.5);
        if (!(s->synth_ = new_fluid_synth(s->settings_))) return nullptr;
        if (fluid_synth_sfload(s->synth_, font.c_str(), 1) == FLUID_FAILED) return nullptr;
        s->midi_ = std::move(midi);
        if (!(s->player_ = new_fluid_player(s->synth_))) return nullptr;
        if (fluid_player_add_mem(s->player_, s->midi_.data(), s->midi_.size()) != FLUID_OK) return nullptr;
        if (!s->startoutput()) return nullptr;
        return s;
    }

    void seekstart() { fluid_player_seek(player_, 0); }
    void play() { fluid_player_play(player_); }
    void stop() {
        fluid_player_stop(player_);
        fluid_synth_all_sounds_off(synth_, -1);
    }

    // The player goes on for the release of the last notes after its last event; the file has
    // played to its end as soon as the last event is behind it. Then a restart lets the tails
    // ring into the new beginning instead of leaving a gap.
    bool playing() {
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

#else

// Built without FluidSynth: nothing can be opened, so every later call does nothing.
class sequence {
public:
    static std::unique_ptr<sequence> open(const std::string&) { return nullptr; }
    void seekstart() {}
    void play() {}
    void stop() {}
    bool playing() { return false; }
};

#endif

// One tune at a time, as the player needs. The file's bytes are read at the open and kept, as
// MCI keeps the file it opened: whatever happens to the file afterwards, the device plays what
// was opened.
class fluiddevice final : public mididevice {
public:
    void open(const std::wstring& path) override {
        if (!tune_) tune_ = sequence::open(narrowpath(path));
    }
    void playfromstart() override {
        if (!tune_) return;
        tune_->seekstart();
        tune_->play();
    }
    bool playing() override { return !tune_ || tune_->playing(); }
    void stop() override {
        if (tune_) tune_->stop();
    }
    void close() override { tune_.reset(); }

private:
    std::unique_ptr<sequence> tune_;
};

}  // namespace

mididevice& mididevice::system() {
    static fluiddevice d;
    return d;
}

}  // namespace rvk

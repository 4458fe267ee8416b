// The FluidSynth backend of the MIDI sequencer, and the null player used without a sound
// font or audio device.
#include <SDL.h>
#include <fluidsynth.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/MusicPlayer.h"
#include "platform/PlatformReport.h"
#include "platform/Services.h"
#include "platform/Video.h"
#include "platform/Window.h"

namespace platform {

// A non-empty ZN_SOUNDFONT replaces the built-in list, so only that one path is tried. Ready takes
// the first candidate that is a regular file, and when none is, its report names only the first
// candidate.
std::vector<std::string> SoundFontCandidates() {
    if (const char* env = std::getenv("ZN_SOUNDFONT"); env && *env) return {env};
    return {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
}

// MusicEnded is posted only when the player goes from playing to not playing, so a second call, or
// a call while nothing plays, posts nothing.
void MemoryMusicPlayer::FinishSong() {
    if (!playing) return;
    playing = false;
    GetWindow().Post(WindowEvent::Make(EventType::MusicEnded));
}

namespace {

// The same rate goes to the synthesizer settings and to the SDL device request, so each frame the
// synthesizer renders is one frame of output.
constexpr int kRate = 44100;
// The synthesizer's gain at full volume; General MIDI files often drive all 16 channels,
// and fluidsynth clips above about 1.0.
constexpr float kFullGain = 0.6f;

// Only installed for the panic, error and warning levels. Fluidsynth numbers its levels with the
// most severe lowest, so panic and error become errors here and warnings stay warnings.
void FluidLog(int level, const char* message, void*) {
    Report(level <= FLUID_ERR ? ReportLevel::Error : ReportLevel::Warning, "FluidMusicPlayer: %s\n", message);
}

// Stands in when the synthesizer cannot be set up: nothing plays and no volume control is offered.
class NullMusicPlayer final : public MusicPlayer {
public:
    bool Play(const std::string&, bool) override { return false; }
    void Stop() override {}
    bool IsPlaying() override { return false; }
    bool HasVolumeControl() override { return false; }
    void SetVolume(int) override {}
    int GetVolume() override { return 0; }
};

// Caller-side code touches player_ and ended_ only while holding SDL_LockAudioDevice, because
// Callback reads them on the audio thread. The synthesizer and device are created lazily by the
// first Play or HasVolumeControl.
class FluidMusicPlayer final : public MusicPlayer {
public:
    // Release can run before this, for example through ReleaseSystemMusicPlayer; it resets every
    // handle it frees, so running it again here frees nothing twice.
    ~FluidMusicPlayer() override { Release(); }

    // A path that is not MIDI stops the current song and returns false. Otherwise the old player
    // is replaced under the audio lock, so the callback never sees a player being deleted. The
    // loop count -1 repeats endlessly and 1 plays once.
    bool Play(const std::string& path, bool loop) override {
        if (!Ready()) return null_.Play(path, loop);
        if (!fluid_is_midifile(path.c_str())) {
            Report(ReportLevel::Warning, "FluidMusicPlayer::Play: '%s' is not a MIDI file.\n", path.c_str());
            Stop();
            return false;
        }
        SDL_LockAudioDevice(device_);
        DropPlayer();
        player_ = new_fluid_player(synth_);
        bool ok = player_ && fluid_player_add(player_, path.c_str()) == FLUID_OK &&
                  fluid_player_set_loop(player_, loop ? -1 : 1) == FLUID_OK && fluid_player_play(player_) == FLUID_OK;
        if (!ok) DropPlayer();
        // Reset while still locked, so the callback can post MusicEnded once for the new song.
        ended_ = false;
        SDL_UnlockAudioDevice(device_);
        if (!ok) {
            Report(ReportLevel::Warning, "FluidMusicPlayer::Play: cannot play '%s'.\n", path.c_str());
            return false;
        }
        // Playback is unpaused only after a song has started; Stop pauses the device again.
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    // A device_ of 0 means setup never succeeded or Release ran, so there is nothing to stop.
    // Pausing stops the callback, and with it the sample-timed player.
    void Stop() override {
        if (device_ == 0) return;
        SDL_LockAudioDevice(device_);
        DropPlayer();
        SDL_UnlockAudioDevice(device_);
        SDL_PauseAudioDevice(device_, 1);
    }

    bool IsPlaying() override {
        if (device_ == 0) return false;
        SDL_LockAudioDevice(device_);
        bool playing = player_ && fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING;
        SDL_UnlockAudioDevice(device_);
        return playing;
    }

    // Asking triggers setup, so the answer reflects whether a sound font and an audio device were
    // found.
    bool HasVolumeControl() override { return Ready(); }

    // The level is clamped to 0..255 and kept even without a synthesizer; Ready applies it once
    // one exists. For example, 128 gives a gain of 0.6 × 128 / 255 ≈ 0.30.
    void SetVolume(int level) override {
        volume_ = level < 0 ? 0 : level > 255 ? 255 : level;
        if (synth_) fluid_synth_set_gain(synth_, kFullGain * float(volume_) / 255.0f);
    }

    int GetVolume() override { return volume_; }

    // The device is closed first, so the audio thread has stopped before the player and
    // synthesizer it renders with are deleted. A successful setup leaves failed_ false, so a later
    // Play sets everything up again.
    void Release() {
        if (device_ != 0) {
            SDL_CloseAudioDevice(device_);  // joins the audio thread
            device_ = 0;
        }
        DropPlayer();
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
        synth_ = nullptr;
        settings_ = nullptr;
    }

private:
    // Sets the synthesizer up on first use; false (reported once) when it cannot be.
    bool Ready() {
        // failed_ is set before any step, so every early return leaves it true and a failed setup
        // is tried and reported only once; only full success clears it.
        if (device_ != 0) return true;
        if (failed_) return false;
        failed_ = true;
        std::string font;
        for (const std::string& candidate : SoundFontCandidates()) {
            struct stat st{};
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                font = candidate;
                break;
            }
        }
        if (font.empty()) {
            Report(ReportLevel::Message,
                   "FluidMusicPlayer: no General MIDI sound font found (%s); music is off.\n",
                   SoundFontCandidates().front().c_str());
            return false;
        }
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN}) fluid_set_log_function(level, FluidLog, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        settings_ = new_fluid_settings();
        // The player advances with the samples rendered here, not with a timer thread of its
        // own, so a paused stream pauses the song.
        fluid_settings_setstr(settings_, "player.timing-source", "sample");
        fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
        // Needed because SetVolume calls into the synthesizer from the caller's thread without the
        // device lock while Callback renders on the audio thread.
        fluid_settings_setint(settings_, "synth.threadsafe-api", 1);
        synth_ = settings_ ? new_fluid_synth(settings_) : nullptr;
        if (!synth_ || fluid_synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED) {
            Report(ReportLevel::Warning, "FluidMusicPlayer: cannot load sound font '%s'; music is off.\n", font.c_str());
            Release();
            return false;
        }
        // Applies the volume that was stored before the synthesizer existed.
        SetVolume(volume_);
        if (!StartAudio()) {
            Report(ReportLevel::Warning, "FluidMusicPlayer: no audio device; music is off.\n");
            Release();
            return false;
        }
        // 16-bit stereo makes one frame 4 bytes, which Callback relies on when it converts its
        // byte count. 2048 frames per callback is about 46 ms at 44100 Hz.
        SDL_AudioSpec want{};
        want.freq = kRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 2048;
        want.callback = &FluidMusicPlayer::Callback;
        want.userdata = this;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (device_ == 0) {
            Report(ReportLevel::Warning, "FluidMusicPlayer: no audio device (%s); music is off.\n", SDL_GetError());
            Release();
            return false;
        }
        Report(ReportLevel::Message, "FluidMusicPlayer: sound font '%s'.\n", font.c_str());
        failed_ = false;
        return true;
    }

    void DropPlayer() {
        if (!player_) return;
        fluid_player_stop(player_);
        delete_fluid_player(player_);
        player_ = nullptr;
        if (synth_) fluid_synth_all_sounds_off(synth_, -1);
    }

    // Runs on SDL's audio thread. The left channel goes at offset 0 and the right at offset 1,
    // each with a stride of 2 samples, interleaved in the same buffer. For example, len 8192 gives
    // 2048 frames. ended_ makes the end of a song post one event only.
    static void Callback(void* userdata, Uint8* stream, int len) {
        auto* self = static_cast<FluidMusicPlayer*>(userdata);
        int frames = len / 4;
        fluid_synth_write_s16(self->synth_, frames, stream, 0, 2, stream, 1, 2);
        if (self->player_ && !self->ended_ && fluid_player_get_status(self->player_) == FLUID_PLAYER_DONE) {
            self->ended_ = true;
            GetWindow().Post(WindowEvent::Make(EventType::MusicEnded));
        }
    }

    // Gives Play its answer while setup has failed.
    NullMusicPlayer null_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    SDL_AudioDeviceID device_ = 0;
    bool failed_ = false;
    bool ended_ = false;  // MusicEnded was posted for the current song
    int volume_ = 255;
};

// Created on first use and shared by SystemMusicPlayer and ReleaseSystemMusicPlayer;
// CreateFluidMusicPlayer makes separate instances, each opening its own device.
FluidMusicPlayer& Fluid() {
    static FluidMusicPlayer player;
    return player;
}

}  // namespace

MusicPlayer& SystemMusicPlayer() { return Fluid(); }

std::unique_ptr<MusicPlayer> CreateFluidMusicPlayer() { return std::make_unique<FluidMusicPlayer>(); }

void ReleaseSystemMusicPlayer() { Fluid().Release(); }

}  // namespace platform

// The SDL backend of the sound device.
#include <SDL.h>

#include <cstring>

#include "platform/AudioOutput.h"
#include "platform/PlatformReport.h"
#include "platform/Video.h"

namespace platform {
namespace {

class SdlAudioOutput final : public AudioOutput {
public:
    bool Open(int rate, int channels, AudioFill fill) override {
        Close();
        if (rate <= 0 || channels <= 0 || channels > 8 || !fill) return false;
        if (!StartAudio()) return false;
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_S16SYS;
        want.channels = Uint8(channels);
        want.samples = 1024;  // about 46 ms at 22 kHz: the mixer refills every world step
        want.callback = &SdlAudioOutput::Callback;
        want.userdata = this;
        fill_ = std::move(fill);
        channels_ = channels;
        // No allowed changes: SDL converts to whatever the hardware runs, so the callback
        // always sees the rate and layout it asked for.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (device_ == 0) {
            Report(ReportLevel::Warning, "SdlAudioOutput::Open: %s\n", SDL_GetError());
            fill_ = nullptr;
            return false;
        }
        return true;
    }

    void Close() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
        fill_ = nullptr;
    }

    bool IsOpen() override { return device_ != 0; }
    void Pause(bool paused) override {
        if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    }
    void Lock() override {
        if (device_ != 0) SDL_LockAudioDevice(device_);
    }
    void Unlock() override {
        if (device_ != 0) SDL_UnlockAudioDevice(device_);
    }

private:
    static void Callback(void* userdata, Uint8* stream, int len) {
        auto* self = static_cast<SdlAudioOutput*>(userdata);
        std::memset(stream, 0, size_t(len));
        int frames = len / int(sizeof(int16_t) * self->channels_);
        if (self->fill_ && frames > 0) self->fill_(reinterpret_cast<int16_t*>(stream), frames);
    }

    SDL_AudioDeviceID device_ = 0;
    AudioFill fill_;
    int channels_ = 1;
};

}  // namespace

AudioOutput& SystemAudioOutput() {
    static SdlAudioOutput output;
    return output;
}

}  // namespace platform

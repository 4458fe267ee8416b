// The sound device: one output stream of 16-bit signed PCM that the sound manager mixes
// its channels into. The device pulls samples through a callback on its own thread; the
// caller applies its volumes while mixing and guards shared state with Lock/Unlock.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

// Fills `frames` frames of interleaved samples (frames x channels values).
using AudioFill = std::function<void(int16_t* samples, int frames)>;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Opens the device at exactly this rate and channel count (the device converts when its
    // own differ); it starts paused. False when there is no audio device.
    virtual bool Open(int rate, int channels, AudioFill fill) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
    virtual void Pause(bool paused) = 0;
    // While locked, the fill callback does not run.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// SDL audio. Under SDL_AUDIODRIVER=dummy the callback runs and the samples go nowhere.
AudioOutput& SystemAudioOutput();

// Runs the callback only when the test pulls samples.
class MemoryAudioOutput final : public AudioOutput {
public:
    bool Open(int r, int c, AudioFill f) override {
        if (failOpen || c <= 0) return false;
        rate = r;
        channels = c;
        fill_ = std::move(f);
        paused = true;
        return true;
    }
    void Close() override { fill_ = nullptr; }
    bool IsOpen() override { return fill_ != nullptr; }
    void Pause(bool p) override { paused = p; }
    void Lock() override { mutex_.lock(); }
    void Unlock() override { mutex_.unlock(); }
    // The next `frames` frames from the callback (silence while paused or closed).
    std::vector<int16_t> Pull(int frames) {
        std::vector<int16_t> out(size_t(frames) * (channels > 0 ? channels : 1), 0);
        std::lock_guard<std::mutex> lock(mutex_);
        if (fill_ && !paused) fill_(out.data(), frames);
        return out;
    }

    bool failOpen = false, paused = true;
    int rate = 0, channels = 0;

private:
    AudioFill fill_;
    std::mutex mutex_;
};

}  // namespace platform

// The eight sound channels and their software mix: each channel owns a copy of its sound's
// samples (16-bit mono at 22048 per second, already resampled for its frequency) and plays
// them with a left and a right gain into one interleaved stereo output. Mix runs on the audio thread
// and never allocates or frees; everything else is called with the output locked (or on the
// thread that mixes).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class SoundMixer {
public:
    static constexpr int kChannels = 8;
    static constexpr int kRate = 22048;
    // Starts `samples` on the channel from its first sample. The channel's old samples are
    // handed back in `samples`, so that the caller frees them outside the lock.
    void Start(int channel, std::vector<int16_t>& samples, bool loop, float left, float right);
    void SetGains(int channel, float left, float right);
    // Samples of 22048 per second played at `frequency` samples per second (0: as they
    // are), as samples of 22048 per second: the nearest earlier sample for each. Done when a
    // channel starts, on the caller's thread, so that the mix itself never resamples.
    static void Resample(std::vector<int16_t>& samples, int frequency);
    // Silences the channel at once; its samples stay until the next Start.
    void Stop(int channel);
    // The channel has played its last sample (or was stopped, or never started).
    bool Finished(int channel) const;

    // Writes `frames` frames of interleaved left/right samples, replacing what was there.
    void Mix(int16_t* out, int frames);

    // Output volume and pan in hundredths of a decibel (0 full, -10000 silence; pan -10000
    // left only to 10000 right only) as the two linear gains.
    static void Gains(int volume, int pan, float* left, float* right);

private:
    struct Voice {
        std::vector<int16_t> samples;
        std::size_t position = 0;
        float left = 0, right = 0;
        bool loop = false;
        bool active = false;
    };
    // Adds up to `frames` samples of the voice to the accumulators; false when it ended.
    static void MixVoice(Voice& v, int32_t* accLeft, int32_t* accRight, int frames);

    std::array<Voice, kChannels> voices_;
};

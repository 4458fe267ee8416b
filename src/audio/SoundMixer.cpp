// The software mix of the sound channels.
#include "audio/SoundMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Mix works in blocks of 256 frames so that the two int32 accumulators and MixVoice's mono buffer
// live on the stack; a longer request is split into several blocks.
constexpr int kBlock = 256;  // frames mixed at a time, in accumulators on the stack
constexpr int kGainBits = 12;
// A gain of 1.0 in the fixed-point form used by MixVoice, that is 4096.
constexpr float kGainOne = float(1 << kGainBits);

// Converts hundredths of a decibel to a linear amplitude as 10^(h/2000); for example -600 gives
// about 0.50, and anything at or below -10000 gives exactly 0.
float Level(int hundredthsDb) { return hundredthsDb <= -10000 ? 0.0f : float(std::pow(10.0, hundredthsDb / 2000.0)); }

}  // namespace

void SoundMixer::Gains(int volume, int pan, float* left, float* right) {
    // Positive volumes are cut to 0, so the level never exceeds 1.0; for example a volume of -600
    // with a pan of 600 gives left 0.25 and right 0.50.
    const float level = Level(std::min(volume, 0));
    pan = std::clamp(pan, -10000, 10000);
    // A pan to one side attenuates the other side only.
    *left = level * (pan > 0 ? Level(-pan) : 1.0f);
    *right = level * (pan < 0 ? Level(pan) : 1.0f);
}

void SoundMixer::Start(int channel, std::vector<int16_t>& samples, bool loop, float left, float right) {
    if (unsigned(channel) >= unsigned(kChannels)) return;
    Voice& v = voices_[size_t(channel)];
    // Swapping rather than copying hands the channel's previous samples back to the caller in the
    // same vector.
    v.samples.swap(samples);
    v.position = 0;
    v.left = left;
    v.right = right;
    v.loop = loop;
    // An empty sample vector leaves the channel inactive, so Finished reports it done at once.
    v.active = !v.samples.empty();
}

void SoundMixer::Resample(std::vector<int16_t>& samples, int frequency) {
    if (frequency <= 0 || frequency == kRate || samples.empty()) return;
    // Source samples per output sample in 1/65536; the nearest earlier sample is taken.
    const uint64_t step = (uint64_t(frequency) << 16) / kRate;
    if (step == 0) return;
    const uint64_t end = uint64_t(samples.size()) << 16;
    // The output length is ceil(end / step), which keeps every read index p >> 16 below
    // samples.size().
    std::vector<int16_t> out(size_t((end + step - 1) / step));
    uint64_t p = 0;
    for (int16_t& o : out) {
        o = samples[size_t(p >> 16)];
        p += step;
    }
    samples.swap(out);
}

void SoundMixer::SetGains(int channel, float left, float right) {
    if (unsigned(channel) >= unsigned(kChannels)) return;
    voices_[size_t(channel)].left = left;
    voices_[size_t(channel)].right = right;
}

void SoundMixer::Stop(int channel) {
    if (unsigned(channel) < unsigned(kChannels)) voices_[size_t(channel)].active = false;
}

bool SoundMixer::Finished(int channel) const {
    return unsigned(channel) >= unsigned(kChannels) || !voices_[size_t(channel)].active;
}

// A looping voice wraps to its first sample and keeps filling; a one-shot voice goes inactive at
// its end, and only the first done frames are added, leaving the rest of the accumulators
// untouched.
void SoundMixer::MixVoice(Voice& v, int32_t* accLeft, int32_t* accRight, int frames) {
    const int16_t* s = v.samples.data();
    const size_t end = v.samples.size();
    int16_t mono[kBlock];
    int done = 0;
    while (done < frames) {
        if (v.position >= end) {
            if (!v.loop) {
                v.active = false;
                break;
            }
            v.position = 0;
        }
        const int n = int(std::min<size_t>(end - v.position, size_t(frames - done)));
        std::memcpy(mono + done, s + v.position, size_t(n) * sizeof(int16_t));
        v.position += size_t(n);
        done += n;
    }
    // Gains in 1/4096: a 16 x 16-bit product per side, eight of them summed in 32 bits.
    const int16_t gl = int16_t(v.left * kGainOne + 0.5f), gr = int16_t(v.right * kGainOne + 0.5f);
    for (int i = 0; i < done; ++i) {
        accLeft[i] += int32_t(mono[i]) * gl;
        accRight[i] += int32_t(mono[i]) * gr;
    }
}

void SoundMixer::Mix(int16_t* out, int frames) {
    while (frames > 0) {
        const int n = std::min(frames, kBlock);
        int32_t accLeft[kBlock] = {}, accRight[kBlock] = {};
        for (Voice& v : voices_)
            if (v.active) MixVoice(v, accLeft, accRight, n);
        for (int i = 0; i < n; ++i) {
            // Shifting by 12 undoes the gain scaling; the clamp is needed because several loud
            // channels summed can exceed the 16-bit range.
            out[2 * i] = int16_t(std::clamp(accLeft[i] >> kGainBits, -32768, 32767));
            out[2 * i + 1] = int16_t(std::clamp(accRight[i] >> kGainBits, -32768, 32767));
        }
        out += 2 * n;
        frames -= n;
    }
}

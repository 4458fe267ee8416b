// The software mix of the sound channels.
#include "audio/SoundMixer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBlock = 256;  // frames mixed at a time, in accumulators on the stack

float Level(int hundredthsDb) { return hundredthsDb <= -10000 ? 0.0f : float(std::pow(10.0, hundredthsDb / 2000.0)); }

}  // namespace

void SoundMixer::Gains(int volume, int pan, float* left, float* right) {
    const float level = Level(std::min(volume, 0));
    pan = std::clamp(pan, -10000, 10000);
    // A pan to one side attenuates the other side only.
    *left = level * (pan > 0 ? Level(-pan) : 1.0f);
    *right = level * (pan < 0 ? Level(pan) : 1.0f);
}

void SoundMixer::Start(int channel, std::vector<int16_t>& samples, bool loop, uint32_t step, float left, float right) {
    if (unsigned(channel) >= unsigned(kChannels)) return;
    Voice& v = voices_[size_t(channel)];
    v.samples.swap(samples);
    v.position = 0;
    v.step = step ? step : kUnitStep;
    v.left = left;
    v.right = right;
    v.loop = loop;
    v.active = !v.samples.empty();
}

void SoundMixer::SetGains(int channel, float left, float right) {
    if (unsigned(channel) >= unsigned(kChannels)) return;
    voices_[size_t(channel)].left = left;
    voices_[size_t(channel)].right = right;
}

void SoundMixer::SetStep(int channel, uint32_t step) {
    if (unsigned(channel) < unsigned(kChannels)) voices_[size_t(channel)].step = step ? step : kUnitStep;
}

void SoundMixer::Stop(int channel) {
    if (unsigned(channel) < unsigned(kChannels)) voices_[size_t(channel)].active = false;
}

bool SoundMixer::Finished(int channel) const {
    return unsigned(channel) >= unsigned(kChannels) || !voices_[size_t(channel)].active;
}

void SoundMixer::MixVoice(Voice& v, float* accLeft, float* accRight, int frames) {
    const int16_t* s = v.samples.data();
    const uint64_t end = uint64_t(v.samples.size()) << 16;
    float mono[kBlock];
    int done = 0;
    while (done < frames) {
        if (v.position >= end) {
            if (!v.loop) {
                v.active = false;
                break;
            }
            v.position %= end;
        }
        // The samples left before the end of the sound, at this step.
        const uint64_t left = (end - v.position + v.step - 1) / v.step;
        const int n = int(std::min<uint64_t>(left, uint64_t(frames - done)));
        float* dst = mono + done;
        if (v.step == kUnitStep) {
            const int16_t* src = s + (v.position >> 16);
            for (int i = 0; i < n; ++i) dst[i] = float(src[i]);
            v.position += uint64_t(n) << 16;
        } else {
            uint64_t p = v.position;
            const uint32_t step = v.step;
            for (int i = 0; i < n; ++i, p += step) dst[i] = float(s[p >> 16]);
            v.position = p;
        }
        done += n;
    }
    const float gl = v.left, gr = v.right;
    for (int i = 0; i < done; ++i) {
        accLeft[i] += mono[i] * gl;
        accRight[i] += mono[i] * gr;
    }
}

void SoundMixer::Mix(int16_t* out, int frames) {
    while (frames > 0) {
        const int n = std::min(frames, kBlock);
        float accLeft[kBlock], accRight[kBlock];
        std::fill_n(accLeft, n, 0.0f);
        std::fill_n(accRight, n, 0.0f);
        for (Voice& v : voices_)
            if (v.active) MixVoice(v, accLeft, accRight, n);
        for (int i = 0; i < n; ++i) {
            out[2 * i] = int16_t(std::clamp(accLeft[i], -32768.0f, 32767.0f));
            out[2 * i + 1] = int16_t(std::clamp(accRight[i], -32768.0f, 32767.0f));
        }
        out += 2 * n;
        frames -= n;
    }
}

// The sound mixer: one second of stereo output from eight busy channels (each with its own
// pan, volume and frequency) against a memcpy of the same output bytes in the same run; and
// the start of the eight channels (the copy resampled for the frequency) against a memcpy of
// the same sample bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchData.h"
#include "audio/SoundMixer.h"

namespace {

constexpr int kFrames = SoundMixer::kRate;  // one second

// Two seconds of a tone for each channel.
std::vector<int16_t> Tone(int c) {
    std::vector<int16_t> samples(size_t(SoundMixer::kRate) * 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(12000 * std::sin(double(i) * 0.05 * (c + 1)));
    return samples;
}

// Frequencies from 22048 - 2866 up, as the variation of footsteps gives; one at the
// buffer's own rate.
int Frequency(int c) { return c == 0 ? 0 : SoundMixer::kRate - 2866 + c * 700; }

void BM_MixVersusMemcpy(benchmark::State& state) {
    SoundMixer mixer;
    std::vector<std::vector<int16_t>> tones;
    for (int c = 0; c < SoundMixer::kChannels; ++c) tones.push_back(Tone(c));
    double startBest = 1e9, startCopyBest = 1e9, mixBest = 1e9, copyBest = 1e9;
    std::vector<int16_t> out(size_t(kFrames) * 2), copy(out.size());
    std::vector<int16_t> sampleCopy(tones[0].size() * SoundMixer::kChannels);
    for (auto _ : state) {
        double t0 = bench::ThreadSeconds();
        for (int c = 0; c < SoundMixer::kChannels; ++c) {
            std::vector<int16_t> samples = tones[size_t(c)];
            float left, right;
            SoundMixer::Gains(-300 * c, (c - 4) * 600, &left, &right);
            SoundMixer::Resample(samples, Frequency(c));
            mixer.Start(c, samples, true, left, right);
        }
        double t1 = bench::ThreadSeconds();
        for (int c = 0; c < SoundMixer::kChannels; ++c)
            std::memcpy(sampleCopy.data() + tones[0].size() * size_t(c), tones[size_t(c)].data(),
                        tones[size_t(c)].size() * sizeof(int16_t));
        benchmark::DoNotOptimize(sampleCopy.data());
        double t2 = bench::ThreadSeconds();
        startBest = std::min(startBest, t1 - t0);
        startCopyBest = std::min(startCopyBest, t2 - t1);

        t0 = bench::ThreadSeconds();
        mixer.Mix(out.data(), kFrames);
        t1 = bench::ThreadSeconds();
        std::memcpy(copy.data(), out.data(), out.size() * sizeof(int16_t));
        benchmark::DoNotOptimize(copy.data());
        t2 = bench::ThreadSeconds();
        mixBest = std::min(mixBest, t1 - t0);
        copyBest = std::min(copyBest, t2 - t1);
    }
    std::printf("ratio: mix_8_channels_1s_vs_memcpy %.3f\n", mixBest / copyBest);
    std::printf("ratio: start_8_varied_channels_vs_memcpy %.3f\n", startBest / startCopyBest);
}
BENCHMARK(BM_MixVersusMemcpy)->Iterations(200);

}  // namespace

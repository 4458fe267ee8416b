// The sound manager: channels, placement, the ambient loop, packet 0x54 and the capture.
#include "audio/SoundManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "audio/SoundMixer.h"
#include "core/Config.h"
#include "core/ZNReport.h"
#include "data/ByteReader.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "data/MapManager.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "platform/AudioOutput.h"
#include "platform/Clock.h"
#include "platform/Services.h"
#include "render/DefFiles.h"
#include "world/Effects.h"
#include "world/Mobile.h"
#include "world/ObjectManager.h"

namespace SoundManager {
namespace {

constexpr int kHeader = 40;        // bytes before the samples of a record, not interpreted
// Levels run up from -10000. A placed sound at the player's cell gets 0, and attenuation grows to
// -2500 at the edge of the range.
constexpr int kSilence = -10000;   // the previous ambient's volume once it has gone
// Ambient loops start at -2500 and rise by 20 per service step up to -2200. A fading loop drops by
// 20 per step until -2500.
constexpr int kAmbientStart = -2500, kAmbientTop = -2200, kAmbientStep = 20;
constexpr double kPlaceRange = 18.0;  // steps at which a placed sound reaches -2500
// Only the 16 sounds started last are kept in `recent`.
constexpr size_t kRecent = 16;

struct Channel {
    ChannelState state;
    uint32_t startTime = 0;
};

struct Ambient {
    // Sound 0 means no ambient. Channel -1 means the loop has no channel.
    int sound = 0, channel = -1, volume = 0;
};

// The mixed output written to a WAV file at the pace of the tick count.
struct Capture {
    FILE* file = nullptr;
    // The tick count at which capture began, and the frames written so far.
    uint32_t start = 0;
    uint64_t frames = 0;
};

struct State {
    bool enabled = true;
    int volumeByte = 255;
    platform::AudioOutput* output = nullptr;
    bool ready = false;  // the channels exist (a device is open or the capture runs)
    SoundMixer mixer;
    Channel channels[SoundMixer::kChannels];
    Ambient current, previous;
    Capture capture;
    // Atomic, because the audio callback adds to it on its own thread while the main thread reads
    // it.
    std::atomic<uint64_t> framesMixed{0};
    std::deque<Started> recent;
};

State* g = nullptr;

// Holds the output's lock, so that the audio thread does not mix while a channel changes.
class AudioLock {
public:
    AudioLock() {
        // While capturing, mixing happens on this thread in PumpCapture, so no lock is taken.
        if (g->output && !g->capture.file) g->output->Lock();
    }
    ~AudioLock() {
        if (g->output && !g->capture.file) g->output->Unlock();
    }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;
};

// 255 gives 1.0, and 128 gives about 0.502.
double MasterScale() { return g->volumeByte / 255.0; }

void WriteLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The 44-byte header of a PCM WAV file of `frames` stereo 16-bit frames.
void WriteWavHeader(FILE* f, uint64_t frames) {
    // Each stereo 16-bit frame is 4 bytes. The cap keeps the RIFF size, 36 + data, within 32 bits.
    const uint32_t data = uint32_t(std::min<uint64_t>(frames * 4, 0xFFFFFFF0u - 36));
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                     1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    // The RIFF size, rate, byte rate (4 bytes per frame) and data size go into their slots. The
    // rest of the header is fixed.
    WriteLE32(h + 4, 36 + data);
    WriteLE32(h + 24, SoundMixer::kRate);
    WriteLE32(h + 28, SoundMixer::kRate * 4);
    WriteLE32(h + 40, data);
    // The header is rewritten at the start, then the file goes back to its end so that later
    // samples append.
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, f);
    std::fseek(f, 0, SEEK_END);
}

// Mixes into the capture file up to the tick count; silence while sound is off.
void PumpCapture() {
    Capture& c = g->capture;
    if (!c.file) return;
    // Unsigned subtraction keeps `elapsed` right across the wrap of the tick count.
    const uint32_t elapsed = platform::GetClock().TickCount() - c.start;
    const uint64_t due = uint64_t(elapsed) * SoundMixer::kRate / 1000;
    if (due <= c.frames) return;
    int16_t block[2 * 1024];
    // The work goes in blocks of at most 1024 frames. Example: 2500 due frames are written as
    // 1024, 1024 and 452.
    while (c.frames < due) {
        const int n = int(std::min<uint64_t>(due - c.frames, 1024));
        if (g->enabled)
            g->mixer.Mix(block, n);
        else
            std::fill_n(block, 2 * n, int16_t(0));
        std::fwrite(block, sizeof(int16_t), size_t(2 * n), c.file);
        c.frames += uint64_t(n);
    }
    // The header is updated after each pump, so the file is a complete WAV at any moment.
    WriteWavHeader(c.file, c.frames);
    std::fflush(c.file);
    // Started records take this count, which places each sound within the capture.
    g->framesMixed = c.frames;
}

// Copies the samples of a record; false for an invalid record or one of 40 bytes or less.
// A trailing odd byte is half a sample and is dropped.
bool LoadSamples(int sound, std::vector<int16_t>& out) {
    int32_t length = 0;
    const uint8_t* rec = CDHDCache::GetCacheItem(DataFile::SoundIdx, DataFile::Sound, sound, &length);
    if (!rec || length <= kHeader) return false;
    // Example: a length of 45 leaves 5 bytes, which is 2 samples. A length of 41 leaves 0 samples
    // and gives false.
    const size_t count = size_t(length - kHeader) / 2;
    if (count == 0) return false;
    out.resize(count);
    for (size_t i = 0; i < count; ++i) out[i] = int16_t(LoadLE16(rec + kHeader + 2 * i));
    return true;
}

// Sets a channel's output volume (already under the master scale).
void SetOutputVolume(int index, int volume) {
    // The gains are computed again from the new volume and the channel's stored pan.
    ChannelState& c = g->channels[index].state;
    c.volume = volume;
    float left, right;
    SoundMixer::Gains(c.volume, c.pan, &left, &right);
    AudioLock lock;
    g->mixer.SetGains(index, left, right);
}

void FreeChannel(int index) {
    // A channel marked kFree is the first choice of PlayMapped.
    ChannelState& c = g->channels[index].state;
    c.sound = kFree;
    c.loop = false;
    c.frequency = 0;
    AudioLock lock;
    g->mixer.Stop(index);
}

void Play(int index, int sound, std::vector<int16_t>& samples, int pan, int volume, bool loop, int frequency) {
    PumpCapture();  // what was due before this sound is mixed without it
    Channel& ch = g->channels[index];
    ch.state.sound = uint16_t(sound);
    // Pan is held to -10000 to 10000. The stored volume already carries the channel's master
    // scale.
    ch.state.pan = std::clamp(pan, -10000, 10000);
    ch.state.volume = EffectiveVolume(volume, ch.state.scale);
    ch.state.frequency = frequency;
    ch.state.loop = loop;
    ch.startTime = platform::GetClock().TickCount();
    float left, right;
    SoundMixer::Gains(ch.state.volume, ch.state.pan, &left, &right);
    // Resampling happens before the lock, so the audio thread waits only for the swap.
    SoundMixer::Resample(samples, frequency);
    {
        AudioLock lock;
        g->mixer.Start(index, samples, loop, left, right);
    }  // the channel's old samples are freed here, outside the lock
    // The record keeps the mixed-frame count at the start of the sound.
    g->recent.push_back({sound, index, ch.state.volume, ch.state.pan, g->framesMixed.load()});
    if (g->recent.size() > kRecent) g->recent.pop_front();
}

// PlayOnChannel after the remapping.
int PlayMapped(int sound, int pan, int volume, bool loop, int variation, bool allowDuplicate) {
    // -1 when there is no state, sound is off, the number is outside 0 to kSounds-1, or no
    // channels are ready.
    if (!g || !g->enabled || sound < 0 || sound >= kSounds || !g->ready) return -1;
    if (!allowDuplicate)
        for (int i = 0; i < SoundMixer::kChannels; ++i)
            if (g->channels[i].state.sound == sound) return i;
    int chosen = -1;
    // The lowest free channel comes first.
    for (int i = 0; i < SoundMixer::kChannels && chosen < 0; ++i)
        if (g->channels[i].state.sound == kFree) chosen = i;
    if (chosen < 0) {
        // The most attenuated channel, the later one on equal volumes; never the ambient's.
        for (int i = 0; i < SoundMixer::kChannels; ++i) {
            if (i == g->current.channel) continue;
            // Using <= lets a later channel win ties. Example: volumes -300, -2000, -2000 steal
            // channel 2.
            if (chosen < 0 || g->channels[i].state.volume <= g->channels[chosen].state.volume) chosen = i;
        }
        if (chosen < 0) return -1;
    }
    std::vector<int16_t> samples;
    // On a failed load the chosen channel keeps playing what it had.
    if (!LoadSamples(sound, samples)) return -1;
    int frequency = 0;
    if (variation > 0) {
        const int r1 = std::rand();
        // VariedFrequency takes two rand() draws: one for the size of the shift, one for its
        // direction.
        frequency = VariedFrequency(variation, r1, std::rand());
    }
    Play(chosen, sound, samples, pan, volume, loop, frequency);
    return chosen;
}

int Remap(int sound) { return DefLookup(GetDefMap(DefFile::Sound), sound, 0); }

int PlaceMapped(int sound, int x, int y, double scale, bool loop, int variation, bool allowDuplicate) {
    int volume = 0, pan = 0;
    if (CPlayerMobile* p = CObjectManager::player) {
        // Distance uses x and y only. Both heights are taken as 0.
        const int d = MapManager::Distance({x, y, 0}, {p->x, p->y, 0});
        // The pan follows the difference in x - y. That value grows to the right on screen, as the
        // column key of the view does.
        PlaceVolumePan(d, (x - y) - (p->x - p->y), scale, Config::ReverseSpeakers, &volume, &pan);
    }
    // Without a player, volume and pan stay 0.
    return PlayMapped(sound, pan, volume, loop, variation, allowDuplicate);
}

void OnSound(void*, CClientSock&, CPacketReader& r) {  // 0x54
    const int mode = r.Get8();
    int sound = r.Get16();
    // A 16-bit field is skipped. x, y and z are read as signed.
    r.Get16();
    const int x = int16_t(r.Get16()), y = int16_t(r.Get16()), z = int16_t(r.Get16());
    (void)z;
    if (r.Failed()) return;
    if (mode == 0) {
        // Mode 0 sets the ambient with the raw number; PlayOnChannel remaps it.
        SetAmbient(sound);
        return;
    }
    sound = Remap(sound);  // once: the play below takes the number as it is
    if (sound > kSounds) return;
    // A sequence being recorded keeps the sound for its playback.
    if (Effects::RecordSound(sound, x, y, z)) return;
    PlaceMapped(sound, x, y, 1.0, false, 0, false);
}

void CloseCapture() {
    Capture& c = g->capture;
    if (!c.file) return;
    // The final header is written before closing, so the sizes match the data.
    WriteWavHeader(c.file, c.frames);
    std::fclose(c.file);
    c.file = nullptr;
}

}  // namespace

// Example: volume -1250 at scale 0.5 gives -2500 * (1 - 0.5*0.5) = -1875. Volume 0 gives 0 at
// scale 1 and -2500 at scale 0.
int EffectiveVolume(int volume, double scale) { return int(-2500.0 * (1.0 - (1.0 + volume / 2500.0) * scale)); }

// Example: distance 9 gives volume -1250 at scale 1, and a delta of 9 gives pan 625. Distances of
// 18 or more stay at -2500, and the pan stops at ±2500.
void PlaceVolumePan(int distance, int delta, double scale, bool reverse, int* volume, int* pan) {
    // Real division: a sound 9 steps away is at half the range, not at the player's feet.
    const double d = std::min(double(distance) / kPlaceRange, 1.0);
    *volume = int(d * scale * -2500.0);
    const double p = std::clamp(delta * 0.5 / kPlaceRange, -1.0, 1.0);
    *pan = int(p * 2500.0);
    if (reverse) *pan = -*pan;
}

int FootstepSound(bool mounted, bool running, int frameCounter) {
    // On foot the cycle is 9 frames, with sounds on frames 1 and 6. Mounted, the cycle is 4
    // frames: walking sounds only on frame 1, running on frames 1 and 3.
    if (!mounted) {
        const int frame = frameCounter % 9;
        return frame == 1 ? 299 : frame == 6 ? 300 : -1;
    }
    const int frame = frameCounter % 4;
    if (!running) return frame == 1 ? 299 : -1;
    return frame == 1 ? 297 : frame == 3 ? 298 : -1;
}

int VariedFrequency(int variation, int random1, int random2) {
    if (variation <= 0) return 0;
    // Example: variation 14 and random1 30 give 30 % 14 = 2, a shift of 2% of kRate. An odd
    // random2 raises the frequency, an even one lowers it.
    const int d = int((random1 % variation) * 0.01 * SoundMixer::kRate);
    return (random2 & 1) ? SoundMixer::kRate + d : SoundMixer::kRate - d;
}

void startup() {
    ZNReport::message("SoundManager::CSoundManager(): begin.\n");
    // A second startup replaces the state. No sound plays until InitDevice makes the channels
    // ready.
    delete g;
    g = new State;
    g->enabled = Config::Sound;
    g->volumeByte = std::clamp(int(Config::SoundVol), 0, 255);
}

void shutdown() {
    if (!g) return;
    // The device is closed before the state read by its mixing callback is deleted.
    if (g->output) g->output->Close();
    CloseCapture();
    delete g;
    g = nullptr;
}

bool InitDevice(platform::AudioOutput& output, const std::string& capturePath) {
    if (!g) return false;
    g->output = &output;
    // With a capture path the mixed output goes to that file and no device is opened. If the file
    // cannot be opened, `ready` stays false.
    if (!capturePath.empty()) {
        g->capture.file = std::fopen(capturePath.c_str(), "wb");
        if (!g->capture.file) {
            ZNReport::warning("SoundManager::InitDevice: cannot write the capture file %s; sound is off.\n",
                              capturePath.c_str());
            return false;
        }
        g->capture.start = platform::GetClock().TickCount();
        WriteWavHeader(g->capture.file, 0);
    } else if (!output.Open(SoundMixer::kRate, 2, [](int16_t* out, int frames) {
                   g->mixer.Mix(out, frames);
                   g->framesMixed.fetch_add(uint64_t(frames), std::memory_order_relaxed);
               })) {
        ZNReport::warning("SoundManager::InitDevice: no audio device; the game goes on without sound.\n");
        return false;
    }
    // The channels are ready even with sound off. In that case volumes are left as they are and a
    // device stays paused.
    g->ready = true;
    if (!g->enabled) return true;
    const double s = MasterScale();
    for (int i = 0; i < SoundMixer::kChannels; ++i) {
        g->channels[i].state.scale = float(s);
        SetOutputVolume(i, EffectiveVolume(g->channels[i].state.volume, s));
    }
    // Only a real device is unpaused. A capture is driven by PumpCapture.
    if (!g->capture.file) output.Pause(false);
    return true;
}

void RegisterPackets() { PacketManager::RegisterHandler(0x54, OnSound); }

int PlayOnChannel(int sound, int pan, int volume, bool loop, int variation, bool allowDuplicate) {
    // The number is remapped once here, before the channel is chosen.
    return PlayMapped(Remap(sound), pan, volume, loop, variation, allowDuplicate);
}

int PlaySoundAt(int sound, int x, int y, int z, double scale, bool loop, int variation, bool allowDuplicate) {
    (void)z;
    return PlaceMapped(Remap(sound), x, y, scale, loop, variation, allowDuplicate);
}

int PlayRemappedSoundAt(int sound, int x, int y, double scale) {
    if (sound < 0 || sound > kSounds) return -1;
    // The number is already remapped, so no second lookup is made.
    return PlaceMapped(sound, x, y, scale, false, 0, false);
}

void PlaySound(int sound, int pan, int volume) {
    if (g && g->enabled) PlayOnChannel(sound, pan, volume, false, 0, false);
}

void SetAmbient(int sound) {
    if (!g) return;
    Ambient& a = g->current;
    Ambient& b = g->previous;
    if (sound == a.sound) return;
    // Asking again for the loop that is fading out swaps the two. The old loop climbs back from
    // its current level, and the new one fades.
    if (sound == b.sound && sound != 0 && sound != kFree && b.channel != -1) {
        std::swap(a, b);  // the fading one comes back, the current one fades out
        return;
    }
    // Only one loop fades at a time: an older one still fading stops now, rather than
    // playing on at its last level with nothing to end it.
    if (b.channel != -1 && g->channels[b.channel].state.sound == b.sound && b.channel != a.channel)
        FreeChannel(b.channel);
    b = a;
    a = {sound, -1, kAmbientStart};
    // Sound 0 and kFree mean silence, so no channel is taken.
    if (sound != 0 && sound != kFree) a.channel = PlayOnChannel(sound, 0, kAmbientStart, true, 0, false);
    // The current channel is -1 during PlayOnChannel, so the new loop can reuse or steal the old
    // loop's channel. When it does, the old loop is dropped so that Service does not fade out the
    // new one.
    if (a.channel != -1 && a.channel == b.channel) b = {0, -1, kSilence};
}

void Service() {
    if (!g) return;
    if (g->enabled && g->ready) {
        bool finished[SoundMixer::kChannels];
        {
            AudioLock lock;
            // The finished flags are read under one lock. FreeChannel takes the lock itself, so
            // freeing happens after this lock is released.
            for (int i = 0; i < SoundMixer::kChannels; ++i) finished[i] = g->mixer.Finished(i);
        }
        for (int i = 0; i < SoundMixer::kChannels; ++i)
            if (g->channels[i].state.sound != kFree && finished[i]) FreeChannel(i);
        Ambient& b = g->previous;
        if (b.channel != -1) {
            // From -2200 the old loop reaches -2500 in 15 steps and is then freed.
            b.volume -= kAmbientStep;
            if (b.volume <= kAmbientStart) {
                // The channel is freed only if it still holds the faded sound, since another sound
                // may have taken it.
                if (g->channels[b.channel].state.sound == b.sound) FreeChannel(b.channel);
                b = {0, -1, kSilence};
            } else {
                SetOutputVolume(b.channel, EffectiveVolume(b.volume, g->channels[b.channel].state.scale));
            }
        }
        Ambient& a = g->current;
        if (a.channel != -1) {
            a.volume = std::min(a.volume + kAmbientStep, kAmbientTop);
            SetOutputVolume(a.channel, EffectiveVolume(a.volume, g->channels[a.channel].state.scale));
        }
    }
    // Capture runs even with sound off, and then writes silence.
    PumpCapture();
}

void SetVolume(int volume) {
    if (!g) return;
    // Only the low byte counts. The new master scale is stored on each channel and reapplied.
    g->volumeByte = volume & 0xFF;
    const double s = MasterScale();
    for (int i = 0; i < SoundMixer::kChannels; ++i) {
        g->channels[i].state.scale = float(s);
        SetOutputVolume(i, EffectiveVolume(g->channels[i].state.volume, s));
    }
}

void SetEnabled(bool on) {
    if (!g) return;
    // Pumping first keeps audio due under the old setting on its side of the change.
    PumpCapture();
    if (on) {
        g->enabled = true;
        SetVolume(g->volumeByte);
        if (g->output && g->ready && !g->capture.file) g->output->Pause(false);
        Ambient& a = g->current;
        // An ambient without a channel starts again at its stored volume, which was reset to -2500
        // when sound went off.
        if (a.sound != 0 && a.sound != kFree && a.channel == -1)
            a.channel = PlayOnChannel(a.sound, 0, a.volume, true, 0, false);
        return;
    }
    g->enabled = false;
    Ambient& b = g->previous;
    if (b.channel != -1) FreeChannel(b.channel);
    b = {0, -1, kSilence};
    // When sound comes back the current ambient rises again from the start level.
    g->current.volume = kAmbientStart;
    // The channels keep their sounds and places: switched on again, they resume.
    if (g->output && g->ready && !g->capture.file) g->output->Pause(true);
}

ChannelState Channel(int index) {
    // The unsigned comparison also rejects negative indexes, which get a default state.
    if (!g || unsigned(index) >= unsigned(SoundMixer::kChannels)) return {};
    return g->channels[index].state;
}

int AmbientSound() { return g ? g->current.sound : 0; }
int FadingAmbientSound() { return g ? g->previous.sound : 0; }
bool DeviceOpen() { return g && g->ready; }
std::vector<Started> RecentSounds() { return g ? std::vector<Started>(g->recent.begin(), g->recent.end()) : std::vector<Started>{}; }
uint64_t FramesMixed() { return g ? g->framesMixed.load() : 0; }

}  // namespace SoundManager

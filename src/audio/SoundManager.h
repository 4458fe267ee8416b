// The sound effects: the records of the sound file pair played through eight channels of a
// software mixer on the platform's audio output, with volume and pan by distance for sounds
// placed in the world, pitch variation, looping and one ambient loop that cross-fades when
// the server changes it. Volumes and pans are in hundredths of a decibel (0 full level,
// -2500 the quietest the game uses; pan -2500 left to 2500 right).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class AudioOutput;
}

namespace SoundManager {

inline constexpr int kSounds = 1146;
inline constexpr uint16_t kFree = 0xFFFF;

// Takes the Sound and SoundVol options; no device yet.
void startup();
// Closes the output (or the capture file) and frees the channels.
void shutdown();
// Opens `output` at 22048 stereo and starts the channels. With a non-empty `capturePath`
// no device is opened: the mix is written to that WAV file, driven by the tick count from
// the service step. False (a report line, and silence) when the device cannot be had.
bool InitDevice(platform::AudioOutput& output, const std::string& capturePath = "");
// Registers packet 0x54.
void RegisterPackets();

// Plays a sound on a channel; the channel index, or -1 when nothing plays.
int PlayOnChannel(int sound, int pan, int volume, bool loop, int variation, bool allowDuplicate);
// A sound placed in the world, its volume and pan from its place relative to the player.
int PlaySoundAt(int sound, int x, int y, int z, double scale, bool loop, int variation, bool allowDuplicate);
// The same for a number already remapped (a sound a sequence recorded from 0x54).
int PlayRemappedSoundAt(int sound, int x, int y, double scale);
// An interface sound (when sound is on): centred, full level, once.
void PlaySound(int sound, int pan = 0, int volume = 0);
void SetAmbient(int sound);
// The service step: frees the channels that have finished, fades the ambient loops and
// writes the capture file up to now.
void Service();
void SetVolume(int volume);
void SetEnabled(bool on);

// Pure helpers, for the channel logic and its tests.
// E(v, s): the output volume of logical volume v under master scale s.
int EffectiveVolume(int volume, double scale);
// Volume and pan of a sound at distance `distance` and screen offset `delta` ((x - y) of
// the sound less that of the player).
void PlaceVolumePan(int distance, int delta, double scale, bool reverse, int* volume, int* pan);
// The frequency for a variation given two random numbers (0 when variation is 0).
int VariedFrequency(int variation, int random1, int random2);

// The footstep of a walking cycle's frame: the frame counter taken mod 9 on foot and mod 4
// mounted; -1 on the frames without a step.
int FootstepSound(bool mounted, bool running, int frameCounter);

// State, for the world snapshot and tests.
struct ChannelState {
    uint16_t sound = kFree;
    int volume = 0, pan = 0, frequency = 0;
    bool loop = false;
    float scale = 1.0f;
};
ChannelState Channel(int index);
int AmbientSound();
int FadingAmbientSound();
bool DeviceOpen();
// The last sounds started, oldest first: number, channel, volume, pan and the frame of the
// capture (or of the mix) at which it started.
struct Started {
    int sound, channel, volume, pan;
    uint64_t frame;
};
std::vector<Started> RecentSounds();
// The mixed output for tests that own the output: frames of interleaved stereo.
uint64_t FramesMixed();

}  // namespace SoundManager

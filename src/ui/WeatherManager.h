// Rain and snow: up to 70 tiny particle windows scattered over the game window that drift
// every world step and are recycled at random places, started, changed and ended by the
// server's weather packet (0x65), dying down by themselves, with thunder and lightning while
// it rains. The particles are ordinary gumps; the sounds and the lightning go through hooks.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace WeatherManager {

inline constexpr int kMaxParticles = 70;
inline constexpr uint8_t kNone = 0xFF, kRain = 0, kSnow = 2;

// What the weather asks of the sound and effect subsystems, and its random numbers (a
// seeded engine of its own unless a test supplies them).
struct Hooks {
    std::function<void(int sound, int worldX, int worldY)> playSoundAt;  // thunder and wind
    std::function<void(int sound)> playOnChannel;                        // the snow's first sound
    std::function<void(int worldX, int worldY, int z)> lightning;        // a lightning effect
    std::function<int()> random;
};

void startup();
void shutdown();
void SetHooks(Hooks hooks);
// Replaces the two sound hooks only, keeping the others.
void SetSoundHooks(std::function<void(int sound, int worldX, int worldY)> playSoundAt,
                   std::function<void(int sound)> playOnChannel);
// Registers the weather packet (0x65) with the dispatcher.
void RegisterPackets();

// Packet 0x65: kind (0 rain, 1 storm, 2 snow, 3 a brewing storm or lightning, 0xFE the season
// report, 0xFF stop), count and temperature.
void SetWeather(int kind, int count, int temperature);
// Once per world step, before the frame is drawn.
void WeatherStep();
// The server placed the player: no weather, no particles.
void ClearWeather();
// The camera moved by (old - new): the particles keep their place over the ground.
void ShiftWeather(int dx, int dy);

// The state, for the world snapshot and tests.
struct Particle {
    int x, y, lifetime, driftX, fallY;
};
int Kind();
int Intensity();
int Target();
int ParticleCount();
int Season();
int Temperature();
int Wind();
std::vector<Particle> Particles();

}  // namespace WeatherManager

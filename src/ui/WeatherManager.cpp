/*
 * Runs rain and snow as a single shared State of kind, intensity, particle target and a fixed
 * array of particle gumps. Packet 0x65 reaches SetWeather through OnWeather, which starts,
 * changes, strikes or stops the weather. WeatherStep runs once per world step: it moves the
 * particle count one step toward the target, decays the intensity, rolls for rain sounds, and
 * moves or recycles each particle. A particle's destructor empties its own slot, so deleting one
 * is all that closing it takes. Sounds, lightning and, optionally, random numbers go through the
 * Hooks kept in the state.
 */
#include "ui/WeatherManager.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <random>

#include "core/Config.h"
#include "core/ZNReport.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "render/ArtDecode.h"
#include "render/DirtyRects.h"
#include "render/GraphicManager.h"
#include "render/Pixel.h"
#include "ui/Gump.h"
#include "ui/GumpKinds.h"
#include "ui/IncomingText.h"
#include "world/Mobile.h"
#include "world/ObjectManager.h"

namespace WeatherManager {
namespace {

// Rain (kind 0) begins with this many particles whatever its count; WeatherStep then adds or
// closes one particle per step until the count reaches the target.
constexpr int kRainStart = 23;    // drops a new rain starts with, whatever its count
// The timer must exceed this, so the intensity drops by 2 every 361 steps, and the weather ends
// once it reaches 0.
constexpr int kDecaySteps = 360;  // steps between two decays of the intensity
constexpr int kSoundSteps = 90;   // steps between two chances of a weather sound
constexpr int kThunder = 40, kLightningSound = 41, kSnowSound = 22;
constexpr int kSnowArt = 6000, kSnowNeeds = 6001;
constexpr uint16_t kSystemHue = 0x3B2;
constexpr int kMessageFont = 3;

constexpr std::array<uint16_t, 9> kRainImage = {0x01A5, 0x001E, 0x001E, 0x01A5, 0x001E,
                                                0x01A5, 0x001E, 0x001E, 0x01A5};
constexpr std::array<uint16_t, 9> kSnowImage = {0x001E, 0x7FFF, 0x001E, 0x7FFF, 0x7FFF,
                                                0x7FFF, 0x001E, 0x7FFF, 0x001E};

// Declared ahead because the particle's destructor needs it, while the state it edits is defined
// after the class.
void Forget(class ParticleGump* g);

// One drop or flake: a 3 x 3 image over the game window that takes no clicks.
class ParticleGump : public CGump {
public:
    // If the frame cannot be allocated the particle still exists, with no image set.
    ParticleGump(int x_, int y_, bool snow) : CGump(x_, y_, nullptr, nullptr, 1, 3, 3) {
        name = snow ? "snow particle" : "rain particle";
        if (AllocFrame(0, 3, 3)) SetImage(snow ? kSnowImage : kRainImage);
    }
    // Clearing the slot here is what lets CloseAll, CloseFirst and WeatherStep close a particle
    // with a plain delete and keep count right.
    ~ParticleGump() override { Forget(this); }
    bool IsGameAreaRelative() const override { return true; }
    bool IsClosable() const override { return false; }
    bool HitTest(int, int) override { return false; }

    void SetImage(const std::array<uint16_t, 9>& image) {
        uint16_t* pixels = FramePixels(0);
        if (!pixels) return;
        for (int row = 0; row < 3; ++row)
            std::memcpy(pixels + size_t(row) * size_t(frames[0].rowPitch), image.data() + row * 3, 3 * sizeof(uint16_t));
    }
    // The flake's look from the snow gump art, its top-left 3 x 3 pixels only.
    void RedrawFromArt() {
        uint16_t* pixels = FramePixels(0);
        // The copy below is clipped to the 3 x 3 image bounds, so only the art's top-left pixels
        // land in the frame.
        const ArtRecord rec = GetGumpArt(kSnowArt);
        if (!pixels) return;
        const Surface image{pixels, 0, frames[0].rowPitch, 3, 3};
        DrawGumpRecord([](uint16_t* dst, const uint16_t* src, int count) { std::memcpy(dst, src, size_t(count) * 2); },
                       rec, image.Bounds(), 0, 0, image);
    }
    // Moves the particle, marking its old and new 3 x 3 places inside the game window
    // `window` (game-window coordinates, as the particle's own).
    void MoveTo(int nx, int ny, const Rect& window) {
        // An unchanged position marks nothing dirty.
        if (nx == x && ny == y) return;
        // The old place is dirtied before the move so its pixels are repainted, and the new place
        // after it.
        MarkPlace(window);
        x = nx;
        y = ny;
        MarkPlace(window);
    }
    void MarkPlace(const Rect& window) const {
        // Clipped to the window, so a particle on the edge dirties only its visible part, and one
        // wholly outside dirties nothing.
        const Rect r = Rect{x, y, x + 3, y + 3}.Intersect(window);
        if (!r.Empty()) DirtyRect(r);
    }

    // Each step x falls by driftX (plus the gust's wind) and y rises by fallY; lifetime counts the
    // steps left before the particle is recycled.
    int lifetime = 0, driftX = 0, fallY = 0;
};

struct Gust {
    bool active = false;
    int wind = 0, step = 0, maximum = 0, duration = 0, age = 0;
};

struct State {
    uint8_t kind = kNone;
    int intensity = 0;
    int target = 0;
    // A null slot is free; count holds the number of non-null slots.
    std::array<ParticleGump*, kMaxParticles> slots{};
    int count = 0;
    int decayTimer = 0, soundTimer = 0;
    int season = 0, temperature = 72;
    Gust gust;
    Hooks hooks;
};
State state;

// Two draws per flake and step: a small engine of our own instead of the locked rand().
std::minstd_rand engine{std::random_device{}()};
// The engine's output is masked to be non-negative, so Rand() % n gives 0 .. n - 1.
int Rand() { return state.hooks.random ? state.hooks.random() : int(engine() & 0x7FFFFFFF); }

void Forget(ParticleGump* g) {
    for (ParticleGump*& slot : state.slots)
        if (slot == g) {
            slot = nullptr;
            --state.count;
        }
}

// Each delete clears its slot through Forget, so every slot is null afterwards.
void CloseAll() {
    for (ParticleGump* g : state.slots)
        if (g) delete g;  // the destructor empties the slot
    state.count = 0;
}

// Closes the first open particle in slot order; false when there is none.
bool CloseFirst() {
    for (ParticleGump* g : state.slots)
        if (g) {
            delete g;
            return true;
        }
    return false;
}

void NewSnowLife(ParticleGump& p) {
    // Both speeds are in 2..5 pixels per step.
    p.driftX = 2 + Rand() % 4;
    p.fallY = 2 + Rand() % 4;
}

void CreateParticle(bool snow) {
    // Nothing is made when no slot is free, the game window is empty, or (for snow) art 6001 has
    // no size. Rain drifts and falls 16 per step for 10..19 steps; snow lives 40..79 steps.
    if (state.intensity > kMaxParticles) return;
    auto free = std::find(state.slots.begin(), state.slots.end(), nullptr);
    if (free == state.slots.end()) return;
    const int w = GameWindowWidth(), h = GameWindowHeight();
    if (w <= 0 || h <= 0) return;
    if (snow) {
        int aw = 0, ah = 0;
        GumpArtSize(kSnowNeeds, &aw, &ah);
        if (aw <= 0 || ah <= 0) return;
    }
    const int px = Rand() % w, py = Rand() % h;
    auto* p = new (std::nothrow) ParticleGump(px, py, snow);
    if (!p) return;
    if (snow) {
        NewSnowLife(*p);
        p->lifetime = 40 + Rand() % 40;
    } else {
        p->driftX = 16;
        p->fallY = 16;
        p->lifetime = 10 + Rand() % 10;
    }
    p->AddGump(nullptr);
    p->MarkPlace(Rect{0, 0, w, h});
    *free = p;
    ++state.count;
}

// Where weather sounds and lightning happen: a little off the view's centre.
bool SoundPlace(int* x, int* y, int* z) {
    // With no player there is no sound or lightning. The x offset is Rand() % 30 - 15, so -15..14
    // cells from the player.
    const CPlayerMobile* player = CObjectManager::player;
    if (!player) return false;
    *x = player->x + Rand() % 30 - 15;
    *y = player->y;
    *z = player->z;
    return true;
}

void PlayWeatherSound(int sound) {
    int x = 0, y = 0, z = 0;
    if (SoundPlace(&x, &y, &z) && state.hooks.playSoundAt) state.hooks.playSoundAt(sound, x, y);
}

void LightningStrike() {
    int x = 0, y = 0, z = 0;
    if (!SoundPlace(&x, &y, &z)) return;
    if (state.hooks.lightning) state.hooks.lightning(x, y, z + 4);
    if (state.hooks.playSoundAt) state.hooks.playSoundAt(kLightningSound, x, y);
}

void Message(const char* text) { IncomingText::ShowSystem(text, kSystemHue, kMessageFont); }

// Called once per live particle per step, so a gust ages that many times per step. Outside snow
// the gust resets. A gust starts when Rand() % 25000 is 10, even while one is active, with a
// maximum of 0..9 and a duration of 15000..15499. Every 100 ages the wind moves by step, held to
// 0..maximum. Example: with maximum 5 the wind goes 2, 4, 5.
void StepGust() {
    Gust& g = state.gust;
    if (state.kind != kSnow) {
        g = Gust{};
        return;
    }
    if (Rand() % 25000 == 10) {
        g.active = true;
        g.maximum = Rand() % 10;
        g.wind = 0;
        g.step = 2;
        g.duration = 15000 + Rand() % 500;
        g.age = 0;
        PlayWeatherSound(20 + Rand() % 3);
    }
    if (!g.active) {
        g.wind = g.step = 0;
        return;
    }
    ++g.age;
    if (g.age % 100 == 0) g.wind = std::max(0, std::min(g.wind + g.step, g.maximum));
    // The step flips only once, past half the duration, so the wind falls back toward 0 before the
    // gust ends.
    if (g.age > g.duration / 2 && g.step > 0) g.step = -g.step;
    if (g.age > g.duration) g = Gust{};
}

void OnWeather(void*, CClientSock&, CPacketReader& r) {  // 0x65
    const int kind = r.Get8();
    const int count = r.Get8();
    // The temperature is a signed byte; if any read fails the packet is dropped.
    const int temperature = int8_t(r.Get8());
    if (r.Failed()) return;
    SetWeather(kind, count, temperature);
}

}  // namespace

void startup() {
    ZNReport::message("WeatherManager::startup: begin.\n");
    CloseAll();
    // The state is reset while the hooks survive.
    const Hooks hooks = std::move(state.hooks);
    state = State{};
    state.hooks = hooks;
}

void shutdown() { CloseAll(); }

void SetHooks(Hooks hooks) { state.hooks = std::move(hooks); }

void SetSoundHooks(std::function<void(int, int, int)> playSoundAt, std::function<void(int)> playOnChannel) {
    state.hooks.playSoundAt = std::move(playSoundAt);
    state.hooks.playOnChannel = std::move(playOnChannel);
}

void RegisterPackets() { PacketManager::RegisterHandler(0x65, OnWeather); }

void SetWeather(int kind, int count, int temperature) {
    // With weather filtered, every packet is ignored, season reports included.
    if (Config::FilterWeather) return;
    state.soundTimer = 0;
    state.decayTimer = 0;
    // Kind 0xFE only records the season (carried in count) and the temperature.
    if (kind == 0xFE) {
        state.season = count;
        state.temperature = temperature;
        return;
    }
    // Count is capped at 70 and becomes the target, even for packets that then change nothing.
    count = std::min(count, kMaxParticles);
    state.target = count;
    // With no weather, only kinds 0-2 start it. Kind 3 only announces a storm and thunders,
    // leaving kind at none.
    if (state.kind == kNone) {
        switch (kind) {
            case 0:
                Message("It begins to rain.");
                state.kind = kRain;
                state.intensity = kRainStart;
                for (int i = 0; i < kRainStart; ++i) CreateParticle(false);
                break;
            case 1:
                Message("A fierce storm approaches.");
                PlayWeatherSound(kThunder);
                state.kind = kRain;
                state.intensity = count;
                for (int i = 0; i < count; ++i) CreateParticle(false);
                break;
            case 2:
                Message("It begins to snow.");
                if (state.hooks.playOnChannel) state.hooks.playOnChannel(kSnowSound);
                state.kind = kSnow;
                state.intensity = count;
                for (int i = 0; i < count; ++i) CreateParticle(true);
                break;
            case 3:
                Message("A storm is brewing.");
                PlayWeatherSound(kThunder);
                break;
            default: break;
        }
        return;
    }
    // While weather runs, kind 3 is a lightning strike and nothing else.
    if (kind == 3) {
        LightningStrike();
        return;
    }
    if (kind == 0xFF) {
        // The weather stops: no particles are made for it, only the strength is kept.
        state.kind = kNone;
        CloseAll();
        state.intensity = count;
        return;
    }
    // Other kinds keep the current kind and add or close particles from intensity to count.
    // Example: intensity 30, count 20 closes 10 particles.
    if (count > state.intensity) {
        for (int i = state.intensity; i < count; ++i) CreateParticle(kind != 0);
    } else {
        for (int i = count; i < state.intensity; ++i) CloseFirst();
    }
    state.intensity = count;
}

void WeatherStep() {
    if (state.kind == kNone) {
        CloseAll();
        return;
    }
    const bool snow = state.kind == kSnow;
    // One particle per step, so a large change of target spreads over many steps.
    if (state.count < state.target)
        CreateParticle(snow);
    else if (state.target < state.count)
        CloseFirst();

    if (++state.decayTimer > kDecaySteps) {
        state.intensity -= 2;
        state.decayTimer = 0;
        if (state.intensity <= 0) {
            state.intensity = 0;
            state.kind = kNone;
        }
    }
    // Every 91 steps while raining: lightning on 0..19 (20 in 100), thunder on 91..99 (9 in 100).
    if (++state.soundTimer > kSoundSteps) {
        state.soundTimer = 0;
        if (state.kind == kRain) {
            const int r = Rand() % 100;
            if (r < 20)
                LightningStrike();
            else if (r > 90)
                PlayWeatherSound(kThunder);
        }
    }

    const int w = GameWindowWidth(), h = GameWindowHeight();
    const Rect window{0, 0, w, h};
    for (ParticleGump* p : state.slots) {
        if (!p) continue;
        StepGust();
        --p->lifetime;
        int nx = p->x - p->driftX - state.gust.wind;
        int ny = p->y + p->fallY;
        // Rand() % 2 - 1 is -1 or 0, so a snowflake's drift only ever shrinks, on one step in ten.
        if (snow && Rand() % 10 == 2) p->driftX += Rand() % 2 - 1;
        // An expired particle, or one leaving the window, is reborn at a random place. When the
        // window is empty it is deleted instead, which empties its slot.
        if (p->lifetime < 1 || nx < 0 || ny < 0 || nx >= w || ny >= h) {
            if (w <= 0 || h <= 0) {
                delete p;
                continue;
            }
            if (snow) NewSnowLife(*p);
            nx = Rand() % w;
            ny = Rand() % h;
            if (snow) {
                p->lifetime = 40 + Rand() % 40;
                p->RedrawFromArt();
            } else {
                p->lifetime = 10 + Rand() % 10;
            }
        }
        p->MoveTo(nx, ny, window);
    }
}

void ClearWeather() {
    state.kind = kNone;
    CloseAll();
}

void ShiftWeather(int dx, int dy) {
    // Each particle moves by the offset, dirtying its old and new places.
    if (dx == 0 && dy == 0) return;
    const Rect window{0, 0, GameWindowWidth(), GameWindowHeight()};
    for (ParticleGump* p : state.slots)
        if (p) p->MoveTo(p->x + dx, p->y + dy, window);
}

int Kind() { return state.kind; }
int Intensity() { return state.intensity; }
int Target() { return state.target; }
int ParticleCount() { return state.count; }
int Season() { return state.season; }
int Temperature() { return state.temperature; }
int Wind() { return state.gust.wind; }

std::vector<Particle> Particles() {
    // Listed in slot order.
    std::vector<Particle> out;
    for (const ParticleGump* p : state.slots)
        if (p) out.push_back({p->x, p->y, p->lifetime, p->driftX, p->fallY});
    return out;
}

}  // namespace WeatherManager

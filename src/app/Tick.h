// One step of the game: the user-interface step at most every 33 ms and the world step at
// most every 76 ms, each with its own timestamp, plus the game clock and keep-alive.
#pragma once
#include <cstdint>

// What the tick drives in the other subsystems. Each defaults to nothing, so the tick runs
// before the subsystems behind it exist and tests see exactly what it calls.
class TickHooks {
public:
    virtual ~TickHooks() = default;
    virtual void UpdateMouse() {}
    virtual void UpdateGumps() {}
    virtual void ExpireObjectLabels() {}
    virtual void ReleaseQueuedSpeech() {}
    virtual void WalkByMouse() {}
    virtual void MusicStep() {}
    virtual void SoundStep() {}
    virtual void PlayerMovement() {}
    virtual void ObjectMovement() {}
    virtual void WeatherStep() {}
    virtual void MacroStep() {}
    virtual void DrawFrame() {}
    // The server-change-seen flag or the main socket's in-game flag.
    virtual bool InWorld() { return false; }
    virtual void SendKeepAlive() {}
    virtual bool GumpsModal() { return false; }
    virtual void PendingGumpRequests() {}
};

class Ticker {
public:
    static constexpr uint32_t kUiStepMs = 33;
    static constexpr uint32_t kWorldStepMs = 76;
    static constexpr uint32_t kClockStepMs = 1000;
    static constexpr int64_t kKeepAliveSeconds = 60;

    explicit Ticker(TickHooks& hooks) : hooks_(hooks) {}
    // Starts every step's timestamp at now, so the first steps run one interval later.
    void Reset(uint32_t now);
    void Tick(bool skipDrawing);
    // Ticks run since the start.
    uint64_t Count() const { return count_; }

    // Counted down once per world step; drawing goes on meanwhile.
    int redrawHoldOff = 0;

private:
    TickHooks& hooks_;
    uint32_t lastUi_ = 0, lastWorld_ = 0, lastClock_ = 0;
    uint64_t count_ = 0;
};

// The tick count and calendar time that pacing, timers and the game clock read.
#pragma once
#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, wrapping at 2^32 like the system tick count.
    virtual uint32_t TickCount() = 0;
    // Seconds since the epoch.
    virtual int64_t CalendarTime() = 0;
    // Wait at most this long; a scripted clock advances instead of sleeping.
    virtual void Sleep(uint32_t ms) = 0;
};

// The real clock: a monotonic source cut to 32 bits, and the wall clock.
Clock& SystemClock();

// A scripted clock for tests: time moves only when told.
class ManualClock final : public Clock {
public:
    explicit ManualClock(uint32_t tick = 0, int64_t calendar = 0) : tick_(tick), calendar_(calendar) {}
    uint32_t TickCount() override { return tick_; }
    int64_t CalendarTime() override { return calendar_; }
    void Sleep(uint32_t ms) override { Advance(ms); }
    void Set(uint32_t tick) { tick_ = tick; }
    void SetCalendar(int64_t seconds) { calendar_ = seconds; }
    // Advances the tick count, and the calendar by the whole seconds that passed.
    void Advance(uint32_t ms) {
        subSecond_ += ms;
        calendar_ += subSecond_ / 1000;
        subSecond_ %= 1000;
        tick_ += ms;
    }

private:
    uint32_t tick_;
    int64_t calendar_;
    uint32_t subSecond_ = 0;
};

}  // namespace platform

// Periodic timers: the cursor timer calls its routine every 25 ms on a thread of its own
// while the main thread runs the game.
#pragma once
#include <cstdint>
#include <functional>
#include <map>

namespace platform {

using TimerId = uint32_t;  // 0 is never a timer
using TimerCallback = std::function<void(TimerId)>;

class Timers {
public:
    virtual ~Timers() = default;
    // Calls `callback` with the timer's id every `periodMs` milliseconds until killed;
    // ticks missed while a call ran late are dropped, not made up. 0 on failure.
    virtual TimerId StartPeriodic(uint32_t periodMs, TimerCallback callback) = 0;
    // Stops the timer. When it returns the callback is not running and will not run again,
    // so the callback's data may be freed; it therefore waits for a call in progress, and
    // must not be made while holding a lock that the callback takes. Called from the
    // callback itself it only stops further calls. Unknown or killed ids are ignored.
    virtual void Kill(TimerId id) = 0;
};

// One thread per timer, sleeping on a condition variable between calls.
Timers& SystemTimers();

// Timers that run only when the test fires them.
class ManualTimers final : public Timers {
public:
    TimerId StartPeriodic(uint32_t periodMs, TimerCallback callback) override {
        TimerId id = next_++;
        timers_[id] = {periodMs, std::move(callback)};
        return id;
    }
    void Kill(TimerId id) override { timers_.erase(id); }
    // Runs the timer's callback `times` times; false when no such timer runs.
    bool Fire(TimerId id, int times = 1) {
        for (int i = 0; i < times; ++i) {
            auto it = timers_.find(id);
            if (it == timers_.end()) return false;
            TimerCallback callback = it->second.callback;  // the callback may kill its timer
            callback(id);
        }
        return true;
    }
    bool IsRunning(TimerId id) const { return timers_.count(id) != 0; }
    uint32_t Period(TimerId id) const { return timers_.count(id) ? timers_.at(id).period : 0; }
    size_t Count() const { return timers_.size(); }

private:
    struct Entry {
        uint32_t period;
        TimerCallback callback;
    };
    std::map<TimerId, Entry> timers_;
    TimerId next_ = 1;
};

}  // namespace platform

// The thread backend of the periodic timers.
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Timers.h"

namespace platform {
namespace {

struct TimerThread {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
};

class ThreadTimers final : public Timers {
public:
    ~ThreadTimers() override {
        std::map<TimerId, std::shared_ptr<TimerThread>> left;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            left.swap(timers_);
        }
        for (auto& [id, timer] : left) Stop(*timer);
    }

    TimerId StartPeriodic(uint32_t periodMs, TimerCallback callback) override {
        if (periodMs == 0 || !callback) return 0;
        auto timer = std::make_shared<TimerThread>();
        std::lock_guard<std::mutex> lock(mutex_);
        TimerId id = next_++;
        if (next_ == 0) next_ = 1;
        // The thread holds its own reference, so a killer that detaches it (a callback
        // killing its own timer) leaves it valid memory to finish with.
        timer->thread = std::thread([timer, id, periodMs, callback = std::move(callback)] {
            pthread_setname_np(pthread_self(), "zn-timer");
            using Clock = std::chrono::steady_clock;
            const auto period = std::chrono::milliseconds(periodMs);
            auto next = Clock::now() + period;
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(timer->mutex);
                    if (timer->wake.wait_until(lock, next, [&] { return timer->stop; })) return;
                }
                callback(id);
                next += period;
                auto now = Clock::now();
                if (next <= now) next = now + period;
            }
        });
        timers_[id] = timer;
        return id;
    }

    void Kill(TimerId id) override {
        std::shared_ptr<TimerThread> timer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = timers_.find(id);
            if (it == timers_.end()) return;
            timer = it->second;
            timers_.erase(it);
        }
        // The table lock is released before the join: a callback that starts or kills
        // another timer must not wait on it.
        Stop(*timer);
    }

private:
    static void Stop(TimerThread& timer) {
        {
            std::lock_guard<std::mutex> lock(timer.mutex);
            timer.stop = true;
        }
        timer.wake.notify_all();
        if (timer.thread.get_id() == std::this_thread::get_id()) timer.thread.detach();
        else if (timer.thread.joinable()) timer.thread.join();
    }

    std::mutex mutex_;
    std::map<TimerId, std::shared_ptr<TimerThread>> timers_;
    TimerId next_ = 1;
};

}  // namespace

Timers& SystemTimers() {
    static ThreadTimers timers;
    return timers;
}

}  // namespace platform

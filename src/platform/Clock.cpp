// The system clock backend: CLOCK_MONOTONIC for ticks, time() for the calendar.
#include "platform/Clock.h"

#include <ctime>

namespace platform {
namespace {

class PosixClock final : public Clock {
public:
    uint32_t TickCount() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
        return uint32_t(ms);
    }
    int64_t CalendarTime() override { return int64_t(time(nullptr)); }
    void Sleep(uint32_t ms) override {
        timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
        while (nanosleep(&ts, &ts) != 0) {
        }
    }
};

}  // namespace

Clock& SystemClock() {
    static PosixClock clock;
    return clock;
}

}  // namespace platform

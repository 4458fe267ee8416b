// Frame pacing of the main loop.
#include "app/Pacing.h"

PaceStep Pace(uint32_t& base, uint32_t now, uint32_t period, bool frameSkipping) {
    uint32_t elapsed = now - base;
    if (elapsed < period) return {};
    // With period 16, elapsed 20 runs one tick and moves the base by 16, keeping the 4 ms of
    // lateness; elapsed 40 instead jumps the base to now and drops the backlog.
    if (elapsed < 2 * period) {
        base += period;
        return {1, false};
    }
    base = now;
    if (frameSkipping) return {2, true};
    return {1, false};
}

uint32_t UntilNextTick(uint32_t base, uint32_t now, uint32_t period) {
    uint32_t elapsed = now - base;
    return elapsed >= period ? 0 : period - elapsed;
}

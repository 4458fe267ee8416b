// Frame pacing of the main loop: when to run the tick, and how the schedule's base moves.
#pragma once
#include <cstdint>

struct PaceStep {
    int ticks = 0;              // ticks to run now: 0, 1 or 2
    bool firstSkipsDrawing = false;  // with two ticks, the first one does not draw
};

// elapsed = now - base (unsigned, so the 32-bit wrap is harmless):
// below one period nothing runs; between one and two periods one tick runs and the base
// advances by one period, keeping the schedule's phase; at two periods or more the base
// jumps to now, and with frame skipping a tick without drawing runs first.
PaceStep Pace(uint32_t& base, uint32_t now, uint32_t period, bool frameSkipping);

// Milliseconds until the next tick is due (0 when it is due now).
uint32_t UntilNextTick(uint32_t base, uint32_t now, uint32_t period);

// The tick of the main loop.
#include "app/Tick.h"

#include <algorithm>

#include "core/App.h"
#include "core/Config.h"
#include "platform/Clock.h"
#include "platform/Services.h"

void Ticker::Reset(uint32_t now) { lastUi_ = lastWorld_ = lastClock_ = now; }

void Ticker::Tick(bool skipDrawing) {
    auto& clock = platform::GetClock();
    uint32_t now = clock.TickCount();
    int64_t calendar = clock.CalendarTime();
    ++count_;

    if (now - lastUi_ >= kUiStepMs) {
        lastUi_ = now;
        bool clockAdvanced = false;
        if (now - lastClock_ >= kClockStepMs) {
            lastClock_ = now;
            CApp::AdvanceClock();
            clockAdvanced = true;
        }
        hooks_.UpdateMouse();
        hooks_.UpdateGumps();
        if (clockAdvanced) hooks_.ExpireObjectLabels();
    }

    if (now - lastWorld_ >= kWorldStepMs) {
        lastWorld_ = now;
        // The allowance drains at "SpamLimit" units per second, never below zero. The time a
        // whole unit has not yet drained for is kept for the next step, so short steps drain
        // at the full rate.
        const int limit = Config::SpamLimit;
        int64_t drained = limit > 0 ? int64_t(now - CApp::spamDrainTimestamp) * limit / 1000 : 0;
        CApp::spamAllowance = int(std::max<int64_t>(0, CApp::spamAllowance - drained));
        if (limit > 0 && CApp::spamAllowance > 0)
            CApp::spamDrainTimestamp += uint32_t(drained * 1000 / limit);
        else
            CApp::spamDrainTimestamp = now;

        hooks_.ReleaseQueuedSpeech();
        hooks_.WalkByMouse();
        hooks_.MusicStep();
        hooks_.SoundStep();
        hooks_.PlayerMovement();
        hooks_.ObjectMovement();
        hooks_.WeatherStep();
        hooks_.MacroStep();
        if (redrawHoldOff > 0) --redrawHoldOff;
        if (!skipDrawing) hooks_.DrawFrame();

        if (hooks_.InWorld()) {
            if (calendar - CApp::keepAliveTimestamp > kKeepAliveSeconds) {
                CApp::keepAliveTimestamp = calendar;
                hooks_.SendKeepAlive();
            }
        } else {
            CApp::keepAliveTimestamp = calendar;
        }
        if (!hooks_.GumpsModal()) hooks_.PendingGumpRequests();
    }
}

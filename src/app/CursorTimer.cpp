// The cursor timer.
#include "app/CursorTimer.h"

#include <atomic>
#include <mutex>

#include "core/App.h"
#include "core/Config.h"
#include "platform/Services.h"

namespace {

constexpr uint32_t kCursorTimerMs = 25;

// Read by the timer thread, written by the main thread.
std::atomic<platform::TimerId> cursorTimer{0};

}  // namespace

platform::TimerId StartCursorTimer(platform::Window& window, AppHooks& hooks) {
    if (!Config::MouseThread || !hooks.HasCursorTimerWork()) return 0;
    cursorTimer = platform::GetTimers().StartPeriodic(kCursorTimerMs, [&window, &hooks](platform::TimerId id) {
        {
            std::lock_guard<std::mutex> guard(CApp::lock);
            if (CApp::cursorTimerBusy) return;  // a nested call returns at once
            CApp::cursorTimerBusy = true;
        }
        if (id == cursorTimer) {
            auto p = window.GetCursorPosition();
            hooks.CursorTimer(p.x, p.y);
        }
        std::lock_guard<std::mutex> guard(CApp::lock);
        CApp::cursorTimerBusy = false;
    });
    return cursorTimer;
}

void KillCursorTimer() {
    // Kill waits for a running callback, and the callback may take the display lock to draw
    // the cursor: so no lock is held here.
    platform::TimerId id = cursorTimer.exchange(0);
    if (id) platform::GetTimers().Kill(id);
}

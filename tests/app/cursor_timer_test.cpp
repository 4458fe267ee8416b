// The cursor timer runs only when "MouseThread" is on and the cursor routine has work; it
// then hands the pointer position to the routine every 25 ms until killed.
#include "app/CursorTimer.h"

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "platform/MemoryWindow.h"

namespace {

struct CursorHooks : AppHooks {
    bool work = false;
    int calls = 0;
    bool HasCursorTimerWork() override { return work; }
    void CursorTimer(int, int) override { ++calls; }
};

TEST(CursorTimer, RunsOnlyWithWorkAndTheSetting) {
    struct Case {
        bool mouseThread, work, runs;
    } cases[] = {{true, false, false}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases) {
        TempInstall install;
        platform::ManualTimers timers;
        platform::MemoryWindow window;
        platform::Services services = install.services;
        services.timers = &timers;
        services.window = &window;
        platform::ScopedServices scoped(services);
        Config::MouseThread = c.mouseThread;
        CursorHooks hooks;
        hooks.work = c.work;

        platform::TimerId id = StartCursorTimer(window, hooks);
        EXPECT_EQ(timers.Count(), c.runs ? 1u : 0u) << c.mouseThread << c.work;
        if (c.runs) {
            EXPECT_EQ(timers.Period(id), 25u);
            ASSERT_TRUE(timers.Fire(id, 3));
            EXPECT_EQ(hooks.calls, 3);
        }
        KillCursorTimer();
        EXPECT_EQ(timers.Count(), 0u);
    }
}

}  // namespace

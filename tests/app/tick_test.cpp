// The tick: step intervals, the game clock, the spam drain and the keep-alive.
#include "app/Tick.h"

#include <gtest/gtest.h>

#include "core/App.h"
#include "core/Config.h"
#include "platform/Clock.h"
#include "platform/Services.h"

namespace {

struct CountingHooks : TickHooks {
    int mouse = 0, draws = 0, keepAlives = 0, labels = 0, world = 0;
    bool inWorld = false;
    void UpdateMouse() override { ++mouse; }
    void ExpireObjectLabels() override { ++labels; }
    void PlayerMovement() override { ++world; }
    void DrawFrame() override { ++draws; }
    bool InWorld() override { return inWorld; }
    void SendKeepAlive() override { ++keepAlives; }
};

class TickTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_ = platform::Current();
        services_.clock = &clock_;
        scoped_ = std::make_unique<platform::ScopedServices>(services_);
        ticker_.Reset(clock_.TickCount());
        CApp::spamDrainTimestamp = clock_.TickCount();
        CApp::keepAliveTimestamp = clock_.CalendarTime();
    }
    // Runs the main loop's schedule for a span of time: a tick every 50 ms.
    void Run(uint32_t ms, bool skipDrawing = false) {
        for (uint32_t t = 0; t < ms; t += 50) {
            clock_.Advance(50);
            ticker_.Tick(skipDrawing);
        }
    }
    platform::ManualClock clock_{0xFFFFF000u, 1000000};  // starts just before the wrap
    platform::Services services_{};
    std::unique_ptr<platform::ScopedServices> scoped_;
    CountingHooks hooks_;
    Ticker ticker_{hooks_};
};

TEST_F(TickTest, StepsRunAtTheirIntervalsAcrossTheWrap) {
    Run(1000);
    // 20 ticks of 50 ms: the 33 ms step runs every tick, the 76 ms step every other one.
    EXPECT_EQ(hooks_.mouse, 20);
    EXPECT_EQ(hooks_.world, 10);
    EXPECT_EQ(hooks_.draws, 10);
}

TEST_F(TickTest, SkippedDrawingStillRunsTheWorld) {
    Run(1000, true);
    EXPECT_EQ(hooks_.world, 10);
    EXPECT_EQ(hooks_.draws, 0);
}

TEST_F(TickTest, GameClockAdvancesOncePerSecond) {
    CApp::SetClock(10, 0, 0);
    Run(20000);
    EXPECT_EQ(CApp::clockHour, 10);
    EXPECT_EQ(CApp::clockMinute, 1);
    EXPECT_EQ(CApp::clockSubMinute, 0);
    EXPECT_EQ(hooks_.labels, 20);
}

TEST_F(TickTest, KeepAliveOnlyInTheWorldOncePerMinute) {
    Run(120000);  // at the login stage: never
    EXPECT_EQ(hooks_.keepAlives, 0);
    hooks_.inWorld = true;
    Run(60000);
    EXPECT_EQ(hooks_.keepAlives, 0);  // more than 60 s must have passed
    Run(2000);
    EXPECT_EQ(hooks_.keepAlives, 1);
    Run(59000);
    EXPECT_EQ(hooks_.keepAlives, 1);
    Run(3000);
    EXPECT_EQ(hooks_.keepAlives, 2);
}

TEST_F(TickTest, SpamAllowanceDrainsAtTheLimitAndStopsAtZero) {
    Config::SpamLimit = 30;
    CApp::spamAllowance = 100;
    Run(1000);
    // Ten world steps of 100 ms each drain 3 units: 30 in a second.
    EXPECT_EQ(CApp::spamAllowance, 70);
    Run(10000);
    EXPECT_EQ(CApp::spamAllowance, 0);
}

}  // namespace

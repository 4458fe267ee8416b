// Periodic timers: the thread backend fires, stops when killed (and only then returns), is
// safe to kill twice, and does not deadlock with a callback that takes a lock; the manual
// backend fires when told.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/Timers.h"
#include "TestEnv.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Polls a condition for up to five seconds, so that a slow machine does not fail the test.
template <class F>
bool Eventually(F condition) {
    return test::WaitFor(condition, 5s);
}

// Lets a second timer of the same period fire `ticks` times: afterwards a timer that was
// still alive would have had as many chances to fire. No fixed sleep: the wait ends on the
// witness's count.
void LetTicksPass(unsigned periodMs, int ticks) {
    std::atomic<int> witness{0};
    TimerId id = SystemTimers().StartPeriodic(periodMs, [&](TimerId) { ++witness; });
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(Eventually([&] { return witness >= ticks; }));
    SystemTimers().Kill(id);
}

TEST(ThreadTimers, FiresRepeatedlyWithItsIdUntilKilled) {
    std::atomic<int> calls{0};
    std::atomic<TimerId> seen{0};
    TimerId id = SystemTimers().StartPeriodic(5, [&](TimerId t) {
        seen = t;
        ++calls;
    });
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(Eventually([&] { return calls >= 3; }));
    EXPECT_EQ(seen.load(), id);
    SystemTimers().Kill(id);
    int after = calls;
    LetTicksPass(5, 6);
    EXPECT_EQ(calls.load(), after) << "a killed timer fired";
    SystemTimers().Kill(id);  // a second kill is harmless
    SystemTimers().Kill(0);
}

TEST(ThreadTimers, KillWaitsForTheCallbackInProgress) {
    // The callback is still running when Kill is called: it waits until the test is about
    // to kill, then keeps working a little so that Kill finds it in progress.
    std::atomic<bool> inside{false}, killing{false}, finished{false};
    TimerId id = SystemTimers().StartPeriodic(1, [&](TimerId) {
        inside = true;
        Eventually([&] { return killing.load(); });
        std::this_thread::sleep_for(20ms);  // work in progress, not synchronisation
        finished = true;
    });
    ASSERT_TRUE(Eventually([&] { return inside.load(); }));
    killing = true;
    SystemTimers().Kill(id);
    EXPECT_TRUE(finished.load()) << "Kill returned while the callback still ran";
}

TEST(ThreadTimers, KillDoesNotDeadlockWithACallbackHoldingALock) {
    // The callback holds the lock (as the cursor routine holds the display lock while it
    // draws) at the moment Kill is called; Kill must wait for it, not block it.
    std::mutex displayLock;
    std::atomic<bool> holding{false}, killing{false};
    TimerId id = SystemTimers().StartPeriodic(1, [&](TimerId) {
        std::lock_guard<std::mutex> lock(displayLock);
        holding = true;
        Eventually([&] { return killing.load(); });  // still holding it when Kill is called
    });
    ASSERT_TRUE(Eventually([&] { return holding.load(); }));
    killing = true;
    auto start = std::chrono::steady_clock::now();
    SystemTimers().Kill(id);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    std::lock_guard<std::mutex> lock(displayLock);  // and the lock is free afterwards
}

TEST(ThreadTimers, ACallbackMayKillItsOwnTimer) {
    std::atomic<int> calls{0};
    TimerId id = SystemTimers().StartPeriodic(1, [&](TimerId t) {
        ++calls;
        SystemTimers().Kill(t);
    });
    ASSERT_TRUE(Eventually([&] { return calls >= 1; }));
    LetTicksPass(1, 10);
    EXPECT_EQ(calls.load(), 1);
    SystemTimers().Kill(id);
}

TEST(ThreadTimers, RefusesAZeroPeriodOrNoCallback) {
    EXPECT_EQ(SystemTimers().StartPeriodic(0, [](TimerId) {}), 0u);
    EXPECT_EQ(SystemTimers().StartPeriodic(25, nullptr), 0u);
}

TEST(ManualTimers, FireRunsTheCallbackOnlyWhileTheTimerLives) {
    ManualTimers timers;
    int calls = 0;
    TimerId id = timers.StartPeriodic(25, [&](TimerId) { ++calls; });
    EXPECT_EQ(timers.Period(id), 25u);
    EXPECT_TRUE(timers.Fire(id, 4));
    EXPECT_EQ(calls, 4);
    timers.Kill(id);
    timers.Kill(id);
    EXPECT_FALSE(timers.Fire(id));
    EXPECT_EQ(calls, 4);

    TimerId self = timers.StartPeriodic(25, [&](TimerId t) {
        ++calls;
        timers.Kill(t);
    });
    EXPECT_FALSE(timers.Fire(self, 3));  // the first call killed it
    EXPECT_EQ(calls, 5);
}

}  // namespace
}  // namespace platform

// The in-memory window: the event queue keeps order, posted commands and quit arrive in
// turn, waiting wakes on a post from another thread, and the window state follows calls.
#include <gtest/gtest.h>

#include <thread>

#include "platform/MemoryWindow.h"
#include "platform/Services.h"
#include "TestEnv.h"

namespace platform {
namespace {

// Builds a Char event that carries one UTF-16 unit. Its other fields keep whatever
// WindowEvent::Make gave them.
WindowEvent Char(char16_t ch) {
    WindowEvent e = WindowEvent::Make(EventType::Char);
    e.ch = ch;
    return e;
}

// Plain posts, PostCommand and PostQuit all feed one queue. The five events come back in the order
// they were posted, and the command id and the quit code both travel in the event's value field.
TEST(MemoryWindow, EventsComeOutInTheOrderTheyWentIn) {
    MemoryWindow window;
    WindowEvent key = WindowEvent::Make(EventType::KeyDown);
    key.vk = 'A';
    window.Post(key);
    window.Post(Char(u'a'));
    window.PostCommand(40089);
    window.Post(WindowEvent::Make(EventType::CloseRequest));
    window.PostQuit(3);

    std::vector<EventType> types;
    WindowEvent e;
    int command = 0, quitCode = -1;
    // PollEvent returns false once the queue is drained, which ends the loop; the final check
    // confirms that it stays false.
    while (window.PollEvent(e)) {
        types.push_back(e.type);
        if (e.type == EventType::Command) command = e.value;
        if (e.type == EventType::Quit) quitCode = e.value;
    }
    EXPECT_EQ(types, (std::vector<EventType>{EventType::KeyDown, EventType::Char, EventType::Command,
                                             EventType::CloseRequest, EventType::Quit}));
    EXPECT_EQ(command, 40089);
    EXPECT_EQ(quitCode, 3);
    EXPECT_FALSE(window.PollEvent(e));
}

TEST(MemoryWindow, WaitReturnsOnTimeoutAndWakesOnAPostFromAnotherThread) {
    MemoryWindow window;
    WindowEvent e;
    // With nothing queued, a 10 ms wait returns false instead of blocking.
    EXPECT_FALSE(window.WaitEvent(e, 10));
    // The post is made once this thread is blocked in the wait, so it must wake it.
    const pid_t waiter = test::ThisThreadId();
    std::thread poster([&] {
        EXPECT_TRUE(test::WaitUntilAsleep(waiter));
        window.PostCommand(40001);
    });
    // The 5000 ms limit only bounds a lost wake-up. join comes before the checks, so the poster's
    // own EXPECT has finished by then.
    bool got = window.WaitEvent(e, 5000);
    poster.join();
    ASSERT_TRUE(got);
    EXPECT_EQ(e.type, EventType::Command);
    EXPECT_EQ(e.value, 40001);
}

TEST(MemoryWindow, DiscardPendingCharsKeepsOtherEvents) {
    MemoryWindow window;
    window.Post(Char(u'x'));
    window.PostCommand(1);
    window.Post(Char(u'y'));
    // Only the two Char events are removed. The command posted between them stays, and it is the
    // one event left.
    window.DiscardPendingChars();
    WindowEvent e;
    ASSERT_TRUE(window.PollEvent(e));
    EXPECT_EQ(e.type, EventType::Command);
    EXPECT_FALSE(window.PollEvent(e));
}

TEST(MemoryWindow, ResizeReportsSizeAndFullScreenRestoresTheWindowedSize) {
    MemoryWindow window;
    ASSERT_TRUE(window.Create("Velmar Online", 640, 480, true));
    window.SetClientSize(800, 600);
    WindowEvent e;
    ASSERT_TRUE(window.PollEvent(e));
    EXPECT_EQ(e.type, EventType::Size);
    EXPECT_EQ(e.width, 800);
    EXPECT_EQ(e.height, 600);

    ASSERT_TRUE(window.SetFullScreen(true));
    window.client = {640, 480};  // full screen runs the game area at its own size
    window.SetClientSize(1024, 768);  // ignored in full screen
    EXPECT_FALSE(window.PollEvent(e));
    // Leaving full screen restores 800 by 600, the windowed size set before, not the 640 by 480
    // written into client while full screen.
    ASSERT_TRUE(window.SetFullScreen(false));
    EXPECT_EQ(window.GetClientSize().width, 800);
    EXPECT_EQ(window.GetClientSize().height, 600);

    // failFullScreen makes the switch fail, and the window must then still report that it is
    // windowed.
    window.failFullScreen = true;
    EXPECT_FALSE(window.SetFullScreen(true));
    EXPECT_FALSE(window.IsFullScreen());
}

// MoveMouse both updates the position that GetCursorPosition returns and queues a MouseMove with
// the same coordinates.
TEST(MemoryWindow, CursorPositionFollowsMovesAndQueuesThem) {
    MemoryWindow window;
    window.MoveMouse(17, 23);
    EXPECT_EQ(window.GetCursorPosition().x, 17);
    EXPECT_EQ(window.GetCursorPosition().y, 23);
    WindowEvent e;
    ASSERT_TRUE(window.PollEvent(e));
    EXPECT_EQ(e.type, EventType::MouseMove);
    EXPECT_EQ(e.x, 17);
}

// Inside the outer scope, GetWindow returns the window set in the Services. The inner Services
// leaves window unset, so GetWindow falls back to SystemWindow and not to the outer scope's
// window. Leaving both scopes brings back the window that was current before.
TEST(Services, UnsetFieldsFallBackToTheSystemBackendsAndScopesRestore) {
    MemoryWindow window;
    Window* before = &GetWindow();
    {
        Services s = Current();
        s.window = &window;
        ScopedServices scope(s);
        EXPECT_EQ(&GetWindow(), &window);
        Services partial{s.clock, s.dialogs, s.settings, s.locks};
        ScopedServices inner(partial);
        EXPECT_EQ(&GetWindow(), &SystemWindow());
    }
    EXPECT_EQ(&GetWindow(), before);
}

}  // namespace
}  // namespace platform

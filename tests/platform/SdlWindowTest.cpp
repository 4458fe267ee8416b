// The SDL window and presenter under SDL's dummy video driver: a window opens, 5-5-5 and
// 5-6-5 frames reach the screen image whole and by rectangles, SDL events become the
// client's events in order (keys with scan codes, text as UTF-16, mouse, window events,
// posted commands), and full screen scales the frame to fit.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/FramePresenter.h"
#include "platform/SdlVideo.h"
#include "platform/Video.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"
#include "TestEnv.h"

namespace platform {
namespace {

// Each test here starts SDL video on the dummy driver, opens a 64 by 48 window and begins with no
// pending events; TearDown stops video again.
class SdlWindowTest : public ::testing::Test {
protected:
    // As a member it is set before SetUp calls StartVideo, so SDL picks the dummy driver, and it
    // is restored only after TearDown has stopped video.
    test::ScopedEnv driver{"SDL_VIDEODRIVER", "dummy"};

    void SetUp() override {
        ASSERT_TRUE(StartVideo(false));
        ASSERT_TRUE(SystemWindow().Create("Velmar Online", 64, 48, true));
        // Events SDL queued while the window was made are flushed, and Drain then empties whatever
        // the window layer still reports, so each test counts only the events it pushes itself.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Drain();
    }
    void TearDown() override { StopVideo(); }

    void Drain() {
        WindowEvent e;
        while (SystemWindow().PollEvent(e)) {
        }
    }

    std::vector<WindowEvent> Events() {
        std::vector<WindowEvent> out;
        WindowEvent e;
        while (SystemWindow().PollEvent(e)) out.push_back(e);
        return out;
    }

    static void PushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
};

// SDL may widen 5- and 6-bit channels by its own tables, one or two steps off the exact
// repetition of the top bits; the colours are told apart, not the rounding.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected) {
    // Compares blue, green, red and alpha bytes one by one; for example 0xFFFC0000 against
    // 0xFFFF0000 differs by 3 in red and passes, while a difference of 4 would fail.
    for (int shift : {0, 8, 16, 24}) {
        int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (a - e > 3 || e - a > 3)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

// Reads the presenter's output as row-major ARGB; on a failed read or a point outside it returns
// 0, whose zero alpha is never near the opaque colours the tests expect.
uint32_t OutputPixel(int x, int y) {
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    if (!SystemFramePresenter().ReadOutput(argb, w, h) || x >= w || y >= h) return 0;
    return argb[size_t(y) * w + x];
}

TEST_F(SdlWindowTest, PresentsA555AndA565FrameWholeAndByRectangles) {
    const int w = 64, h = 48;
    FramePresenter& presenter = SystemFramePresenter();

    ASSERT_TRUE(presenter.Configure(w, h, PixelFormat::RGB555));
    std::vector<uint16_t> frame(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) frame[size_t(y) * w + x] = x < w / 2 ? 0x7C00 : 0x001F;  // red | blue
    ASSERT_TRUE(presenter.Present({frame.data(), w, h, w, 0}, nullptr, 0));
    // 0x7C00 sets all five red bits, so the left half is red and the right half, 0x001F, is blue.
    EXPECT_TRUE(Near(OutputPixel(0, 0), 0xFFFF0000u));
    EXPECT_TRUE(Near(OutputPixel(w - 1, h - 1), 0xFF0000FFu));

    // The same window is reconfigured for 5-6-5 pixels, where 0x07E0 fills the six green bits.
    ASSERT_TRUE(presenter.Configure(w, h, PixelFormat::RGB565));
    std::fill(frame.begin(), frame.end(), uint16_t(0x07E0));  // 5-6-5 green
    ASSERT_TRUE(presenter.Present({frame.data(), w, h, w, 0}, nullptr, 0));
    EXPECT_TRUE(Near(OutputPixel(10, 10), 0xFF00FF00u));

    // Only the dirty rectangle takes the new white pixels.
    std::fill(frame.begin(), frame.end(), uint16_t(0xFFFF));
    // The checks below show the fields are left, top, right and bottom with exclusive right and
    // bottom: (15,11) turns white but (16,11) and (8,12) keep the earlier green.
    FrameRect dirty{8, 8, 16, 12};
    ASSERT_TRUE(presenter.Present({frame.data(), w, h, w, 0}, &dirty, 1));
    EXPECT_TRUE(Near(OutputPixel(8, 8), 0xFFFFFFFFu));
    EXPECT_TRUE(Near(OutputPixel(15, 11), 0xFFFFFFFFu));
    EXPECT_TRUE(Near(OutputPixel(16, 11), 0xFF00FF00u));
    EXPECT_TRUE(Near(OutputPixel(8, 12), 0xFF00FF00u));

    // A frame of the wrong size is refused rather than read past its end.
    EXPECT_FALSE(presenter.Present({frame.data(), w / 2, h, w / 2, 0}, nullptr, 0));
    presenter.SetVSync(true);
    presenter.SetVSync(false);
}

TEST_F(SdlWindowTest, TitleSizeAndDesktop) {
    SystemWindow().SetTitle("Velmar Online - acct42 Smith");
    // The title is read back from SDL's own window, not from the wrapper.
    EXPECT_STREQ(SDL_GetWindowTitle(Video().window), "Velmar Online - acct42 Smith");
    WindowSize client = SystemWindow().GetClientSize();
    EXPECT_EQ(client.width, 64);
    EXPECT_EQ(client.height, 48);
    EXPECT_GT(SystemWindow().GetScreenSize().width, 0);
    EXPECT_GE(SystemWindow().GetDesktopBitsPerPixel(), 16);
    EXPECT_EQ(SystemWindow().GetDoubleClickTime(), 500u);
    EXPECT_STREQ(VideoDriverName(), "dummy");
}

TEST_F(SdlWindowTest, KeysBecomeVirtualKeysWithScanCodesAndControlCharacters) {
    // Num Lock rides along on every key but never shows up in the reported modifiers.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT | KMOD_NUM);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_UP, SDLK_UP, KMOD_NUM, true);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NUM);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL | KMOD_NUM);
    PushKey(SDL_KEYUP, SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT | KMOD_NUM);
    std::vector<WindowEvent> events = Events();
    // Five keys give seven events: Return and Ctrl+Q each add a Char right after their KeyDown,
    // while A, Up and the F1 release add none.
    ASSERT_EQ(events.size(), 7u);

    EXPECT_EQ(events[0].type, EventType::KeyDown);
    EXPECT_EQ(events[0].vk, 'A');
    // Scan codes are PC set-1 values: 0x1E for A, and 0x48 with the extended flag for the Up
    // arrow.
    EXPECT_EQ(events[0].scan, 0x1E);
    EXPECT_EQ(events[0].modifiers, ModShift);
    EXPECT_FALSE(events[0].repeat);

    EXPECT_EQ(events[1].vk, vk::Up);
    EXPECT_EQ(events[1].scan, 0x48);
    EXPECT_TRUE(events[1].extended);
    EXPECT_TRUE(events[1].repeat);

    EXPECT_EQ(events[2].vk, vk::Return);
    EXPECT_EQ(events[3].type, EventType::Char);  // Enter types a carriage return
    EXPECT_EQ(events[3].ch, 13);

    EXPECT_EQ(events[4].vk, 'Q');
    EXPECT_EQ(events[4].modifiers, ModCtrl);
    EXPECT_EQ(events[5].type, EventType::Char);  // Ctrl+Q types 17
    // The control character is the letter's code minus 64: 'Q' is 81, and 81 - 64 = 17.
    EXPECT_EQ(events[5].ch, 17);

    EXPECT_EQ(events[6].type, EventType::KeyUp);
    EXPECT_EQ(events[6].vk, vk::F1);
    EXPECT_EQ(events[6].modifiers, ModAlt);
}

TEST_F(SdlWindowTest, TypedTextArrivesAsUtf16CodeUnitsIncludingSurrogatePairs) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Two bytes for é and four for U+1F600 in one text event.
    std::strcpy(e.text.text, "\xC3\xA9\xF0\x9F\x98\x80");  // é, U+1F600
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    std::vector<WindowEvent> events = Events();
    // U+1F600 minus 0x10000 is 0xF600; its top ten bits 0x3D give 0xD800 + 0x3D = 0xD83D and its
    // low ten bits 0x200 give 0xDC00 + 0x200 = 0xDE00, so three code units arrive.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].ch, 0x00E9);
    EXPECT_EQ(events[1].ch, 0xD83D);
    EXPECT_EQ(events[2].ch, 0xDE00);
    for (const WindowEvent& c : events) EXPECT_EQ(c.type, EventType::Char);
}

// Pushed SDL events and the window's own posts are interleaved here, and they must come back in
// the order they were made.
TEST_F(SdlWindowTest, MouseWindowAndPostedEventsKeepTheirOrder) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 10;
    e.button.y = 20;
    e.button.clicks = 1;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    SystemWindow().PostCommand(40089);
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -2;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    e = {};
    e.type = SDL_RENDER_TARGETS_RESET;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    SystemWindow().PostQuit(7);

    std::vector<WindowEvent> events = Events();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].type, EventType::MouseDown);
    EXPECT_EQ(events[0].button, MouseButton::Right);
    EXPECT_EQ(events[0].x, 10);
    EXPECT_EQ(events[0].y, 20);
    EXPECT_EQ(events[1].type, EventType::Command);
    EXPECT_EQ(events[1].value, 40089);
    EXPECT_EQ(events[2].type, EventType::MouseWheel);
    EXPECT_EQ(events[2].value, -2);
    EXPECT_EQ(events[3].type, EventType::CloseRequest);
    EXPECT_EQ(events[4].type, EventType::RenderTargetReset);
    EXPECT_EQ(events[5].type, EventType::Quit);
    EXPECT_EQ(events[5].value, 7);
}

TEST_F(SdlWindowTest, WaitTimesOutAndWakesOnAPostFromAnotherThread) {
    WindowEvent e;
    Uint32 start = SDL_GetTicks();
    // With nothing queued a 30 ms wait gives false; the 25 ms lower bound leaves room for the
    // rounding of SDL's millisecond tick count.
    EXPECT_FALSE(SystemWindow().WaitEvent(e, 30));
    EXPECT_GE(SDL_GetTicks() - start, 25u);
    // The post is made once this thread is blocked in the wait, so it must wake it.
    const pid_t waiter = test::ThisThreadId();
    std::thread poster([waiter] {
        EXPECT_TRUE(test::WaitUntilAsleep(waiter));
        SystemWindow().PostCommand(40001);
    });
    // The 5000 ms bound keeps a missed wake-up from hanging the test.
    bool got = SystemWindow().WaitEvent(e, 5000);
    // Joined before any ASSERT can return, since destroying a thread that is still joinable ends
    // the process.
    poster.join();
    ASSERT_TRUE(got);
    EXPECT_EQ(e.type, EventType::Command);
    EXPECT_EQ(e.value, 40001);
}

TEST_F(SdlWindowTest, DiscardPendingCharsDropsQueuedText) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "ab");
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    // Drops the "ab" text already pushed to SDL, while the command posted after it still arrives.
    SystemWindow().DiscardPendingChars();
    SystemWindow().PostCommand(1);
    std::vector<WindowEvent> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventType::Command);
}

TEST_F(SdlWindowTest, ClipboardTextUsesCrLfLineEndsForTheClient) {
    // The client's CR LF becomes a bare LF in SDL's clipboard and é becomes its two UTF-8 bytes;
    // reading back restores both.
    ASSERT_TRUE(SystemWindow().SetClipboardText(u"one\r\ntwo \u00E9"));
    char* raw = SDL_GetClipboardText();
    ASSERT_NE(raw, nullptr);
    EXPECT_STREQ(raw, "one\ntwo \xC3\xA9");
    SDL_free(raw);
    EXPECT_EQ(SystemWindow().GetClipboardText(), u"one\r\ntwo \u00E9");
}

TEST_F(SdlWindowTest, FullScreenKeepsTheFrameSizeAndReportsNoResize) {
    ASSERT_TRUE(SystemFramePresenter().Configure(64, 48, PixelFormat::RGB555));
    ASSERT_TRUE(SystemWindow().SetFullScreen(true));
    EXPECT_TRUE(SystemWindow().IsFullScreen());
    WindowSize client = SystemWindow().GetClientSize();
    // The client size stays the frame size, whatever the full-screen output measures.
    EXPECT_EQ(client.width, 64);
    EXPECT_EQ(client.height, 48);
    for (const WindowEvent& e : Events()) EXPECT_NE(e.type, EventType::Size);

    // Mouse positions come back in frame coordinates through the fit-and-centre scaling.
    int outW = 0, outH = 0;
    SDL_GetWindowSize(Video().window, &outW, &outH);
    SDL_Rect dst = FrameDestination(64, 48, outW, outH, true);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    // Half the rectangle's width and three quarters of its height map back to the frame point (64
    // / 2, 48 * 3 / 4) = (32, 36).
    e.button.x = dst.x + dst.w / 2;
    e.button.y = dst.y + dst.h * 3 / 4;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    std::vector<WindowEvent> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].x, 32);
    EXPECT_EQ(events[0].y, 36);
    // A quarter of the width on the top edge reads back as (16, 0).
    SDL_WarpMouseInWindow(Video().window, dst.x + dst.w / 4, dst.y);
    WindowPoint cursor = SystemWindow().GetCursorPosition();
    EXPECT_EQ(cursor.x, 16);
    EXPECT_EQ(cursor.y, 0);

    ASSERT_TRUE(SystemWindow().SetFullScreen(false));
    EXPECT_FALSE(SystemWindow().IsFullScreen());
}

// Windowed, the frame is drawn one to one at the origin whatever the output size; full screen
// scales by the smaller of the two ratios and centres the leftover space.
TEST(FrameDestination, WindowIsOneToOneFullScreenFitsAndCentres) {
    struct Case {
        int frameW, frameH, outW, outH;
        bool fullScreen;
        SDL_Rect expected;
    } cases[] = {
        {640, 480, 1024, 768, false, {0, 0, 640, 480}},
        {640, 480, 1024, 768, true, {0, 0, 1024, 768}},
        {800, 600, 1920, 1080, true, {240, 0, 1440, 1080}},
        {640, 480, 1280, 1024, true, {0, 32, 1280, 960}},
    };
    // 800x600 into 1920x1080: the height ratio 1.8 is the smaller, giving 1440 wide and x = (1920
    // - 1440) / 2 = 240; 640x480 into 1280x1024: the width ratio 2 gives 960 high and y = (1024 -
    // 960) / 2 = 32.
    for (const Case& c : cases) {
        SDL_Rect r = FrameDestination(c.frameW, c.frameH, c.outW, c.outH, c.fullScreen);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.w, c.expected.w);
        EXPECT_EQ(r.h, c.expected.h);
    }
}

TEST(SdlVideo, CreateFailsCleanlyBeforeVideoStarts) {
    test::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    // Stops video first so the checks hold even if it was left running; the window and presenter
    // must then refuse to start.
    StopVideo();
    EXPECT_FALSE(VideoStarted());
    EXPECT_FALSE(SystemWindow().Create("Velmar Online", 64, 48, false));
    EXPECT_FALSE(SystemFramePresenter().Configure(64, 48, PixelFormat::RGB555));
}

}  // namespace
}  // namespace platform

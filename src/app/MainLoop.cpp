// The main loop and the window procedure.
#include "app/MainLoop.h"

#include <algorithm>
#include <cstdio>

#include "app/Pacing.h"
#include "core/App.h"
#include "core/Config.h"
#include "core/ZNReport.h"
#include "platform/Clock.h"
#include "platform/Services.h"
#include "platform/VirtualKeys.h"

// Atomic because signal handlers set these flags and the pointer while the main thread reads them.
std::atomic<bool> MainLoop::quitRequested{false};
std::atomic<bool> MainLoop::screenshotRequested{false};
std::atomic<bool> MainLoop::worldDumpRequested{false};
std::atomic<platform::Window*> MainLoop::wakeTarget{nullptr};

// Does nothing until the process entry has set a window.
void MainLoop::WakeFromSignal() {
    if (platform::Window* window = wakeTarget.load()) window->Wake();
}

// The flag is set before the wake, so the pass that the wake ends sees it.
void MainLoop::RequestQuit() {
    quitRequested = true;
    WakeFromSignal();
}

namespace {

constexpr Accelerator kAccelerators[] = {
    {'F', platform::ModCtrl | platform::ModShift, Command::ToggleFootsteps},
    {platform::vk::Return, platform::ModAlt, Command::FullScreenToggle},
    {'Z', platform::ModCtrl, Command::Undo},
    {'Z', platform::ModAlt, Command::AltUndo},
};

// Rounds up to a multiple of 4: 801 gives 804 and 800 stays 800.
int RoundUp4(int v) { return (v + 3) & ~3; }

}  // namespace

// Only Ctrl, Shift and Alt take part, and they must match exactly: Ctrl+Alt+Z matches neither Z
// entry.
int TranslateAccelerator(uint16_t vk, uint8_t modifiers) {
    uint8_t mods = modifiers & (platform::ModCtrl | platform::ModShift | platform::ModAlt);
    for (const auto& a : kAccelerators)
        if (a.vk == vk && a.modifiers == mods) return a.command;
    return 0;
}

// base_ anchors the frame schedule that Pace and UntilNextTick count from, and the ticker starts
// from the same point.
MainLoop::MainLoop(platform::Window& window, AppHooks& hooks) : window_(window), hooks_(hooks), ticker_(hooks) {
    base_ = platform::GetClock().TickCount();
    ticker_.Reset(base_);
}

platform::WindowSize MainLoop::MinimumGameArea() {
    int w = 640, h = 480;
    // Only exactly "800x600" gives 800x600; another size, or a value that does not parse, gives
    // 640x480.
    if (std::sscanf(Config::GamePlayWindowSize.c_str(), "%dx%d", &w, &h) == 2 && w == 800 && h == 600) return {800, 600};
    return {640, 480};
}

// Besides returning the size, clamps the scroll offsets: to 0 when resizing is off, otherwise to
// no less than 0.
platform::WindowSize MainLoop::SizeRules(int width, int height) {
    auto minimum = MinimumGameArea();
    if (!Config::AllowWindowResize) {
        scrollX = scrollY = 0;
        return minimum;
    }
    scrollX = std::max(scrollX, 0);
    scrollY = std::max(scrollY, 0);
    // With the 640x480 minimum, a proposed 701x500 becomes 704x500 and 600x400 becomes 640x480.
    return {RoundUp4(std::max(width, minimum.width)), RoundUp4(std::max(height, minimum.height))};
}

void MainLoop::Resize(int width, int height) {
    // A zero width or height is ignored, and the layout stays as it was.
    if (width == 0 || height == 0) return;
    auto size = SizeRules(width, height);
    // The window is resized only when the rules changed the proposal, and the layout always gets
    // the ruled size.
    if (size.width != width || size.height != height) window_.SetClientSize(size.width, size.height);
    hooks_.LayoutGameArea(size.width, size.height);
}

int MainLoop::Run() {
    while (Pass()) {
    }
    return quitCode_;
}

bool MainLoop::Pass() {
    // Runs first so the events it posts are drained in this same pass.
    if (beforeEvents && !quitting_) beforeEvents();
    platform::WindowEvent event;
    // Once quitting_ is set, draining stops and any events still queued are left.
    while (!quitting_ && window_.PollEvent(event)) {
        if (event.type == platform::EventType::Quit) {
            quitting_ = true;
            quitCode_ = event.value;
            break;
        }
        if (event.type == platform::EventType::KeyDown) {
            // A matched accelerator becomes a command and never reaches WindowProc or KeyDown.
            if (int command = TranslateAccelerator(event.vk, event.modifiers)) {
                HandleCommand(command);
                continue;
            }
        }
        WindowProc(event);
        hooks_.SoundStep();
    }
    // The exchange clears the flag; the close path posts a Quit event, and a later pass picks that
    // up and ends the loop.
    if (quitRequested.exchange(false)) {
        ZNReport::message("MainLoop::Pass: quit requested.\n");
        HandleCommand(Command::CloseMainWindow);
    }
    // A quitting pass stops before the connections, the tick and the wait.
    if (quitting_) return false;
    if (screenshotRequested.exchange(false)) hooks_.Screenshot();

    // With no socketPass, the pass counts as not connected, and waitSources is not asked for
    // sockets.
    bool connected = socketPass && socketPass();
    hooks_.SoundStep();

    auto& clock = platform::GetClock();
    uint32_t now = clock.TickCount();
    PaceStep step = Pace(base_, now, CApp::framePeriod, Config::FrameSkipping);
    // Pace says how many ticks are due; only the first can skip drawing, per
    // step.firstSkipsDrawing.
    for (int i = 0; i < step.ticks; ++i) ticker_.Tick(i == 0 && step.firstSkipsDrawing);
    hooks_.PresentCursor();
    // After the packets and the movement of this pass, so the snapshot shows what they did.
    if (worldDumpRequested.exchange(false)) hooks_.DumpWorld(ticker_.Count());

    // Sleep until the next tick or until input comes (a window event, a post, a signal, a
    // socket), instead of spinning: the same schedule, and an idle client does not burn a
    // core. The wait takes no event; the next pass drains them in order.
    uint32_t wait = UntilNextTick(base_, clock.TickCount(), CApp::framePeriod);
    // A pending request skips the wait, so the next pass handles it at once; a wait of 0 means a
    // tick is already due.
    if (wait > 0 && !quitRequested && !screenshotRequested && !worldDumpRequested) {
        // Cleared rather than rebuilt, so its capacity is reused from pass to pass.
        sources_.clear();
        if (connected && waitSources) waitSources(sources_);
        window_.WaitForInput(wait, sources_.data(), sources_.size());
    }
    return true;
}

void MainLoop::UpdateCursorVisibility() {
    // The system cursor is hidden when the client draws its own and it is full screen, or focused
    // with the mouse inside; ShowCursor is called only on a change.
    bool hide = hooks_.DrawsCursor() && (window_.IsFullScreen() || (window_.HasFocus() && window_.IsMouseInside()));
    if (hide == cursorHidden_) return;
    cursorHidden_ = hide;
    window_.ShowCursor(!hide);
}

void MainLoop::WindowProc(const platform::WindowEvent& event) {
    using platform::EventType;
    UpdateCursorVisibility();
    switch (event.type) {
        case EventType::CloseRequest:
            // Close requests are dropped while the display mode switches.
            if (switchingDisplayMode_) break;
            hooks_.SaveDesktop();
            window_.PostQuit(0);
            break;
        case EventType::Size:
            Resize(event.width, event.height);
            break;
        case EventType::Activate:
            active_ = true;
            hooks_.ResumeDisplay();
            break;
        case EventType::Deactivate:
            active_ = false;
            break;
        case EventType::RenderTargetReset:
        case EventType::Paint:
            // Drawing happens in the tick; a lost or exposed frame is presented whole.
            hooks_.ResumeDisplay();
            break;
        case EventType::KeyDown:
            KeyDown(event);
            break;
        case EventType::KeyUp:
            // Only a release that ends a Tab hold started by KeyDown turns war mode off.
            if (event.vk == platform::vk::Tab && Config::HoldTabForCombat && tabHeld_) {
                tabHeld_ = false;
                if (hooks_.InWorld()) hooks_.SetWarMode(false);
            }
            break;
        case EventType::Char:
            hooks_.SpeechChar(event.ch);
            break;
        case EventType::Command:
            HandleCommand(event.value);
            break;
        case EventType::MouseDown:
        case EventType::MouseUp: {
            bool down = event.type == EventType::MouseDown;
            // Capture is taken on a press and released on a release.
            window_.SetCapture(down);
            MouseButtonKind button = event.button == platform::MouseButton::Right    ? MouseButtonKind::Right
                                     : event.button == platform::MouseButton::Middle ? MouseButtonKind::Middle
                                                                                     : MouseButtonKind::Left;
            // A value below 1 counts as one click.
            hooks_.MouseButton(button, down, event.x, event.y, std::max(1, event.value));
            break;
        }
        case EventType::MouseMove:
            hooks_.MouseMove(event.x, event.y);
            break;
        case EventType::MouseWheel:
            hooks_.MouseWheel(event.value, event.x, event.y);
            break;
        case EventType::MusicEnded:
            hooks_.MusicEnded();
            break;
        default:
            break;
    }
}

void MainLoop::KeyDown(const platform::WindowEvent& event) {
    bool ctrl = event.modifiers & platform::ModCtrl, alt = event.modifiers & platform::ModAlt,
         shift = event.modifiers & platform::ModShift;
    // Tab in the world is consumed: in hold mode, war mode is set once until the key up;
    // otherwise, repeats are ignored so one press toggles once.
    if (event.vk == platform::vk::Tab && hooks_.InWorld()) {
        if (Config::HoldTabForCombat) {
            if (!tabHeld_) {
                tabHeld_ = true;
                hooks_.SetWarMode(true);
            }
        } else if (!event.repeat) {
            hooks_.ToggleWarMode();
        }
        return;
    }
    // The Alt keys on their own are dropped.
    if (event.vk == platform::vk::Menu || event.vk == platform::vk::LMenu || event.vk == platform::vk::RMenu) return;
    if (event.vk == platform::vk::Snapshot) {
        hooks_.Screenshot();
        return;
    }
    auto toGump = [&] {
        // An edit field takes the navigation keys as codes offset into a private range.
        uint16_t key = event.vk;
        if ((key >= 33 && key <= 40) || key == 45 || key == 46) key = uint16_t(key + 0xE000);
        hooks_.GumpKey(key);
    };
    // A focused text field first; then the macros; then any other gump with the focus.
    if (hooks_.TextFieldHasFocus()) {
        toGump();
        return;
    }
    if (hooks_.RunMacroForKey(event.vk, ctrl, alt, shift)) {
        // After an Alt macro, the characters the key already queued are discarded, so they are not
        // typed too.
        if (alt) window_.DiscardPendingChars();
        return;
    }
    if (hooks_.GumpHasKeyboardFocus()) {
        toGump();
        return;
    }
    // A key the walking code takes goes no further; anything else goes to speech.
    if (hooks_.WalkKey(event.vk, event.repeat)) return;
    hooks_.SpeechKey(event.vk, ctrl, alt);
}

void MainLoop::ToggleFullScreen() {
    // The flag makes WindowProc drop close requests during the switch, and it is cleared at the
    // end.
    switchingDisplayMode_ = true;
    if (!window_.IsFullScreen()) {
        // The windowed size is saved before going full screen, so leaving full screen can restore
        // it.
        windowedSize_ = window_.GetClientSize();
        // Config::FullScreen changes only when the switch succeeds, but the options are saved
        // either way.
        if (window_.SetFullScreen(true)) Config::FullScreen = true;
    } else {
        if (window_.SetFullScreen(false)) {
            Config::FullScreen = false;
            if (windowedSize_.width > 0) window_.SetClientSize(windowedSize_.width, windowedSize_.height);
        }
    }
    SaveConfigOptions();
    hooks_.ResumeDisplay();
    switchingDisplayMode_ = false;
}

void MainLoop::HandleCommand(int id) {
    // inWorld is read once, before any command runs.
    bool inWorld = hooks_.InWorld();
    switch (id) {
        case Command::CloseMainWindow:
            // Closing goes through WindowProc, so it takes the same path as closing the window
            // itself.
            WindowProc(platform::WindowEvent::Make(platform::EventType::CloseRequest));
            break;
        case Command::OpenGump5000:
        case Command::OpenGump5000Alt:
            if (inWorld) hooks_.OpenGump(5000);
            break;
        case Command::FullScreenToggleAlt:
        case Command::FullScreenToggle:
            ToggleFullScreen();
            break;
        case Command::ToggleMusic:
            Config::Music = !Config::Music;
            hooks_.MusicToggled(Config::Music);
            break;
        case Command::ToggleSound:
            Config::Sound = !Config::Sound;
            hooks_.SoundToggled(Config::Sound);
            break;
        case Command::ToggleWarMode:
            if (inWorld) hooks_.ToggleWarMode();
            break;
        case Command::TextCommand67:
            if (inWorld) hooks_.SendTextCommand(67, "");
            break;
        case Command::OpenGump5010:
            if (inWorld) hooks_.OpenGump(5010);
            break;
        case Command::ToggleObscenityFilter:
            Config::ObscenityFilter = !Config::ObscenityFilter;
            break;
        case Command::InputWindowAction:
            hooks_.InputWindowCommand(id);
            break;
        case Command::ToggleFootsteps:
            Config::Footsteps = !Config::Footsteps;
            break;
        default:
            break;  // 40114 and 40117 have no handler
    }
}

// The main loop: drains the window's events through the window procedure, polls the
// connections, and runs the tick on the frame schedule. It waits for the next deadline or
// for input instead of spinning.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/AppHooks.h"
#include "app/Tick.h"
#include "platform/Window.h"

// Window command ids.
namespace Command {
constexpr int CloseMainWindow = 40001;
constexpr int OpenGump5000 = 40004;
constexpr int FullScreenToggleAlt = 40043;
constexpr int ToggleMusic = 40073;
constexpr int ToggleSound = 40074;
constexpr int FullScreenToggle = 40089;
constexpr int Undo = 40114;
constexpr int ToggleWarMode = 40115;
constexpr int TextCommand67 = 40116;
constexpr int AltUndo = 40117;
constexpr int OpenGump5010 = 40120;
constexpr int ToggleObscenityFilter = 40124;
constexpr int OpenGump5000Alt = 40125;
constexpr int InputWindowAction = 40140;
constexpr int ToggleFootsteps = 40143;
}  // namespace Command

// The keyboard accelerator table: a key down with these modifiers becomes a command.
struct Accelerator {
    uint16_t vk;
    uint8_t modifiers;
    int command;
};
// The command of a key down, or 0 when no accelerator matches.
int TranslateAccelerator(uint16_t vk, uint8_t modifiers);

class MainLoop {
public:
    MainLoop(platform::Window& window, AppHooks& hooks);

    // Runs until the quit event; returns its code.
    int Run();
    // One pass: drain events, poll connections, pace and tick. False once quit arrived.
    bool Pass();
    // Handles one event as the window procedure does.
    void WindowProc(const platform::WindowEvent& event);
    void HandleCommand(int id);

    // Minimum game-area size from "GamePlayWindowSize".
    static platform::WindowSize MinimumGameArea();
    // Applies the size rules to a proposed client size.
    platform::WindowSize SizeRules(int width, int height);

    // Polled on each pass: the connections' receive, dispatch and send. Returns true when
    // any connection is open.
    std::function<bool()> socketPass;
    // Runs at the start of each pass, on the main thread before the window's events are
    // drained: the input script posts its events here.
    std::function<void()> beforeEvents;
    // The sockets whose input (or room to send) ends the wait between ticks.
    std::function<void(std::vector<platform::WaitSource>&)> waitSources;

    // Set from signal handlers: quit, take a screenshot, or write the world snapshot, at the
    // next pass.
    static std::atomic<bool> quitRequested;
    static std::atomic<bool> screenshotRequested;
    static std::atomic<bool> worldDumpRequested;
    // Marks a quit request and ends the loop's wait; safe in a signal handler.
    static void RequestQuit();
    // The window whose wait a signal ends (set by the process entry).
    static std::atomic<platform::Window*> wakeTarget;
    static void WakeFromSignal();

    Ticker& ticker() { return ticker_; }
    bool quitting() const { return quitting_; }
    int quitCode() const { return quitCode_; }
    bool warModeHeld() const { return tabHeld_; }
    bool cursorHidden() const { return cursorHidden_; }
    int scrollX = 0, scrollY = 0;

private:
    void UpdateCursorVisibility();
    void ToggleFullScreen();
    void KeyDown(const platform::WindowEvent& event);
    void Resize(int width, int height);

    platform::Window& window_;
    AppHooks& hooks_;
    Ticker ticker_;
    uint32_t base_ = 0;
    bool quitting_ = false;
    int quitCode_ = 0;
    bool switchingDisplayMode_ = false;
    bool cursorHidden_ = false;
    bool tabHeld_ = false;
    bool active_ = true;
    platform::WindowSize windowedSize_{};
    std::vector<platform::WaitSource> sources_;
};

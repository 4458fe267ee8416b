// Scripted input (ZN_INPUT_SCRIPT): a text file of lines that become ordinary window events,
// posted to the window's queue on the main thread between frames, with waits for time, for
// report lines and for frames, screenshots and world snapshots. One command a line; blank
// lines and lines starting with '#' are skipped:
//   wait MS                    waits MS milliseconds
//   until TEXT                 waits for a report line containing TEXT (reported after the
//                              line the previous `until` matched)
//   move X Y                   moves the mouse to frame pixel (X, Y)
//   press L|R X Y              moves there and presses the left or right button
//   release L|R X Y            moves there and releases it
//   click                      presses and releases the left button where the mouse is
//   dclick                     the same twice, the second press counting as a double click
//   key NAME [ctrl alt shift]  presses and releases a key (Enter, Tab, Escape, Backspace,
//                              Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert,
//                              Delete, Space, F1..F24, a letter or a digit)
//   type TEXT                  types the rest of the line (UTF-8)
//   shot                       saves a screenshot once a frame shows the input so far
//   dump                       writes the world snapshot (as SIGUSR2 does)
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "platform/Window.h"

class InputScript {
public:
    // What the script does to the client.
    struct Actions {
        std::function<void(const platform::WindowEvent&)> post;  // into the window's queue
        std::function<void()> requestFrame;  // the next world step draws and presents
        std::function<uint64_t()> framesDrawn;
        std::function<void()> screenshot;
        std::function<void()> dump;
    };

    // The report lines so far, for `until`: the debugger output channel passes through it on
    // its way to the installed channel. Safe from any thread.
    class ReportTap : public platform::Dialogs {
    public:
        explicit ReportTap(platform::Dialogs& next) : next_(next) {}
        void MessageBox(const std::string& text, const std::string& caption, platform::BoxIcon icon) override {
            next_.MessageBox(text, caption, icon);
        }
        void DebugOutput(const std::string& text) override;
        // Finds a line containing `text` at or after line `from`; its index, or -1.
        long Find(std::string_view text, size_t from) const;
        // Stops keeping lines (the script has ended).
        void StopKeeping();

    private:
        platform::Dialogs& next_;
        mutable std::mutex mutex_;
        std::vector<std::string> lines_;
        bool keeping_ = true;
    };

    InputScript(Actions actions, ReportTap* tap);
    // Reads the script; false (with a report line) when the file cannot be read.
    bool Load(const std::string& path);
    // The same from text, for tests.
    void Parse(std::string_view text);
    // Runs lines until one has to wait or the script ends; `now` is the millisecond clock.
    void Step(uint32_t now);
    bool Done() const { return next_ >= lines_.size() && state_ == State::Ready; }

    // Key names as the script writes them to virtual-key codes; 0 for an unknown name.
    static uint16_t KeyByName(std::string_view name);

private:
    enum class State : uint8_t { Ready, Waiting, Until, Frame };
    // Runs one line; false when it has to wait.
    bool Run(const std::string& line, size_t number, uint32_t now);
    void PostMouse(platform::EventType type, platform::MouseButton button, int clicks);

    Actions actions_;
    ReportTap* tap_;
    std::vector<std::string> lines_;
    size_t next_ = 0;
    State state_ = State::Ready;
    uint32_t waitStart_ = 0, waitMs_ = 0;
    std::string untilText_;
    size_t reportCursor_ = 0;
    uint64_t frameMark_ = 0;
    uint32_t frameAsked_ = 0;
    int x_ = 0, y_ = 0;
};

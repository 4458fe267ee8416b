// Message boxes and the debugger output channel.
#pragma once
#include <string>
#include <vector>

namespace platform {

enum class BoxIcon { None, Information, Warning, Error };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows a modal box with an OK button and returns when it is closed.
    virtual void MessageBox(const std::string& text, const std::string& caption, BoxIcon icon) = 0;
    // The debugger output channel: one line of trace.
    virtual void DebugOutput(const std::string& text) = 0;
};

// SDL's simple message box; where no display exists the text goes to stderr and the call
// returns as if OK was pressed. Debug output goes to stderr when ZN_TRACE is set.
Dialogs& SystemDialogs();

// Captures every box and trace line, for tests.
class CapturedDialogs final : public Dialogs {
public:
    struct Box {
        std::string text, caption;
        BoxIcon icon;
    };
    void MessageBox(const std::string& text, const std::string& caption, BoxIcon icon) override {
        boxes.push_back({text, caption, icon});
    }
    void DebugOutput(const std::string& text) override { trace.push_back(text); }
    std::vector<Box> boxes;
    std::vector<std::string> trace;
};

// Drops every box and trace line, for fuzz runs that feed damaged input by the thousand.
class SilentDialogs final : public Dialogs {
public:
    void MessageBox(const std::string&, const std::string&, BoxIcon) override {}
    void DebugOutput(const std::string&) override {}
};

}  // namespace platform

// The input script: each command's window events, waits for time, report lines and frames,
// and lines it cannot read.
#include "app/InputScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/VirtualKeys.h"

namespace {

using platform::EventType;
using platform::WindowEvent;

// Turns each posted event into a short string so a whole sequence can be compared as a vector of
// text. For button events the value is printed after "x" as the click count, and for Char events
// the character is printed as its number; any other event type becomes "other".
std::string Describe(const WindowEvent& e) {
    switch (e.type) {
        case EventType::MouseMove: return "move " + std::to_string(e.x) + " " + std::to_string(e.y);
        case EventType::MouseDown:
        case EventType::MouseUp:
            return std::string(e.type == EventType::MouseDown ? "down " : "up ") +
                   (e.button == platform::MouseButton::Left ? "L " : "R ") + std::to_string(e.x) + " " +
                   std::to_string(e.y) + " x" + std::to_string(e.value);
        case EventType::KeyDown:
        case EventType::KeyUp:
            return std::string(e.type == EventType::KeyDown ? "keydown " : "keyup ") + std::to_string(e.vk) + " m" +
                   std::to_string(e.modifiers);
        case EventType::Char: return "char " + std::to_string(int(e.ch));
        default: return "other";
    }
}

// Records what the script asks for instead of driving a real window. Member order matters: tap is
// built on sink, and script is declared last because it takes &tap and lambdas that capture this
// and touch events and the counters.
struct Harness {
    platform::CapturedDialogs sink;
    InputScript::ReportTap tap{sink};
    std::vector<std::string> events;
    int frames = 0, frameRequests = 0, shots = 0, dumps = 0;
    InputScript script{Actions(), &tap};

    InputScript::Actions Actions() {
        InputScript::Actions a;
        a.post = [this](const WindowEvent& e) { events.push_back(Describe(e)); };
        a.requestFrame = [this] { ++frameRequests; };
        // The script sees the frame counter the test bumps by hand, so the test decides when a
        // requested frame counts as drawn.
        a.framesDrawn = [this] { return uint64_t(frames); };
        a.screenshot = [this] { ++shots; };
        a.dump = [this] { ++dumps; };
        return a;
    }
};

// Each line is parsed alone and run with one Step at time 0. The modifier mask adds up to 3 for
// ctrl+shift and 4 for alt. Ctrl+A types char 1, Enter types 13 and arrows type nothing. The
// two-byte UTF-8 sequence yields one char event, 233. Unknown commands, too few numbers, unknown
// key names and the button letter M post nothing and still leave the script done.
TEST(InputScript, CommandsBecomeWindowEvents) {
    struct Case {
        const char* line;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"move 10 20", {"move 10 20"}},
        {"press L 5 6", {"move 5 6", "down L 5 6 x1"}},
        {"release r 7 8", {"move 7 8", "up R 7 8 x1"}},
        {"click", {"down L 0 0 x1", "up L 0 0 x1"}},
        {"dclick", {"down L 0 0 x1", "up L 0 0 x1", "down L 0 0 x2", "up L 0 0 x2"}},
        {"key Enter", {"keydown 13 m0", "char 13", "keyup 13 m0"}},
        {"key Down", {"keydown 40 m0", "keyup 40 m0"}},
        {"key a ctrl shift", {"keydown 65 m3", "char 1", "keyup 65 m3"}},
        {"key F3 alt", {"keydown 114 m4", "keyup 114 m4"}},
        {"type ab \xC3\xA9", {"char 97", "char 98", "char 32", "char 233"}},
        {"  # a comment", {}},
        {"", {}},
        {"jump 1 2", {}},
        {"move 1", {}},
        {"key NoSuchKey", {}},
        {"press M 1 2", {}},
    };
    for (const Case& c : cases) {
        Harness h;
        h.script.Parse(c.line);
        h.script.Step(0);
        EXPECT_EQ(h.events, c.events) << c.line;
        EXPECT_TRUE(h.script.Done()) << c.line;
    }
}

TEST(InputScript, ClickGoesWhereTheMouseWasMoved) {
    Harness h;
    // A click with no coordinates goes where the last move left the pointer; alone it defaults to
    // 0 0.
    h.script.Parse("move 30 40\nclick\n");
    h.script.Step(0);
    EXPECT_EQ(h.events, (std::vector<std::string>{"move 30 40", "down L 30 40 x1", "up L 30 40 x1"}));
}

TEST(InputScript, WaitsForTimeReportLinesAndFrames) {
    Harness h;
    h.script.Parse("wait 100\nmove 1 1\nuntil entered the world\nmove 2 2\nshot\ndump\nuntil entered the world\nmove 3 3\n");
    // The wait starts at the first Step, 1000, so it ends at 1100; 1099 is one millisecond short.
    h.script.Step(1000);
    h.script.Step(1099);
    EXPECT_TRUE(h.events.empty());
    h.script.Step(1100);
    EXPECT_EQ(h.events, (std::vector<std::string>{"move 1 1"}));

    // Lines before the wait count, the script's own lines never do.
    h.tap.DebugOutput("InputScript: line 3: until entered the world\n");
    h.script.Step(1200);
    EXPECT_EQ(h.events.size(), 1u);
    h.tap.DebugOutput("CLoginSession: entered the world\n");
    h.script.Step(1300);
    EXPECT_EQ(h.events.back(), "move 2 2");

    // The shot waits for a frame drawn after it was asked for.
    EXPECT_EQ(h.frameRequests, 1);
    h.script.Step(1400);
    EXPECT_EQ(h.shots, 0);
    // Only a frame drawn after the request, shown by the counter moving, releases the shot; dump
    // runs right after it in the same step.
    ++h.frames;
    h.script.Step(1500);
    EXPECT_EQ(h.shots, 1);
    EXPECT_EQ(h.dumps, 1);

    // A second `until` looks only after the line the first one matched.
    EXPECT_EQ(h.events.back(), "move 2 2");
    h.tap.DebugOutput("again: entered the world\n");
    h.script.Step(1600);
    EXPECT_EQ(h.events.back(), "move 3 3");
    EXPECT_TRUE(h.script.Done());
    // Every line went on to the channel behind the tap.
    EXPECT_EQ(h.sink.trace.size(), 3u);
}

// With no frame ever drawn, the shot is taken once 2000 ms have passed since Step(0).
TEST(InputScript, AShotWithoutAFrameIsTakenAfterAWhile) {
    Harness h;
    h.script.Parse("shot\n");
    h.script.Step(0);
    h.script.Step(1999);
    EXPECT_EQ(h.shots, 0);
    h.script.Step(2000);
    EXPECT_EQ(h.shots, 1);
}

}  // namespace

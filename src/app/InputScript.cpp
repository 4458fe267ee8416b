// Scripted input: the script's lines as window events.
#include "app/InputScript.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/ZNReport.h"
#include "platform/FileSystem.h"
#include "platform/KeyCodes.h"
#include "platform/Unicode.h"
#include "platform/VirtualKeys.h"

namespace {

// The script's own report lines are never what an `until` waits for.
constexpr std::string_view kOwnPrefix = "InputScript: ";

// The longest a screenshot waits for its frame: a client that draws nothing still gets one.
constexpr uint32_t kFrameWaitMs = 2000;
// A script longer than this is no script.
constexpr size_t kMaxScriptBytes = 1 << 20;

// Each char is cast to unsigned char before std::tolower, because a negative char value (a byte
// above 127) is undefined for it.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Accepts only a whole base-10 token between -100000 and 100000.
bool ParseInt(const std::string& token, int* value) {
    // The empty check is needed because strtol on "" parses nothing and leaves `end` on the
    // terminator, which would otherwise read as a valid 0.
    if (token.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(token.c_str(), &end, 10);
    // Trailing characters fail the token: "12x" or "1e3" are rejected rather than read as 12 or 1.
    if (*end != '\0' || v < -100000 || v > 100000) return false;
    *value = int(v);
    return true;
}

}  // namespace

// The lock is released before the text is forwarded, so the next channel runs without mutex_ held.
void InputScript::ReportTap::DebugOutput(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Run echoes each line as "InputScript: line N: until TEXT"; without this filter an
        // `until` would match its own echo.
        if (keeping_ && text.find(kOwnPrefix) == std::string::npos) lines_.push_back(text);
    }
    next_.DebugOutput(text);
}

// Scans linearly from `from`, so the cost grows with the lines kept; after StopKeeping the list is
// empty and the result is -1.
long InputScript::ReportTap::Find(std::string_view text, size_t from) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = from; i < lines_.size(); ++i)
        if (lines_[i].find(text) != std::string::npos) return long(i);
    return -1;
}

// Clears the lines and frees their memory; later DebugOutput calls only forward.
void InputScript::ReportTap::StopKeeping() {
    std::lock_guard<std::mutex> lock(mutex_);
    keeping_ = false;
    lines_.clear();
    lines_.shrink_to_fit();
}

InputScript::InputScript(Actions actions, ReportTap* tap) : actions_(std::move(actions)), tap_(tap) {}

// The read is capped at kMaxScriptBytes; on failure Parse is not called, so the lines and state
// already held stay as they were.
bool InputScript::Load(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (platform::ReadFile(path, kMaxScriptBytes, bytes) != platform::FileResult::Ok) {
        ZNReport::warning("InputScript: cannot read '%s'.\n", path.c_str());
        return false;
    }
    // Parse copies each line into lines_, so the byte buffer can go out of scope afterwards.
    Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ZNReport::message("InputScript: %zu lines from '%s'.\n", lines_.size(), path.c_str());
    return true;
}

// Resets the position and state, so a new text starts from its first line.
void InputScript::Parse(std::string_view text) {
    lines_.clear();
    next_ = 0;
    state_ = State::Ready;
    size_t start = 0;
    // `<=` gives a text ending in '\n' a final empty line, and an empty text one empty line:
    // "a\nb" gives "a","b", and "a\n" gives "a","".
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        lines_.emplace_back(line);  // kept even when blank, so that reports name file lines
        start = end + 1;
    }
}

// Tries the lowercased name against the table, then a single letter or digit, then "f" plus a
// number.
uint16_t InputScript::KeyByName(std::string_view name) {
    namespace vk = platform::vk;
    const std::string n = Lower(name);
    struct Named {
        const char* name;
        uint16_t vk;
    };
    static constexpr Named kNames[] = {
        {"enter", vk::Return},   {"return", vk::Return}, {"tab", vk::Tab},         {"escape", vk::Escape},
        {"esc", vk::Escape},     {"backspace", vk::Back}, {"up", vk::Up},          {"down", vk::Down},
        {"left", vk::Left},      {"right", vk::Right},   {"home", vk::Home},       {"end", vk::End},
        {"pageup", vk::Prior},   {"pagedown", vk::Next}, {"insert", vk::Insert},   {"delete", vk::Delete},
        {"space", vk::Space},
    };
    for (const Named& k : kNames)
        if (n == k.name) return k.vk;
    // A letter maps to its uppercase character code and a digit to itself, so "a" gives 'A' and
    // "7" gives '7'; a lone "f" is the letter, not a function key.
    if (n.size() == 1 && std::isalnum(static_cast<unsigned char>(n[0])))
        return uint16_t(std::toupper(static_cast<unsigned char>(n[0])));
    if (n.size() >= 2 && n[0] == 'f') {
        int number = 0;
        // "F12" becomes "f12", which ParseInt reads as 12 and gives FunctionKey(12); "f0", "f25"
        // and "fx" give 0.
        if (ParseInt(n.substr(1), &number) && number >= 1 && number <= 24) return vk::FunctionKey(number);
    }
    return 0;
}

// Uses the stored x_ and y_, so `click` and `dclick` act wherever the last `move`, `press` or
// `release` left the mouse.
void InputScript::PostMouse(platform::EventType type, platform::MouseButton button, int clicks) {
    platform::WindowEvent e;
    e.type = type;
    e.button = button;
    e.x = x_;
    e.y = y_;
    e.value = clicks;
    actions_.post(e);
}

// Each line that posts events is run at once; the loop leaves only when a wait is still pending or
// Run has just started one, and that wait is first checked on the next call.
void InputScript::Step(uint32_t now) {
    for (;;) {
        switch (state_) {
            case State::Waiting:
                // Unsigned subtraction survives the millisecond clock wrapping: waitStart_
                // 0xFFFFFFF0 and now 0x10 give 32 ms elapsed.
                if (now - waitStart_ < waitMs_) return;
                break;
            case State::Until: {
                // Without a tap no line is ever found, so the script stays at the `until`.
                long at = tap_ ? tap_->Find(untilText_, reportCursor_) : -1;
                if (at < 0) return;
                // The cursor moves past the matched line, so each report line satisfies at most
                // one `until`.
                reportCursor_ = size_t(at) + 1;
                break;
            }
            case State::Frame:
                // Takes the screenshot once a frame newer than the mark is drawn, or after
                // kFrameWaitMs even if none was.
                if (actions_.framesDrawn() <= frameMark_ && now - frameAsked_ < kFrameWaitMs) return;
                actions_.screenshot();
                break;
            case State::Ready:
                break;
        }
        state_ = State::Ready;
        // Once the lines run out, every later call stops the tap again, which does nothing new.
        if (next_ >= lines_.size()) {
            if (tap_) tap_->StopKeeping();
            return;
        }
        const size_t number = next_++;
        // number + 1 gives reports 1-based file lines, which match because Parse keeps blank
        // lines.
        if (!Run(lines_[number], number + 1, now)) return;
    }
}

// Returns true to run the next line at once and false after starting a wait; an unreadable line is
// reported and skipped, and the script goes on.
bool InputScript::Run(const std::string& line, size_t number, uint32_t now) {
    using platform::EventType;
    if (line.empty() || line[0] == '#') return true;
    std::istringstream in(line);
    std::string command;
    in >> command;
    command = Lower(command);
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    auto bad = [&] {
        ZNReport::warning("InputScript: line %zu: cannot read '%s'; skipped.\n", number, line.c_str());
        return true;
    };
    // The echo carries kOwnPrefix, so the tap never keeps it.
    ZNReport::message("InputScript: line %zu: %s\n", number, line.c_str());

    if (command == "wait") {
        int ms = 0;
        if (args.size() != 1 || !ParseInt(args[0], &ms) || ms < 0) return bad();
        state_ = State::Waiting;
        waitStart_ = now;
        waitMs_ = uint32_t(ms);
        return false;
    }
    if (command == "until") {
        // The text is the raw rest of the line after the command word and its following blanks;
        // inner spaces are kept and the match is case-sensitive, so "until Login ok" waits for
        // "Login ok".
        std::string_view rest(line);
        // With no blank after the word, find_first_of gives npos, std::min clamps it to the size,
        // and the empty rest rejects the line.
        rest.remove_prefix(std::min(rest.size(), rest.find_first_of(" \t")));
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        if (rest.empty()) return bad();
        untilText_ = std::string(rest);
        state_ = State::Until;
        return false;
    }
    if (command == "move") {
        if (args.size() != 2 || !ParseInt(args[0], &x_) || !ParseInt(args[1], &y_)) return bad();
        PostMouse(EventType::MouseMove, platform::MouseButton::None, 0);
        return true;
    }
    if (command == "press" || command == "release") {
        const std::string which = args.empty() ? "" : Lower(args[0]);
        // Needs exactly three arguments; the button letter may be written in either case.
        if (args.size() != 3 || (which != "l" && which != "r") || !ParseInt(args[1], &x_) || !ParseInt(args[2], &y_))
            return bad();
        const auto button = which == "l" ? platform::MouseButton::Left : platform::MouseButton::Right;
        // A move to the position comes first, so the button event follows a pointer at the same
        // place.
        PostMouse(EventType::MouseMove, platform::MouseButton::None, 0);
        PostMouse(command == "press" ? EventType::MouseDown : EventType::MouseUp, button, 1);
        return true;
    }
    if (command == "click" || command == "dclick") {
        if (!args.empty()) return bad();
        const int presses = command == "click" ? 1 : 2;
        for (int i = 1; i <= presses; ++i) {
            // The click count goes in `value`, so dclick's second press and release carry 2, and
            // WindowProc passes that on as the click count.
            PostMouse(EventType::MouseDown, platform::MouseButton::Left, i);
            PostMouse(EventType::MouseUp, platform::MouseButton::Left, i);
        }
        return true;
    }
    if (command == "key") {
        if (args.empty()) return bad();
        const uint16_t key = KeyByName(args[0]);
        if (key == 0) return bad();
        uint8_t modifiers = 0;
        // Modifiers may come in any order and case; any other word rejects the whole line.
        for (size_t i = 1; i < args.size(); ++i) {
            const std::string m = Lower(args[i]);
            if (m == "ctrl") modifiers |= platform::ModCtrl;
            else if (m == "alt") modifiers |= platform::ModAlt;
            else if (m == "shift") modifiers |= platform::ModShift;
            else return bad();
        }
        platform::WindowEvent e;
        e.type = EventType::KeyDown;
        e.vk = key;
        e.modifiers = modifiers;
        actions_.post(e);
        // The control character a keyboard types with the key, as the window layer makes it.
        if (char16_t ch = platform::ControlCharacter(key, modifiers & platform::ModCtrl, modifiers & platform::ModAlt)) {
            platform::WindowEvent c;
            c.type = EventType::Char;
            c.ch = ch;
            c.modifiers = modifiers;
            actions_.post(c);
        }
        // The same event is reused, so the key up carries the key down's key and modifiers.
        e.type = EventType::KeyUp;
        actions_.post(e);
        return true;
    }
    if (command == "type") {
        std::string_view rest(line);
        // Drops the four characters of the command word and then one blank; further blanks are
        // typed, so "type  hi" types " hi".
        rest.remove_prefix(std::min(rest.size(), size_t(4)));
        if (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        // One Char event per UTF-16 unit, so a character outside the Basic Multilingual Plane is
        // posted as two surrogates.
        for (char16_t unit : platform::Utf8ToUtf16(rest)) {
            platform::WindowEvent c;
            c.type = EventType::Char;
            c.ch = unit;
            actions_.post(c);
        }
        return true;
    }
    if (command == "shot") {
        if (!args.empty()) return bad();
        // The mark is taken before the frame is asked for, so only a frame drawn after this line
        // counts.
        frameMark_ = actions_.framesDrawn();
        frameAsked_ = now;
        actions_.requestFrame();
        state_ = State::Frame;
        return false;
    }
    if (command == "dump") {
        if (!args.empty()) return bad();
        actions_.dump();
        return true;
    }
    // An unknown command is skipped with the same warning as a malformed line.
    return bad();
}

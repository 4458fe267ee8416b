// The speech line: what the player types in the world when no window has the keyboard. It
// keeps the line and its speech mode (chosen by a prefix), sends it on Enter (as a prompt
// answer, a party or staff command, or speech), recalls the last line, and shows the line
// with its label at the bottom of the game area. Speech goes out through the spam limiter
// and the keyword table; the server's text prompts (0x9A, 0xC2) are answered from here.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct Surface;
struct Rect;

// Speech modes.
enum SpeechMode : uint8_t {
    kSpeechRegular = 0,
    kSpeechBroadcast = 1,
    kSpeechEmote = 2,
    kSpeechCommand = 5,
    kSpeechWhisper = 8,
    kSpeechYell = 9,
    kSpeechParty = 11,
};

struct SpeechLineHooks {
    // A local line in the system text area (not sent).
    std::function<void(const std::string& text, uint16_t hue)> systemText;
    std::function<bool()> inGame;
    std::function<bool()> modalGump;
    std::function<uint16_t()> playerBody;
    // Pixel width of a line as it would be drawn, and whether the font draws a character.
    std::function<int(std::u16string_view line)> lineWidth;
    std::function<bool(char16_t ch)> drawable;
    // Escape and Tab that the line does not use go to the focused gump.
    std::function<void(uint16_t key)> gumpKey;
    // The line or its label changed: the game area needs a picture.
    std::function<void()> changed;
};

class CInputWindow {
public:
    static constexpr size_t kMaxLength = 128;
    static constexpr int kMaxWidth = 600;
    static constexpr uint16_t kStaffBody = 987;

    static void startup();
    static void shutdown();
    static void SetHooks(SpeechLineHooks hooks);
    // Registers the handlers of the server's text prompts (0x9A, 0xC2).
    static void RegisterPackets();

    // A typed character (control characters included: Backspace 8, Enter 13 or 10, Escape 27).
    static void HandleChar(char16_t ch);
    // A key press that no gump and no macro took; true when consumed.
    static bool HandleKey(uint16_t vk, bool ctrl, bool alt);
    // True when the walk keys must not walk: a line is being typed.
    static bool HoldsText() { return !S().text.empty(); }

    // Sends the reply to the pending prompt (type 1 answer, 0 cancel) and clears it.
    static void AnswerPrompt(uint32_t type, std::u16string_view text);
    static bool PromptPending() { return S().prompt.pending; }

    // The label and its hue for the current mode ("" for regular speech).
    static std::u16string Label();
    static uint16_t LabelHue();
    // Draws the label and line at the bottom of the area, within the clip.
    static void Draw(const Surface& target, const Rect& area, const Rect& clip);

    static const std::u16string& Text() { return S().text; }
    static uint8_t Mode() { return S().mode; }
    static void SetEcho(bool on) { S().echo = on; }
    // While positive, a typed '+' or '-' only counts it down.
    static void SetPlusMinusCounter(int n) { S().plusMinus = n; }

    struct Prompt {
        bool pending = false;
        bool unicode = false;
        uint32_t serial = 0, id = 0;
        uint8_t language[4] = {};
    };
    struct State {
        SpeechLineHooks hooks;
        std::u16string text;
        uint8_t mode = kSpeechRegular;
        std::u16string lastText;
        uint8_t lastMode = kSpeechRegular;
        bool echo = false;
        bool swallow = false;
        int plusMinus = 0;
        Prompt prompt;
    };
    static State& S();

private:
    static void Enter();
    static void PartyCommand(const std::u16string& line);
    static void StaffCommand(const std::u16string& line);
    static void Changed();
};

// Speech out: the spam limiter, the keyword table and the 0xAD request.
namespace Speech {

constexpr size_t kMaxQueued = 64;

struct Queued {
    std::u16string text;
    uint8_t mode;
};

// Loads the keyword index from the pattern table (pattern → id).
void SetKeywords(const std::map<std::string, uint16_t>& patterns);
// Sends a line now when the spam bucket is below the limit (and no line waits), else queues
// it and says how long it waits. 8-bit lines arrive widened.
void SendSpeech(std::u16string_view text, uint8_t mode);
// Sends the queued lines in order while the bucket is below the limit (once per update, after
// the bucket drained).
void ReleaseQueued();
const std::vector<Queued>& Queue();
void ClearQueue();
// The text lower-cased into UTF-8, as the keyword patterns are matched.
std::string FoldForKeywords(std::u16string_view text);
// The keyword ids of a line.
std::vector<uint16_t> MatchKeywords(std::u16string_view text);

}  // namespace Speech

// The speech line, the spam limiter and the text prompts.
#include "ui/SpeechLine.h"

#include <algorithm>
#include <cstdio>

#include "core/App.h"
#include "core/Config.h"
#include "core/ZNReport.h"
#include "lang/LanguageManager.h"
#include "net/ClientRequests.h"
#include "net/ClientSock.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "platform/Unicode.h"
#include "platform/VirtualKeys.h"
#include "render/FontManager.h"
#include "render/HueManager.h"
#include "render/Pixel.h"
#include "render/UnicodeFont.h"
#include "ui/SpeechKeywords.h"
#include "ui/StatusGump.h"
#include "ui/Targeting.h"

namespace {

// Control codes that HandleChar treats as editing or dispatch keys rather than as text.
constexpr char16_t kBackspace = 8, kTab = 9, kLineFeed = 10, kReturn = 13, kEscape = 27;
constexpr uint16_t kCommandHue = 995, kPartyHue = 1153;
constexpr uint16_t kQueueFullHue = 33;

struct SpeechState {
    SpeechKeywordIndex keywords;
    std::vector<Speech::Queued> queue;
};
// One function-local state holds the keyword index and the spam queue, shared by SendNow and the
// Speech functions.
SpeechState& Out() {
    static SpeechState s;
    return s;
}

// Without a systemText hook the message only goes to the log.
void SystemText(const std::string& text, uint16_t hue = 0) {
    auto& h = CInputWindow::S().hooks;
    if (h.systemText) h.systemText(text, hue);
    else ZNReport::message("CInputWindow: system text: %s\n", text.c_str());
}

// The user language as four bytes: three letters and a zero.
void LanguageBytes(char out[4]) {
    const std::string& code = LanguageManager::getUserLanguageCodeString();
    // Any code that is not exactly three characters falls back to "enu", so three letters and a
    // terminating zero are always written.
    const char* use = code.size() == 3 ? code.c_str() : "enu";
    for (int i = 0; i < 3; ++i) out[i] = use[i];
    out[3] = 0;
}

// An 8-bit copy of a line (characters beyond 8 bits become '?').
std::string Narrow(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    // Every character keeps one byte, so the result has the same length as the input; for example
    // U+20AC becomes '?'.
    for (char16_t c : text) out.push_back(c <= 0xFF ? char(c) : '?');
    return out;
}

char16_t FoldCase(char16_t c) {
    if (c >= 'A' && c <= 'Z') return char16_t(c + 32);
    // Latin-1 capitals 0xC0–0xDE lower by 32 just as ASCII does, e.g. 0xC9 becomes 0xE9; 0xD7 is
    // skipped, and all other characters are left unchanged.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 32);
    return c;
}

bool TooWide(std::u16string_view line) {
    auto& h = CInputWindow::S().hooks;
    // Without a lineWidth hook no line counts as too wide.
    return h.lineWidth && h.lineWidth(line) >= CInputWindow::kMaxWidth;
}

// Sends one line now: plain, or with the keywords it matches; emotes are plain, in stars.
void SendNow(std::u16string_view text, uint8_t mode) {
    char language[4];
    LanguageBytes(language);
    const bool emote = mode == kSpeechEmote;
    const uint16_t hue = emote ? CApp::emoteHue : CApp::speechHue;
    const uint16_t font = emote ? CApp::emoteFont : CApp::speechFont;
    // Emotes use the emote hue and font, go out wrapped in stars and are never matched against
    // keywords.
    if (emote) {
        std::u16string starred = u"*" + std::u16string(text) + u"*";
        ClientRequests::Speech(mode, hue, font, language, starred);
        return;
    }
    // Keywords are matched on the case-folded text; with no match the line is sent as plain
    // speech, otherwise it is sent as UTF-8 together with the ids.
    std::vector<uint16_t> ids = Speech::MatchKeywords(text);
    if (ids.empty()) ClientRequests::Speech(mode, hue, font, language, text);
    else ClientRequests::KeywordSpeech(mode, hue, font, language, ids, platform::Utf16ToUtf8(text));
}

}  // namespace

CInputWindow::State& CInputWindow::S() {
    static State s;
    return s;
}

// State is reset but hooks set before startup are kept, and the spam queue is emptied.
void CInputWindow::startup() {
    SpeechLineHooks hooks = std::move(S().hooks);
    S() = State();
    S().hooks = std::move(hooks);
    Speech::ClearQueue();
}

// Unlike startup, shutdown also drops the hooks and the keyword index.
void CInputWindow::shutdown() {
    S() = State();
    Speech::ClearQueue();
    Out().keywords.Clear();
}

void CInputWindow::SetHooks(SpeechLineHooks hooks) { S().hooks = std::move(hooks); }

void CInputWindow::Changed() {
    if (S().hooks.changed) S().hooks.changed();
}

void CInputWindow::HandleChar(char16_t ch) {
    State& s = S();
    // A missing inGame hook counts as in game.
    if (s.hooks.inGame && !s.hooks.inGame()) return;
    if (s.swallow) {
        // Set by the Ctrl+Q recall in HandleKey, so exactly one character after the recall is
        // dropped.
        s.swallow = false;
        return;
    }
    switch (ch) {
        case kBackspace:
            if (s.text.empty()) return;
            s.text.pop_back();
            // Deleting the last character also ends any prefix mode.
            if (s.text.empty()) s.mode = kSpeechRegular;
            Changed();
            return;
        case kReturn:
        case kLineFeed:
            // Return on an empty line does nothing.
            if (!s.text.empty()) Enter();
            return;
        case kEscape:
            // Escape cancels a pending prompt by answering with type 0 and empty text; without a
            // prompt it cancels targeting, and failing that it goes to the gump hook.
            if (s.prompt.pending) AnswerPrompt(0, u"");
            else if (Targeting::Active()) Targeting::Cancel();
            else if (s.hooks.gumpKey) s.hooks.gumpKey(kEscape);
            return;
        case kTab:
            if (s.hooks.gumpKey) s.hooks.gumpKey(kTab);
            return;
        default:
            break;
    }
    if (ch < 32 || ch == 0x7F) return;  // control characters (Ctrl+Backspace makes 0x7F)
    // A prefix and a space choose the mode; the prefix goes.
    if (ch == u' ' && s.text.size() == 1) {
        // A one-character prefix followed by a space sets the mode and clears the text: "!" then
        // space gives yell with an empty line, while any other single character followed by a
        // space is typed as usual.
        int mode = -1;
        switch (s.text[0]) {
            case u'!': mode = kSpeechYell; break;
            case u':': mode = kSpeechEmote; break;
            case u';': mode = kSpeechWhisper; break;
            case u'\'': mode = kSpeechRegular; break;
            default: break;
        }
        if (mode >= 0) {
            s.mode = uint8_t(mode);
            s.text.clear();
            Changed();
            return;
        }
    }
    // Only as the first character of a regular line: '/' starts party mode, and '.' or '=' start
    // command mode for the staff body; the character itself is not stored.
    if (s.text.empty() && s.mode == kSpeechRegular) {
        if (ch == u'/') {
            s.mode = kSpeechParty;
            Changed();
            return;
        }
        if ((ch == u'.' || ch == u'=') && s.hooks.playerBody && s.hooks.playerBody() == kStaffBody) {
            s.mode = kSpeechCommand;
            Changed();
            return;
        }
    }
    // While plusMinus is positive, each '+' or '-' is dropped and decrements it.
    if ((ch == u'+' || ch == u'-') && s.plusMinus > 0) {
        --s.plusMinus;
        return;
    }
    // Further limits: length kMaxLength, 8-bit characters only without Unicode speech, no
    // surrogate halves (so only single-unit characters), and only what the drawable hook accepts.
    if (s.text.size() >= kMaxLength) return;
    if (!Config::UnicodeSpeech && ch > 0xFF) return;  // an 8-bit line
    if (ch >= 0xD800 && ch <= 0xDFFF) return;         // half a character
    if (s.hooks.drawable && !s.hooks.drawable(ch)) return;
    s.text.push_back(ch);
    // The character is appended and then measured, and removed again if the line would reach
    // kMaxWidth.
    if (TooWide(s.text)) {
        s.text.pop_back();
        return;
    }
    Changed();
}

void CInputWindow::Enter() {
    State& s = S();
    // Text and mode are taken and reset before dispatch, so the line is empty whatever the handler
    // does; lastText and lastMode keep them for the Ctrl+Q recall.
    std::u16string line = std::move(s.text);
    const uint8_t mode = s.mode;
    s.text.clear();
    s.mode = kSpeechRegular;
    s.lastText = line;
    s.lastMode = mode;
    // A pending prompt takes the line whatever the mode, as an answer of type 1.
    if (s.prompt.pending) AnswerPrompt(1, line);
    else if (mode == kSpeechParty) PartyCommand(line);
    else if (mode == kSpeechCommand) StaffCommand(line);
    else Speech::SendSpeech(line, mode);
    Changed();
}

bool CInputWindow::HandleKey(uint16_t vk, bool ctrl, bool alt) {
    State& s = S();
    // Alt+S and Alt+Tab are never taken by the line; the other results say whether the key is
    // consumed: always when not in game or a modal gump is open, and otherwise only while the line
    // has text.
    if (alt && (vk == 'S' || vk == platform::vk::Tab)) return false;
    const bool inGame = !s.hooks.inGame || s.hooks.inGame();
    if (!inGame || (s.hooks.modalGump && s.hooks.modalGump())) return true;
    if (ctrl && vk == 'Q') {
        s.text = s.lastText;
        s.mode = s.lastMode;
        s.swallow = true;
        Changed();
        return true;
    }
    return !s.text.empty();
}

void CInputWindow::AnswerPrompt(uint32_t type, std::u16string_view text) {
    Prompt& p = S().prompt;
    // Without a pending prompt nothing is sent; after a reply the prompt is reset, so each prompt
    // is answered once.
    if (!p.pending) return;
    if (p.unicode) {
        char language[4];
        LanguageBytes(language);
        // Unicode prompts are answered with the user language and UTF-16 text, other prompts with
        // the text narrowed to 8 bits.
        ClientRequests::UnicodePromptReply(p.serial, p.id, type, reinterpret_cast<const uint8_t*>(language), text);
    } else {
        ClientRequests::PromptReply(p.serial, p.id, type, Narrow(text));
    }
    p = Prompt();
}

void CInputWindow::PartyCommand(const std::u16string& line) {
    // The first word is compared with ASCII case folding and the rest starts after the first
    // space; "3 hi" gives word "3", rest "hi" and slot 3.
    std::string text = platform::Utf16ToUtf8(line);
    size_t space = text.find(' ');
    std::string word = text.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : text.substr(space + 1);
    std::string folded = word;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    // The echo appears only when echo is set and shows the word and the rest.
    auto echo = [&] {
        if (S().echo) SystemText(word + " " + rest);
    };
    const std::vector<Party::Member>& members = Party::Members();
    const bool inParty = !members.empty();
    const uint32_t invitation = Party::Invitation();
    int slot = 0;
    // Only a word of one or two digits gives a slot; "0" gives 0 and so falls through to a party
    // message.
    if (!folded.empty() && folded.size() <= 2 && std::all_of(folded.begin(), folded.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        slot = std::atoi(folded.c_str());
    if (folded == "add") {
        echo();
        // The add request goes out only while no targeting is active.
        if (!Targeting::Active()) ClientRequests::PartyAddMember(0);
    } else if (folded == "rem") {
        echo();
        if (inParty) ClientRequests::PartyRemoveMember(0);
        else SystemText("You are not in a party.");
    } else if (folded == "quit") {
        echo();
        // Quitting asks to remove the player's own serial.
        ClientRequests::PartyRemoveMember(CApp::playerSerial);
    } else if (folded == "accept") {
        echo();
        // Accepting or declining needs an invitation, which is cleared once answered.
        if (invitation) {
            ClientRequests::PartyAccept(invitation, 0);
            Party::ClearInvitation();
        } else {
            SystemText(inParty ? "You have already joined the party." : "No one has invited you to be in a party.");
        }
    } else if (folded == "decline") {
        echo();
        if (invitation) {
            ClientRequests::PartyDecline(invitation);
            Party::ClearInvitation();
        } else {
            SystemText(inParty ? "Too late to decline, you are already in the party. Try /quit."
                               : "No one has invited you to be in a party.");
        }
    } else if (folded == "list" || (space == 0 && text.size() > 0 && folded.empty())) {
        // "list", or a line that begins with a space, is only echoed.
        echo();
    } else if (slot >= 1 && slot <= 10) {
        // Slots 1–10: outside a party the rest becomes a note to self; in a party a slot beyond
        // the member count sends nothing, so "5 hi" with three members is only echoed.
        echo();
        if (!inParty) SystemText("Note to self: " + rest);
        else if (size_t(slot) <= members.size())
            ClientRequests::PartyTell(members[size_t(slot) - 1].serial, platform::Utf8ToUtf16(rest));
    } else if (inParty) {
        // Any other line goes unchanged to the whole party, or becomes a note to self when not in
        // one.
        ClientRequests::PartyMessage(line);
    } else {
        SystemText("Note to self: " + text);
    }
}

void CInputWindow::StaffCommand(const std::u16string& line) {
    std::string text = platform::Utf16ToUtf8(line);
    size_t space = text.find(' ');
    std::string word = text.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : text.substr(space + 1);
    // "next" sends the rest as text command 218; con, dis and sw are only logged; every other line
    // is spoken as regular speech with "=" in front.
    if (word == "next") {
        ClientRequests::TextCommand(218, rest);
    } else if (word == "con" || word == "dis" || word == "sw") {
        ZNReport::message("CInputWindow: the staff command '%s' needs a second connection; ignored.\n", word.c_str());
    } else {
        Speech::SendSpeech(u"=" + line, kSpeechRegular);
    }
}

std::u16string CInputWindow::Label() {
    switch (S().mode) {
        case kSpeechEmote: return u"Emote: ";
        case kSpeechWhisper: return u"Whisper: ";
        case kSpeechYell: return u"Yell: ";
        case kSpeechBroadcast: return u"Broadcast: ";
        case kSpeechCommand: return u"C: ";
        case kSpeechParty: {
            // A line that begins with a member's number is told to that member alone.
            const std::u16string& t = S().text;
            // Up to three digits are counted so that a three-digit run is rejected; one or two
            // digits followed by the end or a space pick a member: with two members, "2 hello"
            // shows "Tell [name]: ".
            size_t digits = 0;
            while (digits < t.size() && digits < 3 && t[digits] >= u'0' && t[digits] <= u'9') ++digits;
            if (digits > 0 && digits <= 2 && (digits == t.size() || t[digits] == u' ')) {
                const int slot = std::stoi(platform::Utf16ToUtf8(t.substr(0, digits)));
                const std::vector<Party::Member>& members = Party::Members();
                if (slot >= 1 && size_t(slot) <= members.size())
                    return u"Tell [" + platform::Utf8ToUtf16(members[size_t(slot) - 1].name) + u"]: ";
            }
            return u"Party: ";
        }
        default: return u"";
    }
}

uint16_t CInputWindow::LabelHue() {
    switch (S().mode) {
        case kSpeechCommand: return kCommandHue;
        case kSpeechParty: return kPartyHue;
        case kSpeechEmote: return CApp::emoteHue;
        default: return CApp::speechHue;
    }
}

void CInputWindow::Draw(const Surface& target, const Rect& area, const Rect& clip) {
    State& s = S();
    // An empty regular line draws nothing; a prefix mode with no text still shows its label.
    if (s.text.empty() && s.mode == kSpeechRegular) return;
    const std::u16string shown = Label() + s.text;
    const uint16_t hue = LabelHue();
    if (Config::UnicodeSpeech) {
        // Unicode text sits a fixed 18 pixels above the bottom; 8-bit text uses the font's
        // measured height plus a 2-pixel margin and hue + 1.
        constexpr int kLineHeight = 18;
        DrawUnicodeText(target, shown, area.left + 2, area.bottom - kLineHeight, HueColour(hue, 31), clip);
    } else {
        const int font = s.mode == kSpeechEmote ? CApp::emoteFont : CApp::speechFont;
        LineMetrics m = MeasureLine(font, Narrow(shown));
        DrawText(font, area.left + 2, area.bottom - m.height - 2, hue + 1, Narrow(shown), target, clip);
    }
}

namespace {

// 0x9A: 3-6 serial, 7-10 prompt id, 11-14 type, 15.. text.
void OnPrompt(void*, CClientSock&, CPacketReader& packet) {
    uint32_t serial = packet.Get32(), id = packet.Get32();
    // The type field is read and discarded; a short packet is only logged. A new prompt replaces
    // any pending one and waits for the next Enter or Escape.
    packet.Get32();
    if (packet.Failed()) {
        ZNReport::warning("CInputWindow: text prompt 0x9A of %zu bytes is too short. ignored.\n", packet.Length());
        return;
    }
    CInputWindow::Prompt& p = CInputWindow::S().prompt;
    p = CInputWindow::Prompt();
    p.pending = true;
    p.serial = serial;
    p.id = id;
    ZNReport::message("CInputWindow: text prompt %u waits for the next line.\n", unsigned(id));
}

// 0xC2: 3-6 serial, 7-10 prompt id, 11-14 type, 15-18 language, 19.. text.
void OnUnicodePrompt(void*, CClientSock&, CPacketReader& packet) {
    uint32_t serial = packet.Get32(), id = packet.Get32();
    packet.Get32();
    // The prompt's four language bytes are stored with it, but the reply uses the user language
    // from LanguageBytes.
    const uint8_t* language = packet.GetPointer(4);
    if (packet.Failed() || !language) {
        ZNReport::warning("CInputWindow: text prompt 0xC2 of %zu bytes is too short. ignored.\n", packet.Length());
        return;
    }
    CInputWindow::Prompt& p = CInputWindow::S().prompt;
    p = CInputWindow::Prompt();
    p.pending = true;
    p.unicode = true;
    p.serial = serial;
    p.id = id;
    std::copy(language, language + 4, p.language);
    ZNReport::message("CInputWindow: Unicode text prompt %u waits for the next line.\n", unsigned(id));
}

}  // namespace

void CInputWindow::RegisterPackets() {
    PacketManager::RegisterHandler(0x9A, OnPrompt);
    PacketManager::RegisterHandler(0xC2, OnUnicodePrompt);
}

namespace Speech {

// The pattern table replaces the whole index.
void SetKeywords(const std::map<std::string, uint16_t>& patterns) { Out().keywords.Build(patterns); }

// The Latin-1 fold is followed by UTF-8 encoding, because the index matches lower-case UTF-8.
std::string FoldForKeywords(std::u16string_view text) {
    std::u16string folded(text);
    for (char16_t& c : folded) c = FoldCase(c);
    return platform::Utf16ToUtf8(folded);
}

std::vector<uint16_t> MatchKeywords(std::u16string_view text) {
    if (Out().keywords.Empty()) return {};
    return Out().keywords.Match(FoldForKeywords(text));
}

void SendSpeech(std::u16string_view text, uint8_t mode) {
    if (text.empty()) return;
    // A limit of zero or less disables the limiter; the allowance grows by each sent line's length
    // in UTF-16 units.
    const int limit = Config::SpamLimit;
    auto& queue = Out().queue;
    // Without a limit nothing is held back; a line never overtakes the ones waiting.
    if (limit <= 0 || (CApp::spamAllowance < limit && queue.empty())) {
        // With limit 100 and allowance 90, a 20-unit line is still sent and the allowance becomes
        // 110, so the next line is queued.
        SendNow(text, mode);
        if (limit > 0) CApp::spamAllowance += int(text.size());
        return;
    }
    // A full queue drops the line with a red notice.
    if (queue.size() >= kMaxQueued) {
        SystemText("[Spam detected, too much speech queued: line dropped]", kQueueFullHue);
        return;
    }
    int64_t queued = 0;
    for (const Queued& q : queue) queued += int64_t(q.text.size());
    // The wait shown is (allowance + queued units − limit) / limit, at least 0: allowance 250, 60
    // units queued and limit 100 give 210 / 100 = 2 seconds.
    const int64_t seconds = std::max<int64_t>(0, (CApp::spamAllowance + queued - limit) / limit);
    SystemText("[Spam detected, speech queued for " + std::to_string(seconds) + " seconds]");
    queue.push_back({std::u16string(text), mode});
}

void ReleaseQueued() {
    auto& queue = Out().queue;
    const int limit = Config::SpamLimit;
    size_t sent = 0;
    // Lines leave from the front in order while the allowance is below the limit, each send
    // raising it, then all sent lines are erased in one step.
    while (sent < queue.size() && (limit <= 0 || CApp::spamAllowance < limit)) {
        SendNow(queue[sent].text, queue[sent].mode);
        if (limit > 0) CApp::spamAllowance += int(queue[sent].text.size());
        ++sent;
    }
    queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(sent));
}

const std::vector<Queued>& Queue() { return Out().queue; }
void ClearQueue() { Out().queue.clear(); }

}  // namespace Speech

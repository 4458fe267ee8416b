// The text entry dialog: built from 0xAB, typed into with the keyboard, answered with 0xAC.
#include "ui/TextEntryDialog.h"

#include <algorithm>
#include <new>

#include "core/ZNReport.h"
#include "net/ClientRequests.h"
#include "net/PacketReader.h"
#include "render/FontManager.h"
#include "ui/GumpInput.h"

namespace {

// A field that takes only digits, up to the digits of the largest value allowed.
class CNumberEntryGump : public CTextEntryGump {
public:
    using CTextEntryGump::CTextEntryGump;
    // Codes from Font::kFirstCode through 255 are dropped unless they are '0' to '9'; codes below
    // kFirstCode or above 255 still reach the base handler.
    void HandleChar(int code) override {
        if (code >= Font::kFirstCode && code <= 255 && (code < '0' || code > '9')) return;
        CTextEntryGump::HandleChar(code);
    }
};

// Counts decimal digits, with 0 counting as one: 100 gives 3, 4294967295 gives 10.
int Digits(uint32_t v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// A zero-terminated or plain text of `length` bytes: up to its first zero.
std::string ReadText(CPacketReader& p, size_t length) {
    // When the reader cannot hand out `length` bytes the text is empty.
    const uint8_t* bytes = p.GetPointer(length);
    if (!bytes) return {};
    std::string s(reinterpret_cast<const char*>(bytes), length);
    // find gives npos when there is no zero, so min keeps the whole length; "abc\0xy" read with
    // length 6 gives "abc".
    s.resize(std::min(s.size(), s.find('\0')));
    return s;
}

// Leaves 14 pixels on each side, matching the labels and the field placed at x 14 with width
// kWidth - 28.
constexpr int kTextWidth = CTextEntryDialog::kWidth - 28;
int TextHeight(const std::string& text) {
    // Even an empty text takes 16 pixels, the same height the constructor steps over.
    return std::max(16, FontManager::CalcInfoWrap(GumpWidgets::kFont, text, kTextWidth).height);
}
// One line of the font plus 5 pixels of padding, never under 16.
int EntryHeight() { return std::max(16, MeasureLine(GumpWidgets::kFont, "Ag").height + 5); }
int ButtonHeight() {
    int w = 0, h = 0;
    GumpArtSize(CDialogGump::kButtonArt, &w, &h);
    return std::max(20, h);
}

}  // namespace

// Must add up the same steps the constructor takes: margin 12, prompt, gap 6, field, gap 6,
// description and gap 6 only when there is one, buttons, margin 12; e.g. prompt 16, field 21, no
// description, buttons 20 give 93.
int CTextEntryDialog::DialogHeight(const std::string& prompt, const std::string& description) {
    return 12 + TextHeight(prompt) + 6 + EntryHeight() + 6 + (description.empty() ? 0 : TextHeight(description) + 6) +
           ButtonHeight() + 12;
}

CTextEntryDialog::CTextEntryDialog(uint32_t serial_, uint16_t replyId_, const std::string& prompt, bool cancel,
                                   uint8_t style_, uint32_t limit_, const std::string& description)
    : CDialogGump(100, 100, kWidth, DialogHeight(prompt, description)), serial(serial_), replyId(replyId_), cancelAllowed(cancel), style(style_),
      limit(limit_) {
    name = "text entry dialog";
    int y = 12;
    AddLabel(14, y, prompt, kWidth - 28, 0, CLabelGump::Fit::Wrap);
    y += TextHeight(prompt) + 6;
    // The length allowed: the server's maximum for a text, the digits of the maximum value
    // for a number; never past kMaxEntry.
    const int length = style == kNumeric ? Digits(limit) : int(std::min<uint32_t>(limit ? limit : kMaxEntry, kMaxEntry));
    const int h = EntryHeight();
    if (style == kNumeric) entry = new CNumberEntryGump(14, y, this, kWidth - 28, h, length);
    else entry = new CTextEntryGump(14, y, this, kWidth - 28, h, length);
    y += h + 6;
    if (!description.empty()) {
        AddLabel(14, y, description, kWidth - 28, 0, CLabelGump::Fit::Wrap);
        y += TextHeight(description) + 6;
    }
    // With Cancel the two buttons sit at centre - 90 and centre + 10; OK alone sits at centre -
    // 40.
    AddButton(kWidth / 2 - (cancelAllowed ? 90 : 40), y, "OK", [this] { Answer(true); });
    if (cancelAllowed) AddButton(kWidth / 2 + 10, y, "Cancel", [this] { Answer(false); });
    KeepOnScreen();
    if (entry) CGumpManager::SetFocus(entry);
}

const std::string& CTextEntryDialog::EntryText() const {
    // A static empty string lets the reference stay valid after the call when there is no field.
    static const std::string kEmpty;
    return entry ? entry->Text() : kEmpty;
}

void CTextEntryDialog::Answer(bool ok) {
    std::string text = ok ? EntryText() : std::string();
    if (ok && style == kNumeric) {
        // A number above the maximum is sent as the maximum.
        unsigned long long v = 0;
        // Each digit is folded in with saturation at 0xFFFFFFFF so a long entry cannot overflow;
        // an empty entry gives 0, and "0700" with limit 500 is sent as "500".
        for (char c : text) v = std::min<unsigned long long>(v * 10 + unsigned(c - '0'), 0xFFFFFFFFull);
        text = std::to_string(std::min<unsigned long long>(v, limit));
    }
    ClientRequests::TextEntryReply(serial, replyId, ok, text);
    // The dialog deletes itself, so nothing may touch it after Answer returns, including the
    // button lambdas that called it.
    delete this;
}

void CTextEntryDialog::OnPacket(void*, CClientSock&, CPacketReader& p) {
    // Fields in order: serial, reply id, prompt length and bytes, cancel byte, style byte, limit,
    // description length and bytes.
    const uint32_t serial = p.Get32();
    const uint16_t replyId = p.Get16();
    const uint16_t promptLength = p.Get16();
    const std::string prompt = ReadText(p, promptLength);
    const uint8_t cancel = p.Get8();
    const uint8_t style = p.Get8();
    const uint32_t limit = p.Get32();
    const uint16_t descriptionLength = p.Get16();
    const std::string description = ReadText(p, descriptionLength);
    if (p.Failed()) {
        ZNReport::warning("CTextEntryDialog: a text entry packet ends inside its fields; ignored.\n");
        return;
    }
    // The dialog owns itself and is freed in Answer; if allocation fails no dialog opens and no
    // answer is sent. Both texts are cut to Font::kMaxText characters.
    new (std::nothrow) CTextEntryDialog(serial, replyId, prompt.substr(0, Font::kMaxText), cancel != 0, style, limit,
                                        description.substr(0, Font::kMaxText));
}

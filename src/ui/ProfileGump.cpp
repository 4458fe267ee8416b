// The profile window and its Unicode text field.
#include "ui/ProfileGump.h"

#include <algorithm>
#include <new>

#include "core/ZNReport.h"
#include "net/ClientRequests.h"
#include "net/PacketReader.h"
#include "render/UnicodeFont.h"
#include "ui/GumpInput.h"
#include "ui/GumpManager.h"
#include "ui/HtmlBox.h"
#include "world/ObjectManager.h"
#include "world/Mobile.h"
#include "ui/ServerWindows.h"

namespace {

// Draw fills the whole rect with kFieldBorder and then the rect shrunk by one pixel on each side
// with kFieldInside, which leaves a one-pixel frame; kInk is the text colour.
constexpr uint16_t kFieldInside = Pix::Make(3, 3, 4), kFieldBorder = Pix::Make(20, 17, 8);
constexpr uint16_t kInk = Pix::Make(28, 28, 26);

// A zero-terminated text of 16-bit big-endian characters, cut to `keep`; the packet's end
// ends it too.
std::u16string ReadText16(CPacketReader& p, size_t keep) {
    std::u16string out;
    // Pairs are read only while at least two bytes remain, so a trailing odd byte is left unread;
    // characters past `keep` are still read up to the terminator, so the next text starts at the
    // right place.
    while (p.Remaining() >= 2) {
        const uint16_t c = p.Get16();
        if (c == 0) break;
        if (out.size() < keep) out += char16_t(c);
    }
    return out;
}

}  // namespace

// --- the text field ---------------------------------------------------------------------------

CProfileTextGump::CProfileTextGump(int x_, int y_, CGump* parent_, int w, int h)
    : CGump(x_, y_, parent_, nullptr, 0, w, h) {
    name = "profile text gump";
    if (parent_) AddGump(parent_);
}

// Clicking gives the field keyboard focus, which Draw shows as a trailing underscore.
void CProfileTextGump::OnLButtonDown(int, int) { CGumpManager::SetFocus(this); }

void CProfileTextGump::SetText(std::u16string_view text) {
    // The text is cut to the same kMaxLength that HandleChar enforces; clearing `changed` marks
    // the text as unedited, so SetTexts may replace it again and Close sends nothing for it.
    text_.assign(text.substr(0, kMaxLength));
    changed = false;
    MarkForRedraw();
}

void CProfileTextGump::HandleChar(int code) {
    switch (code) {
    case GumpInput::kBackspace:
        // Backspace on an empty text does nothing and leaves `changed` as it was.
        if (!text_.empty()) {
            text_.pop_back();
            changed = true;
        }
        break;
    case GumpInput::kEnter:
        // A line break counts as one character against kMaxLength.
        if (text_.size() < kMaxLength) {
            text_ += u'\n';
            changed = true;
        }
        break;
    case GumpInput::kEscape:
    // Escape and Tab go to the parent with the text untouched and return before the redraw.
    case GumpInput::kTab:
        if (parent) parent->HandleChar(code);
        return;
    default:
        // Only codes from 32 up to 0xFFFF that lie below GumpInput::kNavigation are typed, so
        // control codes and navigation keys add nothing.
        if (code < 32 || code > 0xFFFF || code >= GumpInput::kNavigation) return;
        if (text_.size() >= kMaxLength) return;
        text_ += char16_t(code);
        changed = true;
        break;
    }
    MarkForRedraw();
}

void CProfileTextGump::Draw(const Rect& clip) {
    if (!visible) return;
    int sx = 0, sy = 0;
    GumpToScreenCoords(&sx, &sy);
    const Rect r = ScreenRect();
    GumpWidgets::FillScreen(r, clip, kFieldBorder);
    GumpWidgets::FillScreen(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, clip, kFieldInside);
    // The text area is inset 3 px left and right and 2 px top and bottom, then clipped.
    const Rect inside = Rect{r.left + 3, r.top + 2, r.right - 3, r.bottom - 2}.Intersect(clip);
    if (inside.Empty()) return;
    // The end of the text stays in view: lines that do not fit scroll off the top.
    const UnicodeSize size = UnicodeCalcInfo(text_.data(), text_.size(), width - 6);
    // Example: the field in CProfileGump is 162 px high, so 158 px are usable; a text that wraps
    // to 200 px gives an overflow of 42, and the text is drawn 42 px higher.
    const int overflow = std::max(0, size.height - (height - 4));
    const bool focused = CGumpManager::focus == this;
    // The underscore goes on a copy, so the cursor is never part of text_.
    std::u16string shown = text_;
    if (focused) shown += u'_';
    GumpWidgets::ForScreenPieces(inside, [&](const Surface& s, const Rect& part) {
        DrawUnicodeWrapped(s, shown, sx + 3, sy + 2 - overflow, width - 6, kInk, part);
    });
}

// --- the window -----------------------------------------------------------------------------

CProfileGump::CProfileGump(uint32_t serial_, const std::string& title, const std::u16string& text,
                           const std::u16string& profile, bool editable_)
    : CDialogGump(140, 80, kWidth, kHeight), serial(serial_), editable(editable_) {
    name = "profile gump";
    title_ = AddLabel(14, 12, title, kWidth - 28, 0, CLabelGump::Fit::Ellipsis);
    text_ = new HTMLBox(this, HTMLBox::kPlainText | HTMLBox::kScrollBar, text, 14, 34, kWidth - 28, 92);
    text_->AddGump(this);
    // The profile area starts below the text box (34 + 92 = 126, plus a gap) and is 340 - 134 - 44
    // = 162 px high, which leaves room for the buttons at kHeight - 36.
    const int top = 134, h = kHeight - top - 44;
    // Exactly one of editor_ and shownProfile_ is created: an editable field for the player's own
    // profile, otherwise a read-only box.
    if (editable) {
        editor_ = new CProfileTextGump(14, top, this, kWidth - 28, h);
        editor_->SetText(profile);
    } else {
        shownProfile_ = new HTMLBox(this, HTMLBox::kPlainText | HTMLBox::kScrollBar, profile, 14, top, kWidth - 28, h);
        shownProfile_->AddGump(this);
    }
    // Refresh asks the server again; the answer comes through OnPacket, which finds this window by
    // serial and calls SetTexts.
    AddButton(kWidth / 2 - 90, kHeight - 36, "Refresh", [this] { Request(serial); });
    AddButton(kWidth / 2 + 10, kHeight - 36, "Close", [this] { Close(); });
    KeepOnScreen();
    CGumpManager::SetFocus(editor_ ? static_cast<CGump*>(editor_) : this);
}

std::u16string CProfileGump::Profile() const {
    // Without an editor, the read-only box's pieces are joined with single spaces; for example,
    // pieces "a" and "b" give "a b".
    if (editor_) return editor_->Text();
    std::u16string out;
    if (shownProfile_)
        for (const HTMLBox::Piece& p : shownProfile_->Pieces()) out += (out.empty() ? u"" : u" ") + p.text;
    return out;
}

void CProfileGump::SetTexts(const std::string& title, const std::u16string& text, const std::u16string& profile) {
    title_->SetText(title);
    text_->SetText(text);
    if (shownProfile_) shownProfile_->SetText(profile);
    // The server's profile replaces the editor's text only while the player has not edited it.
    if (editor_ && !editor_->changed) editor_->SetText(profile);
    MarkForRedraw();
}

void CProfileGump::Close() {
    // The update is sent only for an edited own profile; the window then deletes itself, so
    // callers must not touch it after Close.
    if (editor_ && editor_->changed) ClientRequests::ProfileUpdate(serial, editor_->Text());
    delete this;
}

CProfileGump* CProfileGump::Find(uint32_t serial) { return ServerWindows::Find<CProfileGump>(serial); }

void CProfileGump::Request(uint32_t serial) { ClientRequests::ProfileRequest(serial); }

void CProfileGump::OnPacket(void*, CClientSock&, CPacketReader& p) {
    // The layout is a 32-bit serial, a zero-terminated single-byte title, then two zero-terminated
    // 16-bit texts, each cut to kMaxText.
    const uint32_t serial = p.Get32();
    std::string title;
    while (p.Remaining() > 0) {
        const uint8_t c = p.Get8();
        if (c == 0) break;
        if (title.size() < kMaxText) title += char(c);
    }
    const std::u16string text = ReadText16(p, kMaxText);
    const std::u16string profile = ReadText16(p, kMaxText);
    // One failure check after all reads covers any read that ran past the end.
    if (p.Failed()) return;
    // Profiles of objects that are not known to the object manager are ignored.
    if (!CObjectManager::FindObject(serial)) return;
    // An open window for this serial is refilled and kept on screen instead of opening a second
    // one.
    if (CProfileGump* open = Find(serial)) {
        open->SetTexts(title, text, profile);
        open->KeepOnScreen();
        return;
    }
    // The window is editable only when the serial is the player's own.
    const bool own = CObjectManager::player && CObjectManager::player->serial == serial;
    new (std::nothrow) CProfileGump(serial, title, text, profile, own);
}

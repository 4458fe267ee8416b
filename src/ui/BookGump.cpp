// The book window: pages kept as the server sends them, turned with the buttons or the
// page keys, edited line by line in a writable book, and the changes sent on closing.
#include "ui/BookGump.h"

#include <algorithm>
#include <new>

#include "core/ZNReport.h"
#include "net/ClientRequests.h"
#include "net/PacketReader.h"
#include "render/FontManager.h"
#include "ui/GumpInput.h"
#include "world/ObjectManager.h"
#include "ui/ServerWindows.h"

namespace {

constexpr int kPageUp = GumpInput::kNavigation + 0x21, kPageDown = GumpInput::kNavigation + 0x22;
constexpr int kUp = GumpInput::kNavigation + 0x26, kDown = GumpInput::kNavigation + 0x28;
constexpr int kPageX[2] = {16, 238};
constexpr int kPageWidth = 206;
constexpr int kLinesTop = 36;

int LinePitch() { return std::max(12, MeasureLine(GumpWidgets::kFont, "Ag").height + 1); }

// A line of a writable page: the page keys and the arrows go to the book.
class CBookLineGump : public CTextEntryGump {
public:
    // The entry's length limit is CBookGump::kLineLength, the same limit ReadLine applies to lines
    // from the server, so typed and received lines are cut alike.
    CBookLineGump(int x, int y, CGump* parent, int w, int h)
        : CTextEntryGump(x, y, parent, w, h, CBookGump::kLineLength) {}
    // The four navigation codes go to the parent, which is the book, and are not edited into the
    // line. The page keys therefore turn the spread, and the arrows move between lines, even while
    // a line has the focus. Every other code is handled by the plain text entry.
    void HandleChar(int code) override {
        if (code == kPageUp || code == kPageDown || code == kUp || code == kDown) {
            if (parent) parent->HandleChar(code);
            return;
        }
        CTextEntryGump::HandleChar(code);
    }
};

// A zero-terminated text of the packet, cut to `keep` characters; false at the packet's end.
bool ReadLine(CPacketReader& p, std::string* out, size_t keep) {
    // Bytes are consumed up to and including the zero even past `keep` and are only dropped, so
    // the reader stays on the next line. With keep 79 and a 100-character line, 79 characters are
    // kept, 21 are skipped and the zero is consumed.
    out->clear();
    for (;;) {
        const uint8_t c = p.Get8();
        // Running off the packet is reported by Failed rather than by a zero, so a cut line
        // returns false with its partial text in `out`.
        if (p.Failed()) return false;
        if (c == 0) return true;
        if (out->size() < keep) *out += char(c);
    }
}

}  // namespace

// A writable book fills lineEntries_ and a read-only one fills lineLabels_. The other array stays
// all null, and Show tests both arrays to tell the two cases apart. The title and author are cut
// to their limits before they are stored.
CBookGump::CBookGump(uint32_t serial_, bool writable_, uint8_t flag_, uint16_t pageCount_, const std::string& title,
                     const std::string& author)
    : CDialogGump(120, 60, kWidth, kLinesTop + kLines * LinePitch() + 40),
      serial(serial_),
      writable(writable_),
      flag(flag_),
      pageCount(pageCount_),
      title_(title.substr(0, kTitleLength)),
      author_(author.substr(0, kAuthorLength)) {
    name = "book gump";
    const int pitch = LinePitch();
    // Line entries are exactly one pitch high, so the lines of a page stack without gaps or
    // overlap.
    const int entryHeight = pitch;
    if (writable) {
        AddLabel(16, 12, "Title", 52);
        titleEntry_ = new CTextEntryGump(68, 8, this, 208, entryHeight + 4, kTitleLength);
        titleEntry_->SetText(title_);
        AddLabel(290, 12, "by", 24);
        authorEntry_ = new CTextEntryGump(314, 8, this, 130, entryHeight + 4, kAuthorLength);
        authorEntry_->SetText(author_);
    } else {
        // A read-only book shows the title and author in one label, with " by " only when an
        // author is given. Text too wide is cut with an ellipsis.
        titleLabel_ = AddLabel(16, 12, title_ + (author_.empty() ? "" : " by " + author_), kWidth - 32,
                               0, CLabelGump::Fit::Ellipsis);
    }
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kLines; ++i) {
            const int y = kLinesTop + i * pitch;
            if (writable) lineEntries_[side][i] = new CBookLineGump(kPageX[side], y, this, kPageWidth, entryHeight);
            else lineLabels_[side][i] = AddLabel(kPageX[side] + 3, y, "", kPageWidth - 3, 0, CLabelGump::Fit::Ellipsis);
        }
        // Each page number label is 40 wide and placed 20 left of the page's middle, below the
        // last line; `centred` centres the text within it.
        pageNumbers_[side] = AddLabel(kPageX[side] + kPageWidth / 2 - 20, kLinesTop + kLines * pitch + 10, "", 40);
        pageNumbers_[side]->centred = true;
    }
    const int footer = kLinesTop + kLines * pitch + 6;
    // The arrow buttons move two pages at a time, one spread, through TurnTo.
    AddButton(kPageX[0], footer, "<", [this] { PreviousSpread(); });
    AddButton(kWidth - 96, footer, ">", [this] { NextSpread(); });
    AddButton(kWidth / 2 - 40, footer, "Close", [this] { Close(); });
    KeepOnScreen();
    // Show draws the spread from what is held, which on opening is empty pages; no page text is
    // asked for here.
    Show();
    // The page keys work at once, without a click into the book first.
    CGumpManager::SetFocus(this);
}

CBookGump::~CBookGump() = default;

// The open book window, if any, is found through ServerWindows by the book object's serial.
CBookGump* CBookGump::Find(uint32_t serial) { return ServerWindows::Find<CBookGump>(serial); }

// A writable book answers with the live text of its entry fields, and a read-only one with the
// stored text.
std::string CBookGump::Title() const { return titleEntry_ ? titleEntry_->Text() : title_; }
std::string CBookGump::Author() const { return authorEntry_ ? authorEntry_->Text() : author_; }

// Pages outside 1..pageCount have no slot. A read-only book holds only the two shown pages: page
// `current` is shown_[0] and page `current + 1` is shown_[1]. With current 5, page 6 gives
// shown_[1] and page 7 gives null. A writable book looks in pages_ and makes a page only when
// `create` is set.
CBookGump::Page* CBookGump::Slot(int page, bool create) {
    if (page < 1 || page > pageCount) return nullptr;
    if (!writable) {
        const int slot = page - current;
        return slot == 0 || slot == 1 ? &shown_[slot] : nullptr;
    }
    auto it = pages_.find(page);
    if (it != pages_.end()) return &it->second;
    // Once kMaxStoredPages pages are stored, new pages are refused with null, but stored ones are
    // still found.
    if (!create || int(pages_.size()) >= kMaxStoredPages) return nullptr;
    return &pages_[page];
}

// PageAt passes create as false, so Slot neither adds to pages_ nor changes anything else; the
// const_cast serves only to share that lookup.
const CBookGump::Page* CBookGump::PageAt(int page) const { return const_cast<CBookGump*>(this)->Slot(page, false); }

// A page is stored only when its entries differ from its held text, or from empty lines when none
// is held. Leafing through a writable book without typing therefore adds nothing to pages_. Stored
// pages are marked known, so TurnTo does not ask for them again, and changed, so Close sends them.
void CBookGump::Keep() {
    if (!writable) return;
    for (int side = 0; side < 2; ++side) {
        Page* page = Slot(current + side, false);
        bool differs = false;
        for (int i = 0; i < kLines && !differs; ++i)
            differs = lineEntries_[side][i]->Text() != (page ? page->lines[i] : std::string());
        if (!differs) continue;
        page = Slot(current + side, true);
        if (!page) continue;  // past the last page, or the book holds its maximum
        for (int i = 0; i < kLines; ++i) page->lines[i] = lineEntries_[side][i]->Text();
        page->known = page->changed = true;
    }
    // The header is compared with the stored title and author. headerChanged_ then stays set until
    // SetHeader clears it, even if the text is typed back.
    if (titleEntry_ && authorEntry_ && (titleEntry_->Text() != title_ || authorEntry_->Text() != author_)) {
        title_ = titleEntry_->Text();
        author_ = authorEntry_->Text();
        headerChanged_ = true;
    }
}

// The held text is pushed into the widgets of pages `current` and `current + 1`. A page past
// pageCount gets no number, and its entries are hidden. For example, a 5-page book showing page 5
// leaves the right side unnumbered and unwritable.
void CBookGump::Show() {
    for (int side = 0; side < 2; ++side) {
        const int number = current + side;
        const Page* page = PageAt(number);
        const bool exists = number >= 1 && number <= pageCount;
        for (int i = 0; i < kLines; ++i) {
            const std::string& text = page ? page->lines[i] : std::string();
            if (lineEntries_[side][i]) {
                lineEntries_[side][i]->SetText(text);
                lineEntries_[side][i]->visible = exists;
            }
            if (lineLabels_[side][i]) lineLabels_[side][i]->SetText(text);
        }
        pageNumbers_[side]->SetText(exists ? std::to_string(number) : std::string());
    }
    if (titleLabel_) titleLabel_->SetText(title_ + (author_.empty() ? "" : " by " + author_));
    MarkForRedraw();
}

// Accepting up to max(1, pageCount) lets a book of zero pages still sit at page 1. Keep runs
// before `current` changes so the text typed on the spread being left is stored under its own page
// numbers.
void CBookGump::TurnTo(int page) {
    if (page < 1 || page > std::max(1, pageCount)) return;
    Keep();
    // A focused line entry is about to get another page's text, or to be hidden, so the focus goes
    // back to the book itself.
    if (CGumpManager::focus && CGumpManager::focus->parent == this) CGumpManager::SetFocus(this);
    current = page;
    // shown_ is indexed by position relative to `current`, so a read-only book drops the previous
    // spread's text. Every turn then asks for both of its pages again.
    if (!writable) shown_[0] = shown_[1] = Page{};
    for (int side = 0; side < 2; ++side) {
        const int number = current + side;
        const Page* known = PageAt(number);
        // Only pages inside the book whose text is not known are asked for. TurnTo(5) in a 5-page
        // book requests page 5 and skips page 6.
        if (number <= pageCount && (!known || !known->known)) ClientRequests::BookPageRequest(serial, uint16_t(number));
    }
    Show();
}

// The server's title and author replace the stored and typed text. Clearing headerChanged_ means
// the header is sent on closing only if it is edited again.
void CBookGump::SetHeader(const std::string& title, const std::string& author) {
    title_ = title.substr(0, kTitleLength);
    author_ = author.substr(0, kAuthorLength);
    if (titleEntry_) titleEntry_->SetText(title_);
    if (authorEntry_) authorEntry_->SetText(author_);
    headerChanged_ = false;
    Show();
}

// Keep runs first, so the text typed on the shown spread is stored before the packet's pages are
// written. Each page in the packet is its number, its line count and that many zero-terminated
// lines.
void CBookGump::ReadPages(CPacketReader& p, uint16_t count) {
    Keep();
    for (int n = 0; n < count; ++n) {
        const int number = p.Get16();
        const int lines = p.Get16();
        if (p.Failed()) break;
        // A page with no slot, because it is out of range, off the shown spread or past the stored
        // maximum, still has its lines read so the reader stays on the next page.
        Page* page = Slot(number, true);
        std::string line;
        int j = 0;
        for (; j < lines; ++j) {
            if (!ReadLine(p, &line, kLineLength)) break;
            // Lines past kLines are read and dropped.
            if (page && j < kLines) page->lines[j] = line;
        }
        if (p.Failed()) break;
        if (!page) continue;
        for (int k = std::min(lines, kLines); k < kLines; ++k) page->lines[k].clear();
        page->known = true;
        // A page that arrives replaces what was typed on it, and it is no longer sent on closing.
        page->changed = false;
    }
    // One warning covers a packet that ends anywhere inside a page; the pages read before it are
    // still shown.
    if (p.Failed()) ZNReport::warning("CBookGump::ReadPages: the page packet ends inside a page; the rest is ignored.\n");
    Show();
}

void CBookGump::OnEnter() {
    // Enter in a line goes to the next line (and on to the right page).
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < kLines; ++i)
            if (lineEntries_[side][i] && CGumpManager::focus == lineEntries_[side][i]) {
                // The lines of the spread are numbered 0 to 39 across both pages. After the left
                // page's last line, number 19, comes 20, which is the right page's first line.
                // After 39 there is no next line, so the focus stays. A hidden line, on a page
                // past the end, does not take the focus.
                const int next = side * kLines + i + 1;
                if (next < 2 * kLines && lineEntries_[next / kLines][next % kLines]->visible)
                    CGumpManager::SetFocus(lineEntries_[next / kLines][next % kLines]);
                return;
            }
}

void CBookGump::HandleChar(int code) {
    if (code == kPageDown) return NextSpread();
    if (code == kPageUp) return PreviousSpread();
    if (code == kUp || code == kDown) {
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < kLines; ++i)
                if (lineEntries_[side][i] && CGumpManager::focus == lineEntries_[side][i]) {
                    const int at = side * kLines + i + (code == kDown ? 1 : -1);
                    if (at >= 0 && at < 2 * kLines && lineEntries_[at / kLines][at % kLines]->visible)
                        CGumpManager::SetFocus(lineEntries_[at / kLines][at % kLines]);
                    return;
                }
        return;
    }
    CDialogGump::HandleChar(code);
}

void CBookGump::Close() {
    Keep();
    if (writable) {
        for (auto& [number, page] : pages_) {
            if (!page.changed) continue;
            int count = kLines;
            while (count > 0 && page.lines[count - 1].empty()) --count;
            ClientRequests::BookPageText(serial, uint16_t(number),
                                         std::vector<std::string>(page.lines, page.lines + count));
        }
        if (headerChanged_) ClientRequests::BookHeader(serial, title_, author_);
    }
    delete this;
}

// The fields are read in order: serial, writable byte, flag, page count, title and author. A cut
// packet, or a serial that names no known object, opens nothing. A book already open only takes
// the new header. Otherwise a window is made with nothrow, and it owns itself until Close deletes
// it.
void CBookGump::OnOpenPacket(void*, CClientSock&, CPacketReader& p) {
    const uint32_t serial = p.Get32();
    const uint8_t writable = p.Get8();
    const uint8_t flag = p.Get8();
    const uint16_t pages = p.Get16();
    const std::string title = p.GetText(kTitleLength);
    const std::string author = p.GetText(kAuthorLength);
    if (p.Failed()) return;
    if (!CObjectManager::FindObject(serial)) return;
    if (CBookGump* open = Find(serial)) {
        open->SetHeader(title, author);
        open->KeepOnScreen();
        return;
    }
    new (std::nothrow) CBookGump(serial, writable != 0, flag, pages, title, author);
}

// Pages for a book with no open window are dropped unread.
void CBookGump::OnPagesPacket(void*, CClientSock&, CPacketReader& p) {
    const uint32_t serial = p.Get32();
    const uint16_t count = p.Get16();
    if (p.Failed()) return;
    if (CBookGump* open = Find(serial)) open->ReadPages(p, count);
}

// The choice menus and their packet.
#include "ui/MenuGump.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/ZNReport.h"
#include "net/ClientRequests.h"
#include "net/PacketReader.h"
#include "render/ArtDecode.h"
#include "ui/GumpInput.h"
#include "ui/GumpManager.h"

namespace {

// One list-row height spaces the text rows and also sizes the scroll bar, so the bar spans exactly
// the visible rows.
constexpr int kRowHeight = CListRowGump::kHeight;
constexpr uint16_t kSelectedCell = Pix::Make(10, 9, 5);

// Maps a key value into the navigation range of input codes that HandleChar compares against; the
// text menu moves up or down one entry on 0x26 and 0x28.
int Code(int vk) { return GumpInput::kNavigation + vk; }

// Span writer handed to DrawStaticRecord: copies count 16-bit pixels, so the byte count is count *
// 2.
void StoreSpan(uint16_t* dst, const uint16_t* src, int count) { std::memcpy(dst, src, size_t(count) * 2); }

// One picture of the item-picture menu: the item's art, centred and cut to the cell.
class CMenuCellGump : public CGump {
public:
    // A square, single-frame gump of size by size that registers itself with the menu it belongs
    // to; index is its slot in the visible grid, not an entry number.
    CMenuCellGump(int x_, int y_, CGump* parent_, int size, int index_)
        : CGump(x_, y_, parent_, nullptr, 1, size, size), index(index_) {
        name = "menu cell gump";
        AddGump(parent_);
    }
    // Redraws frame 0 for each new graphic; if allocation or the size lookup fails it returns and
    // leaves the frame as it is. Art larger than the cell gets a negative offset and is clipped to
    // the cell: a 60-wide picture in a 44-wide cell starts at x = -8.
    void SetGraphic(uint16_t graphic) {
        if (!AllocFrame(0, width, height)) return;
        const ArtRecord rec = GetStaticArt(graphic);
        int w = 0, h = 0;
        if (!StaticArtSize(rec, &w, &h)) return;
        const Surface dst{FramePixels(0), 0, frames[0].rowPitch, width, height};
        DrawStaticRecord(StoreSpan, rec, dst.Bounds(), (width - w) / 2, (height - h) / 2, dst);
    }
    bool HitTest(int x_, int y_) override { return x_ >= 0 && y_ >= 0 && x_ < width && y_ < height; }
    void Draw(const Rect& clip) override {
        if (!visible) return;
        // The highlight is filled first so the art is drawn over it.
        if (selected) GumpWidgets::FillScreen(ScreenRect(), clip, kSelectedCell);
        DrawFrameImage(clip);
    }
    void OnLButtonDown(int, int) override {
        if (onSelect) onSelect(index);
    }
    // The handler is copied before the call because choosing deletes the menu, which may destroy
    // this cell and its onChoose while the call is still running.
    void OnLButtonDoubleClick(int, int) override {
        if (onChoose) {
            std::function<void(int)> choose = onChoose;
            choose(index);
        }
    }
    int index;
    bool selected = false;
    std::function<void(int)> onSelect, onChoose;
};

}  // namespace

// Layout read in order: 32-bit serial, 16-bit menu id, 8-bit question length and bytes, 8-bit
// entry count, then per entry 16-bit graphic, 16-bit hue, 8-bit text length and bytes. The
// reader's failure flag is checked after each group; on false, out may hold a partial entry list.
bool ReadMenu(CPacketReader& r, MenuData& out) {
    out.serial = r.Get32();
    out.menuId = r.Get16();
    const size_t length = r.Get8();
    const uint8_t* question = r.GetPointer(length);
    const int count = r.Get8();
    if (r.Failed()) return false;
    // strnlen stops at the first zero byte inside the field, so padded text comes out shorter than
    // its length byte.
    out.question.assign(reinterpret_cast<const char*>(question), strnlen(reinterpret_cast<const char*>(question), length));
    out.entries.clear();
    for (int i = 0; i < count; ++i) {
        MenuEntry e;
        e.graphic = r.Get16();
        e.hue = r.Get16();
        const size_t n = r.Get8();
        const uint8_t* text = r.GetPointer(n);
        if (r.Failed()) return false;
        e.text.assign(reinterpret_cast<const char*>(text), strnlen(reinterpret_cast<const char*>(text), n));
        out.entries.push_back(std::move(e));
    }
    return true;
}

// Entries are sent 1-based because 0 is the cancel answer: entry 0 goes out as 1. Out-of-range
// indices send nothing, and the hue is sent only when asked for, otherwise 0.
void MenuChoice::SendChoice(int entry, bool withHue) const {
    if (entry < 0 || entry >= int(data.entries.size())) return;
    const MenuEntry& e = data.entries[size_t(entry)];
    ClientRequests::MenuChoice(data.serial, data.menuId, uint16_t(entry + 1), e.graphic, withHue ? e.hue : 0);
}

void MenuChoice::SendCancel() const { ClientRequests::MenuChoice(data.serial, data.menuId, 0, 0, 0); }

// --- the text menu -----------------------------------------------------------------------------

CTextMenuGump::CTextMenuGump(MenuData d) : CWaitingGump(0, 0, "", nullptr), MenuChoice(std::move(d)) {
    name = "text menu gump";
    const int count = int(data.entries.size());
    // At most kVisibleRows row gumps exist; scrolling refills them rather than making new ones.
    const int shown = std::min(count, kVisibleRows);
    auto* question = new (std::nothrow) CLabelGump(12, 10, this, data.question, kWidth - 24, 0, 0,
                                                   CLabelGump::Fit::Wrap);
    // The rows start below the wrapped question; if the label could not be made, only the margins
    // remain.
    const int top = 10 + (question ? question->height : 0) + 8;
    const bool scrolls = count > kVisibleRows;
    // The rows are narrowed by 20 pixels only when a scroll bar sits beside them.
    const int rowWidth = kWidth - 24 - (scrolls ? 20 : 0);
    if (scrolls) {
        bar_ = new (std::nothrow) CScrollBarGump(12 + rowWidth + 4, top, this, kVisibleRows * kRowHeight);
        if (bar_)
            bar_->onScroll = [this](int first) {
                first_ = first;
                Fill();
            };
    }
    for (int i = 0; i < shown; ++i) {
        auto* row = new (std::nothrow) CListRowGump(12, top + i * kRowHeight, this, rowWidth, i);
        if (!row) continue;
        row->columnX[0] = 6;
        // Rows report their own position; adding first_ gives the entry, so row 2 with first_ = 5
        // is entry 7.
        row->onSelect = [this](int r) { Select(first_ + r); };
        row->onChoose = [this](int r) { Choose(first_ + r); };
        rows.push_back(row);
    }
    const int buttons = top + shown * kRowHeight + 10;
    if (auto* ok = new (std::nothrow) CArtButtonGump(kWidth / 2 - 88, buttons, this, CDialogGump::kButtonArt,
                                                     CDialogGump::kButtonPressedArt, CDialogGump::kButtonLitArt, 1, "OK"))
        ok->onClick = [this] { Choose(selected); };
    if (auto* cancel = new (std::nothrow) CArtButtonGump(kWidth / 2 + 8, buttons, this, CDialogGump::kButtonArt,
                                                         CDialogGump::kButtonPressedArt, CDialogGump::kButtonLitArt, 2,
                                                         "Cancel"))
        cancel->onClick = [this] { Cancel(); };
    SetHeight(buttons + 24 + 12);
    int x0 = 0, y0 = 0;
    // The box, its restore position and its minimized position all start at the same waiting-gump
    // origin.
    CGumpManager::WaitingGumpOrigin(width, height, &x0, &y0);
    x = restoreX = minimizedX = x0;
    y = restoreY = minimizedY = y0;
    Fill();
}

void CTextMenuGump::Fill() {
    const int count = int(data.entries.size());
    // first_ is kept so the last page is full, e.g. 12 entries with 8 visible rows allow first_
    // from 0 to 4.
    first_ = std::clamp(first_, 0, std::max(0, count - kVisibleRows));
    if (bar_) bar_->SetRange(count, kVisibleRows, first_);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int at = first_ + int(i);
        // Rows past the last entry are hidden rather than emptied.
        rows[i]->visible = at < count;
        if (at >= count) continue;
        rows[i]->columns[0] = data.entries[size_t(at)].text;
        rows[i]->selected = at == selected;
    }
    MarkForRedraw();
}

void CTextMenuGump::Select(int entry) {
    if (data.entries.empty()) return;
    selected = std::clamp(entry, 0, int(data.entries.size()) - 1);
    // Scrolls only as far as needed to bring the selection into view.
    if (selected < first_) first_ = selected;
    if (selected >= first_ + kVisibleRows) first_ = selected - kVisibleRows + 1;
    Fill();
}

void CTextMenuGump::Choose(int entry) {
    if (entry < 0 || entry >= int(data.entries.size())) return;
    SendChoice(entry, false);
    // The gump deletes itself, so nothing of it may be touched after Choose or Cancel returns.
    delete this;
}

void CTextMenuGump::Cancel() {
    SendCancel();
    delete this;
}

bool CTextMenuGump::HandleWheel(int steps) { return bar_ && bar_->HandleWheel(steps); }

void CTextMenuGump::HandleChar(int code) {
    if (code == Code(0x26)) Select(selected - 1);
    else if (code == Code(0x28)) Select(selected + 1);
    else if (code == GumpInput::kEnter) Choose(selected);
    else if (code == GumpInput::kEscape) Cancel();
}

// --- the item-picture menu ------------------------------------------------------------------

namespace {
constexpr int kGridTop = 40;
int GridWidth() { return CItemMenuGump::kColumns * CItemMenuGump::kCell; }
// Left margin, the grid, 24 pixels for a scroll bar and a right margin; the width is the same
// whether or not the bar is made.
int MenuWidth() { return 12 + GridWidth() + 24 + 12; }
int MenuHeight() { return kGridTop + CItemMenuGump::kVisibleRows * CItemMenuGump::kCell + 70; }
}  // namespace

CItemMenuGump::CItemMenuGump(MenuData d)
    : CDialogGump(100, 100, MenuWidth(), MenuHeight()), MenuChoice(std::move(d)) {
    name = "item menu gump";
    AddLabel(12, 12, data.question, GridWidth(), 0, CLabelGump::Fit::Ellipsis);
    const int count = int(data.entries.size());
    // Rounds up, so 10 entries in 4 columns need 3 rows.
    const int rowsNeeded = (count + kColumns - 1) / kColumns;
    if (rowsNeeded > kVisibleRows) {
        bar_ = new (std::nothrow) CScrollBarGump(12 + GridWidth() + 6, kGridTop, this, kVisibleRows * kCell);
        if (bar_)
            bar_->onScroll = [this](int first) {
                firstRow_ = first;
                Fill();
            };
    }
    // Only one screenful of cells is made; Fill reuses them for later rows.
    for (int i = 0; i < std::min(count, kColumns * kVisibleRows); ++i) {
        auto* cell = new (std::nothrow) CMenuCellGump(12 + (i % kColumns) * kCell, kGridTop + (i / kColumns) * kCell,
                                                      this, kCell, i);
        if (!cell) continue;
        cell->onSelect = [this](int c) {
            // A cell's slot maps to entry firstRow_ * kColumns + slot, and the press also takes
            // focus so the keys reach this menu.
            Select(firstRow_ * kColumns + c);
            CGumpManager::SetFocus(this);
        };
        cell->onChoose = [this](int c) { Choose(firstRow_ * kColumns + c); };
        cells.push_back(cell);
    }
    const int below = kGridTop + kVisibleRows * kCell + 6;
    // The text of the selected entry is shown in this label under the grid.
    text_ = AddLabel(12, below, "", GridWidth(), 0, CLabelGump::Fit::Ellipsis);
    AddButton(width - 184, below + 22, "OK", [this] { Choose(selected); });
    AddButton(width - 96, below + 22, "Cancel", [this] { Cancel(); });
    Fill();
    CGumpManager::SetFocus(this);
}

void CItemMenuGump::Fill() {
    const int count = int(data.entries.size());
    const int rowsNeeded = (count + kColumns - 1) / kColumns;
    // Same clamp as the text menu, counted in grid rows instead of entries.
    firstRow_ = std::clamp(firstRow_, 0, std::max(0, rowsNeeded - kVisibleRows));
    if (bar_) bar_->SetRange(rowsNeeded, kVisibleRows, firstRow_);
    for (size_t i = 0; i < cells.size(); ++i) {
        auto* cell = static_cast<CMenuCellGump*>(cells[i]);
        const int at = firstRow_ * kColumns + int(i);
        cell->visible = at < count;
        if (at >= count) continue;
        cell->SetGraphic(data.entries[size_t(at)].graphic);
        cell->selected = at == selected;
    }
    // The label is blanked when the selection is not one of the entries.
    if (text_) text_->SetText(selected < count ? data.entries[size_t(selected)].text : "");
    MarkForRedraw();
}

void CItemMenuGump::Select(int entry) {
    if (data.entries.empty()) return;
    selected = std::clamp(entry, 0, int(data.entries.size()) - 1);
    // Scrolling follows the selection's row, so the first shown row moves by whole rows.
    const int row = selected / kColumns;
    if (row < firstRow_) firstRow_ = row;
    if (row >= firstRow_ + kVisibleRows) firstRow_ = row - kVisibleRows + 1;
    Fill();
}

void CItemMenuGump::Choose(int entry) {
    if (entry < 0 || entry >= int(data.entries.size())) return;
    SendChoice(entry, true);
    delete this;
}

void CItemMenuGump::Cancel() {
    SendCancel();
    delete this;
}

bool CItemMenuGump::HandleWheel(int steps) { return bar_ && bar_->HandleWheel(steps); }

void CItemMenuGump::HandleChar(int code) {
    // Left and right move by one entry, up and down by one grid row; any other code goes to the
    // dialog's own handling.
    if (code == Code(0x25)) Select(selected - 1);
    else if (code == Code(0x27)) Select(selected + 1);
    else if (code == Code(0x26)) Select(selected - kColumns);
    else if (code == Code(0x28)) Select(selected + kColumns);
    else CDialogGump::HandleChar(code);
}

// --- the packet ------------------------------------------------------------------------------

namespace MenuPackets {

// Chooses the form from the first entry only: a nonzero graphic there makes the picture menu,
// which places itself and takes focus; otherwise the text menu is shown as a waiting gump. If
// allocation fails no menu appears and no answer is sent.
void Menu(CClientSock&, CPacketReader& r) {  // 0x7C
    MenuData data;
    if (!ReadMenu(r, data)) {
        // The report gives the whole packet length; the malformed menu is neither shown nor
        // answered.
        ZNReport::warning("MenuPackets: a choice menu of %zu bytes is short; it is dropped.\n", r.Length());
        return;
    }
    if (!data.entries.empty() && data.entries[0].graphic != 0) {
        new (std::nothrow) CItemMenuGump(std::move(data));
        return;
    }
    CGumpManager::ShowWaitingGump(new (std::nothrow) CTextMenuGump(std::move(data)));
}

}  // namespace MenuPackets

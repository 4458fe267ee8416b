// The dialog controls: label, nine-piece background, art button, toggle, text entry, dialog.
#include "ui/GumpWidgets.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "render/ArtDecode.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/GumpImages.h"
#include "render/Spans.h"
#include "ui/GumpInput.h"
#include "ui/GumpManager.h"

namespace {

// Frame images keep the art's 5-5-5 pixels; the frame copy converts them.
void StoreSpan(uint16_t* dst, const uint16_t* src, int count) { std::memcpy(dst, src, size_t(count) * 2); }

// Intersects the rectangle with the caller's clip and then with the whole screen, so the result
// can be empty and callers test for that before drawing.
Rect ScreenClip(const Rect& r, const Rect& clip) {
    return r.Intersect(clip).Intersect({0, 0, ScreenWidth(), ScreenHeight()});
}

// Starts from 0 so a size the call does not fill reads as 0; callers then raise it to at least 1
// where a control needs a size.
int ArtWidth(int art) {
    int w = 0, h = 0;
    GumpArtSize(art, &w, &h);
    return w;
}
int ArtHeight(int art) {
    int w = 0, h = 0;
    GumpArtSize(art, &w, &h);
    return h;
}

// Colours of the plain text field: a gold frame around a dark inside, on which the fonts'
// light glyphs read well.
constexpr uint16_t kFieldBorder = Pix::Make(20, 17, 8);
// The dark inside of the plain field frame drawn when the text entry art cannot be stretched.
constexpr uint16_t kFieldInside = Pix::Make(3, 3, 4);
// The highlight behind a selected list row, filled straight into the screen by CListRowGump::Draw.
constexpr uint16_t kSelectedRow = Pix::Make(10, 9, 5);

}  // namespace

// Clips to both the clip and the screen, then writes the colour one pixel at a time with the copy
// span inside each piece that does not cross the ring's wrap.
void GumpWidgets::FillScreen(const Rect& rect, const Rect& clip, uint16_t colour) {
    const Rect r = ScreenClip(rect, clip);
    if (r.Empty()) return;
    const SpanFn span = GetSpan(SpanKind::Copy);
    ForScreenPieces(r, [&](const Surface& s, const Rect& p) {
        for (int y = p.top; y < p.bottom; ++y)
            for (int x = p.left; x < p.right; ++x) span(s.At(x, y), &colour, 1);
    });
}

// --- label ----------------------------------------------------------------------------------

CLabelGump::CLabelGump(int x_, int y_, CGump* parent_, std::string_view text, int w, int h, int hue_, Fit fit_,
                       int font_)
    : CGump(x_, y_, parent_, nullptr, 1, std::max(1, w), std::max(1, h)), hue(hue_), font(font_), fit(fit_) {
    // The base constructor already raised width and height to at least 1, so a height of 1 or less
    // here means no height was given.
    name = "label gump";
    SetText(text);
    // Linked only when a parent is given; the text and height are settled before the label joins
    // its parent.
    if (parent_) AddGump(parent_);
}

// The text is cut to Font::kMaxText characters before it is measured.
void CLabelGump::SetText(std::string_view text) {
    text_.assign(text.substr(0, std::min<size_t>(text.size(), Font::kMaxText)));
    // A label made without a height takes the height of its text.
    const int needed = fit == Fit::Wrap ? FontManager::CalcInfoWrap(font, text_, width).height
                                        : MeasureLine(font, text_).height;
    // Only a height still at 1 or less grows. A label made with height 0 starts at 1, takes, say,
    // 14 from its first text, and keeps 14 for any later text, longer or shorter.
    if (height <= 1 && needed > 0) height = needed;
}

// Draws straight into the screen pieces at the label's screen origin. Nothing is drawn when the
// label is hidden or empty.
void CLabelGump::Draw(const Rect& clip) {
    if (!visible || text_.empty()) return;
    const Rect r = ScreenClip(ScreenRect(), clip);
    if (r.Empty()) return;
    int sx = 0, sy = 0;
    GumpToScreenCoords(&sx, &sy);
    GumpWidgets::ForScreenPieces(r, [&](const Surface& s, const Rect& p) {
        switch (fit) {
        case Fit::Wrap: FontManager::DrawstringBuf(sx, sy, font, hue, text_, width, s, p, 0, 0, centred); break;
        case Fit::Ellipsis: FontManager::DrawStringBufEllips(sx, sy, font, hue, text_, s, p); break;
        case Fit::Clip: {
            // Centring a 40-pixel text in a 100-pixel label gives x0 = sx + 30. A text wider than
            // the label starts left of sx, and the clip cuts it. Only the Wrap and Clip fits use
            // centred.
            const int x0 = centred ? sx + (width - TextWidth(font, text_)) / 2 : sx;
            DrawText(font, x0, sy, hue, text_, s, p);
            break;
        }
        }
    });
}

// --- nine-piece background ------------------------------------------------------------------

CResizePicGump::CResizePicGump(int x_, int y_, CGump* parent_, int base_, int w, int h)
    : CGump(x_, y_, parent_, nullptr, 1, w, h), base(base_) {
    name = "resizepic gump";
    // The background is composed once, into frame 0, with StoreSpan. The frame therefore keeps the
    // art's raw 5-5-5 pixels.
    if (!AllocFrame(0, w, h)) return;
    // The box and the clip are both the whole frame, so every tile that fits is drawn.
    const Surface dst{FramePixels(0), 0, frames[0].rowPitch, w, h};
    GumpWidgets::DrawNinePiece(StoreSpan, dst, base, dst.Bounds(), dst.Bounds());
    if (parent_) AddGump(parent_);
}

// Column widths come from the top row's pieces (base, base + 1, base + 2) and row heights from the
// left column's (base, base + 3, base + 6). A box 100 wide with corners 10 and 12 gets columns
// [0,10), [10,88) and [88,100).
void GumpWidgets::DrawNinePiece(SpanFn span, const Surface& dst, int base, const Rect& box, const Rect& clip,
                                SpanFn overBlank) {
    const Rect visible = box.Intersect(clip).Intersect(dst.Bounds());
    if (visible.Empty()) return;
    int cw[3], rh[3];
    for (int i = 0; i < 3; ++i) {
        cw[i] = ArtWidth(base + i);
        rh[i] = ArtHeight(base + 3 * i);
    }
    // Columns: left corner width, the tiled middle, the right corner width; rows likewise.
    const int colX[3] = {box.left, box.left + cw[0], box.right - cw[2]};
    const int colEnd[3] = {box.left + cw[0], box.right - cw[2], box.right};
    const int rowY[3] = {box.top, box.top + rh[0], box.bottom - rh[2]};
    const int rowEnd[3] = {box.top + rh[0], box.bottom - rh[2], box.bottom};
    // Corners wider or taller than the box overlap the pieces beside them.
    if (!span && overBlank && colEnd[0] <= colX[2] && rowEnd[0] <= rowY[2]) span = overBlank;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const int art = base + row * 3 + col;
            const ArtRecord rec = GetGumpArt(art);
            int pw = 0, ph = 0;
            // Missing or zero-sized pieces are skipped. The tile loops step by the piece size and
            // would not advance on 0.
            if (!GumpRecordSize(rec, &pw, &ph) || pw <= 0 || ph <= 0) continue;
            const Rect piece{colX[col], rowY[row], colEnd[col], rowEnd[row]};
            const Rect cell = piece.Intersect(visible);
            if (cell.Empty()) continue;
            // The first tile that reaches into the visible part of the cell.
            const int y0 = piece.top + (cell.top - piece.top) / ph * ph;
            const int x0 = piece.left + (cell.left - piece.left) / pw * pw;
            // The piece is looked up once for all its tiles.
            const GumpImage image = GumpImages::Decoded(rec);
            // A decoded image is drawn with the given span, or with CopyOpaquePixels when there is
            // none. Without a decoded image, the record is drawn through the span, or run by run
            // when the span is null.
            const SpanFn write = span ? span : CopyOpaquePixels;
            for (int y = y0; y < cell.bottom; y += ph)
                for (int x = x0; x < cell.right; x += pw) {
                    if (image) DrawGumpImage(write, image.pixels, image.width, image.height, cell, x, y, dst);
                    else if (span) DrawGumpRecord(span, rec, cell, x, y, dst);
                    else DrawGumpRecordRuns(rec, cell, x, y, dst);
                }
        }
}

// --- button ---------------------------------------------------------------------------------

CArtButtonGump::CArtButtonGump(int x_, int y_, CGump* parent_, int normalArt, int pressedArt, int litArt, int number,
                               std::string_view caption)
    : CButtonGump(x_, y_, parent_, std::max(1, ArtWidth(normalArt)), std::max(1, ArtHeight(normalArt)), number, 3) {
    // The button takes the normal art's size, at least 1 by 1. Its three frames are normal,
    // pressed and lit, in the order of State.
    name = "art button gump";
    const int arts[3] = {normalArt, pressedArt, litArt};
    for (int i = 0; i < frameCount; ++i) LoadArtIntoFrame(*this, i, arts[i]);
    gumpArtId = -1;  // hit on the frame's own pixels
    if (parent_) AddGump(parent_);
    if (!caption.empty()) {
        // The caption is a child label as wide as the button, so it draws over the button. Its
        // HitTest is false, so clicks on it reach the button.
        auto* label = new CLabelGump(0, 0, this, caption, width);
        label->centred = true;
        // Centres the caption vertically: a 20-high button with a 14-high label puts it at y = 3.
        label->y = (height - label->height) / 2;
    }
}

// A disabled button ignores the press entirely. held_ records that the press began on this button.
void CArtButtonGump::OnLButtonDown(int, int) {
    if (!enabled) return;
    held_ = true;
    currentFrame = kPressed;
}

void CArtButtonGump::OnLButtonUp(int px, int py) {
    const bool wasHeld = held_;
    held_ = false;
    // px and py are local to the button. A release inside shows the lit frame, and one outside
    // shows the normal frame.
    currentFrame = px >= 0 && py >= 0 && px < width && py < height ? kLit : kNormal;
    // A click needs both the press and the release on this button while it is enabled. A press
    // elsewhere and a release here only lights the button.
    if (wasHeld && enabled && currentFrame == kLit) Click();
}

void CArtButtonGump::Click() {
    if (!enabled) return;
    // The action may close the dialog and with it this button: nothing of the button is
    // touched after it.
    if (onClick) {
        std::function<void()> action = onClick;
        action();
    } else if (parent) {
        // Without onClick, the button number goes to the parent. A button with no parent does
        // nothing on a click.
        parent->HandleButtonPress(buttonNumber);
    }
}

void CArtButtonGump::HandleMouseMove(int x_, int y_) {
    CGump::HandleMouseMove(x_, y_);
    // Hovering lights only an enabled button that is not held, so a held button keeps its pressed
    // frame while the mouse moves.
    if (enabled && !held_) currentFrame = kLit;
}

void CArtButtonGump::HandleMouseMoveAway() {
    CGump::HandleMouseMoveAway();
    // A held button stays pressed after the mouse leaves. OnLButtonUp then decides its frame.
    if (!held_) currentFrame = kNormal;
}

// --- toggle ---------------------------------------------------------------------------------

CToggleGump::CToggleGump(int x_, int y_, CGump* parent_, int offArt, int onArt, bool on, int group_)
    : CGump(x_, y_, parent_, nullptr, 2, std::max(1, ArtWidth(offArt)), std::max(1, ArtHeight(offArt))),
      group(group_) {
    name = "toggle gump";
    LoadArtIntoFrame(*this, 0, offArt);
    LoadArtIntoFrame(*this, 1, onArt);
    // The current frame is the state itself: 0 for off, 1 for on, the same test On() makes.
    currentFrame = on ? 1 : 0;
    if (parent_) AddGump(parent_);
}

// Only changes the frame; the parent is not told.
void CToggleGump::Set(bool on) { currentFrame = on ? 1 : 0; }

void CToggleGump::OnLButtonDown(int, int) {
    if (group > 0) {
        // Clicking a radio button that is already on does nothing, and the parent is not told.
        if (On()) return;
        // Only siblings that are toggles of the same group are cleared, through Set, so they do
        // not notify the parent themselves.
        for (CGump* g = parent ? parent->firstChild : nullptr; g; g = g->next)
            if (g != this && g->IsToggleControlGump() && static_cast<CToggleGump*>(g)->group == group)
                static_cast<CToggleGump*>(g)->Set(false);
        Set(true);
    } else {
        Set(!On());
    }
    // The parent hears only about the clicked control, after the whole group has been updated.
    if (parent) parent->HandleChildToggled(this);
}

// --- text entry -----------------------------------------------------------------------------

namespace {

// Fills a w x h image from one piece of art of any size: its kEdge-pixel border keeps its
// size at the image's edges (corners as they are, edges repeated along), and its inside is
// repeated over the image's inside. False when the art is missing or too small for the rule.
bool StretchArtInto(const Surface& dst, int art) {
    // The art must be more than 2 * kEdge pixels in both directions. A 20 by 20 art has a 12 by 12
    // inside that is repeated.
    constexpr int kEdge = 4;
    const ArtRecord rec = GetGumpArt(art);
    int aw = 0, ah = 0;
    if (!GumpRecordSize(rec, &aw, &ah) || aw <= 2 * kEdge || ah <= 2 * kEdge) return false;
    const int w = dst.width, h = dst.height;
    // Source spans of the art and the destination spans they cover, per axis.
    const int srcX[3] = {0, kEdge, aw - kEdge}, srcW[3] = {kEdge, aw - 2 * kEdge, kEdge};
    const int srcY[3] = {0, kEdge, ah - kEdge}, srcH[3] = {kEdge, ah - 2 * kEdge, kEdge};
    // For a 100-wide field, the columns are [0,4), [4,96) and [96,100). A field narrower than 2 *
    // kEdge leaves its middle column empty, and that cell is skipped.
    const int dstX[3] = {0, kEdge, w - kEdge}, dstEndX[3] = {kEdge, w - kEdge, w};
    const int dstY[3] = {0, kEdge, h - kEdge}, dstEndY[3] = {kEdge, h - kEdge, h};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const Rect cell = Rect{dstX[col], dstY[row], dstEndX[col], dstEndY[row]}.Intersect(dst.Bounds());
            if (cell.Empty()) continue;
            // The art is drawn shifted so that its piece lands on each tile of the cell.
            for (int y = cell.top; y < cell.bottom; y += srcH[row])
                for (int x = cell.left; x < cell.right; x += srcW[col]) {
                    // Each tile is cut to the cell, so the last tile of a row or column may be
                    // partial.
                    const Rect tile = Rect{x, y, x + srcW[col], y + srcH[row]}.Intersect(cell);
                    // Drawing the whole art at x - srcX clips it to the one piece. For the middle
                    // column, srcX 4 and srcW 12, a tile at x = 16 places the art at 12, so art
                    // columns 4..15 land on 16..27.
                    DrawGumpRecord(StoreSpan, rec, tile, x - srcX[col], y - srcY[row], dst);
                }
        }
    return true;
}

}  // namespace

// Frame 0 is the unfocused background and frame 1 the focused one. Each tries its art first and
// otherwise gets the plain frame.
CTextEntryGump::CTextEntryGump(int x_, int y_, CGump* parent_, int w, int h, int maxLength_, bool masked_, int font_)
    : CGump(x_, y_, parent_, nullptr, 2, w, h), maxLength(maxLength_), masked(masked_), font(font_) {
    name = "text entry gump";
    const int arts[2] = {kArt, kFocusedArt};
    for (int i = 0; i < frameCount; ++i) {
        // A frame that cannot be allocated is left as it is, and the other frame is still built.
        if (!AllocFrame(i, w, h)) continue;
        if (StretchArtInto(Surface{FramePixels(i), 0, frames[i].rowPitch, w, h}, arts[i])) continue;
        // Without the art: a plain frame around a dark inside.
        uint16_t* image = FramePixels(i);
        const int rowPitch = frames[i].rowPitch;
        // A one-pixel kFieldBorder ring around a kFieldInside fill.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image[size_t(y) * rowPitch + x] =
                    x == 0 || y == 0 || x == w - 1 || y == h - 1 ? kFieldBorder : kFieldInside;
    }
    // Both strings never grow past maxLength, so with this capacity, typing and masking do not
    // reallocate.
    text_.reserve(size_t(std::max(0, maxLength)));
    shown_.reserve(size_t(std::max(0, maxLength)));
    if (parent_) AddGump(parent_);
}

bool CTextEntryGump::HitTest(int px, int py) { return px >= 0 && py >= 0 && px < width && py < height; }

// TakeFocus and FinishFocus only swap the background frame. The caret follows the manager's focus
// pointer instead.
bool CTextEntryGump::Focused() const { return CGumpManager::focus == this; }

void CTextEntryGump::TakeFocus() { currentFrame = 1; }

void CTextEntryGump::FinishFocus() { currentFrame = 0; }

void CTextEntryGump::OnLButtonDown(int, int) {
    // The focus is set before the parent hears the press.
    CGumpManager::SetFocus(this);
    if (parent) parent->HandleChildPressed(this);
}

// Drops any character without a glyph and everything past maxLength. With maxLength 3, "abcd"
// becomes "abc".
void CTextEntryGump::SetText(std::string_view text) {
    text_.clear();
    for (char c : text)
        if (int(text_.size()) < maxLength && GlyphExists(font, uint8_t(c))) text_ += c;
    Shown();
}

// Rebuilds the drawn string after every change to text_.
void CTextEntryGump::Shown() {
    if (masked) shown_.assign(text_.size(), '*');
    else shown_ = text_;
}

void CTextEntryGump::HandleChar(int code) {
    switch (code) {
    // Backspace on an empty field keeps it empty but still rebuilds shown_.
    case GumpInput::kBackspace:
        if (!text_.empty()) text_.pop_back();
        Shown();
        return;
    // Tab, Enter and Escape leave the text unchanged and go to the parent. With no parent they are
    // dropped.
    case GumpInput::kTab:
        if (parent) parent->HandleTabKey();
        return;
    case GumpInput::kEnter:
        if (parent) parent->HandleEnterKey();
        return;
    case GumpInput::kEscape:
        if (parent) parent->HandleEscapeKey();
        return;
    default: break;
    }
    // Codes below Font::kFirstCode, above 255, or without a glyph are ignored. A full field
    // ignores the rest.
    if (code < Font::kFirstCode || code > 255 || !GlyphExists(font, code)) return;
    if (int(text_.size()) >= maxLength) return;
    text_ += char(uint8_t(code));
    Shown();
}

void CTextEntryGump::CaretPosition(int* cx, int* cy) const {
    int x = 0, y = 0;
    // The wrap width 1 << 20 keeps the measured end on one line. An empty field puts the caret at
    // (kPad, 2), where the text starts.
    if (!shown_.empty()) FontManager::GetStringWrapEndXY(font, int(shown_.size()), shown_, 1 << 20, &x, &y);
    *cx = kPad + x;
    *cy = y + 2;
}

void CTextEntryGump::Draw(const Rect& clip) {
    if (!visible) return;
    DrawFrameImage(clip);
    int sx = 0, sy = 0;
    GumpToScreenCoords(&sx, &sy);
    // The text keeps inside the frame's border.
    const Rect inside = ScreenClip(Rect{sx + 1, sy + 1, sx + width - 1, sy + height - 1}, clip);
    if (inside.Empty()) return;
    if (!shown_.empty())
        GumpWidgets::ForScreenPieces(inside, [&](const Surface& s, const Rect& p) {
            DrawText(font, sx + kPad, sy + 2, hue, shown_, s, p);
        });
    if (Focused()) {
        int cx = 0, cy = 0;
        CaretPosition(&cx, &cy);
        // The caret is one pixel wide, just after the text, running from 2 pixels below the top to
        // 2 above the bottom.
        GumpWidgets::FillScreen({sx + cx, sy + 2, sx + cx + 1, sy + height - 2}, inside, kCaretColour);
    }
}

// --- list row -------------------------------------------------------------------------------

CListRowGump::CListRowGump(int x_, int y_, CGump* parent_, int w, int index_)
    : CGump(x_, y_, parent_, nullptr, 1, w, kHeight), index(index_) {
    // Every row has the fixed kHeight, whatever its width.
    name = "list row gump";
    if (parent_) AddGump(parent_);
}

void CListRowGump::Draw(const Rect& clip) {
    if (!visible) return;
    int sx = 0, sy = 0;
    GumpToScreenCoords(&sx, &sy);
    // The highlight is filled before the text so the text reads on top of it.
    if (selected) GumpWidgets::FillScreen(ScreenRect(), clip, kSelectedRow);
    const Rect r = ScreenClip(ScreenRect(), clip);
    GumpWidgets::ForScreenPieces(r, [&](const Surface& s, const Rect& p) {
        for (int i = 0; i < 3; ++i)
            if (!columns[i].empty()) DrawText(GumpWidgets::kFont, sx + columnX[i], sy + 2, hue, columns[i], s, p);
    });
}

void CListRowGump::OnLButtonDown(int, int) {
    if (onSelect) onSelect(index);
}

void CListRowGump::OnLButtonDoubleClick(int, int) {
    // Choosing may close the list and this row with it.
    if (onChoose) {
        std::function<void(int)> choose = onChoose;
        // The callback is copied first, so it can still run to its end if it deletes this row.
        choose(index);
    }
}

// --- scroll bar -----------------------------------------------------------------------------

CScrollBarGump::CScrollBarGump(int x_, int y_, CGump* parent_, int h)
    : CGump(x_, y_, parent_, nullptr, 1, std::max({1, ArtWidth(kUpArt), ArtWidth(kTrackArt)}), h),
      arrowHeight(ArtHeight(kUpArt)), thumbHeight(ArtHeight(kThumbArt)) {
    name = "scroll bar gump";
    // The arrows and the track are one image; the thumb moves and is drawn over it.
    if (AllocFrame(0, width, h)) {
        const Surface dst{FramePixels(0), 0, frames[0].rowPitch, width, h};
        const ArtRecord track = GetGumpArt(kTrackArt);
        int tw = 0, th = 0;
        if (GumpRecordSize(track, &tw, &th) && th > 0) {
            // The track fills only the span between the two arrows; each tile drawn at y is
            // clipped to it.
            const Rect between{0, arrowHeight, width, h - ArtHeight(kDownArt)};
            for (int y = between.top; y < between.bottom; y += th) DrawGumpRecord(StoreSpan, track, between, 0, y, dst);
        }
        // The arrows are drawn last, over any track at the ends.
        DrawGumpRecord(StoreSpan, GetGumpArt(kUpArt), dst.Bounds(), 0, 0, dst);
        DrawGumpRecord(StoreSpan, GetGumpArt(kDownArt), dst.Bounds(), 0, h - ArtHeight(kDownArt), dst);
    }
    if (parent_) AddGump(parent_);
}

// Sets the range without calling onScroll. For count 50 and shown 10, Last() is 40 and first is
// clamped to 0..40.
void CScrollBarGump::SetRange(int count, int shown, int first) {
    count_ = std::max(0, count);
    shown_ = std::max(1, shown);
    first_ = std::clamp(first, 0, Last());
}

int CScrollBarGump::ThumbY() const {
    // For height 200, arrows 20 and thumb 20, travel is 140. First 20 of Last 40 then puts the
    // thumb at 20 + 140 * 20 / 40 = 90. With nothing to scroll, the thumb stays just below the up
    // arrow.
    const int travel = height - 2 * arrowHeight - thumbHeight;
    return arrowHeight + (Last() > 0 && travel > 0 ? travel * first_ / Last() : 0);
}

bool CScrollBarGump::HandleWheel(int steps) {
    const int before = first_;
    ScrollTo(first_ + steps);
    // True only when the first item moved. At either end it returns false.
    return first_ != before;
}

void CScrollBarGump::ScrollTo(int first) {
    first = std::clamp(first, 0, Last());
    // onScroll fires only on a real change, after first_ is updated.
    if (first == first_) return;
    first_ = first;
    if (onScroll) onScroll(first_);
}

void CScrollBarGump::OnLButtonDown(int, int py) {
    // The top and bottom arrowHeight pixels act as the arrows; each moves by one item.
    if (py < arrowHeight) return ScrollTo(first_ - 1);
    if (py >= height - arrowHeight) return ScrollTo(first_ + 1);
    const int top = ThumbY();
    // Clicks on the track above or below the thumb page by the number of shown items. A press on
    // the thumb starts a drag instead.
    if (py < top) return ScrollTo(first_ - shown_);
    if (py >= top + thumbHeight) return ScrollTo(first_ + shown_);
    dragging_ = true;
    grab_ = py - top;
}

void CScrollBarGump::HandleCapturedMouseMove(int, int py) {
    if (!dragging_) return;
    const int travel = height - 2 * arrowHeight - thumbHeight;
    if (travel <= 0) return;
    // The thumb's intended top within the track, kept inside 0..travel.
    const int along = std::clamp(py - grab_ - arrowHeight, 0, travel);
    // The nearest position to where the thumb is.
    ScrollTo((along * Last() + travel / 2) / travel);
}

void CScrollBarGump::Draw(const Rect& clip) {
    if (!visible) return;
    DrawFrameImage(clip);
    int sx = 0, sy = 0;
    GumpToScreenCoords(&sx, &sy);
    const Rect r = ScreenClip(ScreenRect(), clip);
    const SpanFn span = GetSpan(SpanKind::CopyTransparent);
    // The thumb moves, so it is drawn fresh on every Draw, with the transparent span over the
    // composed arrows and track.
    GumpWidgets::ForScreenPieces(r, [&](const Surface& s, const Rect& p) { DrawGump(span, kThumbArt, p, sx, sy + ThumbY(), s); });
}

// --- dialog ---------------------------------------------------------------------------------

CDialogGump::CDialogGump(int x_, int y_, int w, int h, int background) : CGump(x_, y_, nullptr, nullptr, 1, w, h) {
    name = "dialog gump";
    // A dialog has no parent and is linked top-level.
    AddGump(nullptr);
    // Made before any other child, so it lies beneath them. A negative background gives no
    // background at all.
    if (background >= 0) new CResizePicGump(0, 0, this, background, w, h);
}

// Only Tab, Enter and Escape are handled here; any other key is ignored.
void CDialogGump::HandleChar(int code) {
    switch (code) {
    case GumpInput::kTab: HandleTabKey(); break;
    case GumpInput::kEnter: OnEnter(); break;
    case GumpInput::kEscape: OnEscape(); break;
    default: break;
    }
}

void CDialogGump::HandleTabKey() {
    // Fields in the order they were made: children are linked topmost first, so the walk
    // goes from the last child up.
    CGump* firstEntry = nullptr;
    bool afterFocus = false;
    // With fields A, B and C made in that order, focus on B moves to C, and focus on C wraps to A.
    // No focused field also goes to A. Hidden fields and non-fields are skipped.
    for (CGump* g = lastChild; g; g = g->previous) {
        if (!g->IsInputControlGump() || !g->visible) continue;
        if (!firstEntry) firstEntry = g;
        if (afterFocus) {
            CGumpManager::SetFocus(g);
            return;
        }
        if (g == CGumpManager::focus) afterFocus = true;
    }
    if (firstEntry) CGumpManager::SetFocus(firstEntry);
}

void CDialogGump::FocusFirstEntry() {
    // If there is no visible field, the focus is left as it is.
    for (CGump* g = lastChild; g; g = g->previous)
        if (g->IsInputControlGump() && g->visible) {
            CGumpManager::SetFocus(g);
            return;
        }
}

CLabelGump* CDialogGump::AddLabel(int x_, int y_, std::string_view text, int w, int hue, CLabelGump::Fit fit) {
    // The height of 0 makes the label take the height of its text.
    return new CLabelGump(x_, y_, this, text, w, 0, hue, fit);
}

CTextEntryGump* CDialogGump::AddEntry(int x_, int y_, int w, int maxLength, bool masked) {
    // A line of "Ag" 13 high gives an 18-high field; anything shorter still gets 16.
    const int h = std::max(16, MeasureLine(GumpWidgets::kFont, "Ag").height + 5);
    return new CTextEntryGump(x_, y_, this, w, h, maxLength, masked);
}

CArtButtonGump* CDialogGump::AddButton(int x_, int y_, std::string_view caption, std::function<void()> onClick) {
    // AddButton's buttons all carry button number 0; the action set next is what they run.
    auto* b = new CArtButtonGump(x_, y_, this, kButtonArt, kButtonPressedArt, kButtonLitArt, 0, caption);
    b->onClick = std::move(onClick);
    return b;
}

CMessageGump::CMessageGump(const char* text) : CDialogGump(0, 0, 240, 90) {
    name = "message gump";
    int gx = 0, gy = 0;
    // Placed only after the base constructor, once the size is known.
    CGumpManager::WaitingGumpOrigin(width, height, &gx, &gy);
    x = gx;
    y = gy;
    AddLabel(16, 16, text, width - 32, 0, CLabelGump::Fit::Wrap);
    // The OK button is centred on the 80-pixel span (width - 80) / 2 = 80 from the left. Its
    // action deletes the dialog, which Click allows by running a copy of it.
    AddButton((width - 80) / 2, height - 36, "OK", [this] { delete this; });
}

// The nothrow new yields null instead of throwing when memory is short.
CMessageGump* CMessageGump::Show(const char* text) { return new (std::nothrow) CMessageGump(text); }

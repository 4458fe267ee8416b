// The journal window: its view of the journal (top entry and offset), the thumb, arrows,
// paging, follow button, resize and minimize, and the window image composed from gump art.
#include "ui/TextGump.h"

#include <algorithm>
#include <new>

#include "platform/Clock.h"
#include "platform/Services.h"
#include "render/ArtDecode.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/TextManager.h"
#include "render/UnicodeFont.h"
#include "ui/GumpInput.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "ui/MouseManager.h"

namespace {

// Values passed to HandleButtonPress by the window's buttons.
enum ButtonId { kMinimize = 1, kFollow = 2, kUp = 3, kDown = 4 };
enum class Kind { Plain, Toggle, Repeat, Resize };

// The double-click time when the platform does not say (as the mouse manager's default).

constexpr int kRepeatAfter = 5;

// 0 when GumpArtSize leaves the size untouched, which ComposeTiledBackground and the constructor
// rely on for missing art.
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

// A tick hook set in the gump manager takes precedence over the platform clock.
uint32_t Now() {
    if (auto tick = CGumpManager::Hooks().tickCount) return tick();
    return platform::GetClock().TickCount();
}

// Art pixels over what the image holds already: transparent pixels leave it as it is.
void OverSpan(uint16_t* dst, const uint16_t* src, int count) {
    for (int i = 0; i < count; ++i)
        if (src[i]) dst[i] = src[i];
}

// A surface over the frame's own pixels and row pitch, so art is drawn straight into the window
// image.
Surface FrameSurface(const CGump& g, int frame) {
    return Surface{g.FramePixels(frame), 0, g.frames[frame].rowPitch, g.FrameWidth(frame), g.FrameHeight(frame)};
}

// Draws an art record through OverSpan, so its zero pixels leave the image below showing.
void Blit(const Surface& s, int art, int x, int y, const Rect& clip) {
    DrawGumpRecord(OverSpan, GetGumpArt(art), clip, x, y, s);
}

// The thumb: dragged along its track, it reports its place to the window.
class JournalThumb : public CGump {
public:
    // The thumb takes its art's size when the art loads and otherwise stays 1 by 1.
    JournalThumb(int x_, int y_, CTextGump* owner) : CGump(x_, y_, owner, nullptr, 1, 1, 1) {
        name = "thumb gump";
        if (LoadArtIntoFrame(*this, 0, CTextGump::kThumbArt)) {
            width = FrameWidth(0);
            height = FrameHeight(0);
        }
        gumpArtId = CTextGump::kThumbArt;
    }
    bool IsThumbGump() const override { return true; }
    // The press point inside the thumb is kept so the thumb does not jump to put its top under the
    // cursor.
    void OnLButtonDown(int, int ly) override { grab = ly; }
    void HandleCapturedMouseMove(int, int ly) override {
        auto* w = static_cast<CTextGump*>(parent);
        // New top is the current top plus the move past the grab point, clamped to the track; e.g.
        // track 72 to 172, thumb at 100, grab 5, ly 15 give 110, reported as position 38 of range
        // 100.
        const int ny = std::clamp(y + ly - grab, w->thumbMin, std::max(w->thumbMin, w->thumbMax));
        y = ny;
        w->HandleThumbMove(ny - w->thumbMin, w->thumbMax - w->thumbMin, this);
    }
    int grab = 0;
};

// The window's buttons: plain and toggle buttons act when released, repeat buttons when
// pressed and then on every mouse update after the first five while held; the resize handle
// drags the window's height.
class JournalButton : public CGump {
public:
    // A negative art means no image at rest: frame 0 is allocated blank at the second image's size
    // and the second image goes in frame 1.
    JournalButton(int x_, int y_, CTextGump* owner, Kind k, int id_, int art, int second)
        : CGump(x_, y_, owner, nullptr, 2, 1, 1), kind(k), id(id_) {
        name = "button gump";
        const int shown = art >= 0 ? art : second;
        if (shown >= 0 && LoadArtIntoFrame(*this, 0, shown)) {
            width = FrameWidth(0);
            height = FrameHeight(0);
        }
        if (art < 0) AllocFrame(0, std::max(width, 1), std::max(height, 1));  // no image at rest
        if (second >= 0) LoadArtIntoFrame(*this, 1, second);
        if (art >= 0) gumpArtId = -1;
    }
    // The whole rectangle takes the mouse (the follow button has no image at rest).
    bool HitTest(int px, int py) override { return px >= 0 && py >= 0 && px < width && py < height; }
    void OnLButtonDown(int, int ly) override {
        held = true;
        count = 0;
        // A repeat button acts at once on press; the resize handle records the start in screen
        // coordinates and the window's height.
        if (kind == Kind::Repeat) Owner()->HandleButtonPress(id);
        if (kind == Kind::Resize) {
            int sx = 0, sy = ly;
            GumpToScreenCoords(&sx, &sy);
            startScreenY = sy;
            startHeight = Owner()->height;
        }
    }
    void OnLButtonUp(int, int) override {
        const bool was = held;
        held = false;
        // Plain and toggle buttons act only when the press also began on them.
        if (was && (kind == Kind::Plain || kind == Kind::Toggle)) Owner()->HandleButtonPress(id);
    }
    void UpdateMouseState() override {
        // The count grows on every mouse update while held, so after the press the action repeats
        // from the sixth update on.
        if (held && kind == Kind::Repeat && ++count > kRepeatAfter) Owner()->HandleButtonPress(id);
    }
    void HandleCapturedMouseMove(int, int ly) override {
        if (!held || kind != Kind::Resize) return;
        int sx = 0, sy = ly;
        GumpToScreenCoords(&sx, &sy);
        CTextGump* w = Owner();
        // Screen coordinates are used because the handle itself moves as the window resizes; the
        // height is the start height plus the screen move, clamped between kMinHeight and
        // MaxHeight.
        const int h = std::clamp(startHeight + sy - startScreenY, int(CTextGump::kMinHeight), w->MaxHeight());
        if (h != w->height) w->HandleResize(w->width, h, 0);
    }
    void HandleMouseMove(int, int) override {
        // The hover frame shows only when its art loaded.
        if (kind == Kind::Resize) currentFrame = FramePixels(1) ? 1 : 0;
    }
    void HandleMouseMoveAway() override {
        if (kind == Kind::Resize) currentFrame = 0;
    }
    CTextGump* Owner() const { return static_cast<CTextGump*>(parent); }

    Kind kind;
    int id;
    bool held = false;
    int count = 0;
    int startScreenY = 0, startHeight = 0;
};

// Constructed with nothrow new, so a failed child stays null; PlaceThumb and the other users check
// for that.
template <class T, class... A>
T* Child(CTextGump* owner, A... args) {
    T* c = new (std::nothrow) T(args...);
    if (c) c->AddGump(owner);
    return c;
}

}  // namespace

// The top piece goes at `top`, middle pieces b+1 to b+pieces repeat in turn below it, and the
// bottom piece b+pieces+1 ends bottomKeep pixels above the image's bottom; each join overlaps by
// one pixel.
void ComposeTiledBackground(const Surface& s, int b, int pieces, int top, int bottomKeep) {
    const Rect all = s.Bounds();
    Blit(s, b, 0, top, all);
    const int bottomY = s.height - ArtHeight(b + pieces + 1) - bottomKeep;
    // A narrower middle is centred under the top: top 270 wide and middle 250 give x 10.
    const int middleX = ArtWidth(b + 1) < ArtWidth(b) ? (ArtWidth(b) - ArtWidth(b + 1)) / 2 : 0;
    // Middle tiles are clipped above the bottom piece so the last tile cannot run over it.
    const Rect middleClip{0, 0, s.width, std::max(0, bottomY)};
    int y = top + ArtHeight(b) - 1;
    for (int k = 0; pieces > 0 && y < bottomY; k = (k + 1) % pieces) {
        const int piece = b + 1 + k;
        const int ph = ArtHeight(piece);
        // A zero-height piece stops the loop, which would otherwise never advance.
        if (ph <= 0) break;
        Blit(s, piece, middleX, y, middleClip);
        y += ph;
    }
    const int bottomX = ArtWidth(b + pieces + 1) == ArtWidth(b) ? 0 : middleX;
    Blit(s, b + pieces + 1, bottomX, bottomY - 1, all);
}

void BlitGumpArt(const Surface& s, int art, int x, int y) { Blit(s, art, x, y, s.Bounds()); }

CTextGump::CTextGump(int x_, int y_)
    : CGump(x_, y_, nullptr, nullptr, 2, std::max(8, (ArtWidth(kBackground) + 7) / 8 * 8), kInitialHeight) {
    name = "text gump";
    if (ArtWidth(kBackground) <= 0) width = pitch = 272;
    if (LoadArtIntoFrame(*this, 1, kMinimizedArt)) {
        minimizedWidth = FrameWidth(1);
        minimizedHeight = FrameHeight(1);
    }
    ComputeTextArea();
    // Journal changes reach every journal window through RefreshAll.
    TextManager::SetWrapWidth(WrapWidth());
    TextManager::SetListener(RefreshAll);

    const int h2094 = ArtHeight(kResizeArt);
    thumb = Child<JournalThumb>(this, 256, 72, this);
    minimizeButton = Child<JournalButton>(this, 137, 0, this, Kind::Plain, int(kMinimize), kMinimizeArt, -1);
    resizeHandle =
        Child<JournalButton>(this, 137, height - h2094 - 3, this, Kind::Resize, 0, kResizeArt, kResizeHover);
    followButton =
        Child<JournalButton>(this, 233, height - h2094 - 52, this, Kind::Toggle, int(kFollow), -1, kFollowArt);
    upArrow = Child<JournalButton>(this, 249, 56, this, Kind::Repeat, int(kUp), kUpArrow, -1);
    downArrow = Child<JournalButton>(this, 249, height - h2094 - 52, this, Kind::Repeat, int(kDown), kDownArrow, -1);
    thumbMin = 72;
    // The thumb's track starts at 72 and ends above the bottom controls less the thumb's height,
    // never above its start.
    thumbMax = std::max(thumbMin, height - h2094 - 56 - (thumb ? thumb->height : 0));

    // A new window starts on the newest entries.
    ScrollToEnd();
    PlaceThumb();
    Recompose();
}

CTextGump::~CTextGump() = default;

// The right edge is always odd: width 272 gives 223, and an odd width, whose width - 49 would be
// even, uses width - 50.
void CTextGump::ComputeTextArea() {
    int right = width - 49;
    if (right % 2 == 0) right = width - 50;
    textArea = Rect{kTextLeft, kTextTop, right, height - 78};
}

// Entries carry consecutive sequence numbers, so the index is the distance from the front: front
// 100 and sequence 105 give 5, sequence 90 gives 0, and one past the last gives -1; sequence 0
// means no top entry.
int CTextGump::IndexOf(uint64_t sequence) const {
    const auto& e = TextManager::Entries();
    if (e.empty() || sequence == 0) return -1;
    // An entry the journal dropped gives way to the oldest one held.
    if (sequence < e.front().sequence) return 0;
    const uint64_t i = sequence - e.front().sequence;
    return i < e.size() ? int(i) : -1;
}

// The drawn height of an entry; an empty text still takes one row so the walks always move.
int CTextGump::Height(int index) const { return std::max(1, TextManager::Entries()[size_t(index)].height); }

// Walks back from the last entry, spending the text area's height less 4, so the last row ends at
// the bottom; e.g. room 100, last entries 30 and 40 tall, then one 50 tall: room falls to 29 and
// the top is that entry at offset 20.
void CTextGump::ScrollToEnd() {
    const auto& e = TextManager::Entries();
    if (e.empty()) {
        topEntry = 0;
        topOffset = 0;
        return;
    }
    int i = int(e.size()) - 1;
    int offset = Height(i) - 1;
    int room = textArea.bottom - textArea.top - 4;
    for (;;) {
        if (room >= offset + 1) {
            if (i == 0) {
                offset = 0;
                break;
            }
            room -= offset + 1;
            --i;
            offset = Height(i) - 1;
        } else if (room < offset) {
            offset -= room;
            break;
        } else {
            offset = 0;
            break;
        }
    }
    topEntry = e[size_t(i)].sequence;
    topOffset = offset;
}

// Places the thumb by the rows above the view: span 100 from 72, 250 of 1000 rows above the top
// give 97; min keeps it at thumbMax at the very end.
void CTextGump::PlaceThumb() {
    if (!thumb) return;
    const auto& e = TextManager::Entries();
    const int top = IndexOf(topEntry);
    int64_t before = 0, total = 0;
    for (size_t i = 0; i < e.size(); ++i) {
        if (int(i) < top) before += Height(int(i));
        total += Height(int(i));
    }
    // An empty journal has nothing to divide: the thumb rests at its minimum.
    if (total <= 0 || top < 0) {
        thumb->y = thumbMin;
        return;
    }
    const int64_t span = int64_t(thumbMax - thumbMin + 1);
    thumb->y = std::min(thumbMax, int(thumbMin + span * (before + topOffset) / total));
}

// Frame 0 is reallocated at the current size each time; if that fails nothing is drawn.
void CTextGump::Recompose() {
    if (!AllocFrame(0, width, height)) return;
    MarkForRedraw();
    const Surface s = FrameSurface(*this, 0);
    const Rect all = s.Bounds();
    const int h2093 = ArtHeight(kMinimizeArt), h2094 = ArtHeight(kResizeArt);

    // The background starts one pixel above the minimize art's bottom and leaves room at the
    // bottom for the resize art.
    ComposeTiledBackground(s, kBackground, 2, h2093 - 1, h2094);
    Blit(s, kDecoration, 111, h2093 + 10, all);
    Blit(s, kRule, 30, h2093 + 34, all);
    Blit(s, kRule, 31, height - h2094 - 48, all);

    // The entries from the top entry down, clipped to the text area.
    const auto& e = TextManager::Entries();
    const Rect clip{textArea.left, textArea.top, textArea.right + 1, textArea.bottom + 1};
    int i = IndexOf(topEntry);
    if (i < 0) return;
    // The first entry starts topOffset rows above the text area; drawing stops past the area's
    // bottom or at the last entry.
    for (int ty = textArea.top - topOffset; ty <= textArea.bottom && i < int(e.size()); ++i) {
        const JournalEntry& entry = e[size_t(i)];
        if (entry.unicode) {
            uint16_t colour = HueColour(entry.hue, 30);
            // A hue that gives no colour draws as 0x7FFF instead.
            if (!colour) colour = 0x7FFF;
            DrawUnicodeWrapped(s, entry.text16, kTextLeft, ty, WrapWidth(), colour, clip);
        } else {
            FontManager::DrawstringBuf(kTextLeft, ty, Journal::kFont, entry.hue, entry.text, WrapWidth(), s, clip,
                                       Journal::kIndent);
        }
        ty += Height(i);
    }
}

std::vector<std::string> CTextGump::VisibleTexts() const {
    std::vector<std::string> out;
    const auto& e = TextManager::Entries();
    int i = IndexOf(topEntry);
    if (i < 0) return out;
    // The same walk as Recompose, so the list matches exactly the entries drawn.
    for (int ty = textArea.top - topOffset; ty <= textArea.bottom && i < int(e.size()); ++i) {
        out.push_back(JournalText(e[size_t(i)]));
        ty += Height(i);
    }
    return out;
}

void CTextGump::Refresh() {
    // Unless the user scrolled away, every refresh follows the newest entry.
    if (!userScrolled) ScrollToEnd();
    PlaceThumb();
    Recompose();
}

void CTextGump::RefreshAll() {
    for (CGump* g = CGumpManager::first; g; g = g->next)
        if (g->IsTextGump()) static_cast<CTextGump*>(g)->Refresh();
}

void CTextGump::ScrollUp() {
    userScrolled = true;
    const int i = IndexOf(topEntry);
    if (i >= 0) {
        // Moving above the top entry carries the rest into the previous entry from its bottom
        // (offset 3, step s, previous height h give h + 3 - s, at least 0); at the first entry it
        // stops at 0.
        topOffset -= kArrowStep;
        if (topOffset < 0) {
            if (i > 0) {
                topEntry = TextManager::Entries()[size_t(i - 1)].sequence;
                topOffset = std::max(0, topOffset + Height(i - 1));
            } else {
                topOffset = 0;
            }
        }
    }
    PlaceThumb();
    Recompose();
}

void CTextGump::ScrollDown() {
    userScrolled = true;
    const int i = IndexOf(topEntry);
    const auto& e = TextManager::Entries();
    if (i >= 0) {
        topOffset += kArrowStep;
        if (topOffset >= Height(i)) {
            if (i + 1 < int(e.size())) {
                // Moving past the entry's end carries the rest into the next entry, capped at its
                // last row; at the last entry it stops on its last row.
                topOffset = std::min(topOffset - Height(i), Height(i + 1) - 1);
                topEntry = e[size_t(i + 1)].sequence;
            } else {
                topOffset = Height(i) - 1;
            }
        }
    }
    PlaceThumb();
    Recompose();
}

void CTextGump::Page(int py) {
    userScrolled = true;
    const auto& e = TextManager::Entries();
    const int i = IndexOf(topEntry);
    if (i < 0 || !thumb) return;
    // The press y, 8 pixels up, is compared with the thumb's top: above it pages back kPageEntries
    // entries to an entry's start, below it pages forward, landing on the last row when fewer
    // entries remain.
    const int p = py - 8;
    const bool back = p < thumb->y;
    if (back) {
        const int to = std::max(0, i - kPageEntries);
        topEntry = e[size_t(to)].sequence;
        topOffset = 0;
    } else if (int(e.size()) - 1 - i < kPageEntries) {
        topEntry = e.back().sequence;
        topOffset = Height(int(e.size()) - 1) - 1;
    } else {
        topEntry = e[size_t(i + kPageEntries)].sequence;
        topOffset = 0;
    }
    PlaceThumb();
    // When the jump carried the thumb past the press point, the thumb is put at the point and the
    // view follows it, so paging stops under the cursor.
    if ((back && thumb->y < p) || (!back && thumb->y > p)) {
        thumb->y = std::clamp(p, thumbMin, std::max(thumbMin, thumbMax));
        HandleThumbMove(thumb->y - thumbMin, thumbMax - thumbMin, thumb);
    }
    Recompose();
}

void CTextGump::HandleThumbMove(int position, int range, CGump*) {
    userScrolled = true;
    const auto& e = TextManager::Entries();
    if (e.empty()) return;
    // A track without length (a window at its smallest) reads as the top.
    if (range <= 0 || position <= 1) {
        topEntry = e.front().sequence;
        topOffset = 0;
    } else if (position >= range) {
        topEntry = e.back().sequence;
        topOffset = Height(int(e.size()) - 1) - 1;
    } else {
        int64_t total = 0;
        for (size_t i = 0; i < e.size(); ++i) total += Height(int(i));
        int64_t d = int64_t(position) * total / range;
        size_t i = 0;
        while (i + 1 < e.size() && d >= Height(int(i))) d -= Height(int(i++));
        topEntry = e[i].sequence;
        topOffset = int(std::min<int64_t>(d, Height(int(i)) - 1));
    }
    Recompose();
}

void CTextGump::ToggleFollow() {
    // Frame 1 shows while the view is held by the user; turning follow back on jumps to the newest
    // entry.
    userScrolled = !userScrolled;
    if (followButton) followButton->currentFrame = userScrolled ? 1 : 0;
    if (!userScrolled) {
        ScrollToEnd();
        PlaceThumb();
        Recompose();
    }
}

void CTextGump::HandleButtonPress(int param) {
    switch (param) {
        case kMinimize:
            // Marked before and after so both the full area and the minimized one are redrawn.
            if (!minimized) {
                MarkForRedraw();
                Minimize();
                MarkForRedraw();
            }
            break;
        case kFollow: ToggleFollow(); break;
        case kUp: ScrollUp(); break;
        case kDown: ScrollDown(); break;
        default: break;
    }
}

int CTextGump::MaxHeight() const {
    // On a short screen the limit would fall under the smallest height: the smallest wins.
    return std::max(int(kMinHeight), ScreenHeight() - y - 20);
}

void CTextGump::HandleResize(int newWidth, int newHeight, int) {
    // The width is rounded up to a multiple of 8; the height is also capped by kMaxFrameSide.
    newWidth = (std::max(newWidth, 8) + 7) / 8 * 8;
    newHeight = std::clamp(newHeight, int(kMinHeight), std::min(MaxHeight(), kMaxFrameSide));
    MarkForRedraw();  // the old place, when the window shrinks
    const int dw = newWidth - width, dh = newHeight - height;
    const int oldW = width, oldH = height;
    // The thumb follows only the right edge because PlaceThumb sets its y; the follow button
    // follows both edges; any other child moves with the edges it lies nearer to; the thumb's
    // track grows by the height change.
    for (CGump* c = firstChild; c; c = c->next) {
        if (c == thumb) {
            c->x += dw;
        } else if (c == followButton) {
            c->x += dw;
            c->y += dh;
        } else {
            if (c->x > oldW / 2) c->x += dw;
            if (c->y > oldH / 2) c->y += dh;
        }
    }
    thumbMax += dh;
    width = newWidth;
    height = newHeight;
    ComputeTextArea();
    if (!userScrolled) ScrollToEnd();
    PlaceThumb();
    Recompose();
}

bool CTextGump::HitTest(int px, int py) { return HitTestFrameOrChildren(px, py); }

void CTextGump::Draw(const Rect& clip) { DrawFrameAndChildren(clip); }

void CTextGump::OnLButtonDown(int px, int py) {
    pressX = px;
    pressY = py;
    pressed = true;
    BringToFront(false);
    click.Press(Now());
    // A press in the scroll track pages.
    paging = !minimized && px >= width - 48 && px <= width - 25 && py >= textArea.top && py <= textArea.bottom;
    repeatCounter = 0;
}

void CTextGump::HandleCapturedMouseMove(int px, int py) {
    // A move of more than 4 pixels while a click is counting turns the press into a drag and drops
    // the click.
    if (pressed && click.state && (std::abs(px - pressX) > 4 || std::abs(py - pressY) > 4)) {
        dragged = true;
        click.state = 0;
    }
    // The move is the distance from the press point, which stays right because the window moves
    // under the cursor; marking before and after redraws both places.
    if (pressed && !paging && (px != pressX || py != pressY)) {
        Rect dirty{};
        MarkForRedraw();
        MoveBy(px - pressX, py - pressY, true, &dirty, true);
        MarkForRedraw();
    }
}

void CTextGump::OnLButtonUp(int, int) {
    pressed = false;
    paging = false;
    if (dragged) {
        dragged = false;
        click.state = 0;
    } else if (click.state == 2) {
        click.state = 0;
        if (minimized) {
            MarkForRedraw();
            Restore();
            MarkForRedraw();
        }
    }
    if (GumpInput::Captured() == this) GumpInput::SetCapture(nullptr);
}

void CTextGump::UpdateMouseState() {
    // While held in the track, paging repeats on every second update at the press y.
    if (pressed && paging && repeatCounter++ % 2 == 0) Page(pressY);
    // A single press expires after the double-click time; if the button is still down it then
    // counts as a drag, so the release is not taken as a click. The unsigned difference stays
    // right across tick wraparound.
    if (click.state == 1 && uint32_t(Now() - click.tick) > MouseManager::DoubleClickTime()) {
        click.state = 0;
        if (pressed) dragged = true;
    }
}

void CTextGump::OnRButtonUp(int, int) {
    if (GumpInput::Captured() == this) GumpInput::SetCapture(nullptr);
    MarkForRedraw();
    // A right click closes the window; capture is released first so input does not keep pointing
    // at the deleted window.
    delete this;
}

void CTextGump::HandleMouseMove(int, int) {
    if (auto set = CGumpManager::Hooks().setGumpCursor) set(false);
}

// Dirty rectangles, full redraws and scrolling of the ring frame.
#include "render/DirtyRects.h"

#include <algorithm>

#include "core/ZNReport.h"
#include "render/ArtDecode.h"
#include "render/GraphicManager.h"
#include "render/Spans.h"

namespace {

// World dirty rectangles, the copy handed to the gump framework, the full-redraw flag (set by
// RedrawAll, cleared by FinishDirtyList or ClearFullRedrawPending) and the background gump, -1 for
// none.
struct DirtyState {
    std::vector<Rect> list;
    std::vector<Rect> gumpList;
    bool fullRedraw = false;
    int background = -1;
};

DirtyState& S() {
    // Allocated once and never freed, so the state stays usable during static destruction.
    static DirtyState* s = new DirtyState();
    return *s;
}

bool Overlaps(const Rect& a, const Rect& b) {
    // Half-open edges: rectangles that only share a side do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Linear index (screen width as pitch) at which the ring wraps, in game-window terms.
int WrapPoint() { return ScreenWidth() * ScreenHeight() - RingOffset(); }

}  // namespace

Rect GameWindowRect() {
    return {0, 0, std::min(GameWindowWidth(), ScreenWidth()), std::min(GameWindowHeight(), ScreenHeight())};
}

void DirtyRect(const Rect* rect) {
    if (!rect) {
        ZNReport::error("DirtyRect: r == 0\n");
        return;
    }
    // A pending full redraw already covers the window, and during the death fade nothing is
    // recorded.
    if (S().fullRedraw || DeathFadeCounter() != 0) return;
    Rect r = rect->Intersect(GameWindowRect());
    if (r.Empty()) return;
    const int w = ScreenWidth();
    const int o = WrapPoint();
    // Linear indices grow with row then column, so when the first and last pixel fall on the same
    // side of the wrap point, every pixel between does too.
    const int first = r.top * w + r.left, last = (r.bottom - 1) * w + r.right - 1;
    if ((first < o) == (last < o)) {
        DirtyRect_Internal(&r);
        return;
    }
    const int row = o / w, q = o % w;
    // The wrap column inside the rectangle splits the wrap row in two; with o at row 100, column
    // 200 and r {100,90,300,110}, the pieces are {100,90,200,101}, {200,90,300,100},
    // {200,100,300,110} and {100,101,200,110}.
    if (r.left < q && q < r.right) {
        Rect pieces[4] = {{r.left, r.top, q, row + 1},
                          {q, r.top, r.right, row},
                          {q, row, r.right, r.bottom},
                          {r.left, row + 1, q, r.bottom}};
        for (const Rect& p : pieces) DirtyRect_Internal(&p);
        return;
    }
    // Otherwise the whole wrap row lies on one side: before the wrap when q is at or right of
    // r.right, else after it.
    const int t = q >= r.right ? row + 1 : row;
    Rect upper{r.left, r.top, r.right, t}, lower{r.left, t, r.right, r.bottom};
    DirtyRect_Internal(&upper);
    DirtyRect_Internal(&lower);
}

void DirtyRect_Internal(const Rect* rect) {
    if (!rect) {
        ZNReport::error("DirtyRect_Internal: r == 0\n");
        return;
    }
    DirtyState& s = S();
    if (s.fullRedraw) return;
    const Rect r = rect->Intersect(GameWindowRect());
    if (r.Empty()) return;
    // A full list turns into a full redraw instead of growing.
    if (s.list.size() >= size_t(kDirtyCapacity)) {
        RedrawAll();
        return;
    }
    // An overlapping rectangle is dropped and its parts outside q are re-added recursively, each
    // checked against the whole list again: left and right pieces span only the shared rows, top
    // and bottom pieces r's full width, so the pieces do not overlap each other.
    for (size_t i = 0; i < s.list.size(); ++i) {
        const Rect q = s.list[i];
        if (!Overlaps(r, q)) continue;
        const int top = std::max(r.top, q.top), bottom = std::min(r.bottom, q.bottom);
        if (r.left < q.left) {
            Rect p{r.left, top, q.left, bottom};
            DirtyRect_Internal(&p);
        }
        if (q.right < r.right) {
            Rect p{q.right, top, r.right, bottom};
            DirtyRect_Internal(&p);
        }
        if (r.top < q.top) {
            Rect p{r.left, r.top, r.right, q.top};
            DirtyRect_Internal(&p);
        }
        if (q.bottom < r.bottom) {
            Rect p{r.left, q.bottom, r.right, r.bottom};
            DirtyRect_Internal(&p);
        }
        return;
    }
    s.list.push_back(r);
}

void RedrawAll() {
    DirtyState& s = S();
    if (s.fullRedraw || DeathFadeCounter() != 0) return;
    // With offset 0 the ring and the game window line up, so the single whole-window rectangle
    // never crosses the wrap point.
    SetRingOffset(0);
    s.list.clear();
    s.list.push_back(GameWindowRect());
    s.fullRedraw = true;
    if (uint16_t* pixels = FramePixels()) std::fill_n(pixels, size_t(ScreenWidth()) * ScreenHeight(), uint16_t(0));
    if (s.background >= 0 && HasFrameBuffer()) {
        Surface frame = FrameSurface();
        DrawGump(GetSpan(SpanKind::Copy), s.background, frame.Bounds(), 0, 0, frame);
    }
}

void ScrollView(int dx, int dy) {
    DirtyState& s = S();
    if (s.fullRedraw || !HasFrameBuffer()) return;
    const int w = ScreenWidth();
    // The content moves by shifting the ring offset instead of copying pixels; with dx 3, dy 2 and
    // width 640 the offset drops by 1283.
    SetRingOffset(RingOffset() - dx - dy * w);
    const Rect game = GameWindowRect();
    std::vector<Rect> moved;
    moved.swap(s.list);
    for (const Rect& r : moved) {
        // Existing dirty rectangles move with the content and are clipped to the window.
        Rect m = r.Offset(dx, dy).Intersect(game);
        if (!m.Empty()) s.list.push_back(m);
    }
    // The moved rectangles may now cross the new wrap point: re-add them through the split.
    moved.swap(s.list);
    // Emptied so DirtyRect adds the moved rectangles into a list that holds only them.
    s.list.clear();
    for (const Rect& r : moved) DirtyRect(r);
    Rect strips[2];
    int n = 0;
    // The strips uncovered by the move: a positive dx exposes columns on the left, a negative one
    // on the right, and likewise rows for dy; each is cleared to 0 before being marked.
    if (dx > 0) strips[n++] = {0, 0, std::min(dx, game.right), game.bottom};
    if (dx < 0) strips[n++] = {std::max(game.right + dx, 0), 0, game.right, game.bottom};
    if (dy > 0) strips[n++] = {0, 0, game.right, std::min(dy, game.bottom)};
    if (dy < 0) strips[n++] = {0, std::max(game.bottom + dy, 0), game.right, game.bottom};
    for (int i = 0; i < n; ++i) {
        RingFill(strips[i], 0);
        DirtyRect(strips[i]);
    }
}

bool FullRedrawPending() { return S().fullRedraw; }
void ClearFullRedrawPending() { S().fullRedraw = false; }
const std::vector<Rect>& DirtyList() { return S().list; }
void FinishDirtyList() {
    DirtyState& s = S();
    // The gump framework gets this pass's rectangles; the world list starts empty and the
    // full-redraw flag is dropped.
    s.gumpList = s.list;
    s.list.clear();
    s.fullRedraw = false;
}
const std::vector<Rect>& GumpDirtyList() { return S().gumpList; }

void SetBackgroundImage(int gump) { S().background = gump; }
int BackgroundImage() { return S().background; }

Surface RingSurfaceFor(const Rect& rect) {
    Surface s = FrameSurface();
    if (!s.base) return s;
    const int w = ScreenWidth();
    // A rectangle not crossing the wrap point lies wholly on one side, so its first pixel decides;
    // pixels after the wrap sit a whole frame lower in memory.
    const bool afterWrap = rect.top * w + rect.left >= WrapPoint();
    s.origin = RingOffset() - (afterWrap ? ptrdiff_t(w) * ScreenHeight() : 0);
    return s;
}

void RingFill(const Rect& rect, uint16_t value) {
    uint16_t* pixels = FramePixels();
    if (!pixels) return;
    const Rect r = rect.Intersect({0, 0, ScreenWidth(), ScreenHeight()});
    if (r.Empty()) return;
    const int w = ScreenWidth(), total = w * ScreenHeight();
    for (int y = r.top; y < r.bottom; ++y) {
        // The modulo maps a row into the ring; a row that runs off the end continues at the start,
        // e.g. with total 1000, start 990 and count 30, ten pixels at the end and twenty from
        // index 0.
        int start = (RingOffset() + y * w + r.left) % total;
        int count = r.Width();
        int first = std::min(count, total - start);
        std::fill_n(pixels + start, first, value);
        std::fill_n(pixels, count - first, value);
    }
}

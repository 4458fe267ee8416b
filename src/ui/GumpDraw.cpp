// Drawing all gumps over the world: the split at the ring's wrap, the tooltip of the frame,
// the save-under pass and its restore after the copy to the screen, and the draw pass.
//
// The scene under the gumps is saved before any gump draws, so every saved pixel is a world
// pixel; a pixel needs saving once, however many gumps cover it. The saved rectangles are
// therefore kept disjoint, which bounds the saved pixels by the screen's and lets the
// screen-sized auxiliary buffer hold them all. Only the fixed list of rectangles can run out;
// what it cannot hold is cleared after the copy and marked for a world redraw.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "platform/Clock.h"
#include "platform/Services.h"
#include "render/DirtyRects.h"
#include "render/GraphicManager.h"
#include "ui/Gump.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"

namespace {

constexpr size_t kSavedCapacity = 4096;

struct SavedRect {
    Rect rect;         // screen rectangle, not crossing the ring's wrap
    size_t savePos;    // first pixel in the auxiliary buffer
};

struct SaveState {
    std::vector<SavedRect> list;
    size_t used = 0;  // pixels of the auxiliary buffer in use
    Rect lost;        // what could not be saved this frame (all zero: nothing)
};

SaveState& Save() {
    static SaveState* s = new SaveState();
    return *s;
}

// Where screen pixel (0, 0) lives in the ring, and where the ring wraps in screen terms.
struct Ring {
    int width = 0, total = 0;
    int start = 0;  // buffer index of screen (0, 0)
    int wrap = 0;   // screen linear index of the first pixel past the buffer's end
};

Ring CurrentRing() {
    Ring g;
    g.width = ScreenWidth();
    g.total = g.width * ScreenHeight();
    if (g.total <= 0) return g;
    int d = (RingOffset() - GameAreaY() * g.width - GameAreaX()) % g.total;
    if (d < 0) d += g.total;
    g.start = d;
    g.wrap = g.total - d;
    return g;
}

void MergeInto(Rect* into, const Rect& r) {
    if (r.Empty()) return;
    if (into->Empty()) {
        *into = r;
        return;
    }
    into->left = std::min(into->left, r.left);
    into->top = std::min(into->top, r.top);
    into->right = std::max(into->right, r.right);
    into->bottom = std::max(into->bottom, r.bottom);
}

bool Overlaps(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Saves the part of r (one side of the wrap) that no entry from `from` on already holds.
void SavePiece(const Rect& r, size_t from) {
    SaveState& s = Save();
    for (size_t i = from; i < s.list.size(); ++i) {
        const Rect q = s.list[i].rect;
        if (!Overlaps(r, q)) continue;
        const int top = std::max(r.top, q.top), bottom = std::min(r.bottom, q.bottom);
        if (r.left < q.left) SavePiece({r.left, top, q.left, bottom}, i + 1);
        if (q.right < r.right) SavePiece({q.right, top, r.right, bottom}, i + 1);
        if (r.top < q.top) SavePiece({r.left, r.top, r.right, q.top}, i + 1);
        if (q.bottom < r.bottom) SavePiece({r.left, q.bottom, r.right, r.bottom}, i + 1);
        return;
    }
    std::vector<uint16_t>& aux = AuxiliaryBuffer();
    const size_t area = size_t(r.Width()) * size_t(r.Height());
    const Surface src = CGumpManager::ScreenSurfaceFor(r);
    if (!src.base) return;
    if (s.list.size() >= kSavedCapacity || s.used + area > aux.size()) {
        MergeInto(&s.lost, r);
        return;
    }
    uint16_t* dst = aux.data() + s.used;
    const size_t rowBytes = size_t(r.Width()) * 2;
    for (int y = r.top; y < r.bottom; ++y, dst += r.Width()) std::memcpy(dst, src.At(r.left, y), rowBytes);
    s.list.push_back({r, s.used});
    s.used += area;
}

void FillScreenRect(const Rect& rect, uint16_t value) {
    Rect pieces[4];
    const int n = CGumpManager::SplitAtWrap(rect.Intersect({0, 0, ScreenWidth(), ScreenHeight()}), pieces);
    for (int i = 0; i < n; ++i) {
        const Surface dst = CGumpManager::ScreenSurfaceFor(pieces[i]);
        if (!dst.base) return;
        for (int y = pieces[i].top; y < pieces[i].bottom; ++y)
            std::fill_n(dst.At(pieces[i].left, y), pieces[i].Width(), value);
    }
}

// The tooltip the mouse asks for now: its text (null for none) and its screen rectangle.
struct WantedTooltip {
    const std::u16string* text = nullptr;
    Rect rect;
    bool operator==(const WantedTooltip& o) const {
        return text == o.text && (!text || (rect.left == o.rect.left && rect.top == o.rect.top &&
                                            rect.right == o.rect.right && rect.bottom == o.rect.bottom));
    }
};
// What the last drawing pass showed.
WantedTooltip shownTooltip;

// Keeps the hover record (the gump under the mouse and the tick hovering it began) and says
// which tooltip is due: one after the mouse has rested on the same gump for the delay.
WantedTooltip TooltipWanted() {
    WantedTooltip want;
    const GumpHooks& hooks = CGumpManager::Hooks();
    if (!Config::UseToolTips || !hooks.mousePosition) return want;
    int mx = 0, my = 0;
    hooks.mousePosition(&mx, &my);
    CGump* g = CGumpManager::GetGumpAt(mx, my, nullptr, false);
    if (!g || std::strcmp(g->name, "tutorial gump") == 0) {
        CGumpManager::tooltipHovered = nullptr;
        return want;
    }
    int lx = mx, ly = my;
    g->ScreenToGumpCoords(&lx, &ly);
    const int id = g->GetHelpId(lx, ly);
    const uint32_t now = hooks.tickCount ? hooks.tickCount() : platform::GetClock().TickCount();
    if (g != CGumpManager::tooltipHovered) {
        CGumpManager::tooltipHovered = g;
        CGumpManager::tooltipStart = now;
        return want;
    }
    if (id == -1 || now - CGumpManager::tooltipStart <= CGumpManager::TooltipDelay()) return want;
    const std::u16string* text = CGumpManager::LookupHelpText(id);
    if (!text || text->empty()) return want;
    int tw = 0, th = 0;
    if (hooks.measureTooltip) {
        hooks.measureTooltip(*text, &tw, &th);
    } else {
        tw = std::min(int(text->size()) * 7 + 8, 400);
        th = 18;
    }
    tw = std::max(1, tw);
    th = std::max(1, th);
    const int cursorWidth = hooks.cursorWidth ? hooks.cursorWidth() : 0;
    int x = 0;
    if (mx > 320) x = mx - tw;
    else x = cursorWidth <= 250 ? mx + cursorWidth : mx;
    const int y = my > 240 ? my - th : my;
    // One that would start beyond the screen is not shown.
    if (x >= ScreenWidth() || y >= ScreenHeight()) return want;
    want.text = text;
    want.rect = {x, y, x + tw, y + th};
    return want;
}

// Step 3 of the frame: the tooltip of the gump the mouse rests on, linked top-level for this
// frame only.
void MakeTooltip() {
    const WantedTooltip want = TooltipWanted();
    shownTooltip = want;
    if (!want.text) return;
    auto* tip = new (std::nothrow) ToolTipGump(want.rect.left, want.rect.top, *want.text, want.rect.Width(),
                                               want.rect.Height());
    if (!tip) {
        shownTooltip = {};
        return;
    }
    tip->AddGump(nullptr);
    CGumpManager::tooltipGump = tip;
}

}  // namespace

void ResetSaveUnder() {
    SaveState& s = Save();
    s.list.clear();
    s.list.reserve(kSavedCapacity);
    s.used = 0;
    s.lost = {};
}

int CGumpManager::SavedUnderCount() { return int(Save().list.size()); }

uint32_t CGumpManager::TooltipDelay() { return uint32_t(std::max(100, Config::ToolTipPreDelay)); }

bool CGumpManager::TooltipOutOfDate() { return !(TooltipWanted() == shownTooltip); }

int CGumpManager::SplitAtWrap(const Rect& rect, Rect out[4]) {
    if (rect.Empty()) return 0;
    const Ring g = CurrentRing();
    const int firstPixel = rect.top * g.width + rect.left, lastPixel = (rect.bottom - 1) * g.width + rect.right - 1;
    if (g.total <= 0 || g.start == 0 || (firstPixel < g.wrap) == (lastPixel < g.wrap)) {
        out[0] = rect;
        return 1;
    }
    const int row = g.wrap / g.width, q = g.wrap % g.width;
    Rect pieces[4];
    int n = 0;
    if (rect.left < q && q < rect.right) {
        pieces[n++] = {rect.left, rect.top, q, row + 1};
        pieces[n++] = {q, rect.top, rect.right, row};
        pieces[n++] = {q, row, rect.right, rect.bottom};
        pieces[n++] = {rect.left, row + 1, q, rect.bottom};
    } else {
        const int t = q >= rect.right ? row + 1 : row;
        pieces[n++] = {rect.left, rect.top, rect.right, t};
        pieces[n++] = {rect.left, t, rect.right, rect.bottom};
    }
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const Rect p = pieces[i].Intersect(rect);
        if (!p.Empty()) out[kept++] = p;
    }
    return kept;
}

Surface CGumpManager::ScreenSurfaceFor(const Rect& rect) {
    Surface s = FrameSurface();
    if (!s.base) return s;
    const Ring g = CurrentRing();
    const bool afterWrap = rect.top * g.width + rect.left >= g.wrap;
    s.origin = ptrdiff_t(g.start) - (afterWrap ? ptrdiff_t(g.total) : 0);
    return s;
}

void CGumpManager::SaveScreenRect(const Rect& rect) {
    Rect pieces[4];
    const int n = SplitAtWrap(rect.Intersect({0, 0, ScreenWidth(), ScreenHeight()}), pieces);
    for (int i = 0; i < n; ++i) SavePiece(pieces[i], 0);
}

void CGumpManager::RestoreSavedUnder() {
    SaveState& s = Save();
    const std::vector<uint16_t>& aux = AuxiliaryBuffer();
    for (size_t i = s.list.size(); i-- > 0;) {
        const SavedRect& e = s.list[i];
        const Surface dst = ScreenSurfaceFor(e.rect);
        if (!dst.base || e.savePos + size_t(e.rect.Width()) * e.rect.Height() > aux.size()) continue;
        const uint16_t* src = aux.data() + e.savePos;
        const size_t rowBytes = size_t(e.rect.Width()) * 2;
        for (int y = e.rect.top; y < e.rect.bottom; ++y, src += e.rect.Width())
            std::memcpy(dst.At(e.rect.left, y), src, rowBytes);
    }
    if (!s.lost.Empty()) {
        FillScreenRect(s.lost, 0);
        DirtyRect(s.lost.Offset(-GameAreaX(), -GameAreaY()));
    }
    s.list.clear();
    s.used = 0;
    s.lost = {};
}

void CGumpManager::DrawAllGumps(const Rect& rect, bool present) {
    const Rect r = rect.Intersect({0, 0, ScreenWidth(), ScreenHeight()});
    if (!r.Empty()) {
        Rect pieces[4];
        const int n = SplitAtWrap(r, pieces);
        if (n > 1) {
            for (int i = 0; i < n; ++i) DrawAllGumps(pieces[i], i == n - 1 && present);
            return;
        }
        MakeTooltip();
        {
            GumpCursor walk(last, true);
            while (CGump* g = walk.next) {
                if (!ZN_VALID_OBJECT(g)) {
                    ZNReport::error(
                        "CGumpManager::DrawAllGumps: either pointer 'pGump' is not valid, or the data it points to "
                        "is not valid. deleting gump and breaking out of pre-draw loop.\n");
                    break;
                }
                walk.next = g->previous;
                g->SaveUnder(r);
            }
        }
        {
            GumpCursor walk(last, true);
            while (CGump* g = walk.next) {
                if (!ZN_VALID_OBJECT(g)) {
                    ZNReport::error(
                        "CGumpManager::DrawAllGumps: either pointer 'pGump' is not valid, or the data it points to "
                        "is not valid. deleting gump and breaking out of draw loop.\n");
                    break;
                }
                walk.next = g->previous;
                g->Draw(r);
            }
        }
        delete tooltipGump;  // the destructor clears the reference
    }
    if (!present) return;
    PresentFrame();
    RestoreSavedUnder();
}

// CGump: construction and destruction, links, coordinates, hit testing, drawing of the frame
// images, z-order, keeping on screen, moving and minimizing.
#include "ui/Gump.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "render/ArtDecode.h"
#include "render/DirtyRects.h"
#include "render/GraphicManager.h"
#include "render/Spans.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "world/Obj.h"

namespace {

// Rounds up to a multiple of 8 by adding 7 and clearing the low three bits: 13 gives 16, 16 stays
// 16 and 0 stays 0. It sets row pitches.
int RoundUp8(int v) { return (v + 7) & ~7; }

// Merging rectangles: an all-zero rectangle is empty; merging into it copies.
void Merge(Rect* into, const Rect& r) {
    if (r.Empty()) return;
    // Without this copy, merging {10,10,20,20} into the empty rectangle would stretch the result
    // to {0,0,20,20}.
    if (*into == Rect{}) {
        *into = r;
        return;
    }
    into->left = std::min(into->left, r.left);
    into->top = std::min(into->top, r.top);
    into->right = std::max(into->right, r.right);
    into->bottom = std::max(into->bottom, r.bottom);
}

Rect ScreenBounds() { return {0, 0, ScreenWidth(), ScreenHeight()}; }

// Marks a screen rectangle for redrawing: the world redraws its game-window part.
void AddRedraw(const Rect& screen) {
    // The rectangle is cut to the screen first, then moved by the game area's position, because
    // DirtyRect takes coordinates relative to the game area.
    Rect r = screen.Intersect(ScreenBounds());
    if (r.Empty()) return;
    DirtyRect(r.Offset(-GameAreaX(), -GameAreaY()));
}

// Is this child shown (and hit) inside its parent: visible, a button only in the parent's
// minimized state it was made for, and on every page or the parent's.
bool ChildShown(const CGump* parent, const CGump* child) {
    if (!child->visible) return false;
    if (child->IsButtonGump() && static_cast<const CButtonGump*>(child)->shownMinimized != parent->minimized)
        return false;
    return child->page == 0 || child->page == parent->page;
}

}  // namespace

// A negative frame count becomes 0 and the pitch is the width rounded up to 8. The minimized size
// starts equal to the normal size, and the restore and minimized positions start at the creation
// position.
CGump::CGump(int x_, int y_, CGump* parent_, CDynamicObj* object_, int frameCount_, int width_, int height_)
    : frameCount(std::max(0, frameCount_)),
      pitch(RoundUp8(std::max(0, width_))),
      width(width_),
      height(height_),
      minimizedWidth(width_),
      minimizedHeight(height_),
      x(x_),
      y(y_),
      object(object_),
      restoreX(x_),
      restoreY(y_),
      minimizedX(x_),
      minimizedY(y_) {
    // The parent is linked by AddGump, not here.
    (void)parent_;
    if (frameCount > 0) {
        // If this allocation fails, frameCount drops to 0, so FramePixels and AllocFrame report no
        // frames and nothing indexes a null array.
        frames = new (std::nothrow) Frame[size_t(frameCount)];  // "framedata in CGump::CGump()"
        if (!frames) frameCount = 0;
    }
    if (object && object->IsPlayer()) gumpArtId = 0;
    // ZN_VALID_OBJECT checks this word when it walks parent and child links; the destructor clears
    // it again.
    validationWord = MemoryManager::VALID_OBJECT_BIT_PATTERN;
}

CGump::~CGump() {
    ReleaseMinimizedSlot();
    CGumpManager::ForgetGump(this);
    {
        // The previous value is saved and put back so that a nested deletion leaves the outer
        // deletion's flag as it was.
        const bool wasDeleting = CGumpManager::deletingChildren;
        CGumpManager::deletingChildren = true;
        GumpCursor walk(firstChild);
        // The next link is read before the delete because the child's destructor unlinks it from
        // this list.
        while (CGump* child = walk.next) {
            walk.next = child->next;
            delete child;
        }
        CGumpManager::deletingChildren = wasDeleting;
    }
    // Children are freed before this gump leaves its own list; the frame buffers are freed after
    // that.
    Unlink();
    if (frames) {
        for (int i = 0; i < frameCount; ++i) delete[] frames[i].pBMP;  // "frame pBMP"
        delete[] frames;
        frames = nullptr;
    }
    validationWord = 0;
}

void CGump::Unlink() {
    // The references pick either the parent's child list or the manager's top-level list. If the
    // gump is not linked, neither head nor tail equals this, so nothing changes.
    CGump*& head = parent ? parent->firstChild : CGumpManager::first;
    CGump*& tail = parent ? parent->lastChild : CGumpManager::last;
    if (previous) previous->next = next;
    else if (head == this) head = next;
    if (next) next->previous = previous;
    else if (tail == this) tail = previous;
    // With both links cleared, a second Unlink finds nothing to change.
    next = previous = nullptr;
}

// The gump goes in at the head, which is the topmost position: Draw paints from the tail and
// GetGumpAt tries the head first. The current links are not removed here, so a linked gump must be
// unlinked first.
void CGump::AddGump(CGump* parent_) {
    parent = parent_;
    CGump*& head = parent ? parent->firstChild : CGumpManager::first;
    CGump*& tail = parent ? parent->lastChild : CGumpManager::last;
    previous = nullptr;
    next = head;
    if (head) head->previous = this;
    else tail = this;
    head = this;
}

void CGump::GumpToScreenCoords(int* px, int* py) const {
    bool relative = false;
    // Each step adds one position. A child at (5,3) inside a game-area-relative parent at
    // (100,50), with the game area at (8,40), lands at (113,93). The walk stops at a gump that
    // fails validation.
    for (const CGump* g = this; g; g = g->parent) {
        if (!ZN_VALID_OBJECT(g)) {
            ZNReport::error(
                "CGump::GumpToScreenCoords: either pointer 'pGump' is not valid, or the data it points to is not "
                "valid. breaking out of loop.\n");
            break;
        }
        *px += g->x;
        *py += g->y;
        relative = relative || g->IsGameAreaRelative();
    }
    if (relative) {
        *px += GameAreaX();
        *py += GameAreaY();
    }
}

void CGump::ScreenToGumpCoords(int* px, int* py) const {
    bool relative = false;
    for (const CGump* g = this; g; g = g->parent) {
        if (!ZN_VALID_OBJECT(g)) {
            ZNReport::error(
                "CGump::ScreenToGumpCoords: either pointer 'pGump' is not valid, or the data it points to is not "
                "valid. breaking out of loop.\n");
            break;
        }
        *px -= g->x;
        *py -= g->y;
        relative = relative || g->IsGameAreaRelative();
    }
    if (relative) {
        *px -= GameAreaX();
        *py -= GameAreaY();
    }
}

Rect CGump::ScreenRect() const {
    int sx = 0, sy = 0;
    GumpToScreenCoords(&sx, &sy);
    return {sx, sy, sx + CurrentWidth(), sy + CurrentHeight()};
}

uint16_t* CGump::FramePixels(int i) const {
    if (!frames || i < 0 || i >= frameCount || !frames[i].pBMP) return nullptr;
    // Words 0 and 1 of pBMP hold the width and the height, so the pixels start at word 2.
    return frames[i].pBMP + 2;
}
int CGump::FrameWidth(int i) const { return FramePixels(i) ? frames[i].pBMP[0] : 0; }
int CGump::FrameHeight(int i) const { return FramePixels(i) ? frames[i].pBMP[1] : 0; }

bool CGump::AllocFrame(int i, int w, int h) {
    if (!frames || i < 0 || i >= frameCount) return false;
    if (w <= 0 || h <= 0 || w > kMaxFrameSide || h > kMaxFrameSide) return false;
    // Rows are at least the gump's pitch and wider for wider images: with pitch 104, a width of
    // 130 gives 136.
    const int rowPitch = std::max(pitch, RoundUp8(w));
    const size_t count = 2 + size_t(rowPitch) * size_t(h);
    uint16_t* image = new (std::nothrow) uint16_t[count];
    if (!image) return false;
    // Zeroed pixels are transparent. The old image is freed only after the new one exists, so a
    // failed allocation keeps the old frame.
    std::memset(image, 0, count * 2);
    image[0] = uint16_t(w);
    image[1] = uint16_t(h);
    delete[] frames[i].pBMP;
    frames[i].pBMP = image;
    frames[i].rowPitch = rowPitch;
    return true;
}

bool CGump::HitTest(int px, int py) {
    // A gump without art tests against its own current frame; a class that draws no transparency
    // is hit anywhere in its current rectangle.
    if (gumpArtId < 0) {
        if (px < 0 || py < 0 || px >= CurrentWidth() || py >= CurrentHeight()) return false;
        if (!UsesTransparency()) return true;
        const uint16_t* image = FramePixels(currentFrame);
        if (!image || px >= FrameWidth(currentFrame) || py >= FrameHeight(currentFrame)) return false;
        return image[size_t(py) * frames[currentFrame].rowPitch + px] != 0;
    }
    int w = 0, h = 0;
    GetGumpSize(gumpArtId, &w, &h);
    if (px < 0 || py < 0 || px >= w || py >= h) return false;
    // A gump with art is hit on a non-zero pixel of that art.
    return GumpPixelAt(gumpArtId, px, py) != 0;
}

CGump* CGump::GetGumpAt(int px, int py, CGump* exclude) {
    if (!HitTest(px, py)) return nullptr;
    int sx = px, sy = py;
    // The point is converted to screen coordinates once, and from there into each child's local
    // coordinates.
    GumpToScreenCoords(&sx, &sy);
    for (CGump* child = firstChild; child; child = child->next) {
        if (!ZN_VALID_OBJECT(child)) {
            ZNReport::error(
                "CGump::GetGumpAt: either pointer 'pGump' is not valid, or the data it points to is not valid. "
                "returning FALSE.\n");
            return nullptr;
        }
        // Children are tried from the head, so the topmost one that is hit wins and the search
        // goes down into it. An invalid child ends the whole search with null.
        if (child == exclude || !ChildShown(this, child)) continue;
        int cx = sx, cy = sy;
        child->ScreenToGumpCoords(&cx, &cy);
        if (child->HitTest(cx, cy)) return child->GetGumpAt(cx, cy, exclude);
    }
    return this;
}

void CGump::SaveUnder(const Rect& clip) {
    // savedUnder records whether any screen area was saved for this gump.
    savedUnder = 0;
    if (!visible) return;
    const Rect r = ScreenRect().Intersect(ScreenBounds()).Intersect(clip);
    if (!r.Empty()) {
        savedUnder = 1;
        CGumpManager::SaveScreenRect(r);
    }
    // Children are saved too: one that reaches outside its parent would otherwise stay in
    // the picture. Inside the parent this costs only the check that the area is held.
    for (CGump* child = lastChild; child; child = child->previous)
        if (ChildShown(this, child)) child->SaveUnder(clip);
}

void CGump::DrawFrameImage(const Rect& clip) const {
    const uint16_t* image = FramePixels(currentFrame);
    if (!image) return;
    int sx = 0, sy = 0;
    GumpToScreenCoords(&sx, &sy);
    // The image is cut to the current size, so a frame larger than the minimized size is not drawn
    // past it.
    const int w = std::min(FrameWidth(currentFrame), CurrentWidth());
    const int h = std::min(FrameHeight(currentFrame), CurrentHeight());
    const Rect r = Rect{sx, sy, sx + w, sy + h}.Intersect(clip).Intersect(ScreenBounds());
    if (r.Empty()) return;
    const SpanFn span = GetSpan(UsesTransparency() ? SpanKind::CopyTransparent : SpanKind::Copy);
    const int rowPitch = frames[currentFrame].rowPitch;
    Rect pieces[4];
    // The rectangle is split into at most 4 pieces. When a piece has no screen surface, the pieces
    // after it are not drawn either.
    const int n = CGumpManager::SplitAtWrap(r, pieces);
    for (int i = 0; i < n; ++i) {
        const Rect& p = pieces[i];
        const Surface dst = CGumpManager::ScreenSurfaceFor(p);
        if (!dst.base) return;
        // The source starts at the piece's offset inside the gump's own rectangle.
        const uint16_t* src = image + size_t(p.top - sy) * rowPitch + (p.left - sx);
        for (int yy = p.top; yy < p.bottom; ++yy, src += rowPitch) span(dst.At(p.left, yy), src, p.Width());
    }
}

void CGump::Draw(const Rect& clip) {
    if (!visible) return;
    DrawFrameImage(clip);
    // Children are drawn from the tail, so the head (the topmost child) is painted last.
    for (CGump* child = lastChild; child; child = child->previous)
        if (ChildShown(this, child)) child->Draw(clip);
}

void CGump::HandleMouseMove(int, int) {
    if (auto set = CGumpManager::Hooks().setGumpCursor) set(true);
}
void CGump::HandleMouseMoveAway() {
    if (auto set = CGumpManager::Hooks().setGumpCursor) set(false);
}

// With the default help id, the art id serves as the help id.
int CGump::GetHelpId(int, int) { return helpId == kHelpIdFromArt ? gumpArtId : helpId; }

void CGump::BringToFront(bool keepFocus) {
    if (IsPinned()) return;
    CGump* focused = CGumpManager::focus;
    // The focus is kept when asked, or when the focused gump is a direct child of this one.
    if (!keepFocus && focused && focused->parent != this) CGumpManager::ReleaseFocus();
    // A gump that is already at the head has no previous gump and is not relinked.
    if (previous) {
        Unlink();
        AddGump(parent);
    }
    AddRedraw(ScreenRect());
    // The speech of this window comes along.
    GumpCursor walk(CGumpManager::first);
    while (CGump* g = walk.next) {
        // The next link is read before relinking because AddGump makes g's next the old head. Each
        // speech gump owned by this one moves to the front of the top-level list.
        walk.next = g->next;
        if (!g->IsBarkGump() || static_cast<CBarkGump*>(g)->ownerGump != this) continue;
        if (g->previous) {
            g->Unlink();
            g->AddGump(nullptr);
        }
        AddRedraw(g->ScreenRect());
    }
}

void CGump::MarkForRedraw() const { AddRedraw(ScreenRect()); }

void CGump::MarkRectForRedraw(const Rect& local) const {
    if (local.Empty()) return;
    int sx = 0, sy = 0;
    GumpToScreenCoords(&sx, &sy);
    AddRedraw(local.Offset(sx, sy));
}

void CGump::KeepOnScreen() {
    int w = 0, h = 0;
    if (IsOptionsGump() || IsPartyGump()) {
        w = 500;
        h = 400;
    } else if (IsHueGump()) {
        w = 290;
        h = 170;
    } else if (IsChatFamily()) {
        w = 300;
        h = 200;
    } else if (gumpArtId >= 0) {
        GetGumpSize(gumpArtId, &w, &h);
    }
    // A gump without art (or whose art is missing) is kept by its own size.
    if (w <= 0 || h <= 0) {
        w = CurrentWidth();
        h = CurrentHeight();
    }
    // The clamp keeps the w by h size on screen, and max is applied after min, so a size wider
    // than the screen ends at 0. On an 800-wide screen with w 500, x 400 becomes 300.
    x = std::max(0, std::min(x, ScreenWidth() - w));
    y = std::max(0, std::min(y, ScreenHeight() - h));
}

void CGump::MoveBy(int dx, int dy, bool moveSelf, Rect* dirty, bool keepVisible) {
    const Rect old = ScreenRect();
    const int w = CurrentWidth(), h = CurrentHeight();
    const int oldX = x, oldY = y;
    // The gump that moves replaces *dirty with its old rectangle; anything the caller had in it is
    // discarded.
    if (moveSelf) {
        x += dx;
        y += dy;
        if (keepVisible) {
            // Clamp on screen coordinates; the position moves by the same amount.
            const Rect now = ScreenRect();
            int lox, hix, loy, hiy;
            // A status gump showing bars stays wholly inside a 50-pixel margin; any other gump
            // keeps at least min(size, 50) pixels on screen.
            if (IsStatusGump() && static_cast<CStatusGump*>(this)->showsBars) {
                lox = 50;
                hix = ScreenWidth() - 51 - w;
                loy = 50;
                hiy = ScreenHeight() - 51 - h;
            } else {
                // With w 200 on an 800-wide screen, the left edge may go from -150 to 750, which
                // leaves 50 pixels in view.
                const int mw = std::min(w, 50), mh = std::min(h, 50);
                lox = mw - w;
                hix = ScreenWidth() - mw;
                loy = mh - h;
                hiy = ScreenHeight() - mh;
            }
            const int sx = std::max(lox, std::min(now.left, hix));
            const int sy = std::max(loy, std::min(now.top, hiy));
            x += sx - now.left;
            y += sy - now.top;
        }
        *dirty = old;
    } else {
        Merge(dirty, old);
    }
    // Children keep their positions, which are relative to this gump; they only add their
    // rectangles to dirty.
    for (CGump* child = firstChild; child; child = child->next) child->MoveBy(dx, dy, false, dirty, false);
    // ax and ay are the amounts actually applied after clamping, and the speech gumps owned by
    // this one follow by exactly those amounts.
    const int ax = x - oldX, ay = y - oldY;
    if (moveSelf && (ax || ay)) {
        for (CGump* g = CGumpManager::first; g; g = g->next) {
            if (!g->IsBarkGump() || static_cast<CBarkGump*>(g)->ownerGump != this) continue;
            Merge(dirty, g->ScreenRect());
            g->x += ax;
            g->y += ay;
            Merge(dirty, g->ScreenRect());
        }
    }
    Merge(dirty, ScreenRect());
    *dirty = dirty->Intersect(ScreenBounds());
    // An empty result becomes the all-zero rectangle, which Merge treats as nothing yet merged.
    if (dirty->Empty()) *dirty = Rect{};
}

void CGump::Minimize() {
    // (0,0) means no slot is held. A slot is taken only when none is held and auto-arranging is
    // on; otherwise the gump uses the minimized position Restore saved.
    if (minimizedSlotX == 0 && minimizedSlotY == 0 && Config::AutoArrangeMinimized) {
        int sx = 0, sy = 0;
        if (CGumpManager::TakeMinimizedSlot(&sx, &sy)) {
            minimizedSlotX = sx;
            minimizedSlotY = sy;
            minimizedX = sx;
            minimizedY = sy;
        }
    }
    restoreX = x;
    restoreY = y;
    minimized = 1;
    x = minimizedX;
    y = minimizedY;
}

void CGump::Restore() {
    // The minimized position is remembered so that the next Minimize without a slot returns there.
    minimizedX = x;
    minimizedY = y;
    minimized = 0;
    x = restoreX;
    y = restoreY;
    ReleaseMinimizedSlot();
}

void CGump::ReleaseMinimizedSlot() {
    if (minimizedSlotX == 0 && minimizedSlotY == 0) return;
    CGumpManager::ReleaseMinimizedSlot(minimizedSlotX, minimizedSlotY);
    minimizedSlotX = minimizedSlotY = 0;
}

bool CGump::HitTestFrameOrChildren(int px, int py) {
    // Frame 1 is the minimized look and frame 0 the normal one; only a non-zero pixel counts as a
    // hit.
    const int frame = minimized ? 1 : 0;
    const uint16_t* image = FramePixels(frame);
    if (image && px >= 0 && py >= 0 && px < FrameWidth(frame) && py < FrameHeight(frame) &&
        image[size_t(py) * frames[frame].rowPitch + px] != 0)
        return true;
    if (minimized) return false;
    for (CGump* c = firstChild; c; c = c->next)
        if (c->visible && c->HitTest(px - c->x, py - c->y)) return true;
    return false;
}

void CGump::DrawFrameAndChildren(const Rect& clip) {
    if (!visible) return;
    // currentFrame is set here so that DrawFrameImage and HitTest use the frame that matches the
    // minimized state.
    currentFrame = minimized ? 1 : 0;
    DrawFrameImage(clip);
    if (minimized) return;
    for (CGump* child = lastChild; child; child = child->previous)
        if (child->visible) child->Draw(clip);
}

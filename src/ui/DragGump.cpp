// The drag gump: the picked-up item under the cursor and its drop.
#include <algorithm>
#include <new>

#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "data/TileData.h"
#include "net/ClientRequests.h"
#include "render/ArtDecode.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/Spans.h"
#include "ui/ContainerGump.h"
#include "ui/GumpInput.h"
#include "ui/MapGump.h"
#include "ui/MouseManager.h"
#include "ui/PaperdollGump.h"
#include "world/Obj.h"
#include "world/ObjectManager.h"

namespace {

// The art a dragged graphic is drawn with: amounts of 2-5 and above 5 of an item with amount
// art use the next one or two images.
int DragArt(uint16_t graphic, uint16_t amount) {
    // Graphics without amount art, and single items, keep their own image; for graphic g, an
    // amount of 3 draws g+1 and an amount of 6 draws g+2.
    if (!CObj::GraphicHasAmountArt(graphic) || amount < 2) return graphic;
    return graphic + (amount > 5 ? 2 : 1);
}

// Recolours one 5-5-5 pixel. The transparent 0 and hue number 0 pass unchanged, and a partial hue
// leaves any pixel whose red, green and blue differ. Otherwise the pixel's grey level picks the
// hue's colour, and the result is kept at least 1 so a hued pixel never turns into the transparent
// 0.
uint16_t Hued(uint16_t p, uint16_t hue) {
    const int number = hue & Hue::kNumberMask;
    if (!p || number == 0) return p;
    if ((hue & Hue::kPartial) && !(Pix::Red(p) == Pix::Green(p) && Pix::Green(p) == Pix::Blue(p))) return p;
    return std::max<uint16_t>(1, HueColour(number, Pix::Red(GreyTable()[p & 0x7FFF])));
}

}  // namespace

CDragGump::CDragGump(uint32_t serial_, uint16_t graphic_, uint16_t hue_, uint16_t amount_)
    : CGump(0, 0, nullptr, nullptr, 1, 1, 1), serial(serial_), graphic(graphic_), hue(hue_), amount(amount_) {
    name = "drag gump";
    // Any drag gump already on the cursor is destroyed before this one takes its place.
    delete current;  // one item on the cursor
    int w = 0, h = 0;
    ArtRecord rec{};
    // Graphics 13700 to 13729 are drawn from gump art numbered 11369 lower; 13700 reads gump 2331.
    bool gumpArt = graphic >= 13700 && graphic <= 13729;
    if (gumpArt) {
        GetGumpSize(graphic - 11369, &w, &h);
    } else {
        rec = GetStaticArt(DragArt(graphic, amount));
        // A missing record or an unreadable size leaves 0 x 0, which the size check below turns
        // into 20 x 20.
        if (!rec || !StaticArtSize(rec, &w, &h)) w = h = 0;
    }
    if (w <= 0 || h <= 0 || w > 512 || h > 512) w = h = 20;  // a missing image still carries the item
    imageWidth = w;
    imageHeight = h;
    // A stackable pile of more than one, without amount art, is drawn twice with the second copy 5
    // pixels down and right, so the frame grows by 5 each way.
    const bool twice = (TileData::Item(graphic).flags & TileFlag::Stackable) && amount > 1 &&
                       !CObj::GraphicHasAmountArt(graphic);
    const int fw = w + (twice ? 5 : 0), fh = h + (twice ? 5 : 0);
    width = minimizedWidth = fw;
    height = minimizedHeight = fh;
    // The pitch is rounded up to a multiple of 8; a frame 21 wide gets a pitch of 24.
    pitch = (fw + 7) & ~7;
    if (AllocFrame(0, fw, fh)) {
        uint16_t* px = FramePixels(0);
        const int rowPitch = frames[0].rowPitch;
        // The offset copy (1) is drawn first, so the front copy (0) lands over it wherever they
        // overlap.
        for (int copy = twice ? 1 : 0; copy >= 0; --copy)
            for (int yy = 0; yy < h; ++yy)
                for (int xx = 0; xx < w; ++xx) {
                    // Gump pixels come in the frame's format and are converted to 5-5-5 before
                    // hueing; static art pixels are used as read.
                    uint16_t p = gumpArt ? GumpPixelAt(graphic - 11369, xx, yy) : StaticRecordPixelAt(rec, xx, yy);
                    if (gumpArt) p = FromFrame(p);
                    // Zero pixels are skipped so the cleared frame shows through; the top bit is
                    // masked off before the hue is applied.
                    if (p) px[size_t(yy + 5 * copy) * rowPitch + xx + 5 * copy] = Hued(p & 0x7FFF, hue);
                }
    }
    // The gump is registered, made current and moved under the cursor before it takes the capture,
    // so the first captured move finds it already in place.
    AddGump(nullptr);
    current = this;
    FollowCursor();
    MouseManager::SetCapture(this);
    MouseManager::SetCursorShape(MouseManager::kPointer);
}

CDragGump::~CDragGump() {
    // The constructor's deletion of an earlier drag gump comes through here while `current` still
    // names that gump, which clears it before the new one is stored.
    if (current == this) current = nullptr;
    PaperdollWindows::HighlightForDrag(nullptr);
    CObjectManager::drag.active = false;
    if (MouseManager::Capture() == this) MouseManager::SetCapture(nullptr);
}

// Deletes whichever drag gump is current, which need not be this one.
void CDragGump::Close() { delete current; }

void CDragGump::FollowCursor() {
    int hx = 0, hy = 0;
    MouseManager::GetPosition(&hx, &hy);
    const Rect now = ScreenRect();
    // Centres the image on the cursor. With the cursor at (100, 100), an image of 40 x 30 and the
    // gump at (70, 80), dx = 100 - 20 - 70 = 10 and dy = 100 - 15 - 80 = 5.
    const int dx = hx - imageWidth / 2 - now.left, dy = hy - imageHeight / 2 - now.top;
    if (!dx && !dy) return;
    Rect dirty{};
    MoveBy(dx, dy, true, &dirty, true);
}

// An uncaptured move takes the capture back, so later moves arrive through
// HandleCapturedMouseMove.
void CDragGump::HandleMouseMove(int, int) { MouseManager::SetCapture(this); }

void CDragGump::HandleCapturedMouseMove(int, int) {
    FollowCursor();
    int hx = 0, hy = 0;
    MouseManager::GetPosition(&hx, &hy);
    CMapGump* map = CMapGump::pMapGump;
    // The paperdoll highlight follows the window under the cursor; over the map, the move is
    // passed on in the map's own coordinates so the map keeps tracking the pointer during the
    // drag.
    CGump* under = CGumpManager::GetGumpAt(hx, hy, this, false);
    PaperdollWindows::HighlightForDrag(under);
    if (map && under == map) {
        int lx = hx, ly = hy;
        map->ScreenToGumpCoords(&lx, &ly);
        map->HandleCapturedMouseMove(lx, ly);
    }
}

void CDragGump::UpdateMouseState() {
    if (CMapGump* map = CMapGump::pMapGump) map->UpdateMouseState();
}

// The right button walks while an item is carried: its events go on to the game area.
void CDragGump::OnRButtonDown(int x, int y) { ForwardRight(x, y, true); }
void CDragGump::OnRButtonUp(int x, int y) { ForwardRight(x, y, false); }

// Converts the point from this gump's coordinates to the screen, then to the map's coordinates, so
// the map walks toward the same spot it would see without the drag gump.
void CDragGump::ForwardRight(int x, int y, bool down) {
    CMapGump* map = CMapGump::pMapGump;
    if (!map) return;
    int sx = x, sy = y;
    GumpToScreenCoords(&sx, &sy);
    map->ScreenToGumpCoords(&sx, &sy);
    if (down) map->OnRButtonDown(sx, sy);
    else map->OnRButtonUp(sx, sy);
}

void CDragGump::OnLButtonUp(int x, int y) {
    int sx = x, sy = y;
    GumpToScreenCoords(&sx, &sy);
    // The map hears of the release first, whether or not the drop below succeeds.
    if (CMapGump* map = CMapGump::pMapGump) map->LeftReleased();
    DropAtScreen(sx, sy);
}

// Drops on map, paperdoll and container windows only; any other window, or a target that refuses
// drops, leaves the item on the cursor and returns false. On true this gump has deleted itself, so
// the caller must not touch it again.
bool CDragGump::DropAtScreen(int sx, int sy) {
    CGump* target = CGumpManager::GetGumpAt(sx, sy, this, false);
    if (!target || !ZN_VALID_OBJECT(target) || !target->AcceptsDrop()) return false;
    int lx = sx, ly = sy;
    target->ScreenToGumpCoords(&lx, &ly);
    bool sent = false;
    if (target->IsMapGump()) {
        sent = static_cast<CMapGump*>(target)->DropAt(lx, ly);
    } else if (target->IsPaperdollGump()) {
        sent = PaperdollWindows::DropOn(*static_cast<CPaperdollGump*>(target), lx, ly);
    } else if (target->IsContainerGump()) {
        sent = static_cast<CContainerGump*>(target)->DropAt(lx, ly);
    }
    if (sent) delete this;
    return sent;
}

// The game area gump: clicks, drags, walking by mouse, hover highlights and the yes/no box.
#include "ui/MapGump.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "data/TileData.h"
#include "net/ClientRequests.h"
#include "platform/Clock.h"
#include "platform/Services.h"
#include "render/ArtDecode.h"
#include "render/DirtyRects.h"
#include "render/DrawList.h"
#include "render/Spans.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "ui/GumpInput.h"
#include "ui/MouseManager.h"
#include "ui/Targeting.h"
#include "world/DrawHost.h"
#include "world/DrawTable.h"
#include "world/Mobile.h"
#include "world/MultiManager.h"
#include "world/ObjectManager.h"
#include "world/PathFind.h"
#include "world/Walk.h"
#include "world/WorldHooks.h"

namespace {

// Bumped once by BeginFrame; UpdateMouseState compares it with stateFrame_ so it runs at most once
// per value.
uint64_t g_frame = 0;

// The last dynamic-object pick while picks are held.
struct HeldPick {
    // While on, DynamicAt reuses the result for the same screen point instead of searching again;
    // valid is false until the first search, and a miss (null) is held too.
    bool on = false, valid = false;
    int x = 0, y = 0;
    CDynamicObj* obj = nullptr;
} g_pick;

// Tick counts are unsigned, so differences such as now - leftTick stay correct across a wraparound
// of the counter.
uint32_t Now() { return platform::GetClock().TickCount(); }

// Strictly greater: a move of exactly 4 pixels is still a click, not a drag.
bool Beyond(int a, int b, int limit) { return std::abs(a - b) > limit; }

void ShowOverPlayer(const char* text) {
    if (CPlayerMobile* p = CObjectManager::player) GetWorldHooks().OverheadText(*p, text);
}

CDynamicObj* AsDynamic(CDrawItem* item) {
    // Only items that are both objects and transient become dynamic objects; land and statics give
    // null.
    return item && item->IsObj() && item->IsTransient() ? static_cast<CDynamicObj*>(item) : nullptr;
}

// The notoriety rule of a target: harming an innocent, or helping a criminal, may be a
// criminal act.
bool TargetNeedsWarning(const CMobile& m, uint8_t flags) {
    if (!Config::NotorietyQuery) return false;
    // Only an exact match with one of the two flag values warns, so a flags value holding other
    // bits never warns.
    if (flags == Targeting::kHarmful) return m.notoriety == 1;
    if (flags == Targeting::kBeneficial) return m.notoriety >= 4 && m.notoriety <= 6;
    return false;
}

// Scrolls used through a text command instead of the use request.
constexpr uint16_t kScrollMobile[] = {899, 3831, 3832};
// Three separate lists: scrolls that need a mobile target, scrolls that need a place, and scrolls
// sent at once; UseItem checks them in that order.
constexpr uint16_t kScrollPlace[] = {3827, 3828};
constexpr uint16_t kScrollNow[] = {3829, 3830, 3833};
template <size_t N>
bool In(const uint16_t (&list)[N], uint16_t g) {
    return std::find(std::begin(list), std::end(list), g) != std::end(list);
}

// The printf format attribute lets GCC and Clang check the arguments against the format.
void SendScrollCommand(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void SendScrollCommand(const char* fmt, ...) {
    char text[96];
    va_list args;
    va_start(args, fmt);
    // Text longer than 95 characters is cut by vsnprintf; the result goes out as text command 47.
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    ClientRequests::TextCommand(47, text);
}

// A cell that blocks the view between two heights.
bool CellBlocks(int x, int y, int lowZ, int highZ) {
    for (CDrawItem* n = DrawMapThingie::Head(x, y); n; n = n->cellNext) {
        // Entries of the chain whose coordinates differ from the cell are skipped, along with
        // mobiles and anything that is not an object.
        if (n->x != x || n->y != y || !n->IsObj() || n->IsMobile()) continue;
        if (!(n->GetTileFlags() & TileFlag::Impassable)) continue;
        // Blocks when the object's vertical span overlaps the band: its top is above lowZ and its
        // base is at or below highZ.
        if (n->GetTopZ() > lowZ && n->z <= highZ) return true;
    }
    return false;
}

// A straight line of cells from the player to the tile, none of them (but the ends) holding
// an impassable object across the line's height.
bool InLineOfSight(int px, int py, int pz, int tx, int ty, int tz) {
    // Checks only the cells between the ends, one per step along the longer axis, with integer
    // division. From (0,0) to (3,1): steps = 3, and the checked cells are (1,0) and (2,0). At a
    // distance of 0 or 1 nothing is checked.
    const int steps = std::max(std::abs(tx - px), std::abs(ty - py));
    // The band starts 5 above the lower end and stops 15 above the higher one; for heights 0 and
    // 10 it is 5 to 25.
    const int low = std::min(pz, tz) + 5, high = std::max(pz, tz) + 15;
    for (int i = 1; i < steps; ++i) {
        const int x = px + (tx - px) * i / steps, y = py + (ty - py) * i / steps;
        if (CellBlocks(x, y, low, high)) return false;
    }
    return true;
}

// The height an item put down on a tile comes to rest at: the land's mean corner height or
// the top of the first surface met walking down the pile; false when an impassable object
// comes first.
bool RestingHeight(int x, int y, int fromZ, int* z) {
    // The result depends on the chain's order. Land sets the highest land z seen only while no
    // surface has been found, and an impassable object whose top is above the height found so far
    // makes the drop fail.
    int best = -1000;
    bool found = false;
    for (CDrawItem* n = DrawMapThingie::Head(x, y); n; n = n->cellNext) {
        if (n->x != x || n->y != y || n->IsMobile()) continue;
        if (n->IsLand()) {
            if (!found || n->z > best) best = n->z, found = true;
            continue;
        }
        if (!n->IsObj()) continue;
        const uint32_t f = n->GetTileFlags();
        const int top = n->z + TileData::Item(static_cast<CObj*>(n)->TileId()).height;
        // Objects more than 16 above fromZ are ignored.
        if (n->z > fromZ + 16) continue;  // above the point the player can reach
        if (f & TileFlag::Impassable) {
            if (top > best) return false;
        } else if ((f & TileFlag::Surface) && top >= best) {
            best = top;
            found = true;
        }
    }
    *z = best;
    return found;
}

}  // namespace

// --- CMapGump ---------------------------------------------------------------------------

CMapGump::CMapGump() : CGump(0, 0, nullptr, nullptr, 0, GameWindowWidth(), GameWindowHeight()) {
    ZNReport::message("CMapGump::CMapGump(): begin.\n");
    name = "map gump";
    // Linked top-level below every other window.
    parent = nullptr;
    // Placing the gump at the end of the gump manager's list and setting pMapGump here is what
    // lets Create return the new object without keeping the result of new.
    previous = CGumpManager::last;
    next = nullptr;
    if (CGumpManager::last) CGumpManager::last->next = this;
    else CGumpManager::first = this;
    CGumpManager::last = this;
    pMapGump = this;
    // Edges exist only when window resizing is allowed; FitToGameWindow rebuilds them when the
    // size changes.
    if (Config::AllowWindowResize) BuildEdges();
}

CMapGump::~CMapGump() {
    ZNReport::message("CMapGump::~CMapGump()\n");
    DestroyEdges();
    // Clearing both hovered serials marks their objects dirty, so no highlight stays drawn.
    SetHoveredMobile(0);
    SetHoveredObject(0);
    if (pMapGump == this) pMapGump = nullptr;
}

CMapGump* CMapGump::Create() {
    // A single instance: a second call returns the existing gump. If allocation fails, nothing
    // sets pMapGump and null is returned.
    if (!pMapGump) new (std::nothrow) CMapGump();
    return pMapGump;
}

// The destructor clears pMapGump, so a later Create builds a new gump; with none, delete of null
// does nothing.
void CMapGump::Destroy() { delete pMapGump; }

void CMapGump::BeginFrame() { ++g_frame; }

// Width and height follow the game window, and the edges are rebuilt because their size and
// position come from it.
void CMapGump::FitToGameWindow() {
    if (width == GameWindowWidth() && height == GameWindowHeight()) return;
    width = minimizedWidth = GameWindowWidth();
    height = minimizedHeight = GameWindowHeight();
    if (Config::AllowWindowResize) BuildEdges();
}

void CMapGump::BuildEdges() {
    DestroyEdges();
    // Stops at the first edge that cannot be made (missing art), leaving the later slots null;
    // each slot that is made is registered with the gump manager through its address.
    for (int i = 0; i < 4; ++i) {
        edges[i] = GameAreaEdgeGump::Make(i);
        if (!edges[i]) break;
        CGumpManager::RegisterGumpRef(&edges[i]);
    }
}

void CMapGump::DestroyEdges() {
    // Each slot is unregistered before its gump is deleted; null slots go through the same path.
    for (CGump*& e : edges) {
        CGumpManager::UnregisterGumpRef(&e);
        delete e;
        e = nullptr;
    }
}

bool CMapGump::HitTest(int px, int py) {
    // Resizes first, so the hit area always matches the current game window.
    FitToGameWindow();
    return px >= 0 && py >= 0 && px < width && py < height;
}

CDrawItem* CMapGump::ObjectAt(int x, int y, Pick pick) {
    // A dynamic pick uses the object manager's screen search; the other picks add the camera
    // offset to the point and reject invalid items and big-mobile components.
    if (pick == Pick::Dynamic) return CObjectManager::GetObjAtScreenLoc(x, y);
    int cx = 0, cy = 0;
    GetDrawHost().Camera(&cx, &cy);
    CDrawItem* item = DrawMapThingie::HitTest(x + cx, y + cy, pick == Pick::Objects);
    if (item && !ZN_VALID_OBJECT(item)) return nullptr;
    if (item && item->IsBigMobComponent()) return nullptr;
    return item;
}

CDynamicObj* CMapGump::DynamicAt(int x, int y) {
    if (g_pick.on && g_pick.valid && g_pick.x == x && g_pick.y == y) return g_pick.obj;
    CDynamicObj* obj = CObjectManager::GetObjAtScreenLoc(x, y);
    if (g_pick.on) g_pick = {true, true, x, y, obj};
    return obj;
}

// Both turning picks on and turning them off drop any held result.
void CMapGump::HoldPicks(bool on) { g_pick = {on, false, 0, 0, nullptr}; }

// leftState counts presses within the double-click time: 0 none, 1 one press waiting, 2 a second
// press. The serial under the first press is kept so a double-click uses that object even after
// small moves.
void CMapGump::OnLButtonDown(int x, int y) {
    CGumpManager::ReleaseFocus();
    leftHeld = true;
    pressX = x;
    pressY = y;
    if (leftState == 1) {
        leftState = 2;
        return;
    }
    leftState = 1;
    leftTick = Now();
    CDynamicObj* obj = CObjectManager::GetObjAtScreenLoc(x, y);
    pressedSerial = obj ? obj->serial : 0;
}

void CMapGump::OnLButtonUp(int x, int y) {
    leftHeld = false;
    // A drag ends with no click. With one press pending and no targeting, nothing happens here;
    // UpdateMouseState sends the single click once the double-click time has passed.
    if (dragging) {
        leftState = 0;
    } else if (leftState == 2) {
        leftState = 0;
        CDynamicObj* obj = pressedSerial ? CObjectManager::FindObject(pressedSerial) : nullptr;
        if (!obj) obj = CObjectManager::GetObjAtScreenLoc(x, y);
        pressedSerial = 0;
        DoubleClick(obj);
    } else if (Targeting::Active() || (leftState == 0 && !dragAttempted)) {
        // A target is answered at the release; the pending click is used up by it.
        leftState = 0;
        pressedSerial = 0;
        SingleClick(x, y);
    }
    // The drag flags and any mouse capture held by this gump are cleared on every release.
    dragging = false;
    dragAttempted = false;
    if (MouseManager::Capture() == this) MouseManager::SetCapture(nullptr);
}

// Resets all left-button state without any click or drag.
void CMapGump::LeftReleased() {
    leftHeld = false;
    dragging = false;
    dragAttempted = false;
    leftState = 0;
}

void CMapGump::OnRButtonDown(int x, int y) {
    rightHeld = true;
    if (rightState == 1) {
        rightState = 2;
    } else {
        rightState = 1;
        rightTick = Now();
        rightX = x;
        rightY = y;
    }
    // Set on every press, so even a quick tap makes UpdateMouseState or the release take one step.
    walkPending = true;
}

// A second right press pathfinds to what lies under the point, and only when no path walk runs and
// no walk step is unacknowledged. A single press steps toward the cursor, running when it is far
// away or AlwaysRun is set.
void CMapGump::OnRButtonUp(int x, int y) {
    rightHeld = false;
    if (rightState == 2) {
        rightState = 0;
        walkPending = false;
        // Pathfinding to the object or tile under the point.
        if (Config::AllowPathfind && !PathManager::PathWalkActive() && Walk::Unacknowledged() == 0) {
            // Nothing under the point (outside the view's cells) is a goal no way leads to.
            if (CDrawItem* goal = ObjectAt(x, y, Pick::Any))
                PathManager::RequestFromGameArea(goal->x, goal->y, goal->z);
            else
                ShowOverPlayer("Can't get there");
        }
    } else if (walkPending && rightState == 0 && Walk::Unacknowledged() == 0) {
        walkPending = false;
        const int d = MouseManager::GetWalkDirection(true);
        if (d >= 0) Walk::WalkTowards(d, (!MouseManager::IsCursorNear() || Config::AlwaysRun) ? 1 : 0);
    }
    if (CGump* c = MouseManager::Capture(); c == this) MouseManager::SetCapture(nullptr);
}

void CMapGump::HandleCapturedMouseMove(int x, int y) {
    // Moving more than 4 pixels on either axis turns a pending left click into a drag from the
    // press point, and cancels a pending right double-click.
    if (leftHeld && leftState == 1 && (Beyond(x, pressX, 4) || Beyond(y, pressY, 4))) {
        dragging = true;
        leftState = 0;
        StartDrag(pressX, pressY);
    }
    if (rightState == 1 && (Beyond(x, rightX, 4) || Beyond(y, rightY, 4))) rightState = 0;
}

void CMapGump::UpdateMouseState() {
    // Runs at most once per frame. For example, with a double-click time of 500 and a single press
    // at tick 1000, the first frame after tick 1500 starts a drag if the button is still held,
    // otherwise a SingleClick at the press point.
    if (stateFrame_ == g_frame) return;
    stateFrame_ = g_frame;
    const uint32_t now = Now(), dbl = MouseManager::DoubleClickTime();
    if (rightState == 1 && now - rightTick > dbl) rightState = 0;
    if (leftState == 1 && now - leftTick > dbl) {
        leftState = 0;
        pressedSerial = 0;
        if (leftHeld) {
            dragging = true;
            StartDrag(pressX, pressY);
        } else {
            SingleClick(pressX, pressY);
        }
    }
    // While the right button is held, each frame asks Walk for one step toward the cursor.
    if (rightHeld || walkPending) {
        walkPending = false;
        const int d = MouseManager::GetWalkDirection(false);
        if (d >= 0) Walk::WalkTowards(d, (!MouseManager::IsCursorNear() || Config::AlwaysRun) ? 1 : 0);
    }
}

void CMapGump::SetHoveredMobile(uint32_t serial) {
    if (serial == hoveredMobile) return;
    // Both the old and the new object are marked dirty, so the highlight moves in one redraw.
    for (uint32_t s : {hoveredMobile, serial})
        if (CDynamicObj* o = s ? CObjectManager::FindObject(s) : nullptr) DrawMapThingie::Dirty(*o);
    hoveredMobile = serial;
    SetCursorMobile(serial, Targeting::Active());
}

void CMapGump::SetHoveredObject(uint32_t serial) {
    if (serial == hoveredObject) return;
    for (uint32_t s : {hoveredObject, serial})
        if (CDynamicObj* o = s ? CObjectManager::FindObject(s) : nullptr) DrawMapThingie::Dirty(*o);
    hoveredObject = serial;
    // The target highlight follows the hovered object only while targeting; otherwise it is
    // cleared.
    SetTargetHighlight(Targeting::Active() ? serial : 0);
}

void CMapGump::HandleMouseMove(int x, int y) {
    MouseManager::SetCursorShape(Targeting::Active() ? MouseManager::kTarget : MouseManager::kArrow);
    lastX = x;
    lastY = y;
    CDynamicObj* obj = DynamicAt(x, y);
    CPlayerMobile* player = CObjectManager::player;
    const bool war = player && player->warMode;
    uint32_t mobile = 0;
    // A mobile is highlighted only in war mode or while targeting, and never the player; the
    // object highlight takes only transient, movable items.
    if ((war || Targeting::Active()) && obj && obj->IsMobile() && obj != player) mobile = obj->serial;
    SetHoveredMobile(mobile);
    SetHoveredObject(obj && obj->IsTransient() && obj->IsMovable() ? obj->serial : 0);
    MovePlacementPreview(x, y);
}

void CMapGump::HandleMouseMoveAway() {
    SetHoveredMobile(0);
    SetHoveredObject(0);
    HidePlacementPreview();
}

void CMapGump::MovePlacementPreview(int x, int y) {
    // Runs only while targeting with multi preview pieces present; the preview is placed again
    // whenever the land cell under the cursor changes.
    if (!Targeting::Active() || MultiManager::Preview().empty()) return;
    CDrawItem* land = NearestLandTile(x, y);
    if (!land) {
        HidePlacementPreview();
        return;
    }
    // Ending the targeting destroys the pieces without telling the window.
    if (previewShown && CObjectManager::previewList.head && land->x == previewX && land->y == previewY) return;
    MultiManager::ShowPreview(land->x, land->y, land->z);
    previewShown = true;
    previewX = land->x;
    previewY = land->y;
}

void CMapGump::HidePlacementPreview() {
    if (!previewShown) return;
    MultiManager::HidePreview();
    previewShown = false;
}

void CMapGump::QueryObjectAt(int x, int y) {
    if (CDynamicObj* obj = CObjectManager::GetObjAtScreenLoc(x, y)) ClientRequests::Look(obj->serial);
}

// --- the actions ----------------------------------------------------------------------------

void CMapGump::SingleClick(int x, int y) {
    if (Targeting::Active()) {
        // The placement preview stands over the cell; the choice is what lies under it.
        HidePlacementPreview();
        // A location target can take land and statics; any other target takes only objects.
        CDrawItem* chosen = ObjectAt(x, y, Targeting::TargetType() == Targeting::kLocation ? Pick::Any : Pick::Objects);
        if (!chosen) return;
        CDynamicObj* dyn = AsDynamic(chosen);
        // A mobile whose choice could be a criminal act goes through ChooseTarget, which ends the
        // targeting and asks yes or no.
        if (dyn && dyn->IsMobile() && TargetNeedsWarning(*static_cast<CMobile*>(dyn), Targeting::TargetFlags())) {
            SetHoveredMobile(0);
            ChooseTarget(dyn);
            return;
        }
        Targeting::Choose(chosen);
        SetHoveredObject(0);
        return;
    }
    CDrawItem* item = ObjectAt(x, y, Pick::Objects);
    if (!item) return;
    CDynamicObj* dyn = AsDynamic(item);
    const uint8_t mods = MouseManager::HeldModifiers();
    CPlayerMobile* player = CObjectManager::player;
    if (dyn && dyn->IsMobile()) {
        // Alt without Ctrl toggles following: clicking the player stops it and ends any path walk,
        // and clicking another mobile follows it.
        if ((mods & MouseManager::kAlt) && !(mods & MouseManager::kCtrl)) {
            if (!player) return;
            if (dyn == player) {
                ShowOverPlayer(player->following ? "Stopped following." : "Not following.");
                player->following = false;
                player->followSerial = 0;
                PathManager::EndPathWalk();
            } else {
                ShowOverPlayer("Now following.");
                player->following = true;
                player->followSerial = dyn->serial;
            }
            return;
        }
        // Shift on a mobile sends its serial as a "vislist" text command (107) instead of a look.
        if (mods & MouseManager::kShift) {
            char text[32];
            std::snprintf(text, sizeof text, "vislist %u", unsigned(dyn->serial));
            ClientRequests::TextCommand(107, text);
            return;
        }
    }
    // Dynamic objects are looked at through the server; statics show their tile name over
    // themselves; land shows nothing, since it is not an object.
    if (dyn) {
        ClientRequests::Look(dyn->serial);
    } else if (item->IsObj()) {
        const auto* obj = static_cast<CObj*>(item);
        GetWorldHooks().OverheadText(*obj, TileData::Item(obj->TileId()).name);
    }
}

void CMapGump::DoubleClick(CDynamicObj* obj) {
    // Ignored while targeting, since the release answers the target.
    if (Targeting::Active() || !obj || !ZN_VALID_OBJECT(obj)) return;
    CPlayerMobile* player = CObjectManager::player;
    if (obj->IsMobile()) {
        auto* m = static_cast<CMobile*>(obj);
        if (obj == player) {
            const bool mounted = m->equipment[25] != nullptr;
            // The player's own serial is sent with the top bit set, unless equipment slot 25 holds
            // something.
            ClientRequests::Use(mounted ? m->serial : (m->serial | 0x80000000u));
            return;
        }
        if (player && player->warMode) {
            // With the notoriety check on, attacking a mobile whose notoriety hue is 89 first asks
            // through a yes/no box; only Yes attacks.
            if (Config::NotorietyQuery && NotorietyHue(m->notoriety) == 89) {
                const uint32_t serial = m->serial;
                new (std::nothrow)
                    CYesNoGump("This may flag you criminal!", [serial] { ClientRequests::Attack(serial); }, nullptr);
                return;
            }
            ClientRequests::Attack(m->serial);
            return;
        }
        ClientRequests::Use(m->serial);
        return;
    }
    UseItem(obj);
}

void CMapGump::ChooseTarget(CDynamicObj* dyn) {
    if (!dyn || !Targeting::Active()) return;
    if (dyn->IsMobile() && TargetNeedsWarning(*static_cast<CMobile*>(dyn), Targeting::TargetFlags())) {
        // The cursor and target details are copied, so the answer never reads the object again.
        // The targeting ends before the box opens. Yes sends the object; No, or a box closed
        // unanswered, sends a response with serial 0 and coordinates 0xFFFF.
        const uint32_t cursor = Targeting::CursorId(), serial = dyn->serial;
        const int tx = dyn->x, ty = dyn->y, tz = dyn->z;
        const uint16_t body = dyn->graphic;
        Targeting::End();
        new (std::nothrow) CYesNoGump(
            "This may flag you criminal!",
            [=] {
                ClientRequests::TargetResponse(Targeting::kObject, cursor, 0, serial, uint16_t(tx), uint16_t(ty),
                                               int16_t(tz), body);
            },
            [=] { ClientRequests::TargetResponse(Targeting::kObject, cursor, 0, 0, 0xFFFF, 0xFFFF, 0, 0); });
        return;
    }
    Targeting::Choose(dyn);
}

void CMapGump::UseItem(CDynamicObj* item) {
    if (!item || !item->IsTransient()) return;
    // Every item that reaches here is recorded as the last object, scrolls included.
    lastObjectSerial = item->serial;
    lastObjectGraphic = item->graphic;
    const uint32_t scroll = item->serial;
    if (In(kScrollMobile, item->graphic)) {
        Targeting::BeginLocal(Targeting::kObject, [scroll](CDrawItem* chosen) {
            CDynamicObj* d = AsDynamic(chosen);
            if (d && d->IsMobile()) SendScrollCommand("%d %d", int(scroll), int(d->serial));
        });
        return;
    }
    if (In(kScrollPlace, item->graphic)) {
        Targeting::BeginLocal(Targeting::kObject, [scroll](CDrawItem* chosen) {
            if (chosen) SendScrollCommand("%d %d %d %d", int(scroll), chosen->x, chosen->y, chosen->z);
        });
        return;
    }
    if (In(kScrollNow, item->graphic)) {
        SendScrollCommand("%d", int(scroll));
        return;
    }
    // Only corpses with no owner qualify; the loop uses every such corpse at the same x, y and z,
    // the clicked one included.
    if (item->IsCorpse() && !item->owner) {
        // Every corpse on the same spot opens.
        for (CObj* o = CObjectManager::dynamicList.head; o; o = CObjectManager::dynamicList.Next(o)) {
            auto* d = static_cast<CDynamicObj*>(o);
            if (d->IsCorpse() && !d->owner && d->x == item->x && d->y == item->y && d->z == item->z)
                ClientRequests::Use(d->serial);
        }
        return;
    }
    ClientRequests::Use(item->serial);
}

void CMapGump::StartDrag(int x, int y) {
    // Set even when nothing lies under the point, so the release that follows makes no click.
    dragAttempted = true;
    CDynamicObj* obj = CObjectManager::GetObjAtScreenLoc(x, y);
    if (!obj) return;
    CPlayerMobile* player = CObjectManager::player;
    if (obj->IsMobile()) {
        // A ghost can drag only the status of a party member.
        if (player && player->IsGhost() && !CObjectManager::IsPartyMember(obj->serial)) return;
        CGump* status = CGumpManager::FindGumpForObject(obj, false, false, nullptr, true);
        if (!status) status = CGumpManager::OpenGump(obj, 8, nullptr, false, true);
        if (!status) {
            ZNReport::warning("CMapGump::StartDrag: no status gump could be opened for 0x%08X.\n",
                              unsigned(obj->serial));
            return;
        }
        status->name = "status gump";
        int hx = 0, hy = 0;
        MouseManager::GetPosition(&hx, &hy);
        // The status gump is centred on the cursor and takes the mouse capture, so the drag
        // continues as a move of that gump.
        status->x = hx - status->CurrentWidth() / 2;
        status->y = hy - status->CurrentHeight() / 2;
        MouseManager::SetCapture(status);
        ClientRequests::StatusRequest(ClientRequests::kStatus, obj->serial);
        return;
    }
    // An amount of 0 counts as 1.
    if (!obj->IsMovable() || CObjectManager::drag.active) return;
    // No amount window exists yet: the whole stack is taken.
    CObjectManager::GetObject(obj, obj->amount ? obj->amount : 1);
}

bool CMapGump::DropAt(int x, int y) {
    CDragGump* drag = CDragGump::current;
    // False when nothing is dragged, nothing lies under the point, or the item is dropped on
    // itself.
    if (!drag) return false;
    CDrawItem* target = ObjectAt(x, y, Pick::Any);
    if (!target) return false;
    const uint32_t item = drag->serial;
    if (CDynamicObj* dyn = AsDynamic(target)) {
        if (dyn->serial == item) return false;
        // A mobile or a container receives the item inside it, with coordinates 0xFFFF.
        if (dyn->IsMobile()) return ClientRequests::Drop(item, 0xFFFF, 0xFFFF, 0, dyn->serial);
        if (dyn->IsContainer()) return ClientRequests::Drop(item, 0xFFFF, 0xFFFF, 0, dyn->serial);
        const uint32_t dragFlags = TileData::Item(drag->graphic).flags;
        // A stackable item goes onto an item of the same graphic and hue at that item's place.
        if ((dragFlags & TileFlag::Stackable) && dyn->graphic == drag->graphic && dyn->hue == drag->hue)
            return ClientRequests::Drop(item, uint16_t(dyn->x), uint16_t(dyn->y), int8_t(dyn->z), dyn->serial);
    }
    // On the ground: land, or a static or item with a surface.
    if (!target->IsLand() && !(target->GetTileFlags() & TileFlag::Surface)) return false;
    CPlayerMobile* player = CObjectManager::player;
    if (!player) return false;
    const int tx = target->x, ty = target->y;
    // Both axes must be within 3 tiles of the player: from (100,100), (103,98) is accepted and
    // (104,100) is refused.
    if (std::abs(tx - player->x) > 3 || std::abs(ty - player->y) > 3) return false;
    int z = 0;
    if (!RestingHeight(tx, ty, target->GetTopZ(), &z)) return false;
    if (!InLineOfSight(player->x, player->y, player->z, tx, ty, z)) return false;
    // The height is clamped to the signed byte range the drop request carries.
    return ClientRequests::Drop(item, uint16_t(tx), uint16_t(ty), int8_t(std::clamp(z, -128, 127)), 0xFFFFFFFFu);
}

// --- GameAreaEdgeGump ----------------------------------------------------------------------

GameAreaEdgeGump* GameAreaEdgeGump::Make(int which) {
    // which 0 is the top edge, 1 the bottom, 2 the left and 3 the right. Side edges extend by the
    // horizontal art's height above and below, covering the corners. For a 640x480 window and art
    // 10 pixels high, the top edge sits at y = -10 and the sides are 500 high.
    const bool horizontal = which < 2;
    const int art = horizontal ? kHorizontalArt : kVerticalArt;
    int aw = 0, ah = 0;
    GumpArtSize(art, &aw, &ah);
    // Art larger than 1024 on either side counts as missing, like art of zero size.
    if (aw <= 0 || ah <= 0 || aw > 1024 || ah > 1024) {
        ZNReport::warning("GameAreaEdgeGump: gump art %d is missing; the game window has no edges.\n", art);
        return nullptr;
    }
    int hw = 0, hh = 0, vw = 0, vh = 0;
    GumpArtSize(kHorizontalArt, &hw, &hh);
    GumpArtSize(kVerticalArt, &vw, &vh);
    const int gw = GameWindowWidth(), gh = GameWindowHeight();
    switch (which) {
        case 0: return new (std::nothrow) GameAreaEdgeGump(0, 0, -ah, gw, ah);
        case 1: return new (std::nothrow) GameAreaEdgeGump(1, 0, gh, gw, ah);
        case 2: return new (std::nothrow) GameAreaEdgeGump(2, -aw, -hh, aw, gh + 2 * hh);
        default: return new (std::nothrow) GameAreaEdgeGump(3, gw, -hh, aw, gh + 2 * hh);
    }
}

GameAreaEdgeGump::GameAreaEdgeGump(int which_, int x_, int y_, int w, int h)
    : CGump(x_, y_, nullptr, nullptr, 1, w, h), which(which_) {
    ZNReport::message("GameAreaEdgeGump::GameAreaEdgeGump(int which): begin.\n");
    name = "game area edge gump";
    const int art = which < 2 ? kHorizontalArt : kVerticalArt;
    int aw = 0, ah = 0;
    GumpArtSize(art, &aw, &ah);
    // The art is tiled by wrapping the coordinates: with art 32 wide, column 40 takes art column
    // 8. If the frame cannot be allocated, the gump is still added, without pixels.
    if (aw > 0 && ah > 0 && AllocFrame(0, w, h)) {
        uint16_t* px = FramePixels(0);
        const int rowPitch = frames[0].rowPitch;
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx) px[size_t(yy) * rowPitch + xx] = FromFrame(GumpPixelAt(art, xx % aw, yy % ah));
    }
    AddGump(nullptr);
}

// The grab point is in screen coordinates, since the edge itself moves while it is dragged.
void GameAreaEdgeGump::OnLButtonDown(int, int) { MouseManager::GetPosition(&grabX_, &grabY_); }

void GameAreaEdgeGump::HandleCapturedMouseMove(int, int) {
    int hx = 0, hy = 0;
    MouseManager::GetPosition(&hx, &hy);
    const int dx = hx - grabX_, dy = hy - grabY_;
    if (!dx && !dy) return;
    // The grab point moves with each step, so each delta counts only the movement since the last
    // call.
    grabX_ = hx;
    grabY_ = hy;
    // The offset is clamped so the whole game window stays on screen; a window larger than the
    // screen stays at 0.
    const int nx = std::clamp(GameAreaX() + dx, 0, std::max(0, ScreenWidth() - GameWindowWidth()));
    const int ny = std::clamp(GameAreaY() + dy, 0, std::max(0, ScreenHeight() - GameWindowHeight()));
    if (nx == GameAreaX() && ny == GameAreaY()) return;
    SetGameAreaOffset(nx, ny);
    RedrawAll();
}

// --- CYesNoGump -----------------------------------------------------------------------------

CYesNoGump::CYesNoGump(const std::string& question, std::function<void()> yes, std::function<void()> no)
    : CDialogGump(0, 0, 260, 110), text(question), yes_(std::move(yes)), no_(std::move(no)) {
    name = "yes no gump";
    int gx = 0, gy = 0;
    CGumpManager::WaitingGumpOrigin(width, height, &gx, &gy);
    x = gx;
    y = gy;
    AddLabel(16, 16, question, width - 32, 0, CLabelGump::Fit::Wrap);
    AddButton(20, height - 40, "Yes", [this] { Answer(true); });
    AddButton(width - 100, height - 40, "No", [this] { Answer(false); });
    // The box becomes the modal gump; its destructor clears that only when it is still this box.
    CGumpManager::modal = this;
}

CYesNoGump::~CYesNoGump() {
    if (CGumpManager::modal == this) CGumpManager::modal = nullptr;
    // A box closed without an answer runs No, so the asker always gets a reply.
    if (!answered_ && no_) no_();
}

void CYesNoGump::Answer(bool yes) {
    // A second answer, such as a double press, is ignored.
    if (answered_) return;
    answered_ = true;
    // Closes the box first: the answer may open another.
    std::function<void()> run = yes ? std::move(yes_) : std::move(no_);
    // The callback was moved into a local, so it outlives the deletion of its own box. Since
    // answered_ is already set, the destructor does not also run No.
    delete this;
    if (run) run();
}

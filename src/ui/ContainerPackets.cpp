// The server's container and trade packets (0x24, 0x6F), the secure-trade window, and the
// world model's notices that reach the container windows.
#include <algorithm>
#include <new>

#include "core/MemoryManager.h"
#include "core/StartupLists.h"
#include "core/ZNReport.h"
#include "net/ClientRequests.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "render/UnicodeFont.h"
#include "ui/ContainerGump.h"
#include "ui/Desktop.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "ui/GumpWidgets.h"
#include "ui/IncomingText.h"
#include "ui/MouseManager.h"
#include "world/Mobile.h"
#include "world/Obj.h"
#include "world/ObjectManager.h"

namespace {

// The gump art that every spellbook window opened by OpenSpellbook is drawn from.
constexpr int kSpellbookArt = 2220;
// The screen position given to each new spellbook window and each new trade window.
constexpr int kTradeX = 100, kTradeY = 100;

// The container keeps its window as a plain gump pointer, and this cast assumes it holds a
// container window; a null pointer stays null.
CContainerGump* WindowOf(CContainerObj& c) { return static_cast<CContainerGump*>(c.containerWindow); }

// An already open window is raised, restored if it was minimized, pulled back onto the screen and
// redrawn, then returned as though it had just been opened.
CGump* Reuse(CGump* g) {
    g->BringToFront(false);
    if (g->minimized) g->Restore();
    g->KeepOnScreen();
    g->MarkForRedraw();
    return g;
}

// Returns null when the object is no container, when allocation fails, or when the art gives no
// image; an open window of the same book is reused rather than a second one being made.
CGump* OpenSpellbook(CDynamicObj* obj) {
    if (!obj->IsContainer()) {
        ZNReport::message("ContainerPackets: 0x%08X is not a container; no spellbook is opened.\n", unsigned(obj->serial));
        return nullptr;
    }
    auto* book = static_cast<CContainerObj*>(obj);
    if (CContainerGump* open = WindowOf(*book)) return Reuse(open);
    auto* g = new (std::nothrow) CSpellbookGump(kTradeX, kTradeY, nullptr, obj, 1, kSpellbookArt);
    if (!g) return nullptr;
    // A window whose art was missing or of an absurd size has no image, so it is deleted instead
    // of being shown empty.
    if (!g->Ready()) {
        delete g;
        return nullptr;
    }
    g->AddGump(nullptr);
    return g;
}

// Reads a 4-byte serial and a 2-byte gump id; a packet too short for both is logged and dropped
// before any of it is acted on.
void OnOpenContainer(void*, CClientSock&, CPacketReader& r) {  // 0x24
    const uint32_t serial = r.Get32();
    const uint16_t id = r.Get16();
    if (r.Failed()) {
        ZNReport::warning("ContainerPackets: an open-container packet of %zu bytes is too short; ignored.\n",
                          r.Length());
        return;
    }
    // Serial 0xFFFFFFFF opens the gump with no object behind it.
    if (serial == 0xFFFFFFFFu) {
        CGumpManager::OpenGump(nullptr, id, nullptr, false, false);
        return;
    }
    // For ids 5010 and 5011, serial 1 opens the gump, serial 0 deletes the radar window if one
    // exists, and any other serial does nothing.
    if (id == 5010 || id == 5011) {
        if (serial == 1)
            CGumpManager::OpenGump(nullptr, id, nullptr, false, false);
        else if (serial == 0 && CGumpManager::radarGump)
            delete CGumpManager::radarGump;
        return;
    }
    // Everything past this point needs a known object, so an unknown serial is dropped without a
    // report.
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    if (!obj) return;
    CGump* opened = nullptr;
    // These ids are opened through the gump manager whether or not the object is a container, and
    // the desktop does not place them.
    if (id == 10 || id == 48 || id == 500 || id == 501) {
        CGumpManager::OpenGump(obj, id, nullptr, false, false);
        return;
    }
    // Id 0xFFFF is the spellbook case, which goes through OpenSpellbook and so reuses a book that
    // is already open.
    if (id == 0xFFFF) {
        // A window the desktop restore asked for takes its saved place.
        if (CGump* book = OpenSpellbook(obj)) Desktop::PlaceOpenedContainer(serial, nullptr, book);
        return;
    }
    if (!obj->IsContainer()) {
        ZNReport::message("ContainerPackets: 0x%08X is not a container; gump %u is not opened.\n", unsigned(serial),
                          unsigned(id));
        return;
    }
    opened = CGumpManager::OpenGump(obj, id, nullptr, true, false);
    // Desktop placement happens only when a window was actually opened.
    if (opened) Desktop::PlaceOpenedContainer(serial, opened, nullptr);
}

// Reads an action byte and a serial. Action 0 then reads two container serials and a name flag;
// when the flag is non-zero, every byte left in the packet is taken as the name.
void OnSecureTrade(void*, CClientSock&, CPacketReader& r) {  // 0x6F
    const uint8_t action = r.Get8();
    const uint32_t first = r.Get32();
    if (r.Failed()) {
        ZNReport::warning("ContainerPackets: a secure-trade packet of %zu bytes is too short; ignored.\n", r.Length());
        return;
    }
    switch (action) {
    case 0: {
        const uint32_t partner = first;
        const uint32_t mine = r.Get32(), theirs = r.Get32();
        const uint8_t hasName = r.Get8();
        if (r.Failed()) {
            ZNReport::warning("ContainerPackets: a trade offer of %zu bytes is too short; ignored.\n", r.Length());
            return;
        }
        std::string name = hasName ? r.GetText(r.Remaining()) : std::string();
        // An offer from a mobile that is not in the world gets no answer. An ignored partner is
        // answered with a cancel (action 1) for the offered container.
        if (!CObjectManager::FindMobile(partner)) return;
        if (ContainerPackets::IsIgnored(partner)) {
            ZNReport::message("ContainerPackets: a trade offered by the ignored 0x%08X is refused.\n",
                              unsigned(partner));
            ClientRequests::SecureTrade(1, mine, 0);
            return;
        }
        // A trade for the same containers replaces the window that shows them.
        CTradeGump::CloseFor(mine);
        auto* g = new (std::nothrow) CTradeGump(kTradeX, kTradeY, CObjectManager::FindObject(partner),
                                                CObjectManager::FindObject(mine), CObjectManager::FindObject(theirs),
                                                name);
        if (!g) return;
        // The constructor stores 0 for a container it cannot find, so the serials from the packet
        // are written again here; this lets FindFor, CloseFor and the cancel request work even
        // before those objects are known.
        g->myContainer = mine;
        g->theirContainer = theirs;
        g->AddGump(nullptr);
        g->KeepOnScreen();
        g->MarkForRedraw();
        return;
    }
    // Action 1 means the server ended the trade, so the window closes without a cancel being sent
    // back.
    case 1: CTradeGump::CloseFor(first); return;
    case 2: {
        // Action 2 carries the player's flag and then the partner's; any non-zero value counts as
        // accepted. The serial may name either container.
        const uint32_t a = r.Get32(), b = r.Get32();
        if (r.Failed()) {
            ZNReport::warning("ContainerPackets: a trade acceptance of %zu bytes is too short; ignored.\n", r.Length());
            return;
        }
        if (CTradeGump* g = CTradeGump::FindFor(first)) g->SetAccepted(a != 0, b != 0);
        return;
    }
    default: ZNReport::message("ContainerPackets: secure-trade action %u is not known; ignored.\n", unsigned(action));
    }
}

}  // namespace

// --- the trade window ---------------------------------------------------------------------------

CTradeGump::CTradeGump(int x_, int y_, CDynamicObj* partner, CDynamicObj* mine, CDynamicObj* theirs,
                       const std::string& name_)
    : CGump(x_, y_, nullptr, nullptr, 1, kWidth, kHeight),
      partnerSerial(partner ? partner->serial : 0),
      myContainer(mine ? mine->serial : 0),
      theirContainer(theirs ? theirs->serial : 0),
      partnerName(name_) {
    name = "trade gump";
    // The background and boxes are painted into frame 0 before the side windows are created as
    // children.
    Paint();
    // Index 0 is the player's offer and index 1 the partner's. A null side, or one that is not a
    // container, gets no window and stays null in sides.
    CDynamicObj* side[2] = {mine, theirs};
    for (int i = 0; i < 2; ++i) {
        if (!side[i] || !side[i]->IsContainer()) continue;
        auto* c = static_cast<CContainerObj*>(side[i]);
        // The container shows in the trade from now on, not in a window of its own.
        if (CContainerGump* open = WindowOf(*c)) {
            // Both links between the container and its old window are cut before that window is
            // deleted.
            open->object = nullptr;
            c->containerWindow = nullptr;
            open->MarkForRedraw();
            delete open;
        }
        auto* g = new (std::nothrow) CContainerGump(i ? kRightSideX : kLeftSideX, kSideTop, this, c, 1, kSideArt);
        if (!g) continue;
        if (!g->Ready()) {
            delete g;
            continue;
        }
        g->tradeWindow = this;
        // Only index 1 is marked as the partner's side, so only the player's own offer can be
        // taken from or dropped into.
        g->partnerSide = i == 1;
        g->AddGump(this);
        sides[i] = g;
    }
}

// Clears each side's pointer back to this window as it is destroyed.
CTradeGump::~CTradeGump() {
    for (CContainerGump* side : sides)
        if (side) side->tradeWindow = nullptr;
}

void CTradeGump::Paint() {
    // Frame 0 is allocated on first use; if that allocation fails, nothing is painted.
    if (!FramePixels(0) && !AllocFrame(0, width, height)) return;
    uint16_t* image = FramePixels(0);
    const int rowPitch = frames[0].rowPitch;
    const uint16_t inside = Pix::Make(6, 5, 3), border = Pix::Make(22, 18, 10);
    const uint16_t boxEdge = Pix::Make(28, 26, 20), boxFill = Pix::Make(2, 2, 2), tick = Pix::Make(8, 28, 8);
    auto put = [&](int px, int py, uint16_t c) { image[size_t(py) * rowPitch + px] = c; };
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            // Gives the window a border 2 pixels wide on every edge.
            const bool edge = px < 2 || py < 2 || px >= width - 2 || py >= height - 2;
            put(px, py, edge ? border : inside);
        }
    // Draws a square of the given size with a one-pixel edge; when marked, it also draws both
    // diagonals inside a 3-pixel margin. For size 14, px and py run from 3 to 10, so each diagonal
    // is 8 pixels long.
    auto box = [&](int bx, int by, int size, bool mark) {
        for (int py = 0; py < size; ++py)
            for (int px = 0; px < size; ++px) {
                const bool edge = px == 0 || py == 0 || px == size - 1 || py == size - 1;
                const bool cross = mark && px > 2 && py > 2 && px < size - 3 && py < size - 3 &&
                                   (px == py || px == size - 1 - py);
                put(bx + px, by + py, edge ? boxEdge : cross ? tick : boxFill);
            }
    };
    box(kLeftBoxX, kBoxY, kBoxSize, accepted[0]);
    box(kRightBoxX, kBoxY, kBoxSize, accepted[1]);
    // The cancel button always shows the cross.
    box(kCancelX, kCancelY, kCancelSize, true);
    MarkForRedraw();
}

void CTradeGump::Draw(const Rect& clip) {
    CGump::Draw(clip);
    // The frame is drawn first; the partner's name is then written over the top strip, between the
    // border and the cancel button.
    if (partnerName.empty()) return;
    int sx = 0, sy = 0;
    GumpToScreenCoords(&sx, &sy);
    std::u16string text;
    // Each byte becomes one UTF-16 unit, so a name comes out as written only when it is
    // single-byte text.
    for (unsigned char ch : partnerName) text += char16_t(ch);
    const Rect inside = Rect{sx + 2, sy + 2, sx + kCancelX, sy + kSideTop}.Intersect(clip);
    GumpWidgets::ForScreenPieces(inside, [&](const Surface& s, const Rect& p) {
        DrawUnicodeWrapped(s, text, sx + kLeftSideX, sy + 8, kCancelX - kLeftSideX, Pix::Make(31, 31, 24), p);
    });
}

void CTradeGump::Update() {
    for (CContainerGump* side : sides)
        if (side) side->Update();
}

void CTradeGump::SetAccepted(bool mineAccepted, bool theirsAccepted) {
    accepted[0] = mineAccepted;
    accepted[1] = theirsAccepted;
    Paint();
}

void CTradeGump::OnLButtonDown(int px, int py) {
    const Rect myBox{kLeftBoxX, kBoxY, kLeftBoxX + kBoxSize, kBoxY + kBoxSize};
    const Rect cancel{kCancelX, kCancelY, kCancelX + kCancelSize, kCancelY + kCancelSize};
    // Only the player's box is hit-tested, so clicks on the partner's box fall through and start a
    // move.
    if (myBox.Contains(px, py)) {
        // The request names the state before the click; the box shows the other one.
        ClientRequests::SecureTrade(2, myContainer, accepted[0] ? 1 : 0);
        // The box is toggled locally at once; the next action-2 packet overwrites both flags
        // through SetAccepted.
        accepted[0] = !accepted[0];
        Paint();
        return;
    }
    if (cancel.Contains(px, py)) {
        ClientRequests::SecureTrade(1, myContainer, 0);
        cancelSent = true;
        // The mouse capture is released before deleting, so the mouse manager is not left holding
        // this window; nothing may touch members after the delete.
        if (MouseManager::Capture() == this) MouseManager::SetCapture(nullptr);
        MarkForRedraw();
        delete this;
        return;
    }
    // Any other click starts moving the window, with the press point remembered as the grab point.
    moving = true;
    pressX = px;
    pressY = py;
}

void CTradeGump::HandleCapturedMouseMove(int px, int py) {
    // The coordinates are window-local, so once the window has moved by the difference the grab
    // point is again under the cursor; that is why pressX and pressY are not updated.
    if (!moving || (px == pressX && py == pressY)) return;
    Rect dirty{};
    // Marking before and after the move covers both the old place and the new one.
    MarkForRedraw();
    MoveBy(px - pressX, py - pressY, true, &dirty, true);
    MarkForRedraw();
}

void CTradeGump::OnLButtonUp(int, int) {
    moving = false;
    if (MouseManager::Capture() == this) MouseManager::SetCapture(nullptr);
}

CTradeGump* CTradeGump::FindFor(uint32_t container) {
    // Serial 0 never matches, because a side with no object stores 0. The top-level list is
    // walked, and an invalid entry ends the search with null.
    if (!container) return nullptr;
    for (CGump* g = CGumpManager::first; g; g = g->next) {
        if (!ZN_VALID_OBJECT(g)) return nullptr;
        if (!g->IsTradeGump()) continue;
        auto* t = static_cast<CTradeGump*>(g);
        if (t->myContainer == container || t->theirContainer == container) return t;
    }
    return nullptr;
}

void CTradeGump::CloseFor(uint32_t container) {
    if (CTradeGump* t = FindFor(container)) {
        t->MarkForRedraw();
        delete t;
    }
}

// --- the world's notices ------------------------------------------------------------------------

namespace ContainerPackets {

void RegisterPackets() {
    PacketManager::RegisterHandler(0x24, OnOpenContainer);
    PacketManager::RegisterHandler(0x6F, OnSecureTrade);
}

// A full refill redraws the whole image at once; a single change only marks the image stale so it
// is drawn again next frame.
void ContainerChanged(CContainerObj& container, bool full) {
    CContainerGump* g = WindowOf(container);
    if (!g) return;
    if (full)
        g->RedrawRect({0, 0, g->width, g->height});
    else
        g->imageStale = true;
}

void ItemPutIn(CContainerObj& container, CDynamicObj& item) {
    if (CContainerGump* g = WindowOf(container)) g->PlaceItem(&item);
}

void ObjectDeleted(CDynamicObj& obj) {
    // First the window of the object's owner forgets the object; then, if the object is a
    // container itself, its own window is closed.
    if (obj.owner && obj.owner->IsContainer())
        if (CContainerGump* g = WindowOf(*static_cast<CContainerObj*>(obj.owner))) g->ForgetItem(&obj);
    if (!obj.IsContainer()) return;
    auto& c = static_cast<CContainerObj&>(obj);
    CContainerGump* g = WindowOf(c);
    if (!g) return;
    // The window closes with its container; the container is already going.
    c.containerWindow = nullptr;
    g->object = nullptr;
    g->MarkForRedraw();
    delete g;
}

bool IsIgnored(uint32_t serial) {
    // The text ignore list is checked first, then the list read at start-up.
    if (IncomingText::IsIgnored(serial)) return true;
    const auto& list = StartupLists::Current().ignored;
    return std::any_of(list.begin(), list.end(), [serial](const StartupLists::IgnoreEntry& e) { return e.serial == serial; });
}

}  // namespace ContainerPackets

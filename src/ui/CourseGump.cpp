// The map window and its packets.
#include "ui/CourseGump.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Config.h"
#include "core/ZNReport.h"
#include "net/ClientRequests.h"
#include "net/PacketReader.h"
#include "render/ArtDecode.h"
#include "render/GraphicManager.h"
#include "ui/GumpInput.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "ui/GumpWidgets.h"
#include "ui/IncomingText.h"
#include "world/Obj.h"
#include "world/ObjectManager.h"

namespace {

// A pin is drawn as a kPinSize square centred on its point; with 5, it covers x-2 to x+2.
constexpr int kPinSize = 5;
constexpr uint16_t kPinColour = Pix::Make(26, 4, 4);
constexpr uint16_t kCourseColour = Pix::Make(16, 2, 2);
// The system text hue of the client's own messages.
constexpr uint16_t kSystemHue = 0x3B2;

// Span writer for DrawGumpRecord: copies count 16-bit pixels.
void StoreSpan(uint16_t* dst, const uint16_t* src, int count) { std::memcpy(dst, src, size_t(count) * 2); }

}  // namespace

CCourseGump::CCourseGump(CDynamicObj* map, int art_, const uint16_t c[4], int w, int h)
    : CGump(100, 100, nullptr, map, 1, w, h), art(art_) {
    name = "course gump";
    gumpArtId = art_;
    std::copy(c, c + 4, corners);
    // The art fills the window, repeated when the window is the larger.
    if (AllocFrame(0, w, h)) {
        const ArtRecord rec = GetGumpArt(art_);
        int aw = 0, ah = 0;
        const Surface dst{FramePixels(0), 0, frames[0].rowPitch, w, h};
        // Nothing is tiled when the art's size is unknown or not positive; a zero step would make
        // these loops run forever.
        if (GumpRecordSize(rec, &aw, &ah) && aw > 0 && ah > 0)
            for (int ty = 0; ty < h; ty += ah)
                for (int tx = 0; tx < w; tx += aw) DrawGumpRecord(StoreSpan, rec, dst.Bounds(), tx, ty, dst);
    }
    // An art button at (4, 4) whose click asks the server to switch editing; if allocation fails,
    // the window simply has no button.
    edit_ = new (std::nothrow) CArtButtonGump(4, 4, this, kEditOffArt, kEditOffArt, kEditOffArt, 1);
    if (edit_) edit_->onClick = [this] { RequestEditing(); };
}

CCourseGump* CCourseGump::Open(CDynamicObj* map, int art, const uint16_t c[4], int w, int h) {
    // Refuses a null object, an object that is not a map, or an art below kMinArt.
    if (!map || !map->IsMapObj() || art < kMinArt) return nullptr;
    // A window of no size is refused; one larger than the screen is cut to it.
    if (w <= 0 || h <= 0) {
        ZNReport::warning("CCourseGump: a map window of %d x %d pixels is refused.\n", w, h);
        return nullptr;
    }
    // An oversized window is cut to the screen; for example, 2000 x 400 on a 1024-wide screen
    // becomes 1024 x 400.
    w = std::min(w, ScreenWidth());
    h = std::min(h, ScreenHeight());
    if (w <= 0 || h <= 0) return nullptr;
    auto* g = new (std::nothrow) CCourseGump(map, art, c, w, h);
    if (!g) return nullptr;
    // A window whose frame could not be allocated is deleted rather than shown.
    if (!g->FramePixels(0)) {
        delete g;
        return nullptr;
    }
    g->AddGump(nullptr);
    g->KeepOnScreen();
    g->MarkForRedraw();
    return g;
}

CCourseGump* CCourseGump::Find(uint32_t serial) {
    // Returns the first top-level map window whose object has this serial, or null.
    for (CGump* g = CGumpManager::first; g; g = g->next)
        if (g->IsCourseGump() && g->object && g->object->serial == serial) return static_cast<CCourseGump*>(g);
    return nullptr;
}

void CCourseGump::Draw(const Rect& clip) {
    if (!visible) return;
    DrawFrameImage(clip);
    int sx = 0, sy = 0;
    GumpToScreenCoords(&sx, &sy);
    // The course: dots between consecutive pins, then the pins over them.
    for (size_t i = 1; i < pins.size(); ++i) {
        const Pin& a = pins[i - 1];
        const Pin& b = pins[i];
        // One dot every 3 pixels along the longer axis. Pins 30 pixels apart give steps 10 and
        // dots at s = 1 to 9, leaving the ends to the pins; pins under 6 pixels apart get no dots.
        const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / 3;
        for (int s = 1; s < steps; ++s) {
            const int px = a.x + (b.x - a.x) * s / steps, py = a.y + (b.y - a.y) * s / steps;
            GumpWidgets::FillScreen(Rect{sx + px, sy + py, sx + px + 1, sy + py + 1}, clip, kCourseColour);
        }
    }
    for (const Pin& p : pins)
        GumpWidgets::FillScreen(Rect{sx + p.x - kPinSize / 2, sy + p.y - kPinSize / 2, sx + p.x + kPinSize / 2 + 1,
                                     sy + p.y + kPinSize / 2 + 1},
                                clip, kPinColour);
    // Children are drawn last, from lastChild backwards, so they appear over the pins.
    for (CGump* c = lastChild; c; c = c->previous) c->Draw(clip);
}

int CCourseGump::PinAt(int px, int py) const {
    // Finds the first pin within 4 pixels on both axes, a 9 x 9 square, so earlier pins win where
    // squares overlap; returns -1 when none is hit.
    for (size_t i = 0; i < pins.size(); ++i)
        if (std::abs(pins[i].x - px) <= 4 && std::abs(pins[i].y - py) <= 4) return int(i);
    return -1;
}

void CCourseGump::OnLButtonDown(int px, int py) {
    BringToFront(false);
    CGumpManager::SetFocus(this);
    // Outside editing no pin can be grabbed, so a release can only add a pin.
    dragged_ = editing ? PinAt(px, py) : -1;
    moved_ = false;
}

void CCourseGump::HandleCapturedMouseMove(int px, int py) {
    // The pin follows the mouse only while a grabbed index is still in range; moved_ records a
    // real change of position.
    if (dragged_ < 0 || size_t(dragged_) >= pins.size()) return;
    if (pins[size_t(dragged_)].x == px && pins[size_t(dragged_)].y == py) return;
    pins[size_t(dragged_)] = {px, py};
    moved_ = true;
    MarkForRedraw();
}

void CCourseGump::OnLButtonUp(int px, int py) {
    if (!editing || !object) return;
    const uint32_t serial = object->serial;
    const bool inside = px >= 0 && py >= 0 && px < width && py < height;
    if (dragged_ >= 0 && size_t(dragged_) < pins.size()) {
        const int pin = dragged_;
        dragged_ = -1;
        // A pin released outside the window is removed locally and a delete (action 4) is sent;
        // released inside after moving, a move (action 3) is sent.
        if (!inside) {
            pins.erase(pins.begin() + pin);
            ClientRequests::MapPinEdit(serial, 4, uint8_t(pin), 0, 0);
        } else if (moved_) {
            // Server coordinates are window coordinates minus kPinDX and kPinDY; MapPins adds them
            // back.
            ClientRequests::MapPinEdit(serial, 3, uint8_t(pin), uint16_t(px - kPinDX), uint16_t(py - kPinDY));
        }
        MarkForRedraw();
        return;
    }
    // With no pin grabbed, a release inside the window adds a pin (action 1), up to kMaxPins.
    if (!inside || pins.size() >= kMaxPins) return;
    pins.push_back({px, py});
    ClientRequests::MapPinEdit(serial, 1, 0, uint16_t(px - kPinDX), uint16_t(py - kPinDY));
    MarkForRedraw();
}

void CCourseGump::HandleChar(int code) {
    if (code == GumpInput::kEscape) delete this;
}

void CCourseGump::ServerPin(int action, int pin, int px, int py) {
    // Actions: 1 appends, 2 inserts after the pin, 3 moves it, 4 removes it, 5 clears all. A full
    // list or an index out of range changes nothing but still redraws; unknown actions return
    // without a redraw.
    switch (action) {
        case 1:
            if (pins.size() < kMaxPins) pins.push_back({px, py});
            break;
        case 2:
            if (pins.size() < kMaxPins && pin >= 0 && size_t(pin) < pins.size())
                pins.insert(pins.begin() + pin + 1, Pin{px, py});
            break;
        case 3:
            if (pin >= 0 && size_t(pin) < pins.size()) pins[size_t(pin)] = {px, py};
            break;
        case 4:
            if (pin >= 0 && size_t(pin) < pins.size()) pins.erase(pins.begin() + pin);
            break;
        case 5: pins.clear(); break;
        default: return;
    }
    MarkForRedraw();
}

void CCourseGump::SetEditing(bool on) {
    editing = on;
    if (edit_) {
        const int shown = on ? kEditOnArt : kEditOffArt;
        // The button's art is reloaded into each of its frames, showing the on or off art.
        for (int i = 0; i < edit_->frameCount; ++i) LoadArtIntoFrame(*edit_, i, shown);
    }
    MarkForRedraw();
}

void CCourseGump::RequestEditing() {
    // Action 6 asks for the opposite of the current editing state; the window changes only when
    // the server answers with action 7.
    if (object) ClientRequests::MapPinEdit(object->serial, 6, editing ? 0 : 1, 0, 0);
}

namespace CoursePackets {

// Layout: serial, art, four corner values, width and height. A short packet is dropped, and an
// unknown serial reaches Open as null and is refused there.
void MapDisplay(CClientSock&, CPacketReader& r) {  // 0x90
    const uint32_t serial = r.Get32();
    const int art = r.Get16();
    uint16_t corners[4];
    for (uint16_t& c : corners) c = r.Get16();
    const int w = r.Get16();
    const int h = r.Get16();
    if (r.Failed()) return;
    CCourseGump::Open(CObjectManager::FindObject(serial), art, corners, w, h);
}

void MapPins(CClientSock&, CPacketReader& r) {  // 0x56
    const uint32_t serial = r.Get32();
    const int action = r.Get8();
    // For actions 1 to 5 this byte is the pin index; for action 7 it is the editing flag, where
    // only 1 means on.
    const int flag = r.Get8();
    const int x = r.Get16();
    const int y = r.Get16();
    if (r.Failed()) return;
    CCourseGump* g = CCourseGump::Find(serial);
    if (!g || !g->object || !g->object->IsMapObj()) return;
    if (action >= 1 && action <= 5)
        g->ServerPin(action, flag, x + CCourseGump::kPinDX, y + CCourseGump::kPinDY);
    else if (action == 7)
        g->SetEditing(flag == 1);
    else if (action == 8)
        IncomingText::ShowSystem("Request to edit denied.", kSystemHue, Config::BarkFontNumber);
}

}  // namespace CoursePackets

// The mouse manager: position, cursor shapes and their compositing, routing and hovering.
#include "ui/MouseManager.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "lang/LanguageManager.h"
#include "net/ClientRequests.h"
#include "platform/Clock.h"
#include "platform/Services.h"
#include "render/ArtDecode.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/Spans.h"
#include "ui/Gump.h"
#include "ui/GumpInput.h"
#include "ui/GumpManager.h"
#include "ui/GumpWidgets.h"
#include "net/ClientSock.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "ui/MapGump.h"
#include "ui/Targeting.h"
#include "world/DrawHost.h"
#include "world/ObjectManager.h"

namespace {

// One decoded cursor image in 5-5-5 pixels (0 transparent) with its hot spot.
struct CursorImage {
    // Width and height in pixels; pixels is row-major with width * height entries, and 0 marks a
    // transparent pixel.
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;
    std::vector<uint16_t> pixels;
};

// The image pointer refers to an element of images or tinted, so those vectors must not change
// while it is in use; LoadCursors and shutdown reset every entry under shapeLock whenever they
// replace or clear the vectors.
struct ShapeEntry {
    const CursorImage* image = nullptr;
    uint8_t hotX = 0, hotY = 0;
    bool valid = false;
};

// The frame index a cursor pixel was drawn at, and the frame value that was there before, for
// RestoreUnderCursor.
struct SavedPixel {
    size_t index;
    uint16_t value;
};

struct State {
    // Optional callbacks; each caller falls back to a built-in default when a hook is empty.
    MouseHooks hooks;
    // Position of the hot spot, packed x (high) and y (low); written by both threads.
    std::atomic<uint64_t> position{0};
    // The pointer position the timer read last: the timer moves the cursor only when the
    // pointer itself moved, so that the position of a later event stands until then.
    std::atomic<uint64_t> timerPosition{~uint64_t(0)};
    // The shape asked for by SetCursorShape; ComputeShape turns it into the shape actually shown.
    std::atomic<int> requested{MouseManager::kPointer};
    // Set on any change of position or shown shape; cleared by DrawCursorIntoFrame and
    // TakeCursorChanged.
    std::atomic<bool> changed{true};
    // Nesting count of BeginWait and EndWait; while it is above zero, SetCursorShape forces kWait.
    std::atomic<int> waitCount{0};
    // What the timer thread reads of the game (kept by the main thread).
    std::atomic<bool> warMode{false};
    std::atomic<bool> inGame{false};
    // Defaults to a 640 by 480 game window at the origin until RefreshGameState first runs.
    std::atomic<int> areaX{0}, areaY{0}, gameW{640}, gameH{480};

    // Shape and image: the current shape index with its size and hot spot.
    std::mutex shapeLock;
    // -1 means no shape is chosen yet, so the next ComputeShape always fills in the size and hot
    // spot and flags a change.
    int current = -1;
    int curW = 0, curH = 0, curHotX = 0, curHotY = 0;

    std::vector<CursorImage> images;  // the 39 images as drawn in peace
    std::vector<CursorImage> tinted;  // the first 23 in the war-mode hue
    // Indexed by shape number: war shapes below kPeace, peace shapes from kPeace upwards.
    ShapeEntry shapes[MouseManager::kShapes];
    bool loaded = false;

    // The frame pixels under the drawn cursor (main thread, under the display lock).
    std::vector<SavedPixel> saved;

    // Help hovering.
    int helpState = 0;
    // The tick when the current help state was entered; the hover delay and the reply timeout are
    // measured from it.
    uint32_t helpTick = 0;
    // Serial of the object the help was last asked for; 0 lets any object start a new request.
    uint32_t helpSerial = 0;
    int helpLastX = -1, helpLastY = -1;
};

// Built on first use and never deleted, so both threads can reach the state at any time during the
// run.
State& S() {
    static State* s = new State();
    return *s;
}

// x goes in the high 32 bits and y in the low 32, through uint32_t so negatives survive: Pack(-1,
// 2) is 0xFFFFFFFF00000002, and Unpack gives back -1 and 2.
uint64_t Pack(int x, int y) { return uint64_t(uint32_t(x)) << 32 | uint32_t(y); }
void Unpack(uint64_t v, int* x, int* y) {
    *x = int32_t(uint32_t(v >> 32));
    *y = int32_t(uint32_t(v));
}

uint32_t Now() { return platform::GetClock().TickCount(); }

// Keeps the values the cursor's shape depends on where the timer thread can read them.
void RefreshGameState() {
    State& s = S();
    s.areaX = GameAreaX();
    s.areaY = GameAreaY();
    s.gameW = GameWindowWidth();
    s.gameH = GameWindowHeight();
    // The inGame hook decides when it is set; otherwise being in the game means a player object
    // exists.
    const bool inGame = s.hooks.inGame ? s.hooks.inGame() : CObjectManager::player != nullptr;
    s.inGame = inGame;
    // War mode counts only in the game and only with a player whose warMode is non-zero.
    s.warMode = inGame && CObjectManager::player && CObjectManager::player->warMode != 0;
}

// The direction rule on an offset from the game window's centre.
int DirectionOf(int dx, int dy) {
    // Splits the plane into eight sectors by slopes of 2 and 1/2, numbered clockwise from straight
    // up on the screen (dy negative is up); for example (10, -30) gives 0, (10, 0) gives 2 and
    // (10, 30) gives 4.
    if (dx > 0) {
        if (dy < -2 * dx) return 0;
        if (2 * dy < -dx) return 1;
        if (2 * dy < dx) return 2;
        if (dy < 2 * dx) return 3;
        return 4;
    }
    // Here dx <= 0, the left half; (-10, 10) gives 5, (-10, 0) gives 6 and (-10, -10) gives 7, and
    // (0, 0) falls through to 0.
    if (dy > -2 * dx) return 4;
    if (2 * dy > -dx) return 5;
    if (2 * dy > dx) return 6;
    if (dy <= 2 * dx) return 0;
    return 7;
}

// Squared elliptic distance from the centre, the near/far rule's measure.
int64_t Ellipse(int dx, int dy) { return 9 * int64_t(dx) * dx + 16 * int64_t(dy) * dy; }

// -1 or the direction of a hot spot, against the game window given.
int WalkDirectionIn(int hx, int hy, int ax, int ay, int w, int h, bool checkBounds, int* dxOut, int* dyOut) {
    // The bounds are half-open; with checkBounds false, a point outside the window still gets a
    // direction.
    if (checkBounds && (hx < ax || hy < ay || hx >= ax + w || hy >= ay + h)) return -1;
    // The centre uses integer halves, so in a 640-wide window it is at column ax + 320.
    const int dx = hx - (ax + w / 2), dy = hy - (ay + h / 2);
    if (dxOut) *dxOut = dx;
    if (dyOut) *dyOut = dy;
    return DirectionOf(dx, dy);
}

// The shape to show now from the requested one (either thread).
void ComputeShape() {
    State& s = S();
    int shape = s.requested.load();
    // Outside the game the pointer is shown even when war mode or an arrow was requested.
    if (!s.inGame) shape = MouseManager::kPointer;
    if (shape == MouseManager::kArrow) {
        int hx = 0, hy = 0, dx = 0, dy = 0;
        Unpack(s.position.load(), &hx, &hy);
        const int d = WalkDirectionIn(hx, hy, s.areaX, s.areaY, s.gameW, s.gameH, true, &dx, &dy);
        // Far arrows use the direction itself and near ones the direction plus 8; the limit 409600
        // = 9 * dx^2 + 16 * dy^2 is reached at about dx = 213 on the horizontal axis or dy = 160
        // on the vertical one.
        shape = d < 0 ? MouseManager::kPointer : Ellipse(dx, dy) > 409600 ? d : d + 8;
    }
    // War shapes are the low indices, so in peace every shape moves up by kPeace.
    if (!s.warMode) shape += MouseManager::kPeace;
    // An out-of-range shape leaves the current shape and its size untouched.
    if (shape < -1 || shape >= MouseManager::kShapes) return;
    // The lock keeps current and its size and hot spot consistent for readers on the other thread.
    std::lock_guard<std::mutex> lock(s.shapeLock);
    // Recomputing the same shape does not mark the cursor as changed.
    if (shape == s.current) return;
    s.current = shape;
    const ShapeEntry& e = s.shapes[shape];
    // An entry without an image yields a zero size and hot spot.
    s.curW = e.valid ? e.image->width : 0;
    s.curH = e.valid ? e.image->height : 0;
    s.curHotX = e.valid ? e.hotX : 0;
    s.curHotY = e.valid ? e.hotY : 0;
    s.changed = true;
}

// The hue a war-mode cursor is tinted with: "-n" names hue n, a colour the nearest hue; 0
// none.
int CombatHue() {
    // A negative setting names the hue directly, zero means no tint, and a positive one is masked
    // to 15 bits and matched to the nearest hue.
    const int v = Config::CombatHueColor;
    if (v < 0) return -v;
    if (v == 0) return 0;
    return NearestHue(uint16_t(v & 0x7FFF));
}

bool DecodeCursor(int art, CursorImage* out) {
    ArtRecord rec = GetStaticArt(art);
    int w = 0, h = 0;
    // Rejects missing art and sizes outside 2..256 before touching out, so a failed decode leaves
    // out as it was.
    if (!rec || !StaticArtSize(rec, &w, &h) || w <= 1 || h <= 1 || w > 256 || h > 256) return false;
    out->width = w;
    out->height = h;
    out->pixels.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out->pixels[size_t(y) * w + x] = StaticRecordPixelAt(rec, x, y) & 0x7FFF;
    // The marks: the hot spot's column in the top row, its row in the left column. They are
    // not part of the picture.
    out->hotX = out->hotY = 0;
    // The first marker in the top row gives the hot spot's column; with no marker the column stays
    // 0.
    for (int x = 0; x < w; ++x)
        if (out->pixels[size_t(x)] == MouseManager::kMarker) {
            out->hotX = x;
            break;
        }
    for (int y = 0; y < h; ++y)
        if (out->pixels[size_t(y) * w] == MouseManager::kMarker) {
            out->hotY = y;
            break;
        }
    // Markers are cleared only after both searches, because the top-left pixel belongs to both the
    // top row and the left column; clearing the row first would hide a marker there from the
    // column search.
    for (int x = 0; x < w; ++x)
        if (out->pixels[size_t(x)] == MouseManager::kMarker) out->pixels[size_t(x)] = 0;
    for (int y = 0; y < h; ++y)
        if (out->pixels[size_t(y) * w] == MouseManager::kMarker) out->pixels[size_t(y) * w] = 0;
    return true;
}

// The linear index of screen pixel (x, y) in the frame's ring.
size_t FrameIndex(int x, int y) {
    // The frame is a ring of width * height pixels whose start is shifted by RingOffset less the
    // game area's offset; for example, with width 640, height 480, ring offset 1000 and the game
    // area at (0, 0), pixel (0, 1) is at 1640.
    const int w = ScreenWidth(), total = w * ScreenHeight();
    int d = (RingOffset() - GameAreaY() * w - GameAreaX()) % total;
    // The C++ remainder can be negative, so it is moved back into 0..total-1.
    if (d < 0) d += total;
    // The sum is taken in 64 bits and wrapped at the end of the ring.
    return size_t((int64_t(d) + int64_t(y) * w + x) % total);
}

// A null gump passes through unchanged; a non-null one that fails the validity check is reported
// and replaced by null.
CGump* Validated(CGump* g, const char* message) {
    if (g && !ZN_VALID_OBJECT(g)) {
        ZNReport::error("%s", message);
        return nullptr;
    }
    return g;
}

// A strict ancestor test: a gump is not its own child, and a null ancestor matches nothing.
bool IsChildOf(const CGump* g, const CGump* ancestor) {
    if (!ancestor) return false;
    for (const CGump* p = g ? g->parent : nullptr; p; p = p->parent)
        if (p == ancestor) return true;
    return false;
}

// The dynamic object under the hot spot when the game area is what lies there.
CDynamicObj* HoveredObject(int hx, int hy) {
    CMapGump* map = CMapGump::pMapGump;
    if (!map) return nullptr;
    if (!ZN_VALID_OBJECT(map)) {
        ZNReport::error(
            "MouseManager::UpdateHelpHovering: either pointer 'GraphicManager::pMapGump' is not valid, or the data "
            "it points to is not valid. program may crash!\n");
        return nullptr;
    }
    // Objects count only where the map is the topmost gump at the point, so a window lying over
    // the map hides them.
    if (CGumpManager::GetGumpAt(hx, hy, nullptr, false) != map) return nullptr;
    int lx = hx, ly = hy;
    map->ScreenToGumpCoords(&lx, &ly);
    return CMapGump::DynamicAt(lx, ly);
}

// The server's popup help text over an object: a framed box with the text.
class CHelpTextGump : public CDialogGump {
public:
    // The text is wrapped 6 pixels inside the frame on each side, in the configured colour masked
    // to 15 bits.
    CHelpTextGump(int x, int y, int w, int h, const std::string& text) : CDialogGump(x, y, w, h) {
        name = "help text gump";
        AddLabel(6, 6, text, w - 12, Config::PopupHelpTextColor & 0x7FFF, CLabelGump::Fit::Wrap);
        }
    bool IsClosable() const override { return true; }
    // A right-click releases the box by deleting it.
    void OnRButtonUp(int, int) override { delete this; }
};

// The body is the object's serial followed by 16-bit characters, ending at a zero or at the end of
// the packet.
void OnHelpText(void*, CClientSock&, CPacketReader& r) {  // 0xB7
    const uint32_t serial = r.Get32();
    if (r.Failed()) {
        ZNReport::warning("MouseManager: a help text of %u bytes is too short; ignored.\n", unsigned(r.Length()));
        return;
    }
    std::string text;
    // At most 1000 characters are kept, and any code outside 32..255 becomes '?'.
    while (r.Remaining() >= 2 && text.size() < 1000) {
        const uint16_t c = r.Get16();
        if (c == 0) break;
        text += c >= 32 && c <= 255 ? char(c) : '?';
    }
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    CMapGump* map = CMapGump::pMapGump;
    if (!obj || !map || !Config::PopupHelpEnabled) return;
    // With persistent help, a box already open keeps its place and the new text is dropped;
    // otherwise the old box is replaced.
    if (CGump* open = CGumpManager::helpTextGump) {
        if (Config::PopupHelpPersistant) return;
        delete open;
    }
    // One 16-pixel line per 28 characters plus a 20-pixel frame: a text of 60 characters has 3
    // lines and is 68 pixels high.
    const int w = 200, h = 20 + 16 * int(1 + text.size() / 28);
    int cx = 0, cy = 0, camX = 0, camY = 0;
    obj->GetScreenCentre(&cx, &cy);
    GetDrawHost().Camera(&camX, &camY);
    // The object's centre in world pixels, moved into screen coordinates by the camera and the
    // game area's origin.
    int x = cx - camX + GameAreaX(), y = cy - camY + GameAreaY();
    // Without sticky help the box is centred on the object; with it, the box's top-left corner
    // sits at the object's centre.
    if (!Config::PopupHelpSticky) {
        x -= w / 2;
        y -= h / 2;
    }
    // If allocation fails, no box is shown.
    auto* g = new (std::nothrow) CHelpTextGump(x, y, w, h, text);
    if (g) {
        g->KeepOnScreen();
        CGumpManager::helpTextGump = g;
    }
}

}  // namespace

// Falls back to 500 ms when no hook supplies the system's time.
uint32_t MouseManager::DoubleClickTime() {
    auto f = Hooks().doubleClickTime;
    return f ? f() : 500;
}

// Reports no modifiers when no hook is set.
uint8_t MouseManager::HeldModifiers() {
    auto f = Hooks().modifiers;
    return f ? f() : 0;
}

// Targeting's packets are registered together with the help text packet.
void MouseManager::RegisterPackets() {
    Targeting::RegisterPackets();
    PacketManager::RegisterHandler(0xB7, OnHelpText);
}

// Resets the position, shape and hover state but keeps the loaded images and shapes.
void MouseManager::startup() {
    ZNReport::message("MouseManager::startup: begin.\n");
    State& s = S();
    s.position = Pack(0, 0);
    // The sentinel equals Pack(-1, -1), so any first timer reading at another point counts as a
    // move.
    s.timerPosition = ~uint64_t(0);
    s.requested = kPointer;
    s.waitCount = 0;
    s.changed = true;
    {
        std::lock_guard<std::mutex> lock(s.shapeLock);
        s.current = -1;
        s.curW = s.curH = s.curHotX = s.curHotY = 0;
    }
    s.saved.clear();
    s.helpState = 0;
    s.helpSerial = 0;
    s.helpLastX = s.helpLastY = -1;
    GumpInput::SetCapture(nullptr);
}

// The display lock is taken before shapeLock, the same order LoadCursors uses.
void MouseManager::shutdown() {
    State& s = S();
    GumpInput::SetCapture(nullptr);
    std::lock_guard<std::mutex> display(DisplayLock());
    std::lock_guard<std::mutex> lock(s.shapeLock);
    s.saved.clear();
    s.images.clear();
    s.tinted.clear();
    // The entries point into the vectors just cleared, so they are reset with them.
    for (ShapeEntry& e : s.shapes) e = {};
    s.loaded = false;
    s.current = -1;
}

void MouseManager::SetHooks(const MouseHooks& hooks) { S().hooks = hooks; }
const MouseHooks& MouseManager::Hooks() { return S().hooks; }

// The art is decoded without any lock held, and the state is replaced only under the display lock
// and shapeLock; a single missing image drops the whole set and returns false.
bool MouseManager::LoadCursors() {
    State& s = S();
    std::vector<CursorImage> images(kCursorImages);
    int missing = -1;
    for (int i = 0; i < kCursorImages; ++i)
        if (!DecodeCursor(kFirstCursorArt + i, &images[size_t(i)]) && missing < 0) missing = kFirstCursorArt + i;
    std::lock_guard<std::mutex> display(DisplayLock());
    std::lock_guard<std::mutex> lock(s.shapeLock);
    s.saved.clear();
    for (ShapeEntry& e : s.shapes) e = {};
    s.current = -1;
    s.changed = true;
    if (missing >= 0) {
        ZNReport::warning("MouseManager::LoadCursors: cursor art 0x%04X is missing; the system cursor is shown.\n",
                          unsigned(missing));
        s.images.clear();
        s.tinted.clear();
        s.loaded = false;
        return false;
    }
    s.images = std::move(images);
    // The tinted set copies only the war shapes, the first kPeace images.
    s.tinted.assign(s.images.begin(), s.images.begin() + kPeace);
    if (const int hue = CombatHue(); hue > 0) {
        const uint16_t* grey = GreyTable();
        for (CursorImage& img : s.tinted)
            for (uint16_t& p : img.pixels)
                if (p) p = std::max<uint16_t>(1, HueColour(hue, Pix::Red(grey[p & 0x7FFF])));
    }
    // War shapes use the tinted images; a peace shape its own image where the art has one
    // (the arrows), else the untinted image of the same war shape.
    for (int shape = 0; shape < kShapes; ++shape) {
        // If kPeace were 23 and kCursorImages 39, peace shape 28 (k = 5) would use images[28],
        // while peace shape 43 (k = 20) would find 43 past the art and use images[20].
        const int k = shape % kPeace;
        const CursorImage* img = shape < kPeace ? &s.tinted[size_t(k)]
                                 : kPeace + k < kCursorImages ? &s.images[size_t(kPeace + k)]
                                                              : &s.images[size_t(k)];
        ShapeEntry& e = s.shapes[shape];
        e.image = img;
        // Hot spots are clamped to fit the 8-bit fields.
        e.hotX = uint8_t(std::min(img->hotX, 255));
        e.hotY = uint8_t(std::min(img->hotY, 255));
        e.valid = img->width > 0;
    }
    s.loaded = true;
    return true;
}

bool MouseManager::HasCursorImages() { return S().loaded; }

// --- buttons --------------------------------------------------------------------------------

void MouseManager::OnLButtonDown(int x, int y, int clicks) {
    // The position is stored first, so handlers that read it see this event's point.
    SetPosition(x, y);
    GumpInput::MouseDown(GumpInput::kLeft, x, y, clicks);
}

void MouseManager::OnLButtonUp(int x, int y) {
    SetPosition(x, y);
    // The capture is read before the release so that it can be compared with the capture
    // afterwards.
    CGump* capture = GumpInput::Captured();
    GumpInput::MouseUp(GumpInput::kLeft, x, y);
    // A control of the help window lets go of the mouse with the release.
    if (capture && GumpInput::Captured() == capture && IsChildOf(capture, CGumpManager::helpTextGump))
        GumpInput::SetCapture(nullptr);
}

void MouseManager::OnRButtonDown(int x, int y) {
    SetPosition(x, y);
    GumpInput::MouseDown(GumpInput::kRight, x, y);
}

void MouseManager::OnRButtonUp(int x, int y) {
    SetPosition(x, y);
    CGump* capture = GumpInput::Captured();
    // A help control's capture is dropped before the release is delivered.
    if (capture && IsChildOf(capture, CGumpManager::helpTextGump)) GumpInput::SetCapture(nullptr);
    GumpInput::MouseUp(GumpInput::kRight, x, y);
    if (CGump* help = CGumpManager::helpTextGump) {
        const Rect r = help->ScreenRect();
        // The test is strictly inside, leaving out the outer pixel on each side;
        // UpdateHelpHovering uses the same test.
        if (x > r.left && x < r.right - 1 && y > r.top && y < r.bottom - 1) delete help;
    }
}

void MouseManager::OnMouseMove(int x, int y) {
    SetPosition(x, y);
    GumpInput::MouseMove(x, y);
}

// Runs on the timer thread. The position is overwritten only when the pointer reading differs from
// the timer's last one, so a newer position set by an event stands until the pointer really moves;
// the result tells whether a redraw is due.
bool MouseManager::TimerMove(int x, int y) {
    State& s = S();
    const uint64_t p = Pack(x, y);
    if (s.timerPosition.exchange(p) != p && s.position.exchange(p) != p) s.changed = true;
    ComputeShape();
    return s.changed.load();
}

void MouseManager::SetCapture(CGump* gump) { GumpInput::SetCapture(gump); }
CGump* MouseManager::Capture() { return GumpInput::Captured(); }

// --- per frame ------------------------------------------------------------------------------

void MouseManager::Update() {
    // Publishes the game's values before anything computes a shape from them.
    RefreshGameState();
    // The help and the hover pick at the same point until a handler may change the world.
    CMapGump::HoldPicks(true);
    UpdateHelpHovering();
    int hx = 0, hy = 0;
    GetPosition(&hx, &hy);
    CMapGump::BeginFrame();

    // An invalid capture is reported and released, so the rest of the frame sees no capture.
    CGump* capture = Validated(GumpInput::Captured(),
                               "MouseManager::Update: either pointer 'pCapture' is not valid, or the data it points "
                               "to is not valid. setting 'pCapture = 0'.\n");
    if (!capture && GumpInput::Captured()) GumpInput::SetCapture(nullptr);
    if (capture) {
        int lx = hx, ly = hy;
        capture->ScreenToGumpCoords(&lx, &ly);
        capture->HandleCapturedMouseMove(lx, ly);
        CMapGump::HoldPicks(true);  // the move may have picked an object up: pick again
    }

    CGump* hovered = Validated(CGumpManager::GetGumpAt(hx, hy, nullptr, false),
                               "MouseManager::Update: either pointer 'pGump' is not valid, or the data it points to "
                               "is not valid. setting 'pGump = 0'.\n");
    CGump* old = CGumpManager::mouseonGump;
    if (old && !ZN_VALID_OBJECT(old)) {
        ZNReport::error(
            "MouseManager::Update: either pointer 'CGumpManager::mouseonGump' is not valid, or the data it points to "
            "is not valid. setting 'CGumpManager::mouseonGump = 0'.\n");
        CGumpManager::mouseonGump = old = nullptr;
    }
    // The gump the mouse left hears of it before the new one gets its move.
    if (old && old != hovered) old->HandleMouseMoveAway();
    CGumpManager::mouseonGump = hovered;
    // The move away may have closed the hovered gump (a weak reference clears it).
    if (CGump* h = CGumpManager::mouseonGump) {
        int lx = hx, ly = hy;
        h->ScreenToGumpCoords(&lx, &ly);
        h->HandleMouseMove(lx, ly);
        CMapGump::HoldPicks(false);
        // The state is updated only if the gump is still the hovered one after its own move
        // handler.
        if (CGumpManager::mouseonGump == h) h->UpdateMouseState();
    }
    CMapGump::HoldPicks(false);
    // The captured gump is updated too, unless it is the hovered gump already updated above.
    if (CGump* c = GumpInput::Captured(); c && c != CGumpManager::mouseonGump) c->UpdateMouseState();
    // A click that waits for the double-click time completes even when the mouse has left
    // the game area meanwhile.
    if (CMapGump* map = CMapGump::pMapGump) map->UpdateMouseState();
    // Runs last, so any shape requested by the handlers this frame is shown.
    ComputeShape();
}

// Help states: 0 waits for a new object under the hot spot, 1 waits for the mouse to rest, 2 sends
// the request, 3 waits for the reply, and any other value holds until the help may be asked again.
void MouseManager::UpdateHelpHovering() {
    State& s = S();
    int hx = 0, hy = 0;
    GetPosition(&hx, &hy);
    const uint32_t now = Now();
    CDynamicObj* hover = HoveredObject(hx, hy);
    switch (s.helpState) {
        case 0:
            s.helpTick = now;
            // The same object asks again only after the mouse has left it.
            if (!hover) s.helpSerial = 0;
            if (hover && hover->serial != s.helpSerial) {
                s.helpSerial = hover->serial;
                s.helpLastX = hx;
                s.helpLastY = hy;
                s.helpState = 1;
            }
            break;
        case 1:
            // Movement keeps state 1 but does not restart the delay, which counts from leaving
            // state 0; the request follows the first still frame once the delay, at least 100 ms,
            // has passed.
            if (hx != s.helpLastX || hy != s.helpLastY) {
                s.helpLastX = hx;
                s.helpLastY = hy;
            } else if (now - s.helpTick >= uint32_t(std::max(100, Config::PopupHelpPreDelay))) {
                s.helpState = 2;
            }
            break;
        case 2: {
            CDynamicObj* obj = CObjectManager::FindObject(s.helpSerial);
            if (Config::PopupHelpEnabled && obj) {
                const std::string& code = LanguageManager::getUserLanguageCodeString();
                // A three-letter language code defaulting to ENU, overwritten by the first three
                // characters of the user's code where present.
                char language[3] = {'E', 'N', 'U'};
                for (size_t i = 0; i < 3 && i < code.size(); ++i) language[i] = code[i];
                // The request goes out only when help is enabled and the object still exists, but
                // the state moves on either way.
                ClientRequests::HelpTextRequest(s.helpSerial, language);
            }
            s.helpTick = now;
            s.helpState = 3;
            break;
        }
        case 3:
            // Waits until a box appears or 2000 ms have passed.
            if (CGumpManager::helpTextGump || now - s.helpTick > 1999) s.helpState = 4;
            break;
        default:
            // With persistent help, the next request waits until the box is closed.
            if (!Config::PopupHelpPersistant || !CGumpManager::helpTextGump) s.helpState = 0;
            break;
    }
    if (CGump* help = CGumpManager::helpTextGump) {
        if (!ZN_VALID_OBJECT(help)) {
            ZNReport::error(
                "MouseManager::UpdateHelpHovering: either pointer 'CGumpManager::helpTextGump' is not valid, or the "
                "data it points to is not valid. the program may crash!\n");
            CGumpManager::helpTextGump = nullptr;
            return;
        }
        const Rect r = help->ScreenRect();
        const bool inside = hx > r.left && hx < r.right - 1 && hy > r.top && hy < r.bottom - 1;
        // A box that is not sticky closes once the hot spot leaves it, unless one of its controls
        // holds the capture.
        if (!inside && !Config::PopupHelpSticky && !IsChildOf(GumpInput::Captured(), help)) delete help;
    }
}

int MouseManager::HelpState() { return S().helpState; }

// --- position and shape ---------------------------------------------------------------------

void MouseManager::GetPosition(int* x, int* y) { Unpack(S().position.load(), x, y); }

void MouseManager::SetPosition(int x, int y) {
    State& s = S();
    const uint64_t p = Pack(x, y);
    // Only a real change of position marks the cursor as changed.
    if (s.position.exchange(p) != p) s.changed = true;
}

void MouseManager::GetCursorSize(int* width, int* height) {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.shapeLock);
    *width = s.curW;
    *height = s.curH;
}

void MouseManager::SetCursorShape(int shape) {
    State& s = S();
    // While a wait is pending, every request becomes the wait shape.
    if (s.waitCount > 0) shape = kWait;
    if (s.requested.exchange(shape) != shape) s.changed = true;
}

void MouseManager::SetCursorShapeForGumpType(int type) {
    // Gump types 1-8 and 31-38 get the walking arrow; every other type gets the pointer.
    SetCursorShape((type >= 1 && type <= 8) || (type >= 31 && type <= 38) ? kArrow : kPointer);
}

int MouseManager::RequestedShape() { return S().requested.load(); }

void MouseManager::BeginWait() {
    ++S().waitCount;
    SetCursorShape(kWait);
}

void MouseManager::EndWait() {
    State& s = S();
    int n = s.waitCount.load();
    // Decrements without going below zero; a failed compare-exchange reloads n and the loop tries
    // again.
    while (n > 0 && !s.waitCount.compare_exchange_weak(n, n - 1)) {
    }
    // The pointer comes back only when the last wait ends and the wait shape is still the one
    // requested.
    if (s.waitCount == 0 && s.requested == kWait) SetCursorShape(kPointer);
}

int MouseManager::GetWalkDirection(bool checkBounds) {
    int hx = 0, hy = 0;
    GetPosition(&hx, &hy);
    return WalkDirectionIn(hx, hy, GameAreaX(), GameAreaY(), GameWindowWidth(), GameWindowHeight(), checkBounds,
                           nullptr, nullptr);
}

bool MouseManager::IsCursorNear() {
    int hx = 0, hy = 0;
    GetPosition(&hx, &hy);
    const int dx = hx - (GameAreaX() + GameWindowWidth() / 2), dy = hy - (GameAreaY() + GameWindowHeight() / 2);
    // Below 409601 means at most 409600, the exact complement of the far test in ComputeShape; no
    // bounds are checked here.
    return Ellipse(dx, dy) < 409601;
}

void MouseManager::UpdateCursorShape() {
    RefreshGameState();
    ComputeShape();
}

int MouseManager::CurrentShape() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.shapeLock);
    return s.current;
}

bool MouseManager::ShapeHotSpot(int shape, int* x, int* y) {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.shapeLock);
    if (shape < 0 || shape >= kShapes || !s.shapes[shape].valid) return false;
    *x = s.shapes[shape].hotX;
    *y = s.shapes[shape].hotY;
    return true;
}

// The next RefreshGameState overwrites this value from the player.
void MouseManager::SetWarMode(bool war) { S().warMode = war; }

// --- the software cursor ----------------------------------------------------------------------

void MouseManager::DrawCursorIntoFrame() {
    State& s = S();
    // The flag is cleared even when nothing can be drawn.
    s.changed = false;
    uint16_t* frame = FramePixels();
    int hx = 0, hy = 0;
    Unpack(s.position.load(), &hx, &hy);
    if (!frame || !s.loaded) return;
    std::lock_guard<std::mutex> lock(s.shapeLock);
    if (s.current < 0 || !s.shapes[s.current].valid) return;
    const ShapeEntry& e = s.shapes[s.current];
    const CursorImage& img = *e.image;
    const int left = hx - e.hotX, top = hy - e.hotY;
    const int sw = ScreenWidth(), sh = ScreenHeight();
    // The loops start past any part that lies above or left of the screen and stop at the bottom
    // and right edges.
    for (int y = std::max(0, -top); y < img.height && top + y < sh; ++y)
        for (int x = std::max(0, -left); x < img.width && left + x < sw; ++x) {
            const uint16_t p = img.pixels[size_t(y) * img.width + x];
            if (!p) continue;
            const size_t at = FrameIndex(left + x, top + y);
            // Every overwritten pixel is saved, so RestoreUnderCursor can undo this draw.
            s.saved.push_back({at, frame[at]});
            frame[at] = ToFrame(p);
        }
}

void MouseManager::RestoreUnderCursor() {
    State& s = S();
    uint16_t* frame = FramePixels();
    if (frame) {
        const size_t total = size_t(ScreenWidth()) * size_t(ScreenHeight());
        // Restoring in reverse leaves the earliest saved value when an index was saved twice;
        // indices beyond the current screen size are skipped.
        for (auto it = s.saved.rbegin(); it != s.saved.rend(); ++it)
            if (it->index < total) frame[it->index] = it->value;
    }
    s.saved.clear();
}

// Reports whether a redraw is due and clears the flag in one step.
bool MouseManager::TakeCursorChanged() { return S().changed.exchange(false); }

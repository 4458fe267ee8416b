// The paperdoll window: composing the dressed figure, finding the worn item under the mouse,
// the button row and icons, the mouse rules, and the 0x88 handler.
#include "ui/PaperdollGump.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "data/TileData.h"
#include "net/ClientRequests.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "net/login/LoginSession.h"
#include "platform/Clock.h"
#include "platform/Services.h"
#include "render/ArtDecode.h"
#include "render/DefFiles.h"
#include "render/FontManager.h"
#include "render/HueManager.h"
#include "render/Spans.h"
#include "ui/Desktop.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "ui/GumpWidgets.h"
#include "ui/IncomingText.h"
#include "ui/MapGump.h"
#include "ui/MouseManager.h"
#include "ui/Targeting.h"
#include "world/Mobile.h"
#include "world/ObjectManager.h"

const uint8_t CPaperdollGump::kNormalOrder[kOrderLength] = {20, 5,  4,  3,  24, 19, 13, 17, 8,  9,  14, 15, 7,
                                                            23, 22, 12, 10, 11, 16, 18, 6,  1,  2,  21, 25};
const uint8_t CPaperdollGump::kAlternateOrder[kOrderLength] = {20, 5,  4,  3,  24, 13, 17, 8,  9,  14, 15, 19, 7,
                                                               23, 22, 12, 10, 11, 16, 18, 6,  1,  2,  21, 25};

namespace {

// Worn images are numbered from the item's animation id: id 100 gives art 50100, or 60100 for a
// female body when that image has a size.
constexpr int kWornBase = 50000, kFemaleBase = 60000;
// Body 987 is drawn as a base human image (12 or 13) in hue 1002, and then art 50987 is drawn over
// it in the body's own hue.
constexpr int kBodyHueOf987 = 1002, kBody987Art = 50987;
// While the player is a ghost, this is the only graphic a double-click may still use.
constexpr int kGhostRobeGraphic = 51;
constexpr int kLabelHue = 995, kLabelFont = 3;
constexpr uint32_t kLabelLifetime = 3000;
// This is the minimize hot spot of the player's own paperdoll: x 223 to 244 and y 258 to 279, with
// the right and bottom edges excluded.
constexpr int kMinimizeLeft = 223, kMinimizeTop = 258, kMinimizeRight = 245, kMinimizeBottom = 280;

// The fields are the button's y, its up art, its down art and its help id.
struct ButtonSpec {
    int y, up, down, help;
};
// The button row at x 185, own paperdoll; the war button's art follows the mode (below).
constexpr int kButtonX = 185;
// The entries are indexed by the Button enum (help, options, log out, journal, skills, chat, war,
// status). On another mobile's paperdoll, only the kStatus entry becomes a button.
constexpr ButtonSpec kButtonSpecs[CPaperdollGump::kButtons] = {
    {44, 2031, 2032, 2033},  {71, 2006, 2007, 2008},  {98, 2009, 2010, 2011},  {124, 2012, 2013, 2014},
    {151, 2015, 2016, 2017}, {179, 2018, 2019, 2020}, {205, 2021, 2022, 2023}, {233, 2027, 2028, 2029}};
// This entry replaces kButtonSpecs[kWar] while the player is in war mode, at the same y.
constexpr ButtonSpec kWarButton = {205, 2024, 2025, 2026};

uint32_t Now() { return platform::GetClock().TickCount(); }

// True when the difference exceeds the limit: with a limit of 4, 10 against 15 is beyond and 10
// against 14 is not.
bool Beyond(int a, int b, int limit) { return std::abs(a - b) > limit; }

// Gump art numbers past the index (an animation id near 0xFFFF plus the worn base) name no
// image.
bool ArtInIndex(int art) { return art >= 0 && art <= 0xFFFF; }

// The outputs are zeroed first, so art outside the index or without an image reads as 0 by 0. The
// result is true only when both sides are positive.
bool ArtSize(int art, int* w, int* h) {
    *w = *h = 0;
    if (!ArtInIndex(art)) return false;
    GetGumpSize(art, w, h);
    return *w > 0 && *h > 0;
}

// The worn image of an animation id: the female one when the body is female and it exists.
int WornArt(int animId, bool female) {
    // Checking the index first keeps the female number within 0xFFFF, so an animation id above
    // 5535 never gets female art.
    if (female && ArtInIndex(animId + kFemaleBase)) {
        int w = 0, h = 0;
        if (ArtSize(animId + kFemaleBase, &w, &h)) return animId + kFemaleBase;
    }
    // The male number is not checked here; DrawArt and LayerAt drop numbers past 0xFFFF.
    return animId + kWornBase;
}

// Draws gump art into an image with a span; nothing for art outside the index.
void DrawArt(SpanFn span, int art, int x, int y, const Surface& image) {
    if (!ArtInIndex(art)) return;
    DrawGump(span, art, image.Bounds(), x, y, image);
}

// The hue is set apart from the span and one below the given number, so each hued draw here asks
// for its span just before drawing, and hue 0 is routed to the plain copy span instead.
SpanFn HuedSpan(int hue, bool partial, bool translucent) {
    SetSpanHue(hue - 1);
    if (translucent)
        return GetSpan(partial ? SpanKind::PartialHuedTranslucentTransparent : SpanKind::HuedTranslucentTransparent);
    return GetSpan(partial ? SpanKind::PartialHueTransparent : SpanKind::HueTransparent);
}

// A null item gives 0, which every caller treats as nothing to draw.
int AnimIdOf(const CDynamicObj* item) { return item ? TileData::Item(item->TileId()).animId : 0; }

// Of the human bodies 400 to 403, these two are female.
bool IsFemaleBody(int body) { return body == 401 || body == 403; }

// A short text beside a point of the window, gone after a few seconds.
class PaperdollLabel : public CBarkGump {
public:
    // The label lives for kLabelLifetime ticks from its creation, and it is placed in screen
    // coordinates rather than relative to the game area.
    PaperdollLabel(int sx, int sy, int w, int h) : CBarkGump(sx, sy, nullptr, w, h, kLabelLifetime, Now()) {
        name = "paperdoll label";
    }
    bool IsGameAreaRelative() const override { return false; }
};

// The surface is the frame's pixels with that frame's own row pitch, width and height.
Surface FrameSurface(CGump& g, int frame) {
    return Surface{g.FramePixels(frame), 0, g.frames[frame].rowPitch, g.FrameWidth(frame), g.FrameHeight(frame)};
}

}  // namespace

CPaperdollGump::CPaperdollGump(int x_, int y_, CMobile* mobile, std::string_view text, bool war)
    : CGump(x_, y_, nullptr, mobile, 2, 1, 1) {
    name = "paperdoll gump";
    // The serial is kept so that Mobile() can confirm the object still exists before using the
    // pointer.
    mobileSerial = mobile ? mobile->serial : 0;
    own = mobile && mobile == CObjectManager::player;
    SetTitle(text);
    int w = 0, h = 0;
    // A missing background leaves a 1 by 1 window with no frame 0, so Recompose returns at once.
    // The pitch is rounded up to a multiple of 8: a width of 205 gives 208.
    ArtSize(own ? kOwnArt : kOtherArt, &w, &h);
    width = std::max(1, w);
    height = std::max(1, h);
    pitch = (width + 7) & ~7;
    if (w > 0) AllocFrame(0, width, height);
    // Frame 1 holds the minimized art; Draw and HitTest switch to it while the window is
    // minimized.
    if (LoadArtIntoFrame(*this, 1, kMinimizedArt)) {
        minimizedWidth = FrameWidth(1);
        minimizedHeight = FrameHeight(1);
    } else {
        minimizedWidth = minimizedHeight = 1;
    }
    gumpArtId = -1;  // hit on the composed image's own pixels
    helpId = own ? 10 : 11;
    for (int i = 0; i < kButtons; ++i) {
        // Other mobiles' paperdolls get only the status button. A failed allocation below leaves a
        // null slot, which SetWarMode checks.
        if (!own && i != kStatus) continue;
        ButtonSpec b = (i == kWar && war) ? kWarButton : kButtonSpecs[i];
        auto* button = new (std::nothrow) CArtButtonGump(kButtonX, b.y, this, b.up, b.down, b.up, i);
        if (!button) continue;
        button->helpId = b.help;
        buttons[i] = button;
    }
    // The image is composed once here, and the flag is cleared so the first Draw does not compose
    // it again.
    Recompose();
    redrawPending = false;
    // The player's own paperdoll takes the place a desktop restore saved for it.
    if (own)
        if (auto place = Desktop::TakePendingPlacement(Desktop::DSK_PAPERDOLL)) Desktop::ApplyPlacement(*this, *place);
}

// Clearing the highlight keeps g_highlighted from pointing at a deleted window.
CPaperdollGump::~CPaperdollGump() {
    if (PaperdollWindows::Highlighted() == this) PaperdollWindows::HighlightForDrag(nullptr);
}

CMobile* CPaperdollGump::Mobile() const {
    // Looked up by serial: a mobile released without telling the windows is never touched.
    CMobile* m = object ? CObjectManager::FindMobile(mobileSerial) : nullptr;
    // Besides the serial lookup, the pointer must match the one the window was built with, so a
    // different object under the same serial also gives null.
    return m == object ? m : nullptr;
}

void CPaperdollGump::SetTitle(std::string_view text) {
    // The title is cut to kTitleMax characters and then at its first NUL: "Bob\0xyz" becomes
    // "Bob".
    title.assign(text.substr(0, std::min(text.size(), kTitleMax)));
    if (size_t zero = title.find('\0'); zero != std::string::npos) title.resize(zero);
}

void CPaperdollGump::Invalidate() {
    // Only a flag is set here; Draw recomposes later, so several changes in a row cost one
    // composition.
    redrawPending = true;
    MarkForRedraw();
}

// All three frames are reloaded in the same up, down, up pattern the constructor used, and the
// help id follows the art.
void CPaperdollGump::SetWarMode(bool war) {
    CArtButtonGump* b = buttons[kWar];
    if (!b) return;
    const ButtonSpec& s = war ? kWarButton : kButtonSpecs[kWar];
    LoadArtIntoFrame(*b, 0, s.up);
    LoadArtIntoFrame(*b, 1, s.down);
    LoadArtIntoFrame(*b, 2, s.up);
    b->helpId = s.help;
    MarkForRedraw();
}

void CPaperdollGump::SetDropPreview(int layer) {
    // Repeated calls with the same layer do not trigger a recomposition.
    if (layer == previewLayer) return;
    previewLayer = layer;
    Invalidate();
}

const uint8_t* CPaperdollGump::DrawOrder() const {
    const CMobile* m = Mobile();
    if (!m) return kNormalOrder;
    // If the layer 13 item has animation 538, or the layer 19 item has animation 528, layer 19 is
    // drawn after layer 15 instead of right after layer 24.
    if ((m->equipment[13] && AnimIdOf(m->equipment[13]) == 538) ||
        (m->equipment[19] && AnimIdOf(m->equipment[19]) == 528))
        return kAlternateOrder;
    return kNormalOrder;
}

void CPaperdollGump::Recompose() {
    if (!FramePixels(0)) return;
    const Surface image = FrameSurface(*this, 0);
    const SpanFn copy = GetSpan(SpanKind::CopyTransparent);
    // A background of the image's own size is copied whole, its holes included, and replaces
    // the clearing pass.
    int bw = 0, bh = 0;
    ArtSize(own ? kOwnArt : kOtherArt, &bw, &bh);
    // The image is zeroed only when the background differs in size from it; a background of equal
    // size overwrites every pixel with the Copy span anyway.
    if (bw != image.width || bh != image.height)
        for (int yy = 0; yy < image.height; ++yy) std::fill_n(image.At(0, yy), image.width, uint16_t(0));
    DrawArt(bw == image.width && bh == image.height ? GetSpan(SpanKind::Copy) : copy, own ? kOwnArt : kOtherArt, 0, 0,
            image);
    // The title, kept off the bottom rows where the minimize area is.
    const Rect titleClip{0, 0, image.width, std::max(0, image.height - 22)};
    // The title is drawn at x 39, y 264 on the player's own paperdoll and y 263 on others. Its
    // clip stops 22 rows above the bottom.
    FontManager::DrawstringBuf(39, own ? 264 : 263, kTitleFont, kTitleHue, title, kTitleWrap, image, titleClip, 0,
                               kTitleLine, false);
    DrawArt(copy, kScrollArt, kScrollX, kIconY, image);
    // The party icon sits 14 pixels right of the scroll and overlaps it, which is why SingleClick
    // and DoubleClick test it first.
    if (own) DrawArt(copy, kScrollArt, kPartyX, kIconY, image);
    if (own && Config::EnableMessenger) {
        // The chosen art is stored so OnMailbag later measures the same image that was drawn.
        mailbagArt = PaperdollWindows::messengerUnread && PaperdollWindows::messengerUnread() ? kMailbagUnread
                                                                                                : kMailbagRead;
        DrawArt(copy, mailbagArt, kMailbagX, kMailbagY, image);
    }
    CMobile* m = Mobile();
    if (m) {
        int body = m->Body();
        int bodyHue = m->hue & Hue::kNumberMask;
        const DefMap& remap = GetDefMap(DefFile::Body);
        // When the body has an entry in the body def map, the body is remapped, and a positive
        // value in that entry also replaces the hue.
        if (auto it = remap.find(uint16_t(body)); it != remap.end()) {
            body = DefLookup(remap, body, 0);
            if (it->second.value > 0) bodyHue = it->second.value & Hue::kNumberMask;
        }
        const bool playerFemale = m == CObjectManager::player && CObjectManager::player->female;
        // Body 987 counts as female only for the player, and only when the player's female flag is
        // set.
        const bool female = IsFemaleBody(body) || (body == 987 && playerFemale);
        const bool human = body >= 400 && body <= 403;
        if (human) {
            // Human bodies map onto images 12 to 15: body 400 gives 12 and body 403 gives 15.
            // Partial hue is used so that only hueable pixels take the skin hue.
            DrawArt(bodyHue ? HuedSpan(bodyHue, true, false) : copy, body - 388, kDollX, kDollY, image);
        } else if (body == 987) {
            DrawArt(HuedSpan(kBodyHueOf987, false, false), female ? 13 : 12, kDollX, kDollY, image);
            DrawArt(bodyHue ? HuedSpan(bodyHue, true, false) : copy, kBody987Art, kDollX, kDollY, image);
        }
        const bool dressed = human || body == 987;
        const uint8_t* order = DrawOrder();
        for (int i = 0; i < kOrderLength; ++i) {
            const int layer = order[i];
            // Bodies that are neither human nor 987 show only their layer 21 item.
            if (!dressed && layer != 21) continue;
            // The drop preview is drawn translucent at the previewed layer's own place in the
            // order, and only while a drag is active. It always uses the male worn image.
            if (layer == previewLayer && CObjectManager::drag.active) {
                const auto& d = CObjectManager::drag;
                const int anim = TileData::Item(d.graphic).animId;
                const int hue = d.hue & Hue::kNumberMask;
                const bool partial = TileData::Item(d.graphic).flags & TileFlag::PartialHue;
                const SpanFn span = hue ? HuedSpan(hue, partial, true) : GetSpan(SpanKind::TranslucentTransparent);
                if (anim) DrawArt(span, anim + kWornBase, kDollX, kDollY, image);
            }
            CDynamicObj* item = m->equipment[layer];
            if (!item) continue;
            // Layers 3 and 4 are hidden while layer 24 is worn. Layer 11 is hidden under a layer
            // 22 item of graphic 8270, and layers 13 and 19 under any layer 22 item.
            if ((layer == 3 || layer == 4) && m->equipment[24]) continue;
            if (layer == 11 && m->equipment[22] && m->equipment[22]->graphic == 8270) continue;
            if ((layer == 13 || layer == 19) && m->equipment[22]) continue;
            const int anim = AnimIdOf(item);
            if (anim <= 0) continue;
            const int hue = item->drawHue & Hue::kNumberMask;
            const bool partial = item->GetTileFlags() & TileFlag::PartialHue;
            DrawArt(hue ? HuedSpan(hue, partial, false) : copy, WornArt(anim, female), kDollX, kDollY, image);
        }
    }
    MarkForRedraw();
}

int CPaperdollGump::LayerAt(int px, int py, bool includeBackpack) const {
    const CMobile* m = Mobile();
    if (minimized || !m) return kNoLayer;
    // Points left of x 8 or above y 19 never hit anything, so the art coordinates computed below
    // are never negative.
    if (px <= kDollX - 1 || py <= kDollY - 1) return kNoLayer;
    // The alternate order is walked from its end, so later-drawn layers are tested first. Layers
    // 11 and 16 are never picked, and layer 21 only when the caller asks for it.
    for (int i = kOrderLength - 1; i >= 0; --i) {
        const int layer = kAlternateOrder[i];
        const CDynamicObj* item = m->equipment[layer];
        if (!item || layer == 11 || layer == 16 || (layer == 21 && !includeBackpack)) continue;
        const int anim = AnimIdOf(item);
        if (anim <= 0 || anim >= 0xFFF6 || !ArtInIndex(anim + kWornBase)) continue;
        // A hit is any nonzero pixel of the male worn image at the point shifted by the doll
        // origin: window point (50, 60) tests art pixel (42, 41).
        if (GumpPixelAt(anim + kWornBase, px - kDollX, py - kDollY) != 0) return layer;
    }
    return kNoLayer;
}

void CPaperdollGump::Draw(const Rect& clip) {
    if (!visible) return;
    if (redrawPending) {
        redrawPending = false;
        Recompose();
    }
    // Choosing the frame before the base class draws or tests makes a minimized window use the
    // minimized art's size and pixels.
    currentFrame = minimized ? 1 : 0;
    CGump::Draw(clip);
}

bool CPaperdollGump::HitTest(int px, int py) {
    currentFrame = minimized ? 1 : 0;
    return CGump::HitTest(px, py);
}

bool CPaperdollGump::OnScroll(int px, int py) const {
    int w = 0, h = 0;
    ArtSize(kScrollArt, &w, &h);
    // This is a half-open box the size of the scroll art at (23, 196). The party icon box below
    // uses the same size at x 37.
    return px >= kScrollX && py >= kIconY && px < kScrollX + w && py < kIconY + h;
}

bool CPaperdollGump::OnPartyManifest(int px, int py) const {
    int w = 0, h = 0;
    ArtSize(kScrollArt, &w, &h);
    return own && px >= kPartyX && py >= kIconY && px < kPartyX + w && py < kIconY + h;
}

bool CPaperdollGump::OnMailbag(int px, int py) const {
    int w = 0, h = 0;
    ArtSize(mailbagArt, &w, &h);
    // Unlike the icon boxes, this one includes its right and bottom edges: x 80 to 80 + w and y 4
    // to 4 + h.
    return own && Config::EnableMessenger && px >= kMailbagX && py > kMailbagY - 1 && px <= kMailbagX + w &&
           py <= kMailbagY + h;
}

void CPaperdollGump::OnLButtonDown(int px, int py) {
    // The minimize hot spot is tested first and returns without recording a press or capturing the
    // mouse.
    if (own && !minimized && px >= kMinimizeLeft && py >= kMinimizeTop && px < kMinimizeRight &&
        py < kMinimizeBottom) {
        Minimize();
        MarkForRedraw();
        return;
    }
    pressed = true;
    pressX = px;
    pressY = py;
    BringToFront(false);
    click.Press(Now());
    // The backpack is excluded here, so pressing it drags the window. The mailbag sets
    // kMailbagLayer only when no item lies under the point.
    currentLayer = LayerAt(px, py, false);
    if (currentLayer == kNoLayer && OnMailbag(px, py)) {
        currentLayer = kMailbagLayer;
        mailbagPressed = true;
    }
    // Capture keeps moves and the release coming to this window even after the pointer leaves it.
    MouseManager::SetCapture(this);
}

void CPaperdollGump::HandleCapturedMouseMove(int px, int py) {
    if (!pressed) return;
    // Moving more than 4 pixels on either axis while a click is pending turns it into a drag.
    // Zeroing the click state keeps UpdateMouseState and OnLButtonUp from also treating it as a
    // click.
    if (click.state != 0 && (Beyond(px, pressX, 4) || Beyond(py, pressY, 4))) {
        dragged = true;
        click.state = 0;
        StartDrag();
    }
    // Pressed where no item is: the window itself is dragged.
    if (currentLayer == kNoLayer && (px != pressX || py != pressY)) {
        Rect dirty{};
        // The offset is measured from the press point in window coordinates.
        MoveBy(px - pressX, py - pressY, true, &dirty, true);
    }
}

void CPaperdollGump::UpdateMouseState() {
    // A single pending click (state 1) is settled only after the double-click time has passed: a
    // button still held becomes a drag, and a button already released becomes a single click at
    // the press point.
    if (click.state != 1 || Now() - click.tick <= MouseManager::DoubleClickTime()) return;
    click.state = 0;
    if (pressed) {
        dragged = true;
        StartDrag();
    } else {
        SingleClick(pressX, pressY);
    }
}

void CPaperdollGump::OnLButtonUp(int px, int py) {
    pressed = false;
    if (dragged) {
        dragged = false;
        click.state = 0;
    } else if (click.state == 2) {
        click.state = 0;
        DoubleClick(px, py);
        // The action may have closed the window: nothing of it is touched after.
        if (MouseManager::Capture() == this) MouseManager::SetCapture(nullptr);
        return;
    }
    currentLayer = kNoLayer;
    mailbagPressed = false;
    if (MouseManager::Capture() == this) MouseManager::SetCapture(nullptr);
}

void CPaperdollGump::HandleMouseMove(int px, int py) {
    CGump::HandleMouseMove(px, py);
    // The cursor shows the target shape while targeting is active, and the pointer otherwise.
    MouseManager::SetCursorShape(Targeting::Active() ? MouseManager::kTarget : MouseManager::kPointer);
}

void CPaperdollGump::StartDrag() {
    CMobile* m = Mobile();
    if (!m) return;
    // An item layer can be picked up only from the player's own paperdoll, only while the player
    // is alive, and only with no other drag active. Invalidate makes the next Draw recompose.
    if (currentLayer >= 0 && currentLayer < 65300 && currentLayer < CMobile::kLayers) {
        CPlayerMobile* player = CObjectManager::player;
        if (!own || !player || player->IsGhost()) return;
        // Looked up again by its layer: the item may have gone since the press.
        CDynamicObj* item = m->equipment[currentLayer];
        if (!item || CObjectManager::drag.active) return;
        CObjectManager::GetObject(item, 0);
        Invalidate();
    } else if (mailbagPressed && own && Config::EnableMessenger) {
        IncomingText::ShowSystem("Drag the mailbag to another player to give them your greeting card.", 0x3B2,
                                 Config::BarkFontNumber);
    }
}

void CPaperdollGump::ShowLabel(const char* text, int px, int py) {
    // Text wraps at 200 pixels. The label's bottom edge sits at the given point, converted to
    // screen coordinates.
    const WrapInfo info = FontManager::CalcInfoWrap(kLabelFont, text, 200);
    if (info.width <= 0 || info.height <= 0) return;
    int sx = px, sy = py;
    GumpToScreenCoords(&sx, &sy);
    auto* label = new (std::nothrow) PaperdollLabel(sx, sy - info.height, info.width, info.height);
    if (!label) return;
    // A label whose frame cannot be allocated is deleted before it is ever added.
    if (!label->AllocFrame(0, info.width, info.height)) {
        delete label;
        return;
    }
    const Surface s = FrameSurface(*label, 0);
    FontManager::DrawstringBuf(0, 0, kLabelFont, kLabelHue, text, 200, s, s.Bounds());
    label->text = text;
    label->ownerGump = this;
    label->AddGump(nullptr);
    label->MarkForRedraw();
}

void CPaperdollGump::SingleClick(int px, int py) {
    CMobile* m = Mobile();
    // This runs after the double-click time, at the press point, with the backpack included. While
    // targeting is active, the item becomes the target instead of being looked at.
    const int layer = LayerAt(px, py, true);
    if (layer == kNoLayer) {
        // The party manifest is drawn over the scroll and takes the click where they meet.
        if (OnPartyManifest(px, py)) ShowLabel("Party Manifest", px, py);
        else if (OnScroll(px, py)) ShowLabel("Character Profile", px, py);
        else if (OnMailbag(px, py)) ShowLabel("Mailbag", px, py);
        return;
    }
    CDynamicObj* item = m ? m->equipment[layer] : nullptr;
    if (!item) return;
    if (Targeting::Active()) {
        Targeting::Choose(item);
        return;
    }
    ClientRequests::Look(item->serial);
}

void CPaperdollGump::DoubleClick(int px, int py) {
    // Double-clicks are ignored while targeting. On a minimized window, any double-click restores
    // it.
    if (Targeting::Active()) return;
    if (minimized) {
        Restore();
        MarkForRedraw();
        return;
    }
    CMobile* m = Mobile();
    if (!m) return;
    const int layer = LayerAt(px, py, true);
    if (layer == kNoLayer) {
        if (OnPartyManifest(px, py)) {
            if (PaperdollWindows::openPartyWindow) PaperdollWindows::openPartyWindow();
        } else if (OnScroll(px, py)) {
            if (PaperdollWindows::requestProfile) PaperdollWindows::requestProfile(m->serial);
        }
        return;
    }
    CDynamicObj* item = m->equipment[layer];
    if (!item) return;
    CPlayerMobile* player = CObjectManager::player;
    // A ghost may use only the ghost robe graphic; any other item gets an overhead refusal.
    if (player && player->IsGhost() && item->graphic != kGhostRobeGraphic) {
        IncomingText::ShowOverhead(*player, "I am dead and cannot do that.", kLabelHue, kLabelFont);
        return;
    }
    if (IsItemSerial(item->serial)) CMapGump::UseItem(item);
}

void CPaperdollGump::HandleButtonPress(int button) {
    CMobile* m = Mobile();
    switch (button) {
        case kHelp: ClientRequests::HelpRequest(); break;
        case kOptions: CGumpManager::OpenGump(nullptr, 5000, nullptr, false, false); break;
        case kLogOut:
            // Answering yes in the confirm window sends the session back to login.
            new (std::nothrow) CYesNoGump(
                "Quit         Velmar Online?",
                [] {
                    if (CLoginSession* s = CLoginSession::Current()) s->ReturnToLogin();
                },
                nullptr);
            break;
        case kJournal: CGumpManager::OpenGump(nullptr, 7, nullptr, false, false); break;
        case kSkills:
            // The skills status request goes out for the shown mobile, and then the outside hook
            // runs if one is set.
            if (m) ClientRequests::StatusRequest(ClientRequests::kSkills, m->serial);
            if (PaperdollWindows::skillsRequested) PaperdollWindows::skillsRequested();
            break;
        case kChat:
            if (PaperdollWindows::openChat) PaperdollWindows::openChat();
            break;
        case kWar:
            // The war button toggles war mode only on the player's own paperdoll.
            if (own && PaperdollWindows::toggleWarMode) PaperdollWindows::toggleWarMode();
            break;
        case kStatus:
            if (m) CGumpManager::OpenGump(m, 8, nullptr, false, true);
            break;
        default: break;
    }
}

// --- the windows of all mobiles ---------------------------------------------------------------

namespace PaperdollWindows {

namespace {

// This is the one paperdoll showing a drop preview. HighlightForDrag sets it, and the destructor
// clears it when that window goes.
CPaperdollGump* g_highlighted = nullptr;

CPaperdollGump* FindIn(CGump* list, const CMobile* mobile) {
    for (CGump* g = list; g; g = g->next)
        if (g->IsPaperdollGump() && g->object == mobile) return static_cast<CPaperdollGump*>(g);
    return nullptr;
}

void OpenPaperdoll(CClientSock&, CPacketReader& r) {  // 0x88
    const uint32_t serial = r.Get32();
    char title[CPaperdollGump::kTitleMax + 1] = {};
    // The title buffer is zero-filled and one byte longer than kTitleMax, so the title keeps its
    // terminator.
    r.GetText(title, sizeof title, CPaperdollGump::kTitleMax);
    const uint8_t flags = r.Get8();
    if (r.Failed()) {
        ZNReport::error("PaperdollWindows: a paperdoll packet too short for its fields; ignored.\n");
        return;
    }
    CMobile* m = CObjectManager::FindMobile(serial);
    if (!m) return;
    // An already open paperdoll is raised, restored, kept on screen, retitled and recomposed
    // instead of being opened a second time.
    if (CPaperdollGump* open = Find(m)) {
        open->BringToFront(false);
        if (open->minimized) open->Restore();
        open->KeepOnScreen();
        open->SetTitle(title);
        open->Invalidate();
        return;
    }
    int w = 0, h = 0;
    GetGumpSize(m == CObjectManager::player ? CPaperdollGump::kOwnArt : CPaperdollGump::kOtherArt, &w, &h);
    const bool war = m == CObjectManager::player && m->warMode;
    // A new window opens against the right screen edge at y 0. For the player, the constructor may
    // then move it to a place saved by a desktop restore.
    auto* doll = new (std::nothrow) CPaperdollGump(ScreenWidth() - w, 0, m, title, war);
    if (!doll) return;
    doll->AddGump(nullptr);
    if (m == CObjectManager::player) Desktop::PaperdollOpened(*doll);
    (void)flags;  // read for its place; nothing in the window depends on it
}

// This wraps a two-argument handler in the registry's signature; the context pointer is ignored.
template <void (*F)(CClientSock&, CPacketReader&)>
void Adapt(void*, CClientSock& from, CPacketReader& r) {
    F(from, r);
}

}  // namespace

void RegisterPackets() { PacketManager::RegisterHandler(0x88, Adapt<OpenPaperdoll>); }

CPaperdollGump* Find(const CMobile* mobile) { return mobile ? FindIn(CGumpManager::first, mobile) : nullptr; }

CPaperdollGump* Highlighted() { return g_highlighted; }

void HighlightForDrag(CGump* under) {
    CPaperdollGump* doll = under && under->IsPaperdollGump() ? static_cast<CPaperdollGump*>(under) : nullptr;
    int layer = -1;
    const auto& drag = CObjectManager::drag;
    if (doll && drag.active && (drag.tileFlags & TileFlag::Wearable)) {
        // The layer an item wears on is its tile data quality. A wearable item with quality 5 over
        // a doll with nothing on layer 5 previews layer 5. An out-of-range quality or an occupied
        // layer gives no highlight.
        const int wanted = TileData::Item(drag.graphic).quality;
        CMobile* m = doll->Mobile();
        if (m && wanted > 0 && wanted < CMobile::kLayers && !m->equipment[wanted]) layer = wanted;
    }
    if (layer < 0) doll = nullptr;
    // The previous window's preview is cleared before the highlight moves, so at most one window
    // shows a preview.
    if (g_highlighted && g_highlighted != doll) g_highlighted->SetDropPreview(-1);
    g_highlighted = doll;
    if (doll) doll->SetDropPreview(layer);
}

bool DropOn(CPaperdollGump& doll, int x, int y) {
    CMobile* m = doll.Mobile();
    const auto& drag = CObjectManager::drag;
    if (!m || !drag.active) return false;
    const int under = doll.LayerAt(x, y, true);
    // A container worn under the point, the backpack included, takes the item with coordinates
    // 0xFFFF. Otherwise the item is worn only if this window holds the highlight on a free layer.
    if (under >= 0) {
        CDynamicObj* item = m->equipment[under];
        if (item && item->IsContainer()) return ClientRequests::Drop(drag.serial, 0xFFFF, 0xFFFF, 0, item->serial);
    }
    if (g_highlighted != &doll || doll.previewLayer < 0) return false;
    return ClientRequests::Equip(drag.serial, uint8_t(doll.previewLayer), m->serial);
}

void EquipmentChanged(CMobile& mobile) {
    if (CPaperdollGump* doll = Find(&mobile)) doll->Invalidate();
}

void ObjectDeleted(CDynamicObj& obj) {
    if (!obj.IsMobile()) return;
    // Deleting the window runs its destructor, which also drops the drag highlight.
    if (CPaperdollGump* doll = Find(static_cast<CMobile*>(&obj))) delete doll;
}

void WarModeChanged(bool war) {
    // Only the player's own paperdoll has a war button to update.
    if (CPaperdollGump* doll = Find(CObjectManager::player)) doll->SetWarMode(war);
}

}  // namespace PaperdollWindows

// The status window: its two forms and their images, the tables of open bars, the mouse
// rules with snapping and groups, renaming, the party's spell buttons, and the party table.
#include "ui/StatusGump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/NameFilter.h"
#include "core/ZNReport.h"
#include "net/ClientRequests.h"
#include "net/PacketReader.h"
#include "platform/Clock.h"
#include "platform/Services.h"
#include "render/ArtDecode.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/GumpImages.h"
#include "render/HueManager.h"
#include "render/Spans.h"
#include "ui/GeneralInfoUi.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "ui/GumpWidgets.h"
#include "ui/IncomingText.h"
#include "ui/MapGump.h"
#include "ui/MouseManager.h"
#include "ui/Targeting.h"
#include "world/Mobile.h"
#include "world/ObjectManager.h"

// Each slot holds the bar that took it in TakeTableEntry and is set back to null only by that same
// bar in LeaveTableEntry, so a null slot is free.
CStatusGump* CStatusGump::partyTable[kTableSize] = {};
CStatusGump* CStatusGump::otherTable[kTableSize] = {};
// Raised in every constructor and lowered in every destructor, so it counts the status windows
// that exist.
int CStatusGump::openCount = 0;

namespace {

constexpr int kNameFont = 1, kNameHue = 902, kPartyNameFont = 3, kSelfHue = 1153;
constexpr int kMinimizeLeft = 240, kMinimizeTop = 112, kMinimizeRight = 263, kMinimizeBottom = 136;
constexpr int kSpellButtonArt[2] = {2360, 2361};
constexpr int kSpellButtonPressed = 2362;
constexpr const char* kSpellText[2] = {"29", "11"};  // the greater heal and the cure
constexpr uint8_t kSpellCommand = 86;
constexpr uint8_t kFlagPoisoned = 0x04, kFlagOther = 0x08;
constexpr int kHitsHuePoisoned = 368, kHitsHueOther = 53, kManaHue = 1153, kStaminaHue = 16;

// Click timing subtracts these ticks as unsigned values, so the elapsed time stays right even when
// the counter wraps.
uint32_t Now() { return platform::GetClock().TickCount(); }

// True only when the distance is strictly greater than the limit: with a limit of 4, a 4-pixel
// move is not a drag but a 5-pixel move is.
bool Beyond(int a, int b, int limit) { return std::abs(a - b) > limit; }

// Wraps one frame image as a surface with that frame's own row pitch and size; the callers check
// base for a frame that has no pixels.
Surface FrameSurface(CGump& g, int frame) {
    return Surface{g.FramePixels(frame), 0, g.frames[frame].rowPitch, g.FrameWidth(frame), g.FrameHeight(frame)};
}

// Zero is the value HitTest reads as empty, so cleared pixels let clicks through.
void Clear(const Surface& s) {
    if (!s.base) return;
    for (int y = 0; y < s.height; ++y) std::fill_n(s.At(0, y), s.width, uint16_t(0));
}

// The outputs start at zero, so an art whose size is not filled in reads as 0; the constructor
// raises such sizes to at least 1.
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

// Fills an image with gump art: copied whole, holes included, when the sizes agree.
void DrawWhole(int art, const Surface& s) {
    // When the sizes agree, the plain copy span writes every pixel, holes included, so no clearing
    // pass is needed. Otherwise the image is cleared first, and the transparent span leaves the
    // uncovered area at zero.
    int w = 0, h = 0;
    GetGumpSize(art, &w, &h);
    const bool same = w == s.width && h == s.height;
    if (!same) Clear(s);
    DrawGump(GetSpan(same ? SpanKind::Copy : SpanKind::CopyTransparent), art, s.Bounds(), 0, 0, s);
}

// The same through the transparent hued span of hue table index `index`: the image's hued copy
// is copied whole when the sizes agree.
void DrawHuedWhole(int art, int index, const Surface& s) {
    // A ready hued copy of the same size is copied row by row, two bytes per 16-bit pixel; any
    // other case falls back to clearing and drawing through the hue span.
    const GumpImage hued = GumpImages::Hued(GetGumpArt(art), index, false, Frame565());
    if (hued && hued.width == s.width && hued.height == s.height) {
        for (int y = 0; y < s.height; ++y) std::memcpy(s.At(0, y), hued.Row(y), size_t(s.width) * 2);
        return;
    }
    Clear(s);
    SetSpanHue(index);
    DrawGump(GetSpan(SpanKind::HueTransparent), art, s.Bounds(), 0, 0, s);
}

// Draws a bar: its background, then the fill clipped to the value's share of the width.
void DrawBar(const Surface& s, int y, int back, int fill, SpanFn fillSpan, int value, int maximum) {
    // The background is drawn at kBarX on row y, then the fill is clipped to FillWidth pixels; a
    // zero width gives an empty clip, and the fill draw is skipped.
    const SpanFn copy = GetSpan(SpanKind::CopyTransparent);
    DrawGump(copy, back, s.Bounds(), CStatusGump::kBarX, y, s);
    const int w = CStatusGump::FillWidth(value, maximum);
    const Rect clip = Rect{CStatusGump::kBarX, y, CStatusGump::kBarX + w, y + CStatusGump::kBarHeight}.Intersect(s.Bounds());
    if (!clip.Empty()) DrawGump(fillSpan, fill, clip, CStatusGump::kBarX, y, s);
}

SpanFn HueSpan(int index) {
    // The span hue is shared state, so the hue must be set right before the DrawBar that uses it;
    // the party layout calls this separately for each bar.
    SetSpanHue(index);
    return GetSpan(SpanKind::HueTransparent);
}

// Poisoned takes priority over the other flag: flags 0x0C give the green fill.
int FlagFill(uint8_t flags) {
    if (flags & kFlagPoisoned) return CStatusGump::kFillGreen;
    if (flags & kFlagOther) return CStatusGump::kFillYellow;
    return CStatusGump::kFillBlue;
}

}  // namespace

// --- groups -----------------------------------------------------------------------------------

void StatusGroup::UpdateExtremes() {
    // Rebuilt from scratch on each call, so moved members are picked up. Ties keep the first
    // member found, and an empty group leaves all four null.
    leftmost = rightmost = topmost = bottommost = nullptr;
    for (CStatusGump* g : members) {
        if (!leftmost || g->x < leftmost->x) leftmost = g;
        if (!rightmost || g->x > rightmost->x) rightmost = g;
        if (!topmost || g->y < topmost->y) topmost = g;
        if (!bottommost || g->y > bottommost->y) bottommost = g;
    }
}

// --- the window ---------------------------------------------------------------------------------

int CStatusGump::FillWidth(int value, int maximum) {
    // A non-positive maximum, or a value above the maximum, fills the whole bar. The product is
    // formed in 64 bits. For example, with a width of 100, a value of 30 of 120 gives 25.
    if (maximum <= 0 || maximum < value) return kBarWidth;
    if (value <= 0) return 0;
    return int(int64_t(kBarWidth) * value / maximum);
}

// otherMobile is true when there is no mobile or it is not the player. Frame 0 holds the full
// form, frame 1 the bar form, and frame 2 the scratch image that text and bars are drawn on, over
// the current form.
CStatusGump::CStatusGump(CMobile* mobile, bool barForm)
    : CGump(0, 0, nullptr, mobile, 3, 1, 1), otherMobile(!(mobile && mobile->IsPlayer())) {
    name = "status gump";
    mobileSerial = mobile ? mobile->serial : 0;
    TakeTableEntry();
    ++openCount;
    // The full width is rounded up to a multiple of 8 (250 becomes 256); both sizes are at least
    // 1.
    const int fullW = (std::max(1, ArtWidth(kFullArt)) + 7) & ~7, fullH = std::max(1, ArtHeight(kFullArt));
    const int barArt = otherMobile ? kOtherBarArt : kPlayerBarArt;
    const int barW = std::max(1, ArtWidth(barArt)), barH = std::max(1, ArtHeight(barArt));
    width = fullW;
    height = fullH;
    minimizedWidth = barW;
    minimizedHeight = barH;
    // The pitch covers the wider of the two forms, rounded up to a multiple of 8 as well.
    pitch = (std::max(fullW, barW) + 7) & ~7;
    AllocFrame(0, fullW, fullH);
    AllocFrame(1, barW, barH);
    AllocFrame(2, fullW, fullH);
    gumpArtId = -1;
    helpId = 0;
    // Centred on the cursor, inside the screen.
    int mx = 0, my = 0;
    MouseManager::GetPosition(&mx, &my);
    const int w = barForm ? barW : fullW, h = barForm ? barH : fullH;
    // For example, a cursor at x 100 with a width of 40 gives a left edge of 80. A window that
    // would reach the last screen column or row is pulled back, and the final max with 0 keeps the
    // left and top edges on screen even when the window is larger than the screen.
    int px = std::max(0, mx - w / 2), py = std::max(0, my - h / 2);
    if (px + w >= ScreenWidth() - 1) px = ScreenWidth() - w - 1;
    if (py + h >= ScreenHeight() - 1) py = ScreenHeight() - h - 1;
    x = std::max(0, px);
    y = std::max(0, py);
    // The bar form starts minimized, with its restore and minimized positions both at the spot
    // just chosen.
    if (barForm) {
        minimized = 1;
        showsBars = true;
        restoreX = minimizedX = x;
        restoreY = minimizedY = y;
    }
    // A party member's bar gets two spell buttons, tagged as minimized so that Draw shows them
    // only in the bar form. Their index i is the button number that HandleButtonPress receives,
    // and a failed allocation leaves that button out.
    if (PartyBar()) {
        for (int i = 0; i < 2; ++i) {
            auto* b = new (std::nothrow)
                CArtButtonGump(16, 20 + 13 * i, this, kSpellButtonArt[i], kSpellButtonPressed, kSpellButtonArt[i], i);
            if (b) b->shownMinimized = 1;
        }
    }
    // Builds the images at once, so the first draw already has content.
    Recompose();
}

CStatusGump::~CStatusGump() {
    // The close request goes out only when no other target gump shows the same mobile.
    CMobile* m = Mobile();
    if (m) {
        bool targetShows = false;
        for (CGump* g = CGumpManager::first; g; g = g->next)
            if (g != this && g->IsTargetGump() && g->object == m) targetShows = true;
        if (!targetShows) ClientRequests::CloseStatus(m->serial);
    }
    LeaveTableEntry();
    LeaveGroup();
    --openCount;
}

CMobile* CStatusGump::Mobile() const {
    // Looked up by serial: a mobile released without telling the windows is never touched.
    CMobile* m = object ? CObjectManager::FindMobile(mobileSerial) : nullptr;
    return m == object ? m : nullptr;
}

bool CStatusGump::PartyBar() const {
    // Party membership is read on each call, so a bar changes layout when the party changes;
    // Signature mixes this value so such a change forces a redraw.
    const CMobile* m = Mobile();
    return m && CObjectManager::IsPartyMember(m->serial);
}

CStatusGump::Layout CStatusGump::BarLayout() const {
    if (PartyBar()) return Layout::Party;
    return otherMobile ? Layout::Other : Layout::PlayerAlone;
}

void CStatusGump::TakeTableEntry() {
    const CMobile* m = Mobile();
    if (!m) return;
    // A party member takes the first free party slot. When all slots are taken, it takes no entry
    // at all.
    if (CObjectManager::IsPartyMember(m->serial)) {
        for (int i = 0; i < kTableSize; ++i)
            if (!partyTable[i]) {
                partyTable[i] = this;
                inPartyTable = true;
                tableIndex = i;
                return;
            }
        return;  // a party holds at most ten members
    }
    if (!otherMobile) return;  // the player's own bar outside a party takes no entry
    for (int i = 0; i < kTableSize; ++i)
        if (!otherTable[i]) {
            otherTable[i] = this;
            tableIndex = i;
            return;
        }
    // Full: the bar in the last entry makes room.
    CStatusGump* old = otherTable[kTableSize - 1];
    delete old;
    otherTable[kTableSize - 1] = this;
    tableIndex = kTableSize - 1;
    IncomingText::ShowSystem("You have too many non-party status bars open, reusing old status bar for new one.",
                             0x3B2, Config::BarkFontNumber);
}

void CStatusGump::LeaveTableEntry() {
    // inPartyTable picks the table. The check that the slot still holds this bar keeps it from
    // clearing a slot now held by another bar.
    if (tableIndex < 0) return;
    CStatusGump** table = inPartyTable ? partyTable : otherTable;
    if (table[tableIndex] == this) table[tableIndex] = nullptr;
    tableIndex = -1;
}

// A hash of everything the images show; Refresh compares it with the last shown value to decide on
// a redraw. Each value is folded in by an xor and then a multiply.
uint64_t CStatusGump::Signature() const {
    const CMobile* m = Mobile();
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(uint64_t(minimized));
    mix(PartyBar());
    if (m) {
        mix(uint32_t(m->hits)), mix(uint32_t(m->maxHits)), mix(uint32_t(m->mana)), mix(uint32_t(m->maxMana));
        mix(uint32_t(m->stamina)), mix(uint32_t(m->maxStamina)), mix(m->serverFlags), mix(uint32_t(m->notoriety));
        for (char c : m->name) mix(uint8_t(c));
        if (m->IsPlayer()) {
            const auto* p = static_cast<const CPlayerMobile*>(m);
            mix(uint32_t(p->strength)), mix(uint32_t(p->dexterity)), mix(uint32_t(p->intelligence));
            mix(uint32_t(p->gold)), mix(uint32_t(p->armour)), mix(uint32_t(p->weight)), mix(p->female);
            mix(uint32_t(p->warMode));
        }
    }
    mix(renameField != nullptr);
    return h;
}

void CStatusGump::Refresh() {
    // A spell button leaves pendingPartyTarget set. Once the target cursor is up, the refresh
    // answers it with this bar's mobile as the object target and ends targeting, so the spell
    // lands without a click. Targeting ends even when the mobile is gone.
    if (pendingPartyTarget && Targeting::Active()) {
        if (CMobile* m = Mobile()) {
            ClientRequests::TargetResponse(Targeting::kObject, Targeting::CursorId(), Targeting::TargetFlags(), m->serial,
                                           uint16_t(m->x), uint16_t(m->y), int16_t(m->z), m->graphic);
        }
        Targeting::End();
        Targeting::ClearFlags();
        pendingPartyTarget = false;
    }
    // The images are rebuilt before the signature is taken, so a redraw always shows the current
    // state.
    Recompose();
    const uint64_t now = Signature();
    if (now != shownSignature) {
        shownSignature = now;
        MarkForRedraw();
    }
}

void CStatusGump::Recompose() {
    CMobile* m = Mobile();
    const Surface full = FrameSurface(*this, 0), bar = FrameSurface(*this, 1), scratch = FrameSurface(*this, 2);
    // Stops before drawing when any of the three frames has no pixels.
    if (!full.base || !bar.base || !scratch.base) return;
    const SpanFn copy = GetSpan(SpanKind::CopyTransparent);
    // Only the shown form is rebuilt (the other one is rebuilt by the refresh after a form
    // change, before it is drawn); the scratch image only as far as the form reaches.
    const Surface drawn{scratch.base, 0, scratch.pitch, std::min(scratch.width, CurrentWidth()),
                        std::min(scratch.height, CurrentHeight())};
    Clear(drawn);
    if (!minimized) DrawWhole(kFullArt, full);
    // With no mobile the layout counts as Party, so the bar image is only cleared instead of drawn
    // with art.
    const Layout layout = m ? BarLayout() : Layout::Party;
    // The bar's art fills its whole image, so it replaces the clearing pass.
    const bool barArt = minimized && m && layout != Layout::Party;
    if (minimized && !barArt) Clear(bar);
    if (!m) return;
    if (barArt) {
        int art = kOtherBarArt;
        if (layout == Layout::PlayerAlone) art = m->warMode ? kWarBarArt : kPlayerBarArt;
        // Notoriety is taken modulo 100; a hue of 0, or levels 3 and 4, draw the plain art. A hue
        // number n uses hue table index n-1.
        const int level = m->notoriety % 100;
        const uint16_t hue = NotorietyHue(m->notoriety);
        const bool hued = hue != 0 && level != 3 && level != 4;
        if (hued) DrawHuedWhole(art, (hue & Hue::kNumberMask) - 1, bar);
        else DrawWhole(art, bar);
    }
    // While a rename field is open, the shown name stays empty so nothing is drawn under the
    // field. A mobile with no name and no field gets no text or bars.
    shownName = renameField ? std::string() : m->name;
    if (shownName.empty() && !renameField) return;
    // The player's own bar draws three bars 13 pixels apart from y 12, a party bar draws them from
    // y 20, and another mobile's bar draws only hits, at y 38.
    if (minimized) {
        const uint8_t flags = m->serverFlags;
        if (layout == Layout::PlayerAlone) {
            DrawBar(scratch, 12, kBarBack, FlagFill(flags), copy, m->hits, m->maxHits);
            DrawBar(scratch, 25, kBarBack, kFillBlue, copy, m->mana, m->maxMana);
            DrawBar(scratch, 38, kBarBack, kFillBlue, copy, m->stamina, m->maxStamina);
        } else if (layout == Layout::Party) {
            // -1 means no hue, so the hits fill is copied plainly.
            const int hitsHue = (flags & kFlagPoisoned) ? kHitsHuePoisoned : (flags & kFlagOther) ? kHitsHueOther : -1;
            DrawBar(scratch, 20, kPartyBack, kPartyFill, hitsHue >= 0 ? HueSpan(hitsHue) : copy, m->hits, m->maxHits);
            DrawBar(scratch, 33, kPartyBack, kPartyFill, HueSpan(kManaHue), m->mana, m->maxMana);
            DrawBar(scratch, 46, kPartyBack, kPartyFill, HueSpan(kStaminaHue), m->stamina, m->maxStamina);
        } else {
            DrawBar(scratch, 38, kBarBack, FlagFill(flags), copy, m->hits, m->maxHits);
        }
    } else if (m->IsPlayer()) {
        // Strength, dexterity and intelligence are clamped at zero, while hits, mana, stamina,
        // armour and weight are masked to 16 bits. The 48-byte buffer holds two such numbers and a
        // slash.
        const auto* p = static_cast<const CPlayerMobile*>(m);
        char text[48];
        auto put = [&](int px, int py, const char* t) { DrawText(kNameFont, px, py, kNameHue, t, scratch, scratch.Bounds()); };
        put(86, 43, m->name.c_str());
        put(86, 98, p->female ? "F" : "M");
        std::snprintf(text, sizeof text, "%u", unsigned(std::max(0, p->strength)));
        put(86, 62, text);
        std::snprintf(text, sizeof text, "%u", unsigned(std::max(0, p->dexterity)));
        put(86, 74, text);
        std::snprintf(text, sizeof text, "%u", unsigned(std::max(0, p->intelligence)));
        put(86, 86, text);
        std::snprintf(text, sizeof text, "%u/%u", unsigned(m->hits & 0xFFFF), unsigned(m->maxHits & 0xFFFF));
        put(173, 62, text);
        std::snprintf(text, sizeof text, "%u/%u", unsigned(m->mana & 0xFFFF), unsigned(m->maxMana & 0xFFFF));
        put(173, 74, text);
        std::snprintf(text, sizeof text, "%u/%u", unsigned(m->stamina & 0xFFFF), unsigned(m->maxStamina & 0xFFFF));
        put(173, 86, text);
        std::snprintf(text, sizeof text, "%u", unsigned(p->gold));
        put(173, 98, text);
        std::snprintf(text, sizeof text, "%u", unsigned(p->armour & 0xFFFF));
        put(86, 110, text);
        std::snprintf(text, sizeof text, "%u", unsigned(p->weight & 0xFFFF));
        put(173, 110, text);
    }
    // Names go on the bar image in frame 1, beneath the scratch image. The player's own party bar
    // shows a fixed self label instead of the name, and the player's bar outside a party shows no
    // name.
    if (minimized && !shownName.empty()) {
        if (layout == Layout::Party) {
            if (m->IsPlayer())
                DrawText(kPartyNameFont, 16, 4, kSelfHue, "[* SELF *]", bar, bar.Bounds());
            else
                DrawText(kPartyNameFont, 16, 4, NotorietyHue(m->notoriety), shownName, bar, bar.Bounds());
        } else if (layout == Layout::Other) {
            DrawText(kNameFont, 16, 14, kNameHue, shownName, bar, bar.Bounds());
        }
    }
}

void CStatusGump::Draw(const Rect& clip) {
    if (!visible) return;
    // The form's image is drawn first, then the scratch image over it with the same clip.
    // currentFrame is restored afterwards, so other code sees the form's frame.
    showsBars = minimized != 0;
    // The rename field is shown only in the bar form.
    if (renameField) renameField->visible = minimized ? 1 : 0;
    currentFrame = minimized ? 1 : 0;
    DrawFrameImage(clip);
    // The scratch image over it, cut to the current form's size.
    const int saved = currentFrame;
    currentFrame = 2;
    DrawFrameImage(clip);
    currentFrame = saved;
    // Children are drawn from the last to the first. A button is drawn only in the form it was
    // tagged for.
    for (CGump* child = lastChild; child; child = child->previous) {
        if (!child->visible) continue;
        if (child->IsButtonGump() && static_cast<CButtonGump*>(child)->shownMinimized != minimized) continue;
        child->Draw(clip);
    }
}

bool CStatusGump::HitTest(int px, int py) {
    // Points outside the current form never hit. A minimized party bar takes its whole rectangle.
    // Otherwise a point hits only where the form image or the scratch image has a non-zero pixel,
    // so holes let clicks through.
    if (px < 0 || py < 0 || px >= CurrentWidth() || py >= CurrentHeight()) return false;
    if (minimized && PartyBar()) return true;
    const int frame = minimized ? 1 : 0;
    const uint16_t* image = FramePixels(frame);
    if (!image || px >= FrameWidth(frame) || py >= FrameHeight(frame)) return false;
    if (image[size_t(py) * frames[frame].rowPitch + px] != 0) return true;
    const uint16_t* over = FramePixels(2);
    return over && px < FrameWidth(2) && py < FrameHeight(2) && over[size_t(py) * frames[2].rowPitch + px] != 0;
}

void CStatusGump::TargetMobile() {
    CMobile* m = Mobile();
    if (!m) return;
    CMapGump::ChooseTarget(m);
}

void CStatusGump::BringGroupToFront() {
    if (!group) {
        BringToFront(false);
        return;
    }
    // The member list is copied before the loop. This bar is brought forward last, so it ends on
    // top of its group.
    const std::vector<CStatusGump*> members = group->members;
    for (CStatusGump* g : members) g->BringToFront(true);
    BringToFront(false);
}

void CStatusGump::OnLButtonDown(int px, int py) {
    // The minimize box of the full form covers x 240 to 262 and y 112 to 135; its right and bottom
    // edges are exclusive.
    if (!minimized && px >= kMinimizeLeft && py >= kMinimizeTop && px < kMinimizeRight && py < kMinimizeBottom) {
        Minimize();
        Recompose();
        MarkForRedraw();
        return;
    }
    pressed = true;
    pressX = px;
    pressY = py;
    // While targeting, a press targets the mobile and drops click tracking, so the release cannot
    // become a double click.
    if (Targeting::Active()) {
        TargetMobile();
        click.state = 0;
        return;
    }
    BringGroupToFront();
    // OnLButtonUp acts when the click state is 2, and UpdateMouseState drops state 1 once the
    // double-click time has passed.
    click.Press(Now());
}

void CStatusGump::MoveGroupBy(int dx, int dy) {
    // A zero move does nothing. A lone bar passes true as the last MoveBy argument, group members
    // pass false, and the group's extremes are then recomputed because the positions changed.
    if (!dx && !dy) return;
    Rect dirty{};
    if (!group) {
        MoveBy(dx, dy, true, &dirty, true);
        return;
    }
    for (CStatusGump* g : group->members) g->MoveBy(dx, dy, true, &dirty, false);
    group->UpdateExtremes();
}

void CStatusGump::HandleCapturedMouseMove(int px, int py) {
    // Not pressed but captured means the bar was torn off the world. For example, with the cursor
    // at screen x 300, a width of 100 and a left edge at 200, the bar moves by 50, so its centre
    // sits under the cursor.
    if (!pressed) {
        // Torn off the world: the bar follows the cursor, centred on it, until released.
        if (MouseManager::Capture() != this) return;
        int sx = px, sy = py;
        GumpToScreenCoords(&sx, &sy);
        const Rect r = ScreenRect();
        Rect dirty{};
        MoveBy(sx - CurrentWidth() / 2 - r.left, sy - CurrentHeight() / 2 - r.top, true, &dirty, true);
        if (minimized) FindSnap();
        return;
    }
    // The drag starts only once the cursor is more than 4 pixels from the press point on either
    // axis; click tracking is then dropped.
    if (click.state != 0 && (Beyond(px, pressX, 4) || Beyond(py, pressY, 4))) {
        dragged = true;
        click.state = 0;
    }
    // The move is the offset from the press point.
    const int dx = px - pressX, dy = py - pressY;
    if (!dx && !dy) return;
    if (group) {
        MoveGroupBy(dx, dy);
        return;
    }
    Rect dirty{};
    MoveBy(dx, dy, true, &dirty, true);
    if (minimized) FindSnap();
}

void CStatusGump::FindSnap() {
    // Only the first other minimized status window whose position lies within this bar's width and
    // height counts. The larger offset picks the side, and a tie picks the vertical one: dx 30 and
    // dy 5 snap to the right of the other bar.
    snapCandidate = nullptr;
    snapSide = 0;
    const int w = CurrentWidth(), h = CurrentHeight();
    for (CGump* g = CGumpManager::first; g; g = g->next) {
        if (g == this || !g->IsStatusGump() || !g->minimized) continue;
        auto* other = static_cast<CStatusGump*>(g);
        const int dx = x - other->x, dy = y - other->y;
        if (std::abs(dx) >= w || std::abs(dy) >= h) continue;
        int side = 0, taken = 0;
        if (std::abs(dy) < std::abs(dx)) {
            side = dx >= 0 ? kSnapRightOf : kSnapLeftOf;
            taken = dx >= 0 ? kRight : kLeft;
        } else {
            side = dy >= 0 ? kSnapBelow : kSnapAbove;
            taken = dy >= 0 ? kBottom : kTop;
        }
        // A side that already has a neighbour is skipped. Otherwise this bar moves flush against
        // the other, which becomes the candidate; the join itself waits for the button release.
        if (other->neighbours[taken]) continue;
        int nx = other->x, ny = other->y;
        switch (side) {
            case kSnapRightOf: nx = other->x + other->CurrentWidth(); break;
            case kSnapLeftOf: nx = other->x - w; break;
            case kSnapBelow: ny = other->y + other->CurrentHeight(); break;
            default: ny = other->y - h; break;
        }
        Rect dirty{};
        MoveBy(nx - x, ny - y, true, &dirty, false);
        snapCandidate = other;
        snapSide = side;
        return;
    }
}

void CStatusGump::JoinCandidate() {
    // The candidate is cleared first, so a second call does nothing.
    CStatusGump* c = snapCandidate;
    snapCandidate = nullptr;
    if (!c || c == this) return;
    // The side of the candidate this bar lies on, and the two sides across it.
    int mine = kLeft, theirs = kRight, across[2] = {kTop, kBottom};
    switch (snapSide) {
        case kSnapRightOf: mine = kLeft, theirs = kRight, across[0] = kTop, across[1] = kBottom; break;
        case kSnapLeftOf: mine = kRight, theirs = kLeft, across[0] = kTop, across[1] = kBottom; break;
        case kSnapBelow: mine = kTop, theirs = kBottom, across[0] = kLeft, across[1] = kRight; break;
        case kSnapAbove: mine = kBottom, theirs = kTop, across[0] = kLeft, across[1] = kRight; break;
        default: return;
    }
    // Out of any other group first (that also drops the old links), then into the
    // candidate's, made when it has none.
    if (!group || group != c->group) LeaveGroup();
    if (!c->group) {
        // A new group gets the candidate as its first member; if the allocation fails, the join is
        // dropped.
        auto* made = new (std::nothrow) StatusGroup;
        if (!made) return;
        made->members.push_back(c);
        c->group = made;
    }
    // joined records that this bar was already a member, so it is not pushed into the list twice.
    const bool joined = group == c->group;
    group = c->group;
    // The xor with 1 pairs left with right and top with bottom, so each side and its opposite must
    // differ only in the low bit.
    auto opposite = [](int side) { return side ^ 1; };
    c->neighbours[theirs] = this;
    neighbours[mine] = c;
    // The bars beside the candidate's neighbours across the join become this bar's.
    for (int a : across) {
        CStatusGump* n = c->neighbours[a];
        CStatusGump* beside = n ? n->neighbours[theirs] : nullptr;
        if (beside && beside != this && !neighbours[a]) {
            neighbours[a] = beside;
            beside->neighbours[opposite(a)] = this;
        }
    }
    if (joined) return;
    group->members.push_back(this);
    group->UpdateExtremes();
}

void CStatusGump::LeaveGroup() {
    // A neighbour's link is cleared only if it still points back at this bar.
    for (int side = 0; side < 4; ++side) {
        if (CStatusGump* n = neighbours[side])
            if (n->neighbours[side ^ 1] == this) n->neighbours[side ^ 1] = nullptr;
        neighbours[side] = nullptr;
    }
    if (!group) return;
    StatusGroup* g = group;
    group = nullptr;
    g->members.erase(std::remove(g->members.begin(), g->members.end(), this), g->members.end());
    // A group left with one member or none is deleted, and the remaining bar's group pointer is
    // cleared.
    if (g->members.size() <= 1) {
        for (CStatusGump* left : g->members) left->group = nullptr;
        delete g;
        return;
    }
    g->UpdateExtremes();
}

void CStatusGump::OnLButtonUp(int, int) {
    // Alt on release detaches the bar before any snap join.
    if (MouseManager::HeldModifiers() & MouseManager::kAlt) LeaveGroup();
    if (snapCandidate) JoinCandidate();
    if (MouseManager::Capture() == this) MouseManager::SetCapture(nullptr);
    pressed = false;
    // A release that ends a drag is never taken as a click.
    if (dragged) {
        dragged = false;
        click.state = 0;
        return;
    }
    if (click.state == 2) {
        click.state = 0;
        DoubleClick();
    }
}

void CStatusGump::DoubleClick() {
    CMobile* m = Mobile();
    // In the full form, a double click only leaves the group. The player's bar form opens the full
    // form on screen, and any other mobile's double click goes to the map gump.
    if (!minimized) {
        LeaveGroup();
        return;
    }
    if (m && m->IsPlayer()) {
        LeaveGroup();
        Restore();
        showsBars = false;
        Recompose();
        KeepOnScreen();
        MarkForRedraw();
        return;
    }
    if (m && CMapGump::pMapGump) CMapGump::pMapGump->DoubleClick(m);
}

void CStatusGump::UpdateMouseState() {
    // A single click older than the double-click time is dropped; if the button is still held, the
    // press becomes a drag.
    if (click.state != 1 || Now() - click.tick <= MouseManager::DoubleClickTime()) return;
    click.state = 0;
    if (pressed) dragged = true;
}

void CStatusGump::OnRButtonUp(int, int) {
    if (MouseManager::Capture() == this) MouseManager::SetCapture(nullptr);
    if (!group) {
        // A right release closes the bar, or its whole group. The list is copied first because
        // each delete takes its bar out of the group and can delete the group.
        delete this;
        return;
    }
    // The members are taken first: each one's destruction changes the group.
    const std::vector<CStatusGump*> members = group->members;
    for (CStatusGump* g : members) delete g;
}

void CStatusGump::HandleMouseMove(int px, int py) {
    CGump::HandleMouseMove(px, py);
    MouseManager::SetCursorShape(Targeting::Active() ? MouseManager::kTarget : MouseManager::kArrow);
}

void CStatusGump::OpenRenameField() {
    // renameOpened stays true after the field is gone, so each window opens the rename field only
    // once.
    if (renameOpened || renameField) return;
    CMobile* m = Mobile();
    if (!m) return;
    renameOpened = true;
    // The field is the bar width less 32 (at least 1), and the name is cut to kRenameMax
    // characters.
    renameField = new (std::nothrow) CTextEntryGump(13, 12, this, std::max(1, minimizedWidth - 32), 16, int(kRenameMax));
    if (!renameField) return;
    renameField->SetText(m->name.substr(0, kRenameMax));
    CGumpManager::SetFocus(renameField);
    shownName.clear();
    MarkForRedraw();
}

void CStatusGump::HandleEnterKey() {
    CMobile* m = Mobile();
    if (!renameField || !m) return;
    const std::string text = renameField->Text();
    // A rejected name keeps the field and its focus for editing; an accepted one is sent and focus
    // is released.
    if (!NameFilter::Acceptable(text)) {
        CMessageGump::Show("Unacceptable name.");
        return;
    }
    ClientRequests::Rename(m->serial, text);
    if (CGumpManager::focus == renameField) CGumpManager::ReleaseFocus();
}

void CStatusGump::HandleButtonPress(int button) {
    // Only buttons 0 and 1 of a party bar act; the target that follows is answered in Refresh.
    if (button < 0 || button > 1 || !PartyBar()) return;
    ClientRequests::TextCommand(kSpellCommand, kSpellText[button]);
    pendingPartyTarget = true;
}

// --- the windows of all mobiles -----------------------------------------------------------------

namespace StatusWindows {

CStatusGump* Find(const CMobile* mobile) {
    // Returns the first status window, in gump manager order, whose object is this mobile.
    if (!mobile) return nullptr;
    for (CGump* g = CGumpManager::first; g; g = g->next)
        if (g->IsStatusGump() && g->object == mobile) return static_cast<CStatusGump*>(g);
    return nullptr;
}

void StatusChanged(uint32_t serial) {
    CMobile* m = CObjectManager::FindMobile(serial);
    if (!m) return;
    for (CGump* g = CGumpManager::first; g; g = g->next) {
        // Each window of the mobile is refreshed, and a renamable mobile's windows open their
        // rename field.
        if (!g->IsStatusGump() || g->object != m) continue;
        auto* s = static_cast<CStatusGump*>(g);
        if (m->renamable) s->OpenRenameField();
        s->Refresh();
    }
}

bool StatusWindowOpen(uint32_t serial) {
    // True only when the serial is known and its mobile has a status window.
    CMobile* m = CObjectManager::FindMobile(serial);
    return m && Find(m);
}

void ObjectDeleted(CDynamicObj& obj) {
    if (!obj.IsMobile()) return;
    GumpCursor walk(CGumpManager::first);
    // The next gump is saved before the delete, which unlinks g from the list.
    while (CGump* g = walk.next) {
        walk.next = g->next;
        if (g->IsStatusGump() && g->object == &obj) delete g;
    }
}

}  // namespace StatusWindows

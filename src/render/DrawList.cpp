// Painting the world view: dirty rectangles walked cell by cell in draw order, each node
// drawn by kind (land, static or item, mobile with mount and worn layers, big-mob band), the
// circle of transparency, the ceiling and foliage rules, and exact picking.
#include "render/DrawList.h"

#include <algorithm>
#include <cstring>

#include "core/Config.h"
#include "core/ZNReport.h"
#include "data/MapManager.h"
#include "data/TileData.h"
#include "render/AnimDecode.h"
#include "render/ArtDecode.h"
#include "render/DefFiles.h"
#include "render/DirtyRects.h"
#include "render/EffectDraw.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/Light.h"
#include "render/Spans.h"
#include "render/Terrain.h"
#include "world/DrawHost.h"
#include "world/DrawTable.h"
#include "world/Effects.h"
#include "world/Mobile.h"
#include "world/ObjectManager.h"

namespace {

// View-wide state: the camera (world to window offset), the circle radius with its cached square
// and its centre in window coordinates, the highlight serials, the optional light pass run after
// each rectangle, and the surface being painted.
struct ViewState {
    int camX = 0, camY = 0;
    int radius = 64, radius2 = 64 * 64;
    int circleX = 320, circleY = 235;
    uint32_t targetHighlight = 0;
    uint32_t cursorMobile = 0;
    bool highlightOption = false;
    uint32_t marked[2] = {0, 0};
    void (*lightPass)(const Rect&, const Surface&) = nullptr;
    Surface target;  // the frame addressed in game-window coordinates for the rectangle painted
};

ViewState& V() {
    static ViewState v;
    return v;
}

Rect ToRect(const ScreenRect& r) { return {r.left, r.top, r.right, r.bottom}; }
// World coordinates become window coordinates by subtracting the camera.
Rect WorldToWindow(const ScreenRect& r) { return ToRect(r).Offset(-V().camX, -V().camY); }

bool PlayerIsGhost() { return CObjectManager::player && CObjectManager::player->IsGhost(); }

// Null for non-objects and for mobiles; otherwise the dynamic_cast gives null for any object that
// is not a CDynamicObj.
const CDynamicObj* AsServerObject(const CDrawItem& n) {
    if (!n.IsObj() || n.IsMobile()) return nullptr;
    return dynamic_cast<const CDynamicObj*>(&n);
}

// DrawObj drops these graphics before any other test.
bool NeverDrawn(int graphic) { return graphic == 1 || (graphic >= 8600 && graphic <= 8610); }

// --- circle of transparency ------------------------------------------------------------------

struct CircleSpanState {
    // Set by DrawObj just before it passes CircleSpan as the span, and read by CircleSpan during
    // that draw, so only one circle draw can be pending at a time.
    SpanFn inner = nullptr;
    Surface target;
} gCircle;

// Mixes what the inner span would write with the frame by the squared distance from the
// circle's centre: the centre shows the frame, the edge the item.
void CircleSpan(uint16_t* dst, const uint16_t* src, int count) {
    const ViewState& v = V();
    const Surface& t = gCircle.target;
    // Window coordinates come back from the destination pointer: its offset from base minus
    // origin, split by the pitch in pixels.
    const ptrdiff_t offset = (dst - t.base) - t.origin;
    const int y = int(offset / t.pitch), x0 = int(offset % t.pitch);
    uint16_t scratch[1024];
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, 1024);
        // Each chunk of up to 1024 pixels is copied from the frame and the inner span writes onto
        // the copy, so scratch holds exactly what the inner span would have left, blends with the
        // frame included.
        std::memcpy(scratch, dst + done, size_t(n) * 2);
        gCircle.inner(scratch, src + done, n);
        const int dy = y - v.circleY;
        for (int i = 0; i < n; ++i) {
            const int dx = x0 + done + i - v.circleX;
            const int q = dx * dx + dy * dy;
            uint16_t& d = dst[done + i];
            // Outside the circle the inner span's result is used as is.
            if (q > v.radius2) {
                d = scratch[i];
                continue;
            }
            const uint16_t p = FromFrame(scratch[i]), f = FromFrame(d);
            const int r2 = v.radius2, rest = r2 - q;
            // Weights are linear in the squared distance: with radius 64 (r2 4096) and a pixel 32
            // away (q 1024) the result is one quarter item, three quarters frame.
            auto mix = [&](int a, int b) { return (q * a + rest * b) / r2; };
            d = ToFrame(Pix::Make(mix(Pix::Red(p), Pix::Red(f)), mix(Pix::Green(p), Pix::Green(f)),
                                  mix(Pix::Blue(p), Pix::Blue(f))));
        }
        done += n;
    }
}

bool UnderCircle(const CObj& obj, const Rect& windowBounds, SpanFn span) {
    // Only client-side objects qualify, with the option on and a player present.
    if (!Config::UseCircleTrans || AsServerObject(obj) || !CObjectManager::player) return false;
    const int g = obj.graphic;
    if (g >= 6038 && g <= 6066) return false;
    // Objects whose top is at most 5 above the player's z are never faded.
    if (obj.z + TileData::ItemHeight(obj.TileId()) <= CObjectManager::player->z + 5) return false;
    // A null span, as passed by HitPixel, skips this test.
    if (span && KindOfSpan(span) == SpanKind::TranslucentLight) return false;
    const Rect box = CircleBox();
    return !windowBounds.Intersect(box).Empty();
}

// --- statics and items -----------------------------------------------------------------------

bool ItemGrey(const CObj& obj) {
    const CDynamicObj* server = AsServerObject(obj);
    // Bit 0x80 of the server flags, the same bit MobileHue turns into the grey hue.
    return PlayerIsGhost() || (server && (server->serverFlags & 0x80));
}

int ItemArtGraphic(const CObj& obj) {
    const int art = obj.GetArt();
    // Art numbers below the item base are land, reported as -1 (no item art).
    return art < Art::kItemBase ? -1 : CensoredArtGraphic(art - Art::kItemBase);
}

void DrawObj(const CObj& obj, const Rect& clip, bool forceTranslucent) {
    if (NeverDrawn(obj.graphic)) return;
    // The hidden-item test looks at the hue number as stored: normalising folds every value
    // of 3000 or more to hue 1, after which no value could exceed the limit.
    if (obj.drawHue > Hue::kHiddenAbove) return;
    const uint16_t hue = NormaliseHue(obj.drawHue);
    const Rect wb = WorldToWindow(obj.bounds);
    const int graphic = ItemArtGraphic(obj);
    ArtRecord rec = graphic >= 0 ? GetStaticArt(graphic) : ArtRecord{};
    int w = 0, h = 0;
    // Without art or a size, land tile 0 is drawn at the bounds' top-left instead.
    if (!rec || !StaticArtSize(rec, &w, &h)) {
        DrawLand(0, wb.left, wb.top, clip, V().target);
        return;
    }
    ItemSpanInput in;
    in.hue = hue;
    // DrawCells forces translucency for hidden foliage so it still shows, see-through.
    in.tileFlags = TileData::ItemFlags(obj.TileId()) | (forceTranslucent ? uint32_t(TileFlag::Translucent) : 0u);
    in.graphic = obj.TileId();
    in.grey = ItemGrey(obj);
    const CDynamicObj* server = AsServerObject(obj);
    // A zero target serial highlights nothing.
    in.highlight = server && V().targetHighlight && server->serial == V().targetHighlight;
    SpanFn span = PickItemSpan(in);
    if (UnderCircle(obj, wb, span)) {
        gCircle.inner = span;
        gCircle.target = V().target;
        span = CircleSpan;
    }
    // A pile draws a second copy 5 pixels right and down; ObjHit tests the same offset.
    const int copies = obj.IsDrawnAsPile() ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        const int x = wb.left + 5 * i, y = wb.top + 5 * i;
        const Rect image{x, y, x + w, y + h};
        // A copy fully inside the clip takes the unclipped path.
        if (image.Intersect(clip) == image) DrawStaticUnclipped(span, rec, x, y, V().target);
        else DrawStatic(span, rec, clip, x, y, V().target);
    }
}

bool ObjHit(const CObj& obj, int wx, int wy) {
    const int graphic = ItemArtGraphic(obj);
    ArtRecord rec = graphic >= 0 ? GetStaticArt(graphic) : ArtRecord{};
    const int dx = wx - obj.bounds.left, dy = wy - obj.bounds.top;
    // Without art the hit area is a diamond: dx 22, dy 22 gives sum 44 and difference 0, a hit; dx
    // 0, dy 0 gives sum 0, a miss.
    if (!rec) return 20 < dx + dy && dx + dy < 66 && -22 <= dy - dx && dy - dx < 23;
    if (StaticPixelAt(rec, dx, dy)) return true;
    return obj.IsDrawnAsPile() && StaticPixelAt(rec, dx - 5, dy - 5);
}

// --- mobiles ---------------------------------------------------------------------------------

int ItemAnim(const CDynamicObj* item) { return item ? TileData::Item(item->graphic).animId : -1; }

MobileAnimInput AnimInputOf(const CMobile& m, int body) {
    MobileAnimInput in;
    in.body = body;
    in.direction = m.Direction();
    in.frameCounter = m.frameCounter;
    in.serverAction = m.action;
    in.serverFrame = m.ActionFrame();
    in.moving = !m.standing;
    in.running = m.running != 0;
    in.warMode = m.warMode != 0;
    in.mounted = m.mounted != 0;
    in.ghost = m.IsGhost();
    // Only equipment layers 1 and 2 feed the animation choice, layer 2 with its tile flags as
    // well.
    in.layer1Anim = ItemAnim(m.equipment[1]);
    in.layer2Anim = ItemAnim(m.equipment[2]);
    in.layer2Flags = m.equipment[2] ? TileData::ItemFlags(m.equipment[2]->graphic) : 0;
    return in;
}

// The mount walks as its rider does but plays none of the rider's actions.
MobileAnimInput MountInputOf(const CMobile& m, const CDynamicObj& mount) {
    MobileAnimInput in = AnimInputOf(m, MountBody(mount.graphic));
    in.mounted = false;
    in.serverAction = -1;
    return in;
}

// The hue a mobile is drawn in, the whole mobile with its worn layers when *whole: the attack
// target (0xAA), then the notoriety highlight under the cursor or of the two serials the
// combat and targeting code mark, then the marked set (0xC4), then grey when hidden.
uint16_t MobileHue(const CMobile& m, bool* whole) {
    const ViewState& v = V();
    *whole = true;
    // Worked out before the attack-target test so a marked attack target gets its own hue.
    const bool marked = m.serial && CObjectManager::IsMarked(m.serial);
    if (m.serial && m.serial == CObjectManager::attackTarget) return marked ? Hue::kMarkedTarget : Hue::kAttackTarget;
    const bool war = CObjectManager::player && CObjectManager::player->warMode;
    if ((m.serial == v.cursorMobile && (war || v.highlightOption)) ||
        (m.serial && (m.serial == v.marked[0] || m.serial == v.marked[1])))
        return NotorietyHue(m.notoriety);
    if (marked) return Hue::kMarked;
    if (m.serverFlags & 0x80) return Hue::kGreyView;
    *whole = false;
    return m.hue;
}

// The layer order after the mount, per direction.
const uint8_t* LayerOrder(int direction) {
    // Three orders of 24 layers: directions 0, 6 and 7 use the first, 3 the last, all others the
    // middle one; they differ only in where layers 2, 20 and 21 fall.
    static const uint8_t kNorth[] = {5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 20};
    static const uint8_t kSide[] = {5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 21, 20, 2};
    static const uint8_t kSouth[] = {20, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21};
    switch (direction & 7) {
    case 0:
    case 6:
    case 7: return kNorth;
    case 3: return kSouth;
    default: return kSide;
    }
}
constexpr int kLayerOrderLength = 24;

enum class Part : uint8_t { Mount, Body, Layer };

// Visits the frames of a mobile in draw order. Each frame is used before the next record is
// fetched, since a record is valid only until the next cache call.
template <typename Fn>
void ForEachMobileFrame(const CMobile& m, Fn&& fn) {
    bool whole = false;
    const uint16_t hue = MobileHue(m, &whole);
    const int body = m.Body();
    // The mount is drawn first, behind the body and its layers.
    if (const CDynamicObj* mount = m.equipment[CMobile::kLayerMount]) {
        MobileAnimChoice c = ChooseMobileAnimation(MountInputOf(m, *mount));
        AnimFrame f;
        if (GetAnimFrame(GetAnimRecord(c.record), c.frame, f)) fn(f, c.mirrored, hue, Part::Mount);
    }
    const MobileAnimChoice bc = ChooseMobileAnimation(AnimInputOf(m, body));
    {
        AnimFrame f;
        if (GetAnimFrame(GetAnimRecord(bc.record), bc.frame, f)) fn(f, bc.mirrored, hue, Part::Body);
    }
    // Worn layers are drawn only on bodies of number 400 or more whose layout is People.
    if (body < 400 || LayoutOf(body) != LayoutKind::People) return;
    const AnimLayout l = LayoutFor(body);
    // The body's position inside its animation block, reused for every worn layer so each plays
    // the same action and direction.
    const int within = bc.record - (l.base + l.index * l.size);
    const uint8_t* order = LayerOrder(m.Direction());
    for (int i = 0; i < kLayerOrderLength; ++i) {
        const int layer = order[i];
        const CDynamicObj* item = m.equipment[layer];
        // Layer 21 is skipped here.
        if (!item || layer == 21) continue;
        const ItemTileData& td = TileData::Item(item->graphic);
        int anim = td.animId;
        if (anim == 538 && body == 401) anim = 986;
        if (anim < 400 || anim > 999) continue;
        uint16_t itemHue = hue;
        if (!whole) {
            itemHue = item->hue;
            if (td.flags & TileFlag::PartialHue) itemHue |= Hue::kPartial;
        }
        // Layer records start at 35000 with 175 per animation: anim 500 at position 12 gives 35000
        // + 17500 + 12 = 52512; the body's frame and mirroring are reused.
        const int record = 35000 + (anim - 400) * 175 + within;
        AnimFrame f;
        if (GetAnimFrame(GetAnimRecord(record), bc.frame, f)) fn(f, bc.mirrored, itemHue, Part::Layer);
    }
}

void DrawMobileClipped(const CMobile& m, const Rect& clip) {
    int ax, ay;
    m.AnchorPoint(&ax, &ay);
    ax -= V().camX;
    ay -= V().camY;
    const Surface& t = V().target;
    ForEachMobileFrame(m, [&](const AnimFrame& f, bool mirrored, uint16_t hue, Part part) {
        // Mount and body cast shadows, worn layers do not, matching AnimFrameBounds.
        if (part != Part::Layer) DrawAnimShadow(mirrored, ax, ay, clip, f, t);
        DrawAnimFrame(mirrored, hue, ax, ay, clip, f, t);
    });
    // The effects the mobile carries, centred on its bounds.
    if (!m.serial) return;
    // Carried effects are centred on the midpoint of the mobile's bounds, in window coordinates.
    const int cx = (m.bounds.left + m.bounds.right) / 2 - V().camX, cy = (m.bounds.top + m.bounds.bottom) / 2 - V().camY;
    Effects::ForEachCarried(m.serial, [&](const CEffect& e) {
        const EffectImage image = e.Image();
        int w = 0, h = 0;
        if (EffectImageSize(image, &w, &h)) DrawEffectImage(image, cx - w / 2, cy - h / 2, clip, t);
    });
}

// The world part of an effect: its image around the effect's screen position.
void DrawEffectNode(const CMissileItem& node, const Rect& clip) {
    if (!node.owner) return;
    const EffectImage image = node.owner->Image();
    int w = 0, h = 0;
    if (!EffectImageSize(image, &w, &h)) return;
    // Centred horizontally with the image's bottom at the effect's screen y.
    DrawEffectImage(image, node.owner->screenX - w / 2, node.owner->screenY - h, clip, V().target);
}

bool MobileHit(const CMobile& m, int wx, int wy) {
    int ax, ay;
    m.AnchorPoint(&ax, &ay);
    bool hit = false;
    // Works in world coordinates, so no camera shift; a hit on any frame counts.
    ForEachMobileFrame(m, [&](const AnimFrame& f, bool mirrored, uint16_t, Part) {
        if (!hit && AnimFrameHit(f, mirrored, ax, ay, wx, wy)) hit = true;
    });
    return hit;
}

// --- land --------------------------------------------------------------------------------------

void DrawLandNode(const CDrawItem& n, const Rect& clip) {
    if (n.IsStretchedLand())
        return DrawStretchedLand(static_cast<const CStretchedLandTile&>(n), n.bounds.left - V().camX,
                                 22 * n.diagonalSum - V().camY, clip, V().target, PlayerIsGhost());
    const Rect box = WorldToWindow(n.bounds);
    DrawFlatLand(static_cast<const CLandTile&>(n), box.left, box.top, clip, V().target, PlayerIsGhost());
}

// --- the host the world calls ------------------------------------------------------------------

class RenderDrawHost final : public DrawHost {
public:
    void LightChanged(const CObj& source) override { LightManager::DirtyLight(source); }
    bool ArtSize(uint16_t graphic, int* width, int* height) override {
        return StaticArtSize(GetStaticArt(CensoredArtGraphic(graphic)), width, height);
    }
    bool GumpArtSize(uint16_t gump, int* width, int* height) override {
        GetGumpSize(gump, width, height);
        // A zero width or height means there is no gump to measure.
        return *width > 0 && *height > 0;
    }
    uint16_t DrawGraphic(uint16_t graphic, uint16_t* substituteHue) override {
        return RemapItemGraphic(graphic, substituteHue);
    }
    bool AnimFrameBounds(const CMobile& mobile, ScreenRect* relative) override {
        bool any = false;
        Rect u;
        // The mount and the body draw their shadows too; worn layers do not.
        ForEachMobileFrame(mobile, [&](const AnimFrame& f, bool mirrored, uint16_t, Part part) {
            Rect b = AnimDrawnBounds(f, mirrored, part != Part::Layer, 0, 0);
            if (!any) u = b;
            else u = {std::min(u.left, b.left), std::min(u.top, b.top), std::max(u.right, b.right),
                      std::max(u.bottom, b.bottom)};
            any = true;
        });
        if (any) *relative = {u.left, u.top, u.right, u.bottom};
        return any;
    }
    uint64_t AnimFrameKey(const CMobile& m) override {
        // The body's choice decides the worn layers' frames too; the mount chooses apart.
        const MobileAnimChoice body = ChooseMobileAnimation(AnimInputOf(m, m.Body()));
        // The body's record fills the high 32 bits, its frame bits 1 to 31 and mirroring bit 0:
        // record 5, frame 3, unmirrored gives (5 << 32) | 6.
        uint64_t key = uint64_t(uint32_t(body.record)) << 32 | uint64_t(uint32_t(body.frame) & 0x7FFFFFFF) << 1 |
                       uint64_t(body.mirrored);
        if (const CDynamicObj* mount = m.equipment[CMobile::kLayerMount]) {
            const MobileAnimChoice c = ChooseMobileAnimation(MountInputOf(m, *mount));
            // The mount's choice is mixed in by multiply and xor, so a change in either usually
            // changes the key.
            key = key * 1000003u ^ (uint64_t(uint32_t(c.record)) << 20 ^ uint64_t(uint32_t(c.frame)));
        }
        return key;
    }
    void Camera(int* x, int* y) override {
        *x = V().camX;
        *y = V().camY;
    }
    // The world reports world coordinates; the dirty list takes window ones.
    void MarkDirty(const ScreenRect& r) override { DirtyRect(WorldToWindow(r)); }
    void RedrawAll() override { ::RedrawAll(); }
    void DrawItem(CDrawItem& item, const ScreenRect& clip) override { DrawNode(item, ToRect(clip), false); }
    bool HitPixel(const CDrawItem& item, int wx, int wy) override {
        if (item.IsMobile()) return MobileHit(static_cast<const CMobile&>(item), wx, wy);
        // Big-mob pieces are never hit; land and effects are reported as hit for any point asked.
        if (item.IsBigMobComponent()) return false;
        if (!item.IsObj()) return true;
        const CObj& obj = static_cast<const CObj&>(item);
        // Corpses skip the circle test.
        if (AsServerObject(obj) && static_cast<const CDynamicObj&>(obj).IsCorpse()) return ObjHit(obj, wx, wy);
        if (UnderCircle(obj, WorldToWindow(obj.bounds), nullptr)) {
            // A point inside the circle over a faded object is a miss, so picking reaches what
            // shows through.
            const int dx = wx - V().camX - V().circleX, dy = wy - V().camY - V().circleY;
            if (dx * dx + dy * dy <= V().radius2) return false;
        }
        return ObjHit(obj, wx, wy);
    }

    static void DrawNode(CDrawItem& item, const Rect& clipIn, bool forceTranslucent) {
        // DrawWorld clears the target after its pass, so calls outside it return here.
        const Rect clip = clipIn.Intersect(V().target.Bounds());
        if (clip.Empty() || !V().target.base) return;
        if (item.IsBigMobComponent()) {
            auto& piece = static_cast<CBigMobComponent&>(item);
            if (!piece.owner) return;
            // A big-mob piece draws its owner only within its band, clipTop to clipBottom in world
            // y, shifted to the window.
            Rect band = clip.Intersect({clip.left, piece.clipTop - V().camY, clip.right, piece.clipBottom - V().camY});
            if (band.Empty()) return;
            if (piece.owner->IsMobile()) DrawMobileClipped(static_cast<const CMobile&>(*piece.owner), band);
            else DrawObj(*piece.owner, band, false);
            return;
        }
        if (item.IsLand()) return DrawLandNode(item, clip);
        if (item.IsEffect()) return DrawEffectNode(static_cast<const CMissileItem&>(item), clip);
        if (item.IsMobile()) return DrawMobileClipped(static_cast<const CMobile&>(item), clip);
        if (item.IsObj()) return DrawObj(static_cast<const CObj&>(item), clip, forceTranslucent);
    }
};

// Registered as the world's draw host by DrawManager::startup.
RenderDrawHost gHost;

// Inclusive edges, unlike Overlaps: touching a dirty rectangle's side is enough to be drawn.
bool Touches(const ScreenRect& b, const Rect& c) {
    return b.left <= c.right && b.right >= c.left && b.top <= c.bottom && b.bottom >= c.top;
}

// --- foliage -------------------------------------------------------------------------------

int TreeGroup(int g) {
    // Nine inclusive graphic ranges; the index of the range a graphic is in, or -1.
    static const int kGroups[][2] = {{3397, 3404}, {3405, 3411}, {3420, 3426}, {3427, 3433}, {3443, 3449},
                                     {3450, 3455}, {3463, 3467}, {3468, 3472}, {4798, 4807}};
    for (int i = 0; i < 9; ++i)
        if (g >= kGroups[i][0] && g <= kGroups[i][1]) return i;
    return -1;
}

bool OverlapsStrictly(const ScreenRect& a, const ScreenRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool FoliageHidden(const CObj& o, const CMobile& player) {
    const int ps = player.x + player.y;
    const int group = TreeGroup(o.graphic);
    // Ungrouped foliage hides when it overlaps the player on screen and stands on a later diagonal
    // (larger x + y).
    if (group < 0) return OverlapsStrictly(o.bounds, player.bounds) && ps < o.x + o.y;
    for (CObj* f = CObjectManager::foliageList.head; f; f = CObjectManager::foliageList.Next(f)) {
        if (!f->inDrawTable || TreeGroup(f->graphic) != group) continue;
        if (!OverlapsStrictly(f->bounds, player.bounds)) continue;
        // A grouped piece f counts when its distance from o equals their graphic difference, e.g.
        // 3400 and 3402 two tiles apart, on the same diagonal as o and ahead of the player.
        if (MapManager::Distance({f->x, f->y, f->z}, {o.x, o.y, o.z}) != std::abs(f->graphic - o.graphic)) continue;
        if (f->x + f->y != o.x + o.y || !(ps < f->x + f->y)) continue;
        return true;
    }
    return false;
}

bool CeilingCandidate(const CDrawItem& n, int ceiling, int playerZ) {
    // Only objects below the current ceiling and more than 14 above the player.
    return !n.IsLand() && !n.IsMobile() && n.z < ceiling && n.z > playerZ + 14;
}

// Lowest roof z reachable from cell (x, y) through neighbouring roof cells whose z differs
// from the previous roof by less than 7.
void FloodRoof(int x, int y, int previousZ, int& lowest, std::vector<uint64_t>& seen, int depth) {
    // The depth cap bounds the recursion; seen stops revisits but is searched linearly.
    if (depth > 4096) return;
    // x in the high 32 bits, y in the low.
    const uint64_t key = uint64_t(uint32_t(x)) << 32 | uint32_t(y);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) return;
    seen.push_back(key);
    int roofZ = 0;
    bool found = false;
    for (CDrawItem* n = DrawMapThingie::Head(x, y); n; n = n->cellNext) {
        if (n->IsMobile() || n->x != x || n->y != y) continue;
        // A roof counts only if its z is within 6 of the previous roof's.
        if (!(n->GetTileFlags() & TileFlag::Roof) || std::abs(n->z - previousZ) >= 7) continue;
        roofZ = found ? std::min(roofZ, int(n->z)) : n->z;
        found = true;
    }
    if (!found) return;
    lowest = std::min(lowest, roofZ);
    static const int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& s : kSteps) FloodRoof(x + s[0], y + s[1], roofZ, lowest, seen, depth + 1);
}

}  // namespace

// --- public operations --------------------------------------------------------------------------

void DrawManager::startup() {
    ZNReport::message("DrawManager::startup: begin.\n");
    DrawMapThingie::terrainCut = false;
    SetCircleRadius(Config::CircleTransRadius);
    // Without a configured position the circle sits at the window centre; ResetCirclePosition puts
    // it 5 pixels higher.
    if (Config::CircleTransPos.set) SetCirclePosition(Config::CircleTransPos.x, Config::CircleTransPos.y);
    else SetCirclePosition(GameWindowWidth() / 2, GameWindowHeight() / 2);
    SetDrawHost(&gHost);
}

void DrawManager::shutdown() {
    // Cleared only when the registered host is this one.
    if (&GetDrawHost() == &gHost) SetDrawHost(nullptr);
}

void SetCamera(int x, int y) {
    V().camX = x;
    V().camY = y;
}
int CameraX() { return V().camX; }
int CameraY() { return V().camY; }

void DrawCells(const Rect& clip, const Surface& target) {
    ViewState& v = V();
    v.target = target;
    // With the terrain cut on, the clip area is cleared to 0 before any cell draws.
    if (DrawMapThingie::terrainCut) {
        const Rect c = clip.Intersect(target.Bounds());
        for (int y = c.top; y < c.bottom; ++y) std::fill_n(target.At(c.left, y), c.Width(), uint16_t(0));
    }
    // Node bounds are in world coordinates, so the clip is moved there for the test.
    const Rect world = clip.Offset(v.camX, v.camY);
    for (int i = 0; i < DrawMapThingie::VisibleCellCount(); ++i) {
        int guard = 0;
        // The guard stops after 99999 nodes in one cell chain.
        for (CDrawItem* n = DrawMapThingie::VisibleCellHead(i); n && ++guard < 100000; n = n->cellNext) {
            if (!Touches(n->bounds, world)) continue;
            // Visible nodes draw through their own Draw; hidden ones are skipped except foliage
            // objects, drawn forced translucent.
            if (!n->IsHidden()) {
                n->Draw({clip.left, clip.top, clip.right, clip.bottom});
                continue;
            }
            if (n->IsObj() && !n->IsMobile() && (n->GetTileFlags() & TileFlag::Foliage))
                RenderDrawHost::DrawNode(*n, clip, true);
        }
    }
}

void DrawWorld() {
    if (BackgroundImage() < 0 && HasFrameBuffer()) {
        // Iterating a copy keeps the loop valid if drawing adds dirty rectangles.
        const std::vector<Rect> rects = DirtyList();
        for (const Rect& r : rects) {
            const Rect c = r.Intersect(GameWindowRect());
            if (c.Empty()) continue;
            Surface target = RingSurfaceFor(c);
            // Width and height limited to the game window so Bounds() clips each draw to it.
            target.width = GameWindowRect().right;
            target.height = GameWindowRect().bottom;
            DrawCells(c, target);
            if (V().lightPass) V().lightPass(c, target);
        }
    }
    V().target = {};
    // Runs even when the world is not drawn, so the list is handed over and emptied each pass.
    FinishDirtyList();
}

void UpdateCeiling() {
    CPlayerMobile* player = CObjectManager::player;
    if (!player) return;
    const int old = DrawMapThingie::ceiling;
    const int pz = player->z;
    int ceiling = DrawMapThingie::kNoCeiling;
    for (CDrawItem* n = DrawMapThingie::Head(player->x, player->y); n; n = n->cellNext) {
        // CeilingCandidate demands z below the current ceiling, so each match lowers it; items
        // that are not roofs, or are surfaces, set it.
        if (n->x != player->x || n->y != player->y || !CeilingCandidate(*n, ceiling, pz)) continue;
        const uint32_t f = n->GetTileFlags();
        if (f & (TileFlag::Foliage | TileFlag::SeeThrough)) continue;
        if (!(f & TileFlag::Roof) || (f & TileFlag::Surface)) ceiling = n->z;
    }
    // The cell one step in both x and y is checked for roofs, and the lowest roof reachable from
    // it becomes the ceiling.
    const int rx = player->x + 1, ry = player->y + 1;
    for (CDrawItem* n = DrawMapThingie::Head(rx, ry); n; n = n->cellNext) {
        if (n->x != rx || n->y != ry || !CeilingCandidate(*n, ceiling, pz)) continue;
        const uint32_t f = n->GetTileFlags();
        if (!(f & TileFlag::Roof) || (f & (TileFlag::Surface | TileFlag::SeeThrough))) continue;
        int lowest = n->z;
        std::vector<uint64_t> seen;
        FloodRoof(rx, ry, n->z, lowest, seen, 0);
        ceiling = lowest;
    }
    // Never closer than 16 above the player and never above kNoCeiling: a roof at pz + 15 gives pz
    // + 16, one at pz + 20 stays.
    ceiling = std::max(ceiling, pz + 16);
    if (ceiling > DrawMapThingie::kNoCeiling) ceiling = DrawMapThingie::kNoCeiling;
    DrawMapThingie::ceiling = ceiling;

    for (CObj* o = CObjectManager::foliageList.head; o; o = CObjectManager::foliageList.Next(o)) {
        const int hidden = FoliageHidden(*o, *player) ? 1 : 0;
        if (hidden == o->foliageHidden) continue;
        o->foliageHidden = hidden;
        // Only foliage whose state changed is redrawn, and only while in the draw table.
        if (o->inDrawTable) DirtyRect(WorldToWindow(o->bounds));
    }
    if (Config::UseCircleTrans) DirtyRect(CircleBox());
    // A changed ceiling changes what is drawn everywhere, hence the full redraw.
    if (ceiling != old) RedrawAll();
}

void SetCircleRadius(int r) {
    // Radius kept in 2 to 256; its square is cached for CircleSpan and HitPixel.
    r = std::clamp(r, 2, 256);
    V().radius = r;
    V().radius2 = r * r;
}
void SetCirclePosition(int x, int y) {
    V().circleX = std::clamp(x, 0, std::max(0, GameWindowWidth() - 1));
    V().circleY = std::clamp(y, 0, std::max(0, GameWindowHeight() - 1));
}
void ResetCirclePosition() { SetCirclePosition(GameWindowWidth() / 2, GameWindowHeight() / 2 - 5); }
Rect CircleBox() {
    const ViewState& v = V();
    // One pixel wider than the circle on each side.
    return {v.circleX - v.radius - 1, v.circleY - v.radius - 1, v.circleX + v.radius + 1, v.circleY + v.radius + 1};
}

void SetTargetHighlight(uint32_t serial) { V().targetHighlight = serial; }
void SetCursorMobile(uint32_t serial, bool highlightOption) {
    V().cursorMobile = serial;
    V().highlightOption = highlightOption;
}
void SetMarkedMobiles(uint32_t first, uint32_t second) {
    V().marked[0] = first;
    V().marked[1] = second;
}
void SetLightPass(void (*pass)(const Rect&, const Surface&)) { V().lightPass = pass; }

CDrawItem* HitTest(int x, int y, bool ignoreLand) {
    // Window coordinates are moved into world ones.
    return DrawMapThingie::HitTest(x + V().camX, y + V().camY, ignoreLand);
}

CDrawItem* NearestLandTile(int x, int y) {
    const int wx = x + V().camX, wy = y + V().camY;
    CDrawItem* best = nullptr;
    int bestDistance = 0;
    for (int i = 0; i < DrawMapThingie::VisibleCellCount(); ++i) {
        int guard = 0;
        for (CDrawItem* n = DrawMapThingie::VisibleCellHead(i); n && ++guard < 100000; n = n->cellNext) {
            if (!n->IsLand()) continue;
            const ScreenRect& b = n->bounds;
            if (wx < b.left || wx >= b.right || wy < b.top || wy >= b.bottom) continue;
            // Manhattan distance from the point 22 pixels in from the tile's top-left; on a tie
            // the first tile found stays.
            const int d = std::abs(wx - (b.left + 22)) + std::abs(wy - (b.top + 22));
            if (!best || d < bestDistance) best = n, bestDistance = d;
        }
    }
    return best;
}

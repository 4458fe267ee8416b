// The container window: its image (art plus items), hit testing, the click and drag
// machine, placement of items put in and dropped in, sounds and closing.
#include "ui/ContainerGump.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "data/CDHDCache.h"
#include "data/TileData.h"
#include "net/ClientRequests.h"
#include "platform/Clock.h"
#include "platform/Services.h"
#include "render/ArtDecode.h"
#include "render/GumpImages.h"
#include "render/HueManager.h"
#include "render/Spans.h"
#include "ui/ContainerTables.h"
#include "ui/GumpInput.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "ui/MapGump.h"
#include "ui/MouseManager.h"
#include "ui/Targeting.h"
#include "world/Mobile.h"
#include "world/Obj.h"
#include "world/ObjectManager.h"

namespace {

// Both board arts draw items as gump art, numbered from the graphic minus kBoardPieceBase. Only
// kBoardArt gets kBoardExtraHeight more rows, and RedrawRect repaints its whole frame whatever
// rectangle is asked for.
constexpr int kBoardArt = 2330, kBoardArtPlain = 2350;
// Only art kAnimatedArt is animated by Update. It alternates arts kAnimationArt and kAnimationArt
// + 1, drawn at (kAnimationX, kAnimationY).
constexpr int kAnimatedArt = 9, kAnimationArt = 69, kAnimationX = 45, kAnimationY = 30;
// The minimize button of art 60 (left, top, right, bottom; inclusive corners).
constexpr int kMinimizeLeft = 103, kMinimizeTop = 161, kMinimizeRight = 123, kMinimizeBottom = 180;
// The parameter the minimize button passes to HandleButtonPress.
constexpr int kMinimizeButton = 1;

// Click timing reads the hooked tick count when one is set, otherwise the platform clock.
uint32_t Now() {
    if (auto tick = CGumpManager::Hooks().tickCount) return tick();
    return platform::GetClock().TickCount();
}

// With no player there is no ghost.
bool PlayerIsGhost() {
    const CPlayerMobile* p = CObjectManager::player;
    return p && p->IsGhost();
}

// The window's image keeps the art's own 5-5-5 pixels (converted when drawn to the screen).
void StoreSpan(uint16_t* dst, const uint16_t* src, int count) { std::memcpy(dst, src, size_t(count) * 2); }
// Zero source pixels are skipped, so the holes in an animation frame leave the art beneath them.
void StoreOpaqueSpan(uint16_t* dst, const uint16_t* src, int count) {
    for (int i = 0; i < count; ++i)
        if (src[i]) dst[i] = src[i];
}

// Worn things that a container lists but does not show (hair and beard in a corpse).
bool IsHiddenContent(const CDynamicObj* item) {
    // Graphics above 0x3FFF are never hidden and are not looked up in the tile data.
    if (item->graphic > 0x3FFF) return false;
    const ItemTileData& tile = TileData::Item(item->graphic);
    return (tile.flags & TileFlag::Wearable) && (tile.quality == 11 || tile.quality == 16);
}

// The image an item is drawn with: its static art, or on a board the piece's gump art.
struct ItemImage {
    ArtRecord rec;
    bool gump = false;
    int width = 0, height = 0;
    // An image counts as usable only with a record and a non-zero size; every caller skips one
    // that is not.
    explicit operator bool() const { return bool(rec) && width > 0 && height > 0; }
};

// On a board the gump art number is the graphic minus kBoardPieceBase, and a graphic below the
// base has no image. Otherwise the static art number is the art minus Art::kItemBase, after
// CensoredArtGraphic. Any failed lookup or size gives the empty image.
ItemImage ImageOf(const CDynamicObj* item, bool board) {
    ItemImage im;
    if (board) {
        const int n = int(item->graphic) - CContainerGump::kBoardPieceBase;
        if (n < 0) return {};
        im.rec = GetGumpArt(n);
        im.gump = true;
        if (!im.rec || !GumpRecordSize(im.rec, &im.width, &im.height)) return {};
        return im;
    }
    const int art = item->GetArt();
    if (art < Art::kItemBase) return {};
    im.rec = GetStaticArt(CensoredArtGraphic(art - Art::kItemBase));
    if (!im.rec || !StaticArtSize(im.rec, &im.width, &im.height)) return {};
    return im;
}

// Item images decoded once for the plain copy: pixels and a mask of the drawn ones, kept per
// art record while the data cache serves the same bytes (a staff update of the art file
// changes its generation). A redraw of many items then costs a masked copy per row instead
// of walking every record's runs again.
struct DecodedImage {
    // The first five fields are the key of the record the pixels came from. `mask` is 0xFFFF where
    // the record drew a pixel and 0 elsewhere.
    const uint8_t* data = nullptr;
    int32_t length = 0;
    int number = -1, file = -1;
    uint64_t generation = 0;
    int width = 0, height = 0;
    std::vector<uint16_t> pixels, mask;
};
// The cache is direct-mapped on the record number, so records 5 and 69 share slot 5 and evict each
// other.
constexpr int kDecodedSlots = 64;
// Images over 65536 pixels are not cached and are drawn from their record each time.
constexpr int kMaxDecodedPixels = 256 * 256;
DecodedImage gDecoded[kDecodedSlots];
// gDecoding is set only while Decoded runs DrawStaticRecord, and it tells DecodeSpan which slot's
// mask to mark.
DecodedImage* gDecoding = nullptr;

// The span's offset into the mask is its destination's offset into `pixels`, which works because
// the decode surface's pitch equals the image width.
void DecodeSpan(uint16_t* dst, const uint16_t* src, int count) {
    std::memcpy(dst, src, size_t(count) * 2);
    const size_t at = size_t(dst - gDecoding->pixels.data());
    std::fill_n(gDecoding->mask.data() + at, count, uint16_t(0xFFFF));
}

// Board pieces (gump art) and records with no file are never cached. A slot is reused only when
// all five key fields match, including the data cache's generation for the file.
const DecodedImage* Decoded(const ItemImage& im) {
    if (im.gump || im.rec.file < 0 || im.width * im.height > kMaxDecodedPixels) return nullptr;
    DecodedImage& d = gDecoded[uint32_t(im.rec.number) % kDecodedSlots];
    const uint64_t generation = CDHDCache::Generation(im.rec.file);
    if (d.data == im.rec.data && d.length == im.rec.length && d.number == im.rec.number && d.file == im.rec.file &&
        d.generation == generation)
        return &d;
    // The stored key is cleared before the pixels are overwritten, so a failed decode leaves no
    // key describing pixels it no longer holds.
    d.data = nullptr;
    d.width = im.width;
    d.height = im.height;
    d.pixels.assign(size_t(im.width) * size_t(im.height), 0);
    d.mask.assign(d.pixels.size(), 0);
    const Surface target{d.pixels.data(), 0, im.width, im.width, im.height};
    gDecoding = &d;
    const bool drawn = DrawStaticRecord(DecodeSpan, im.rec, target.Bounds(), 0, 0, target);
    gDecoding = nullptr;
    if (!drawn) return nullptr;
    d.data = im.rec.data;
    d.length = im.rec.length;
    d.number = im.rec.number;
    d.file = im.rec.file;
    d.generation = generation;
    return &d;
}

// The plain copy of a decoded image at (x, y), clipped.
void BlitDecoded(const DecodedImage& d, int x, int y, const Rect& clip, uint16_t* image, int rowPitch) {
    // The item's rectangle is clipped, and each row's source offset is (row - y) * width + (left -
    // x). Each destination pixel keeps the background where the mask is 0 and takes the item's
    // pixel where it is 0xFFFF.
    const Rect r = Rect{x, y, x + d.width, y + d.height}.Intersect(clip);
    if (r.Empty()) return;
    const int n = r.Width();
    for (int yy = r.top; yy < r.bottom; ++yy) {
        const size_t from = size_t(yy - y) * size_t(d.width) + size_t(r.left - x);
        const uint16_t* src = d.pixels.data() + from;
        const uint16_t* m = d.mask.data() + from;
        uint16_t* dst = image + size_t(yy) * rowPitch + r.left;
        int i = 0;
        // Four pixels a step through 64-bit words; the rest one by one.
        for (; i + 4 <= n; i += 4) {
            // memcpy moves the 8 bytes without aligned or type-punned access. The select is
            // bitwise, so the order of the four pixels within a word does not matter.
            uint64_t dv, sv, mv;
            std::memcpy(&dv, dst + i, 8);
            std::memcpy(&sv, src + i, 8);
            std::memcpy(&mv, m + i, 8);
            dv = (dv & ~mv) | (sv & mv);
            std::memcpy(dst + i, &dv, 8);
        }
        for (; i < n; ++i) dst[i] = uint16_t((dst[i] & ~m[i]) | (src[i] & m[i]));
    }
}

// Coordinates are relative to the item's corner. A transparent pixel is not a hit, so a click
// there falls through to items drawn beneath.
bool ImageHit(const ItemImage& im, int x, int y) {
    if (x < 0 || y < 0 || x >= im.width || y >= im.height) return false;
    return (im.gump ? GumpRecordPixelAt(im.rec, x, y) : StaticRecordPixelAt(im.rec, x, y)) != 0;
}

// The span and hue an item is drawn with.
SpanFn ItemSpan(const CDynamicObj* item, bool current) {
    // The item under the pointer is always drawn in the hover hue, in place of its own hue.
    if (current) {
        SetSpanHue(CContainerGump::kHoverHueIndex);
        return GetSpan(SpanKind::Hue);
    }
    const int h = item->drawHue;
    if (h != 0) {
        // Hue h uses table index h - 1 below 60001, so hue 33 uses index 32, while 60001 and above
        // use index 1.
        int index = h < 60001 ? h - 1 : 1;
        // A hue number past the table would read beyond it.
        if (index >= Hue::kEntries) index = 1;
        SetSpanHue(index);
        return GetSpan(SpanKind::Hue);
    }
    // An item with no hue is censored only when it is a blood graphic and Config::CensorBlood is
    // set.
    if (Config::CensorBlood && IsBloodGraphic(item->TileId())) return GetSpan(SpanKind::Censor);
    return GetSpan(SpanKind::Copy);
}

// The pointer-to-member `link` selects which of the object's list links to follow, so DrawItems
// can walk the contents back from the tail.
CObj* PreviousIn(const ObjList& list, CObj* o) { return (o->*(list.link)).prev; }

// A button without an image: the art under it shows the button.
class CMinimizeButton : public CButtonGump {
public:
    using CButtonGump::CButtonGump;
    bool UsesTransparency() const override { return false; }
};

}  // namespace

// --- construction and closing ------------------------------------------------------------------

int CContainerGump::OpenSound(int art) {
    // Each container art has a fixed sound. An art not listed gives 0, which PlayContainerSound
    // plays as silence.
    switch (art) {
    case 60: case 61: return 72;
    case 62: case 72: case 77: case 81: return 47;
    case 63: case 65: return 79;
    case 66: case 67: case 68: case 73: case 74: case 75: case 76: case 78: case 79: return 45;
    default: return 0;
    }
}

int CContainerGump::CloseSound(int art) {
    switch (art) {
    case 60: case 61: case 63: case 65: return 88;
    case 62: case 72: case 77: case 81: return 46;
    case 66: case 67: case 68: case 73: case 74: case 75: case 76: case 78: case 79: return 44;
    default: return 0;
    }
}

// Nothing plays when no playSound callback is set.
static void PlayContainerSound(int sound) {
    if (sound && CContainerGump::playSound) CContainerGump::playSound(sound);
}

static int ArtWidth(int art) {
    // Both sizes start at 0, so if GetGumpSize sets nothing the width is 0 and the constructor
    // refuses the window.
    int w = 0, h = 0;
    GetGumpSize(art, &w, &h);
    return w;
}
static int ArtHeight(int art) {
    int w = 0, h = 0;
    GetGumpSize(art, &w, &h);
    return h;
}

// Art 60 gets two frames, the second for its minimized art; other arts get at least one. On
// failure ready stays false, so RedrawRect draws nothing, and the destructor neither releases
// contents nor plays the close sound.
CContainerGump::CContainerGump(int x_, int y_, CGump* parent_, CDynamicObj* object_, int frameCount_, int art)
    : CGump(x_, y_, parent_, object_, art == 60 ? 2 : std::max(1, frameCount_), ArtWidth(art),
            ArtHeight(art) + (art == kBoardArt ? kBoardExtraHeight : 0)),
      artId(art),
      extraHeight(art == kBoardArt ? kBoardExtraHeight : 0),
      board(art == kBoardArt || art == kBoardArtPlain) {
    name = "container gump";
    gumpArtId = art;
    if (width <= 0 || width > kMaxFrameSide || height - extraHeight <= 0 || height > kMaxFrameSide ||
        !AllocFrame(0, width, height)) {
        ZNReport::error("CContainerGump: gump art %d is missing or unusable; the container is not opened.\n", art);
        return;
    }
    // ready is set only once frame 0 exists. From then on the container object points back at this
    // window.
    ready = true;
    if (object && object->IsContainer()) static_cast<CContainerObj*>(object)->containerWindow = this;
    // The first full redraw paints the art and every item into frame 0.
    RedrawRect({0, 0, width, height});
    // Only art 60 can be minimized. Its button covers the inclusive corners: 123 - 103 + 1 = 21
    // wide and 180 - 161 + 1 = 20 high.
    if (art == 60 && LoadArtIntoFrame(*this, 1, kMinimizedArt)) {
        minimizedWidth = FrameWidth(1);
        minimizedHeight = FrameHeight(1);
        auto* button = new (std::nothrow) CMinimizeButton(kMinimizeLeft, kMinimizeTop, nullptr,
                                                          kMinimizeRight - kMinimizeLeft + 1,
                                                          kMinimizeBottom - kMinimizeTop + 1, kMinimizeButton);
        if (button) button->AddGump(this);
    }
    const CPlayerMobile* player = CObjectManager::player;
    // The window is the bank window only when its container is worn by the player on kBankLayer;
    // the destructor then releases that container.
    if (object && player && object->owner == player && object->layer == kBankLayer && object->IsWorn())
        bankWindow = this;
    PlayContainerSound(OpenSound(art));
}

CContainerGump::~CContainerGump() {
    // Speech that belongs to this window goes with it.
    {
        // Each next window is taken before the current one may be deleted, so the walk survives
        // the deletion.
        GumpCursor walk(CGumpManager::first);
        while (CGump* g = walk.next) {
            walk.next = g->next;
            if (g->IsBarkGump() && static_cast<CBarkGump*>(g)->ownerGump == this) delete g;
        }
    }
    // Trade sides that point at this window are cleared, so the trade window keeps no pointer to
    // it.
    if (tradeWindow)
        for (CContainerGump*& side : tradeWindow->sides)
            if (side == this) side = nullptr;
    CContainerObj* c = Container();
    if (c && c->containerWindow == this) c->containerWindow = nullptr;
    if (ready && c) {
        // Windows of containers inside this one close first: their contents go with ours.
        GumpCursor walk(CGumpManager::first);
        while (CGump* g = walk.next) {
            walk.next = g->next;
            if (g == this || !g->IsContainerGump() || !g->object) continue;
            // Windows of containers nested at any depth inside this one are closed, but another
            // window on the same container is not.
            if (g->object != c && g->object->HasAncestor(c)) delete g;
        }
        // A corpse keeps its contents. Other containers release them with redraws suspended, so
        // the RedrawRect and PlaceItem calls that removal may cause do nothing on a window being
        // destroyed. The previous suspension is restored afterwards.
        if (!c->IsCorpse()) {
            const bool was = redrawSuspended;
            redrawSuspended = true;
            c->ReleaseContents();
            redrawSuspended = was;
        }
    }
    if (bankWindow == this) {
        bankWindow = nullptr;
        if (c) {
            // `object` is cleared first so the window no longer points at the bank container being
            // released.
            object = nullptr;
            CObjectManager::ReleaseObject(c);
        }
    }
    if (ready) PlayContainerSound(CloseSound(artId));
    // The capture is dropped so the mouse manager holds no pointer to the deleted window.
    if (MouseManager::Capture() == this) MouseManager::SetCapture(nullptr);
}

void CContainerGump::CloseBankWindow() {
    if (CContainerGump* g = bankWindow) {
        // The window's area is marked before deletion so the screen under it is repainted.
        g->MarkForRedraw();
        delete g;
    }
}

CContainerObj* CContainerGump::Container() const {
    return object && object->IsContainer() ? static_cast<CContainerObj*>(object) : nullptr;
}

// A window inside a trade moves, and comes to the front, as the whole trade window.
CGump* CContainerGump::WindowToMove() { return tradeWindow ? static_cast<CGump*>(tradeWindow) : this; }

// --- the image -------------------------------------------------------------------------------

Rect CContainerGump::ItemRect(const CDynamicObj* item) const {
    // With a pile, both sides grow by kPileOffset for the second copy. A null item or one without
    // an image gives an empty rectangle, which RedrawRect ignores.
    if (!item) return {};
    const ItemImage im = ImageOf(item, board);
    if (!im) return {};
    const int extra = item->IsDrawnAsPile() ? kPileOffset : 0;
    return {item->x, item->y, item->x + im.width + extra, item->y + im.height + extra};
}

CDynamicObj* CContainerGump::ItemAt(int px, int py) const {
    if (px < 0 || py < 0 || px >= width || py >= height) return nullptr;
    CContainerObj* c = Container();
    if (!c) return nullptr;
    // The walk runs head to tail and the first hit wins; DrawItems draws tail to head, so the item
    // matched is the one drawn on top.
    for (CObj* o = c->contents.head; o; o = c->contents.Next(o)) {
        auto* item = static_cast<CDynamicObj*>(o);
        if (IsHiddenContent(item)) continue;
        const ItemImage im = ImageOf(item, board);
        if (!im) continue;
        if (ImageHit(im, px - item->x, py - item->y)) return item;
        // A pile's second copy is tested shifted by kPileOffset.
        if (item->IsDrawnAsPile() && ImageHit(im, px - item->x - kPileOffset, py - item->y - kPileOffset))
            return item;
    }
    return nullptr;
}

void CContainerGump::DrawItems(const Rect& clip, uint16_t* image, int rowPitch) {
    CContainerObj* c = Container();
    if (!c) return;
    const int w = FrameWidth(0), h = FrameHeight(0);
    // The spans write the frame's format; a 5-6-5 frame gets its items in a scratch image
    // that is converted back to the window's 5-5-5 afterwards.
    static std::vector<uint16_t> scratch;
    // A 5-6-5 frame is drawn into a zeroed full-frame scratch image. The decoded cache is used
    // only without conversion and for the plain copy span (no hue, not hovered, not censored),
    // because it holds the art's raw pixels.
    const bool convert = Frame565();
    Surface target{image, 0, rowPitch, w, h};
    if (convert) {
        scratch.assign(size_t(w) * size_t(h), 0);
        target = Surface{scratch.data(), 0, w, w, h};
    }
    // Tail to head, so the head is drawn last and on top, matching ItemAt.
    for (CObj* o = c->contents.tail; o; o = PreviousIn(c->contents, o)) {
        auto* item = static_cast<CDynamicObj*>(o);
        if (IsHiddenContent(item)) continue;
        const ItemImage im = ImageOf(item, board);
        if (!im) continue;
        const int copies = item->IsDrawnAsPile() ? 2 : 1;
        const int extra = (copies - 1) * kPileOffset;
        const Rect r{item->x, item->y, item->x + im.width + extra, item->y + im.height + extra};
        // Items wholly outside the clip are not drawn.
        if (r.Intersect(clip).Empty()) continue;
        const SpanFn span = ItemSpan(item, item == currentItem);
        const DecodedImage* decoded = !convert && KindOfSpan(span) == SpanKind::Copy ? Decoded(im) : nullptr;
        for (int k = 0; k < copies; ++k) {
            const int ix = item->x + k * kPileOffset, iy = item->y + k * kPileOffset;
            if (decoded)
                BlitDecoded(*decoded, ix, iy, clip, image, rowPitch);
            else if (im.gump)
                DrawGumpRecord(span, im.rec, clip, ix, iy, target);
            else
                DrawStaticRecord(span, im.rec, clip, ix, iy, target);
        }
    }
    if (!convert) return;
    // Only the clip is converted back, and only non-zero scratch pixels, so zero counts as undrawn
    // and leaves the background.
    for (int yy = clip.top; yy < clip.bottom; ++yy) {
        const uint16_t* src = scratch.data() + size_t(yy) * w;
        uint16_t* dst = image + size_t(yy) * rowPitch;
        for (int xx = clip.left; xx < clip.right; ++xx)
            if (src[xx]) dst[xx] = Pix::From565(src[xx]);
    }
}

// Frame 0 is rebuilt within the rectangle: background first, then items. Nothing happens during
// child deletion, while redraws are suspended, or before the frame exists.
void CContainerGump::RedrawRect(const Rect& rect) {
    if (CGumpManager::deletingChildren || redrawSuspended || !ready) return;
    uint16_t* image = FramePixels(0);
    if (!image) return;
    const int rowPitch = frames[0].rowPitch;
    const Rect whole{0, 0, FrameWidth(0), FrameHeight(0)};
    Rect r = artId == kBoardArt ? whole : rect.Intersect(whole);
    if (r.Empty()) return;
    // The background comes from the shared decoded art, holes included; the board's extra
    // rows below the art are clear.
    const GumpImage art = GumpImages::Decoded(GetGumpArt(artId));
    if (art) {
        for (int yy = r.top; yy < r.bottom; ++yy) {
            uint16_t* row = image + size_t(yy) * rowPitch;
            // The art's pixels on this row are copied within r, and the rest of the row is
            // cleared. For art 200 wide, r.left 180 and r 50 wide, 20 pixels are copied and 30
            // cleared. Rows below the art, such as the board's extra rows, are cleared whole.
            const int copied = yy < art.height ? std::clamp(art.width - r.left, 0, r.Width()) : 0;
            if (copied) std::memcpy(row + r.left, art.Row(yy) + r.left, size_t(copied) * 2);
            std::fill(row + r.left + copied, row + r.right, uint16_t(0));
        }
    } else {
        // Without decoded art, the area is cleared and the art record drawn straight into the
        // frame.
        for (int yy = r.top; yy < r.bottom; ++yy) std::fill_n(image + size_t(yy) * rowPitch + r.left, r.Width(), 0);
        const Surface surface{image, 0, rowPitch, whole.right, whole.bottom};
        DrawGumpRecord(StoreSpan, GetGumpArt(artId), r, 0, 0, surface);
    }
    DrawItems(r, image, rowPitch);
    // The frame is kept current while minimized, but the screen is marked only when it shows this
    // frame.
    if (!minimized) MarkRectForRedraw(r);
}

void CContainerGump::Draw(const Rect& clip) {
    // The minimized art shows only when frame 1 was loaded; otherwise frame 0 is drawn even while
    // minimized.
    currentFrame = minimized && FramePixels(1) ? 1 : 0;
    CGump::Draw(clip);
}

bool CContainerGump::HitTest(int px, int py) {
    // A click hits only a non-zero pixel of the frame on show, so the art's holes let clicks
    // through.
    const int frame = minimized && FramePixels(1) ? 1 : 0;
    const uint16_t* image = FramePixels(frame);
    if (!image || px < 0 || py < 0 || px >= FrameWidth(frame) || py >= FrameHeight(frame)) return false;
    return image[size_t(py) * frames[frame].rowPitch + px] != 0;
}

void CContainerGump::ForgetItem(const CDynamicObj* item) {
    // Pointers to an item that is going away are cleared so hover and query do not keep it.
    if (item && currentItem == item) currentItem = nullptr;
    if (item && queried == item) queried = nullptr;
}

// The item is moved so its image lies inside the container's area with a one-pixel margin. For an
// area with left 44 and right 142, an item at x 130 and 20 wide ends at 150, so x becomes 130 +
// 142 - 150 - 1 = 121. An item at x 40 moves to 45.
void CContainerGump::PlaceItem(CDynamicObj* item) {
    CContainerObj* c = Container();
    if (!item || !c) return;
    const ItemImage im = ImageOf(item, board);
    const Rect area = ContainerItemArea(ContainerGumpArt(c->graphic));
    if (im) {
        int ix = item->x, iy = item->y;
        if (area.left >= ix) ix = area.left + 1;
        if (ix + im.width >= area.right) ix += area.right - (ix + im.width) - 1;
        if (area.top >= iy) iy = area.top + 1;
        if (iy + im.height >= area.bottom) iy += area.bottom - (iy + im.height) - 1;
        item->x = int16_t(ix);
        item->y = int16_t(iy);
    }
    if (!redrawSuspended) RedrawRect(ItemRect(item));
}

bool CContainerGump::DropAt(int px, int py) {
    CDragGump* drag = CDragGump::current;
    if (!drag) return false;
    // Both windows come to the front even when the drop is refused.
    WindowToMove()->BringToFront(false);
    drag->BringToFront(false);
    // The other party's side of a trade takes no drops.
    if (partnerSide) return false;
    const int w = drag->imageWidth, h = drag->imageHeight;
    const WorldDragState& state = CObjectManager::drag;
    const uint16_t graphic = state.active ? state.graphic : drag->graphic;
    const uint16_t hue = state.active ? state.hue : drag->hue;
    const uint16_t amount = state.active ? state.amount : drag->amount;
    const uint32_t flags = state.active ? state.tileFlags : TileData::ItemFlags(graphic);
    // A drop on a container item goes inside it, with 0xFFFF coordinates, only if its item area
    // can hold the dragged image; otherwise the drop is refused.
    if (CDynamicObj* target = ItemAt(px, py)) {
        if (target->IsContainer()) {
            const Rect inner = ContainerItemArea(ContainerGumpArt(target->graphic));
            if (inner.Width() < w || inner.Height() < h) return false;
            ClientRequests::Drop(drag->serial, 0xFFFF, 0xFFFF, 0, target->serial);
            return true;
        }
        // A matching stackable, with the same graphic and hue and both amounts non-zero, receives
        // the drop at its own position.
        if (target->amount && (target->GetTileFlags() & TileFlag::Stackable) && (flags & TileFlag::Stackable) &&
            amount && target->graphic == graphic && target->hue == hue) {
            ClientRequests::Drop(drag->serial, uint16_t(target->x), uint16_t(target->y), int8_t(target->z),
                                 target->serial);
            return true;
        }
    }
    if (!object) return false;
    const Rect area = ContainerItemArea(artId);
    // Otherwise the item is centred on the pointer and kept inside the area. With an area right of
    // 142, an image 20 wide at px 140 gives 130, which is then pulled back to 122.
    int nx = px - w / 2, ny = py - h / 2;
    if (nx + w > area.right) nx = area.right - w;
    if (ny + h > area.bottom) ny = area.bottom - h;
    nx = std::max(nx, area.left);
    ny = std::max(ny, area.top);
    ClientRequests::Drop(drag->serial, uint16_t(nx), uint16_t(ny), 0, object->serial);
    return true;
}

// --- the mouse ---------------------------------------------------------------------------------

void CContainerGump::OnLButtonDown(int px, int py) {
    // The item under the press, or none when minimized, decides later whether moving the mouse
    // drags that item or moves the window.
    WindowToMove()->BringToFront(false);
    pressed = true;
    click.Press(Now());
    pressX = px;
    pressY = py;
    currentItem = minimized ? nullptr : ItemAt(px, py);
}

void CContainerGump::StartDrag() {
    // On the partner side, `dragged` is set so the release does nothing; the hover item is
    // cleared.
    dragged = true;
    click.state = 0;
    if (partnerSide) {
        // The other party's offer is looked at, never taken.
        currentItem = nullptr;
        return;
    }
    // With a drag already active or a ghost player, nothing is taken and `dragged` stays set, so
    // the release only resets.
    if (CObjectManager::drag.active || PlayerIsGhost()) return;
    CDynamicObj* item = currentItem;
    // The drag now belongs to the object manager, so the window's press state is cleared; an
    // amount of 0 is taken as 1.
    pressed = dragged = false;
    click.state = 0;
    // No amount window exists yet: the whole stack is taken.
    CObjectManager::GetObject(item, item->amount ? item->amount : 1);
}

void CContainerGump::HandleCapturedMouseMove(int px, int py) {
    if (currentItem && pressed && click.state != 0) {
        // The drag starts at 5 or more pixels of movement either way, and only while the press is
        // still counted as a click.
        if (std::abs(px - pressX) > 4 || std::abs(py - pressY) >= 5) StartDrag();
        return;
    }
    // With no item pressed, the window moves by the offset from the press point. Marks before and
    // after repaint both its old and new areas.
    if (!currentItem && pressed && (px != pressX || py != pressY)) {
        CGump* window = WindowToMove();
        Rect dirty{};
        window->MarkForRedraw();
        window->MoveBy(px - pressX, py - pressY, true, &dirty, true);
        window->MarkForRedraw();
    }
}

// While targeting, the click chooses the item as the target; otherwise the server is asked to look
// at it.
void CContainerGump::SingleClick() {
    if (!currentItem) return;
    if (Targeting::Active()) {
        Targeting::Choose(currentItem);
        return;
    }
    ClientRequests::Look(currentItem->serial);
}

void CContainerGump::UpdateMouseState() {
    // The unsigned difference stays right across a tick count wrap. A pending single click is
    // settled only after the double-click time has passed.
    if (click.state != 1 || uint32_t(Now() - click.tick) <= MouseManager::DoubleClickTime()) return;
    click.state = 0;
    // Still held after that time, the press becomes a drag of the item; released, it becomes a
    // single click.
    if (pressed) {
        if (currentItem) StartDrag();
    } else {
        SingleClick();
    }
}

// A double click restores a minimized window, or else uses the item. A click in state 1 is left
// for UpdateMouseState to settle.
void CContainerGump::OnLButtonUp(int, int) {
    pressed = false;
    if (dragged) {
        dragged = false;
        click.state = 0;
    } else if (click.state == 2) {
        click.state = 0;
        if (!Targeting::Active()) {
            if (minimized) {
                MarkForRedraw();
                Restore();
                MarkForRedraw();
            } else if (!PlayerIsGhost() && currentItem) {
                CMapGump::UseItem(currentItem);
            }
        }
    } else if (click.state == 0) {
        SingleClick();
    }
    if (MouseManager::Capture() == this) MouseManager::SetCapture(nullptr);
}

void CContainerGump::OnRButtonUp(int px, int py) {
    // Inside a trade, the right click goes to the trade window, with coordinates converted through
    // the screen.
    if (tradeWindow) {
        int sx = px, sy = py;
        GumpToScreenCoords(&sx, &sy);
        tradeWindow->ScreenToGumpCoords(&sx, &sy);
        tradeWindow->OnRButtonUp(sx, sy);
        return;
    }
    MarkForRedraw();
    {
        // Each child's next window is taken before the child is deleted.
        GumpCursor walk(firstChild);
        while (CGump* child = walk.next) {
            walk.next = child->next;
            delete child;
        }
    }
    if (MouseManager::Capture() == this) MouseManager::SetCapture(nullptr);
    delete this;
}

void CContainerGump::HandleMouseMove(int px, int py) {
    MouseManager::SetCursorShape(Targeting::Active() ? MouseManager::kTarget : MouseManager::kPointer);
    // While the button is down the pressed item stays the current one: the press decides
    // between a drag and a move of the window.
    if (pressed) return;
    // Only a change of hover item redraws, and only the old and new item rectangles are repainted.
    CDynamicObj* now = minimized ? nullptr : ItemAt(px, py);
    if (now == currentItem) return;
    const Rect before = ItemRect(currentItem);
    currentItem = now;
    RedrawRect(before);
    RedrawRect(ItemRect(now));
}

void CContainerGump::HandleMouseMoveAway() {
    if (!currentItem) return;
    const Rect before = ItemRect(currentItem);
    currentItem = nullptr;
    RedrawRect(before);
}

void CContainerGump::HandleButtonPress(int param) {
    // The button is ignored once the window is minimized.
    if (param != kMinimizeButton || minimized) return;
    MarkForRedraw();
    Minimize();
    MarkForRedraw();
}

void CContainerGump::Update() {
    // A stale image is redrawn whole once, on the next update.
    if (imageStale) {
        imageStale = false;
        RedrawRect({0, 0, width, height});
    }
    if (artId != kAnimatedArt || !ready) return;
    // Each interval is a random 5 to 24 updates; when it runs out, the other animation art is
    // drawn opaque over frame 0.
    if (animationInterval == 0) animationInterval = 5 + std::rand() % 20;
    if (++animationStep < animationInterval) return;
    animationStep = 0;
    animationInterval = 5 + std::rand() % 20;
    animationCounter ^= 1;
    uint16_t* image = FramePixels(0);
    if (!image) return;
    const Surface surface{image, 0, frames[0].rowPitch, FrameWidth(0), FrameHeight(0)};
    const int art = kAnimationArt + animationCounter;
    DrawGumpRecord(StoreOpaqueSpan, GetGumpArt(art), surface.Bounds(), kAnimationX, kAnimationY, surface);
    int w = 0, h = 0;
    GetGumpSize(art, &w, &h);
    if (!minimized) MarkRectForRedraw(Rect{kAnimationX, kAnimationY, kAnimationX + w, kAnimationY + h});
}

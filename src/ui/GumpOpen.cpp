// The gump factory: reuse of an open gump for the same object, the type-specific windows,
// the container cascade, and the art frames of the windows it makes.
#include <algorithm>
#include <cstring>
#include <new>

#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "render/ArtDecode.h"
#include "render/GraphicManager.h"
#include "render/UnicodeFont.h"
#include "ui/Gump.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "ui/GumpWidgets.h"
#include "ui/OptionsGump.h"
#include "ui/TextGump.h"
#include "world/Mobile.h"
#include "world/Obj.h"

namespace {

// Frames keep the art's own 5-5-5 pixels; conversion to the frame format happens on drawing.
void StoreSpan(uint16_t* dst, const uint16_t* src, int count) { std::memcpy(dst, src, size_t(count) * 2); }

// Paints frame 0 as a box with a one-pixel `border` edge around an `inside` fill; when the frame
// cannot be allocated the gump keeps no image. Rows step by rowPitch, not width.
void FillBox(CGump& g, uint16_t inside, uint16_t border) {
    if (!g.AllocFrame(0, g.width, g.height)) return;
    uint16_t* image = g.FramePixels(0);
    const int rowPitch = g.frames[0].rowPitch;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            const bool edge = x == 0 || y == 0 || x == g.width - 1 || y == g.height - 1;
            image[size_t(y) * rowPitch + x] = edge ? border : inside;
        }
}

// Rejects empty or negative sizes and any side above kMaxFrameSide before a frame is allocated.
bool UsableSize(int w, int h) { return w > 0 && h > 0 && w <= CGump::kMaxFrameSide && h <= CGump::kMaxFrameSide; }

// Shows an open gump again instead of making a second one.
CGump* Reuse(CGump* g) {
    g->BringToFront(false);
    if (g->minimized) g->Restore();
    g->KeepOnScreen();
    return g;
}

}  // namespace

void GumpArtSize(int art, int* width, int* height) { GetGumpSize(art, width, height); }

// Sizes the frame from the art record, then decodes into it with StoreSpan, which copies the raw
// pixels. A missing art or an unusable size is logged and gives false.
bool LoadArtIntoFrame(CGump& gump, int frame, int art) {
    const ArtRecord rec = GetGumpArt(art);
    int w = 0, h = 0;
    if (!GumpRecordSize(rec, &w, &h)) {
        ZNReport::error("CGump: gump art %d is missing.\n", art);
        return false;
    }
    if (!UsableSize(w, h) || !gump.AllocFrame(frame, w, h)) {
        ZNReport::error("CGump: gump art %d has an unusable size %d x %d.\n", art, w, h);
        return false;
    }
    const Surface image{gump.FramePixels(frame), 0, gump.frames[frame].rowPitch, w, h};
    return DrawGumpRecord(StoreSpan, rec, image.Bounds(), 0, 0, image);
}

bool CBarkGump::SpeaksForMobileOrCorpse() const { return object && (object->IsMobile() || object->IsCorpse()); }

// A null message becomes an empty text. The owner link is cleared by ForgetGump if the owner dies
// first.
CWaitingGump::CWaitingGump(int x_, int y_, const char* message, CGump* owner_)
    : CGump(x_, y_, nullptr, nullptr, 1, kWidth, kHeight), text(message ? message : ""), owner(owner_) {
    name = "waiting gump";
    FillBox(*this, Pix::Make(4, 4, 6), Pix::Make(20, 20, 20));
}

// Ignores heights out of range or unchanged. Otherwise it repaints the whole box at the new
// height, because FillBox sizes the frame from `height`.
void CWaitingGump::SetHeight(int h) {
    if (h <= 0 || h > kMaxFrameSide || h == height) return;
    height = h;
    FillBox(*this, Pix::Make(4, 4, 6), Pix::Make(20, 20, 20));
}

// Sizes below 1 become 1, so a bad measure still gives a non-empty frame.
ToolTipGump::ToolTipGump(int x_, int y_, const std::u16string& tip, int w, int h)
    : CGump(x_, y_, nullptr, nullptr, 1, std::max(1, w), std::max(1, h)), text(tip) {
    name = "tooltip gump";
    FillBox(*this, Pix::Make(2, 2, 2), Pix::Make(16, 16, 16));
}

void ToolTipGump::Draw(const Rect& clip) {
    if (!visible) return;
    DrawFrameImage(clip);
    int sx = 0, sy = 0;
    GumpToScreenCoords(&sx, &sy);
    // The text area leaves out the one-pixel border and is clipped to the drawing rectangle.
    const Rect inside = Rect{sx + 1, sy + 1, sx + width - 1, sy + height - 1}.Intersect(clip);
    // The mask keeps the colour to the low 15 bits of the 5-5-5 format.
    const uint16_t colour = uint16_t(Config::ToolTipTextColor & 0x7FFF);
    GumpWidgets::ForScreenPieces(inside, [&](const Surface& s, const Rect& p) {
        DrawUnicodeWrapped(s, text, sx + kPadX, sy + kPadY, kWrapWidth, colour, p);
    });
}

// Course and stack gumps match their object whatever is wanted. A container gump matches only when
// nothing is wanted. A mobile's gump matches a wanted kind, or any other kind when nothing is
// wanted. Children are searched with wantStatus false, and a gump that fails the validity check
// ends the search with null.
CGump* CGumpManager::FindGumpForObject(CDynamicObj* object, bool wantPaperdoll, bool wantShop, CGump* list,
                                       bool wantStatus) {
    const bool nothingWanted = !wantPaperdoll && !wantShop && !wantStatus;
    for (CGump* g = list; g; g = g->next) {
        if (!ZN_VALID_OBJECT(g)) return nullptr;
        if (g->object == object) {
            if (g->IsCourseGump() || g->IsStackGump()) return g;
            if (object->IsContainer() && nothingWanted && g->IsContainerGump()) return g;
            if (object->IsMobile()) {
                const bool paperdoll = g->IsPaperdollGump(), shop = g->IsShopGump(), status = g->IsStatusGump();
                if ((wantPaperdoll && paperdoll) || (wantShop && shop) || (wantStatus && status)) return g;
                if (nothingWanted && !paperdoll && !shop && !status) return g;
            }
        }
        if (g->firstChild)
            if (CGump* found = FindGumpForObject(object, wantPaperdoll, wantShop, g->firstChild, false)) return found;
    }
    return nullptr;
}

CGump* CGumpManager::OpenGump(CDynamicObj* object, int type, CGump* parent, bool isContainer, bool wantStatus) {
    // A paperdoll (10) or a shop (48) for the object is asked for explicitly; any match is brought
    // back instead of being opened twice.
    if (object)
        if (CGump* open = FindGumpForObject(object, type == 10, type == 48, first, wantStatus)) return Reuse(open);
    if (type == 7) {
        for (CGump* g = first; g; g = g->next)
            if (g->IsTextGump()) return Reuse(g);
        // The journal window composes its own images from its art.
        CGump* journal = new (std::nothrow) CTextGump(0, 0);
        if (journal) journal->AddGump(parent);
        return journal;
    }
    // Every open shop gump is destroyed. An existing shop for the same object was already reused
    // above.
    if (type == 48) {
        GumpCursor walk(first);
        while (CGump* g = walk.next) {
            walk.next = g->next;
            if (g->IsShopGump()) delete g;
        }
    }
    // The old radar's destructor clears radarGump, so the call opens a new 5011 radar rather than
    // coming back here.
    if ((type == 5010 || type == 5011) && radarGump) {
        delete radarGump;
        return OpenGump(nullptr, 5011, parent, false, false);
    }
    if (type == 48 && !object) {
        ZNReport::error(
            "CGumpManager::OpenGump, case '48': Prevented client crash by not calling 'NEW CShopGump(150, 5, "
            "pObj);' when pObj==NULL. Return value will also be NULL.\n");
        return nullptr;
    }
    if (type == 8) {
        // A status window composes its own images: the bar form for every mobile but the
        // player's own.
        if (!object || !object->IsMobile()) return nullptr;
        CGump* status = new (std::nothrow) CStatusGump(static_cast<CMobile*>(object), !object->IsPlayer());
        if (status) status->AddGump(parent);
        return status;
    }
    int w = 0, h = 0;
    GumpArtSize(type, &w, &h);
    // Both the 5000 and the 5001 art must exist. An already open options gump is only kept on
    // screen, and the call gives null.
    if (type == 5000) {
        int w2 = 0, h2 = 0;
        GumpArtSize(5001, &w2, &h2);
        if (w * h == 0 || w2 * h2 == 0) {
            ZNReport::error("Missing ClientCfg GUMP art!\n");
            return nullptr;
        }
        if (optionsGump) {
            optionsGump->KeepOnScreen();
            return nullptr;
        }
    }
    if (!UsableSize(w, h)) {
        ZNReport::error("CGumpManager::OpenGump: gump art %d is %d x %d pixels; no gump is opened.\n", type, w, h);
        return nullptr;
    }
    const int sw = ScreenWidth(), sh = ScreenHeight();
    CGump* g = nullptr;
    switch (type) {
        case 10:
            // A paperdoll composes its own images from its mobile.
            if (!object || !object->IsMobile()) return nullptr;
            // The paperdoll opens at the right edge of the screen, top-aligned.
            g = new (std::nothrow) CPaperdollGump(sw - w, 0, static_cast<CMobile*>(object), "", false);
            if (g) g->AddGump(parent);
            return g;
        case 48: g = new (std::nothrow) CShopGump(150, 5, object, w, h); break;
        case 49: {
            int mx = 0, my = 0;
            if (auto pos = Hooks().mousePosition) pos(&mx, &my);
            // The stack gump opens at an offset of (−50, −37) from the mouse, or from (0, 0)
            // without the hook.
            g = new (std::nothrow) CStackGump(mx - 50, my - 37, object, w, h);
            break;
        }
        case 5000:
            // The options window composes its own image and places itself.
            g = optionsGump = new (std::nothrow) OptionsGump(0, 0, w, h);
            if (g) g->AddGump(parent);
            return g;
        case 5010:
        case 5011: g = radarGump = new (std::nothrow) CRadarGump(0, 0, type == 5011, w, h); break;
        default:
            if (!isContainer) {
                g = new (std::nothrow) CGump(sw - w, 0, nullptr, object, 1, w, h);
                break;
            }
            // Each new container moves 16 pixels on. With sw = 640 and w = 200, a cascadeX of 416
            // becomes 432, and 432 + 200 ≥ 624 sends it back to 16.
            int cx = sw - w - 10, cy = 10;
            if (Config::OffsetGumps) {
                cascadeX += 16;
                cascadeY += 16;
                if (cascadeX + w >= sw - 16) cascadeX = 16;
                if (cascadeY + h >= sh - 16) cascadeY = 16;
                cx = cascadeX;
                cy = cascadeY;
            }
            // The container window draws its own image (art, items, the minimized art).
            auto* container = new (std::nothrow) CContainerGump(cx, cy, nullptr, object, 1, type);
            if (!container) return nullptr;
            // A container that could not prepare its image is deleted and never linked.
            if (!container->Ready()) {
                delete container;
                return nullptr;
            }
            container->AddGump(parent);
            return container;
    }
    if (!g) return nullptr;
    // The art id is set before loading, and a gump whose art fails to load is deleted unlinked.
    g->gumpArtId = type;
    if (!LoadArtIntoFrame(*g, 0, type)) {
        delete g;
        return nullptr;
    }
    g->AddGump(parent);
    return g;
}

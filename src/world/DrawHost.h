// The rendering side as the world model sees it: art sizes for object bounds, the art
// substitution of graphics, frame bounds of mobiles, dirty rectangles, drawing and exact
// pixel hit tests. The world owns the draw table; the renderer implements this interface,
// installs it with SetDrawHost and paints from the table (see DrawTable.h). With no host
// installed a null host answers "no art" and ignores dirty rectangles, so the world runs
// headless in tests and tools.
#pragma once
#include <cstdint>

class CDrawItem;
class CMobile;
class CObj;

// A rectangle in world-screen pixels (or game-window pixels where stated); right and bottom
// exclusive.
struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
};

class DrawHost {
public:
    virtual ~DrawHost() = default;

    // Width and height of the static art of an item graphic (art record 0x4000 + graphic);
    // false when the art is missing.
    virtual bool ArtSize(uint16_t graphic, int* width, int* height) { return false; }
    // Width and height of a gump art image; false when the art is missing.
    virtual bool GumpArtSize(uint16_t gump, int* width, int* height) { return false; }
    // The art substitution table: the graphic drawn for a graphic, and the hue it gives
    // (0 = none). The default draws every graphic as itself.
    virtual uint16_t DrawGraphic(uint16_t graphic, uint16_t* substituteHue) {
        if (substituteHue) *substituteHue = 0;
        return graphic;
    }
    // Bounds of the mobile's current frame (mount, body and worn layers together), relative
    // to its foot point; false when no frame is available.
    virtual bool AnimFrameBounds(const CMobile& mobile, ScreenRect* relative) { return false; }
    // A value that changes whenever the frames the mobile shows change (record or frame of
    // the body or the mount): the world re-inserts the mobile only then. The default never
    // changes, as nothing is drawn.
    virtual uint64_t AnimFrameKey(const CMobile& mobile) { return 0; }
    // The camera: the world-screen pixel shown at the top-left of the game window.
    virtual void Camera(int* scrollX, int* scrollY) { *scrollX = *scrollY = 0; }
    // A world-screen rectangle whose pixels changed; the host subtracts its camera.
    virtual void MarkDirty(const ScreenRect& worldRect) {}
    // Everything must be painted again (the player's cell was emptied and refilled).
    virtual void RedrawAll() {}
    // A light source was placed, moved or taken away: its light area needs redrawing.
    virtual void LightChanged(const CObj& source) {}
    // Draws one node of the table clipped to a game-window rectangle.
    virtual void DrawItem(CDrawItem& item, const ScreenRect& clip) {}
    // Exact hit test of a node at a world-screen point that lies inside its bounds: the
    // drawn pixel (static art, animation runs, land diamond). The default accepts the
    // bounds.
    virtual bool HitPixel(const CDrawItem& item, int worldX, int worldY) { return true; }
};

// The installed host, or the null host.
// Inline: every node placed in or taken out of the draw table asks for it.
namespace drawhost {
extern DrawHost* installed;  // never null
}
inline DrawHost& GetDrawHost() { return *drawhost::installed; }
// Installs a host (null: the null host again). The caller keeps ownership.
void SetDrawHost(DrawHost* host);

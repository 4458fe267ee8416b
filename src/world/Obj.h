// The object classes of things that have a graphic: statics and multi pieces (CObj),
// house-placement pieces, server items (CDynamicObj) and their kinds (map, container,
// corpse), with containment (PutInContainer) and wearing (Equip).
#pragma once
#include <cstdint>
#include <string>

#include "world/DrawItem.h"
#include "world/WorldLists.h"

class CMobile;
class CObj;
class CBigMobComponent;
struct MultiData;

// An overhead text or effect attached to an object; it removes itself from the object when
// destroyed, and the object destroys its attachments when it dies.
class CAttachment {
public:
    explicit CAttachment(CObj* owner);
    virtual ~CAttachment();
    void Detach();
    CObj* owner;
    CAttachment* next = nullptr;
    CAttachment* prev = nullptr;
};

class CObj : public CDrawItem {
public:
    // A static of tile id: seasonal substitution, art substitution, default amount and hue.
    static CObj* NewStaticObj(uint16_t tileId);
    CObj(uint16_t graphic);
    ~CObj() override;

    void Release() override;
    void Draw(const ScreenRect& clip) override;
    void ComputeBounds() override;
    void AddToDrawList() override;
    bool IsObj() const override { return true; }
    bool IsTransient() const override { return false; }
    bool IsHidden() const override;
    uint32_t GetTileFlags() const override;
    int GetTopZ() const override;
    // The top of an object of this height and these tile flags standing at z: a bridge
    // counts half its height.
    static int TopZ(int z, int height, uint32_t flags) { return z + ((flags & kBridgeFlag) ? height / 2 : height); }
    static constexpr uint32_t kBridgeFlag = 0x00000400;
    void RemoveFromWorld() override;
    bool IsWithinRange(int range, int px, int py) const override;
    bool IsInView() const override;
    // Slots 24-37.
    virtual void SetLocation(int nx, int ny, int nz);          // 24
    virtual void MoveTo(int nx, int ny, int nz);               // 25
    virtual bool IsCorpse() const { return false; }           // 26
    virtual bool IsWorn() const { return false; }             // 27
    virtual bool IsMovable() const { return false; }          // 28
    virtual bool IsMapObj() const { return false; }           // 29
    virtual bool IsSpellbook() const { return false; }        // 30
    virtual bool IsMultiComponent() const { return componentFlags & 1; }  // 31
    virtual void SetMultiComponent(bool on);                   // 32
    virtual int GetHeight() const;                             // 33
    virtual int GetWornLightId() const;                        // 34
    // Art record number of the image drawn (0x4000 + item image), or -1 for none.
    virtual int GetArt() const;                                // 35
    virtual bool IsDrawnAsPile() const;                        // 36
    virtual bool HasAmountArt() const;                         // 37

    // The graphics drawn with images of their own for amounts of 2-5 and above 5.
    static bool GraphicHasAmountArt(uint16_t graphic);
    // Graphic plus animation offset: the tile whose data and art are used.
    int TileId() const { return (graphic + animOffset) & 0xFFFF; }
    int DrawTileId() const { return (drawGraphic + animOffset) & 0xFFFF; }
    // Sets hue (sanitised) and the draw hue (substitution hue when the hue is 0).
    void SetHue(uint16_t wireHue);
    void SetGraphic(uint16_t g);
    void DestroyAttachments();

    static ObjectPool pool;
    ZN_POOLED_CLASS(pool)

    uint16_t graphic = 0;
    uint16_t drawGraphic = 0;
    int8_t animOffset = 0;
    uint16_t amount = 1;
    uint16_t hue = 0;
    uint16_t drawHue = 0;
    uint16_t substituteHue = 0;  // hue the art substitution gives the graphic
    ObjLink worldLink;           // world list, or the contents of a container
    ObjLink lightLink;
    ObjLink animLink;
    ObjLink foliageLink;
    ObjLink componentLink;
    CAttachment* attachments = nullptr;
    uint8_t unplaced = 1;
    uint8_t onLightList = 0;
    uint8_t lightId = 0;         // light shape; for mobiles the direction
    uint8_t sortPending = 0;
    int32_t foliageHidden = 0;
    uint8_t componentFlags = 0;
};

class CPreviewObj : public CObj {
public:
    using CObj::CObj;
    void Release() override;
    ObjLink previewLink;
};

class CDynamicObj : public CObj {
public:
    CDynamicObj(uint32_t serial, uint16_t graphic, uint8_t increment);
    ~CDynamicObj() override;
    void Release() override;
    bool IsTransient() const override { return true; }
    void RemoveFromWorld() override;
    // A contained or worn object is measured at its outermost owner; a multi's range is
    // widened by its radius.
    bool IsWithinRange(int range, int px, int py) const override;
    bool IsWorn() const override;
    bool IsMovable() const override;
    // Slot 38: the point the object is centred on, world-screen pixels.
    virtual void GetScreenCentre(int* cx, int* cy) const;

    // The outermost owner (the object itself when it lies in the world).
    const CDynamicObj* Outermost() const;
    // True when c is this object or one of its owners.
    bool HasAncestor(const CDynamicObj* c) const;

    static ObjectPool pool;
    ZN_POOLED_CLASS(pool)

    uint32_t serial;
    CDynamicObj* owner = nullptr;   // container or mobile holding it
    ObjLink dynamicLink;
    void* gumpLinks[2] = {nullptr, nullptr};
    bool isMulti = false;
    uint16_t multiId = 0;
    MultiData* multiData = nullptr;  // a built multi's components (MultiManager)
    uint8_t serverFlags = 0;
    uint8_t layer = 0;
    int32_t personalLight = 0;
    std::string shopDescription;
    uint32_t shopPrice = 0;
};

class CMapObj : public CDynamicObj {
public:
    using CDynamicObj::CDynamicObj;
    bool IsMapObj() const override { return true; }
};

class CContainerObj : public CDynamicObj {
public:
    CContainerObj(uint32_t serial, uint16_t graphic, uint8_t increment);
    ~CContainerObj() override;
    void Release() override;
    bool IsContainer() const override { return true; }
    bool IsSpellbook() const override { return graphic == 0x0EFA || graphic == 0x0E3B; }
    // Releases every contained object.
    void ReleaseContents();
    // Removes and destroys the big-mob pieces.
    void RemoveBigMobComponents();
    // Cuts the part below the foot line into pieces and links them (bodies below 400 and
    // corpses).
    void PlaceBigMobComponents(int anchorY);

    ObjList contents;
    void* containerWindow = nullptr;
    CBigMobComponent* bigMobPieces = nullptr;
    int32_t cellOffset = 0;
    int32_t anchorY = 0;
};

class CCorpse : public CContainerObj {
public:
    CCorpse(uint32_t serial, uint16_t graphic, uint8_t increment);
    void ComputeBounds() override;
    void AddToDrawList() override;
    void RemoveFromDrawList() override;
    bool IsCorpse() const override { return true; }
    uint32_t GetTileFlags() const override { return 0; }
    int GetHeight() const override { return 6; }

    static constexpr int kClothingLayers = 26;  // layers 1-26
    uint32_t clothing[kClothingLayers] = {};
};

// Puts an item into a container at (x, y): at the head of the contents, or in the order
// some containers keep; the item takes owner and position and becomes placed.
void PutInContainer(CDynamicObj* item, CContainerObj* container, int x, int y);
// Wears an item on a layer (0-29) of a mobile.
void Equip(CDynamicObj* item, CMobile* mobile, int layer);

// Hue from the wire as stored: index 0 keeps only bit 15, 1-2999 unchanged, 3000 and more
// become index 1 with the flag bits kept.
uint16_t SanitizeHue(uint16_t hue);
bool IsItemSerial(uint32_t serial);

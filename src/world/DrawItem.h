// CDrawItem, the element of the draw table and root of every world object, with the land
// tiles (flat and stretched) and the extra draw pieces of large mobiles and corpses.
#pragma once
#include <cstdint>

#include "core/MemoryManager.h"
#include "world/DrawHost.h"
#include "world/ObjectPool.h"

class CContainerObj;

class CDrawItem {
public:
    // The constructors of the draw item and of the land classes are inline: the view's land
    // is made by the thousand as the player walks.
    CDrawItem() : validationWord(MemoryManager::VALID_OBJECT_BIT_PATTERN) {}
    CDrawItem(const CDrawItem&) = delete;
    CDrawItem& operator=(const CDrawItem&) = delete;

    // The virtual operations, in slot order.
    virtual ~CDrawItem();                                      // 0
    virtual void Release();                                    // 1
    virtual void Draw(const ScreenRect& clip);                 // 2
    virtual void ComputeBounds();                              // 3
    virtual void AddToDrawList();                              // 4
    virtual void RemoveFromDrawList();                         // 5
    virtual bool IsObj() const { return false; }               // 6
    virtual bool IsLand() const { return false; }              // 7
    virtual bool IsStretchedLand() const { return false; }     // 8
    virtual bool IsMobile() const { return false; }            // 9
    virtual bool IsPlayer() const { return false; }            // 10
    virtual bool IsTransient() const { return true; }          // 11
    virtual bool IsContainer() const { return false; }         // 12
    virtual bool IsEffect() const { return false; }            // 13
    virtual bool IsBigMobComponent() const { return false; }   // 14
    virtual bool IsHidden() const { return !inDrawTable; }     // 15
    virtual uint32_t GetTileFlags() const { return 0; }        // 16
    virtual int GetTopZ() const { return z; }                  // 17
    virtual int GetLowZ() const { return z; }                  // 18
    virtual int GetZAt(int direction) const { return z; }      // 19
    virtual void RemoveFromWorld() {}                          // 20
    virtual bool IsWithinRange(int range, int px, int py) const;  // 21
    virtual bool IsWithinViewRange(int range) const;           // 22
    virtual bool IsInView() const;                             // 23

    // The table cell the node is linked in: its own cell, moved by the cell shift of big
    // objects and the stepping rule of mobiles.
    void DrawCell(int* cellX, int* cellY) const;
    // The insertion steps shared by every class: out of the table if in it, store the keys,
    // link by the sort walk, compute the bounds, dirty them unless hidden.
    void InsertWithKey(int sortKey);
    // Removal steps 2-5: dirty unless hidden, unlink (with the head check named by who).
    void UnlinkFromTable(const char* who);

    uint32_t validationWord;
    ScreenRect bounds;                 // world-screen pixels
    CDrawItem* cellNext = nullptr;     // draw-table cell list
    CDrawItem* cellPrev = nullptr;
    int32_t inDrawTable = 0;
    int16_t x = 0, y = 0, z = 0;
    int32_t columnKey = 0;             // x - y + map width
    int32_t diagonalSum = 0;           // x + y
    int32_t sortZ = 0;                 // height key inside the cell
};

// Land classes are final: the insertion of the view's land is compiled for them with their
// class questions answered directly.
class CLandTile final : public CDrawItem {
public:
    CLandTile(uint16_t id, int nx, int ny, int nz) : tileId(id) {
        x = int16_t(nx);
        y = int16_t(ny);
        z = int16_t(nz);
    }
    ~CLandTile() override;
    void Release() override;
    void Draw(const ScreenRect& clip) override;
    void ComputeBounds() override;
    void AddToDrawList() override;
    bool IsLand() const override { return true; }
    bool IsHidden() const override;

    static ObjectPool pool;
    ZN_POOLED_CLASS(pool)

    uint16_t tileId;
};

class CStretchedLandTile final : public CDrawItem {
public:
    // c: the heights at (0,0), (1,0), (1,1), (0,1); z is their mean.
    CStretchedLandTile(uint16_t id, int nx, int ny, const int8_t c[4]) { Init(id, nx, ny, c); }
    // With the heights of the 4 x 4 points around the cell already read (see LandCell).
    CStretchedLandTile(uint16_t id, int nx, int ny, const int8_t c[4], const int8_t area[4][4], uint16_t inside) {
        Init(id, nx, ny, c, area, inside);
    }
    // Stores the tile and works out its drawing data: the back-facing flag, the shading
    // level of each corner from the ground around the cell (read from the map manager, or
    // from `area` where given), the split and the highest corner of each triangle.
    void Init(uint16_t id, int nx, int ny, const int8_t c[4]);
    void Init(uint16_t id, int nx, int ny, const int8_t c[4], const int8_t area[4][4], uint16_t inside);
    ~CStretchedLandTile() override;
    void Release() override;
    void Draw(const ScreenRect& clip) override;
    void ComputeBounds() override;
    void AddToDrawList() override;
    bool IsLand() const override { return true; }
    bool IsStretchedLand() const override { return true; }
    bool IsHidden() const override;
    int GetTopZ() const override;
    int GetLowZ() const override;
    int GetZAt(int direction) const override;

    static ObjectPool pool;
    ZN_POOLED_CLASS(pool)

    // The shading levels (0 brightest - 15) of the four corners from the corner heights of
    // the nine cells around the tile, cells[j + 1][i + 1] being cell (x + i, y + j).
    static void ComputeLevels(const int8_t cells[3][3][4], int32_t levels[4]);

private:
    // The level of each corner from the slope sums (a3 - a1, a0 - a2) of the nine cells.
    static void LevelsFromSlopes(const int sx[3][3], const int sy[3][3], int32_t levels[4]);
    // Every field but the levels.
    void Setup(uint16_t id, int nx, int ny, const int8_t c[4]);

public:

    uint16_t tileId;
    int8_t corners[4];
    // Drawing data, set by Init: a tile whose bottom corner lies at or above its top corner
    // on screen is never drawn; the two triangles of the split in drawing order (corner
    // indices) with the highest corner of each.
    bool backFacing = false;
    int32_t levels[4] = {};
    uint8_t triangles[2][3] = {};
    int32_t highest[2] = {};
};

// One band of a large mobile or corpse below its foot line, linked in a cell further down
// so that it is drawn over what lies in front of the foot.
class CBigMobComponent : public CDrawItem {
public:
    CBigMobComponent(CContainerObj* owner, int band, int clipTop, int clipBottom);
    ~CBigMobComponent() override;
    void Release() override;
    void Draw(const ScreenRect& clip) override;
    void ComputeBounds() override;
    void AddToDrawList() override;
    void RemoveFromDrawList() override;
    bool IsBigMobComponent() const override { return true; }
    bool IsHidden() const override;

    int32_t clipLeft = 0, clipRight = 0;   // screen columns of the owner drawn (unused: full width)
    int32_t clipTop = 0, clipBottom = 0;   // the band, world-screen rows
    int32_t band = 1;
    CContainerObj* owner;
    CBigMobComponent* next = nullptr;      // pieces of the same owner
    CBigMobComponent* prev = nullptr;
};

// MapManager: the geometry of the world (land tile and ground height of every cell, the
// statics of every block), the view window around the player that it keeps current as the
// centre moves, coordinate wrapping, the height and distance questions, the seasonal tile
// substitutions and the optional map-block check.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// A land cell as it becomes a land object: tile after the seasonal substitution (top bit
// cleared), the unwrapped position, and the heights it is drawn with.
struct LandCell {
    uint16_t tileId;
    int x, y, z;
    std::array<int8_t, 4> corners;  // (0,0), (1,0), (1,1), (0,1)
    bool stretched;                  // drawn as a textured, stretched tile
    // Stretched only: the heights of the points (x - 1 + i, y - 1 + j) as area[j][i], 0 off the
    // map, and bit 4 j + i of areaInside set for those on it.
    int8_t area[4][4];
    uint16_t areaInside;
};

// A static of a statics block as it becomes a static object.
struct StaticCell {
    uint16_t tileId;  // after the 0x4000 rule and the seasonal substitution
    int x, y, z;
    uint16_t hue;
    int lightId;  // -1: not a light source
    int block;    // block number it belongs to
};

// The world side of the map: the draw table and the object pools. The world subsystem plugs
// its implementation in with MapManager::setWorld; this base does nothing.
class MapWorld {
public:
    virtual ~MapWorld() = default;
    // The draw table follows the centre; cells leaving the 64 × 64 window lose their land
    // and transient objects.
    virtual void FollowWindow(int centreX, int centreY) {}
    virtual bool HasLand(int x, int y) { return false; }
    // Sets missing[n] for each of the count cells (x + n * stepX, y + n * stepY) that has no
    // land object, and returns how many have none: one question per line of the view. The
    // base asks HasLand of each cell.
    virtual int FindMissingLand(int x, int y, int stepX, int stepY, int count, bool* missing);
    virtual void CreateLand(const LandCell& cell) {}
    virtual void CreateStatic(const StaticCell& cell) {}
    // Deletes the static objects (not multi components) whose block lies outside the window
    // of blocks [bx0, bx0 + 6) × [by0, by0 + 6).
    virtual void DeleteStaticsOutside(int bx0, int by0) {}
    // Adds (dx, dy) to the position of every object of the draw table.
    virtual void ShiftObjects(int dx, int dy) {}
    // Empties the draw table of land and transient objects (map change, reset).
    virtual void ClearLandAndTransient() {}
    virtual void ResetWalk() {}
    virtual bool PlayerUnplaced() { return false; }
    virtual void DestroyEffects() {}
    // The z of the land object of a cell; false when the cell has none.
    virtual bool LandZ(int x, int y, int* z) { return false; }
    virtual void UpdateTerrainCut(int centreZ, int landZ) {}
    // An object at (x, y) whose height range contains z and whose tile flags meet mask.
    virtual bool BlocksLine(int x, int y, int z, uint32_t mask) { return false; }
};

struct MapPoint {
    int x, y, z;
};

class MapManager {
public:
    static constexpr int kBlockBytes = 196;
    static constexpr int kViewRange = 18;   // land cells on each side of the centre
    static constexpr int kStaticsWindow = 6;
    static constexpr uint16_t kOutsideTile = 0x8001;
    static constexpr uint16_t kOutsideLandObjectTile = 580;

    static void startup();
    static void shutdown();
    static void setWorld(MapWorld* world);  // null: no world (queries only)

    static void SetMap(int mapNumber);
    static int mapNumber();
    // Inline: every object placed in the draw table asks it for its column key.
    static int mapWidth() { return mapWidth_; }
    static int mapHeight();
    static int wrapWidth();
    static int wrapHeight();
    static int blocksPerColumn();
    static int BlockNumber(int x, int y);

    static void SetView(int x, int y, int z, int server);
    static void MoveView(int dx, int dy, int z);
    static void UpdateView();
    static void Reset();
    static MapPoint Centre();
    // Block numbers whose statics are in the world (-1 = free slot).
    static const std::array<int, 36>& LoadedStatics();

    static int GetLandZ(int x, int y);
    static std::array<int8_t, 4> GetCornerZ(int x, int y);
    static uint16_t GetLandTile(int x, int y);
    static const uint8_t* GetMapBlock(int block);
    static const uint8_t* GetStaticsBlock(int block, int32_t* length);
    // Decodes a statics block; a trailing partial entry is ignored. Returns the entry count.
    static int ReadStatics(int block, void (*sink)(void* context, const StaticCell& cell), void* context);

    static int Distance(const MapPoint& a, const MapPoint& b);
    static int DistanceTo(const MapPoint& a, int x, int y);
    static int IsLineClear(const MapPoint& from, const MapPoint& to, uint32_t mask);

    // Seasons 0-4; the substitution tables apply to land in season 3 and statics in 0, 2, 4.
    static void SetSeason(int season);
    static int Season();
    static uint16_t SeasonLandTile(uint16_t id);
    static uint16_t SeasonStaticTile(uint16_t id);

    // The map-block check. The table of expected digests comes from "mapcheck.txt" beside
    // the map: lines "<block> <32 hex digits>" ('#' starts a comment). Without a table the
    // check stays off.
    static bool LoadMapCheckTable(const std::string& text);
    static bool LoadMapCheckFile();
    static void EnableMapCheck(bool on);
    static bool MapCheckOn();
    using ReportSink = void (*)(const uint8_t* packet, size_t length);
    static void SetMapReportSink(ReportSink sink);
    // The 0xC5 map-block report: id, block number (big-endian), a 16-bit 0, the block bytes.
    static std::array<uint8_t, 203> BuildMapBlockReport(uint32_t block, const uint8_t* bytes);

private:
    // The current map's width: a copy of the geometry's, set with it.
    static inline int mapWidth_ = 6144;
};

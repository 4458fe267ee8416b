// The one description of the synthetic world that the map, tile-data and art writers share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

// Map geometry 0 (6144 x 4096 cells, 512 blocks per column). The file holds only the
// first kFileColumns block columns, each of them whole, so block numbers stay those of
// the full geometry; the populated world is the kWorldSize x kWorldSize square at the
// origin, ringed by deep water, and everything further south is open sea.
constexpr int kMapHeightCells = 4096;
constexpr int kMapBlocksPerColumn = kMapHeightCells / 8;
constexpr int kWorldSize = 256;
constexpr int kFileColumns = kWorldSize / 8;
constexpr int kFileBlocks = kFileColumns * kMapBlocksPerColumn;

// Deep water rings the world this wide: from any cell a player can stand on, the land
// around the view (18 cells) and the statics window (6 x 6 blocks from (x - 18) >> 3) stay
// inside the file.
constexpr int kShore = 26;

constexpr int kStartX = 128, kStartY = 132, kStartZ = 0;
constexpr int kLoginPort = 2593;
constexpr int kObscenityOffset = 0x2A;

// Tile-data flag bits.
enum : uint32_t {
    kFlagBackground = 0x00000001, kFlagSeeThrough = 0x00000004, kFlagTranslucent = 0x00000008,
    kFlagImpassable = 0x00000040, kFlagWet = 0x00000080, kFlagSurface = 0x00000200,
    kFlagBridge = 0x00000400, kFlagStackable = 0x00000800, kFlagFoliage = 0x00020000,
    kFlagPartialHue = 0x00040000, kFlagContainer = 0x00200000, kFlagWearable = 0x00400000,
    kFlagLight = 0x00800000, kFlagAnimated = 0x01000000, kFlagRoof = 0x10000000,
    kFlagDoor = 0x20000000, kFlagRisesBack = 0x40000000,
};

// How a tile's image is drawn; the art writers switch on it.
enum class Look {
    Grass, Dirt, Rock, Water, Road, Void,
    WallSouth, WallEast, WallPost, Floor, DoorClosed, DoorOpen, Stairs, Roof, Trunk, Foliage,
    LampPost, Torch, WallTorch, Fire, Explosion, Fireball, Coins, Backpack, Bag, Shirt, Pants, Shoes, Hair, Robe,
    Sword, Statuette, Sign, Cursor, Blank,
};

struct LandTile {
    uint16_t id;
    const char* name;
    uint32_t flags;
    uint16_t texture;  // texture record, 0 = always flat
    Look look;
};

struct ItemTile {
    uint16_t id;
    const char* name;
    uint32_t flags;
    uint8_t weight;
    uint8_t quality;    // wearable layer, or light shape of a light source
    uint16_t anim;      // body drawn when worn
    uint8_t height;
    uint16_t lightWorn; // light shape while worn or held (100 = none)
    Look look;
};

// Land ids.
enum : uint16_t {
    kLandVoid = 0x0002, kLandGrass = 0x0003, kLandDirt = 0x0071, kLandRock = 0x022C,
    kLandWater = 0x00A8, kLandRoad = 0x0442, kLandOutside = 580,
    kLandCliff = 0x0230,  // impassable rock
    kLandNoTexture = 0x0005,  // names a texture record the file lacks: never drawn when stretched
    kLandGlade = 0x0006,      // remapped to land 2 by art.def: never drawn
};
constexpr uint16_t kTextureMissing = 0x0077;  // no record in texmaps.mul

// Ground shapes for the terrain drawing, north-west of the start and clear of the scenario
// objects (README.md lists them).
constexpr int kKnollX = 122, kKnollY = 134, kKnollPeak = 20, kKnollShoulder = 9;  // rock, texture of side 128
constexpr int kNeedleX = 113, kNeedleY = 123;        // the cell with corners (0, 0, 0, 25)
constexpr int kRoadSlopeX = 116, kRoadSlopeY = 123;  // cobblestones (no texture) on a slope, 2 x 2
constexpr int kNoTextureX = 119, kNoTextureY = 123;  // 2 x 2 sloped cells with a missing texture
constexpr int kGladeX = 112, kGladeY = 126;          // 3 x 2 cells of land remapped to land 2

// The walking yard south-west of the start: one cell for each case of the walking rules
// (README.md lists them). The shard's world.txt blocks the same impassable cells.
struct YardCell {
    int x, y;
};
constexpr YardCell kYardSkipped = {120, 140};      // land tile 2 under a floor at z 0
constexpr YardCell kYardSkippedBare = {122, 140};  // land tile 2, nothing on it
constexpr YardCell kYardCliff = {124, 140};        // impassable land
constexpr YardCell kYardCorner = {112, 142};       // posts east (113,142) and north (112,141)
constexpr int kYardWallY = 144, kYardWallX0 = 114, kYardWallX1 = 120, kYardDoorX = 117;
constexpr int kYardWaterX0 = 114, kYardWaterX1 = 120, kYardWaterY0 = 146, kYardWaterY1 = 148;
constexpr int kYardBridgeX = 117;                  // floor at z 0 over the water, y 146-148
constexpr int kYardLedge20Y = 150, kYardLedge30Y = 152;
constexpr int kYardStairsEndX = 115;               // the last ramp of each flight
constexpr int kYardPlatformX0 = 116, kYardPlatformX1 = 117, kYardDropX = 118;

// Path search cases south-east of the start, below the first screen: a cell closed in by
// eight wall posts; a diagonal pinch (posts east of and south of a cell, so its south-east
// step cuts between them); and a rise, a floor 12 up on cliff land, out of reach from the
// ground around it. README.md lists them; the shard's world.txt blocks the posts and the rise.
constexpr YardCell kPathEnclosure = {136, 142};   // posts on the eight cells around it
constexpr YardCell kPathPinch = {134, 146};       // posts at (135, 146) and (134, 147)
constexpr YardCell kPathRise = {138, 146};        // floor at z kPathRiseZ on cliff land
constexpr int kPathRiseZ = 12;

// Item ids.
enum : uint16_t {
    kItemWallSouth = 0x0064, kItemWallEast = 0x0065, kItemWallPost = 0x0066,
    kItemFloor = 0x0519, kItemRoof = 0x05CE, kItemDoor = 0x06A5, kItemDoorOpen = 0x06A6,
    kItemStairs = 0x0749,
    kItemRamp = 0x0751,  // a bridge of height 10: its top is 5 above its z
    kItemTrunk = 0x0CCA, kItemFoliage = 0x0CCB,
    kItemLampPost = 0x0B21, kItemWallTorch = 0x0A05, kItemTorch = 0x0F6B,
    kItemFire = 0x19AB,  // animated: frames 0x19AB..0x19AE
    kItemExplosion = 14001,  // the explosion that ends an exploding moving effect
    kItemFireball = 0x36D4,  // a moving effect
    kItemMobileExplosion = 14027,  // the explosion of an effect that reaches a mobile
    kItemSpark = 0x3728,  // 4 frames by its quality byte, without animation data
    kItemCoins = 0x0EED, kItemBackpack = 0x0E75, kItemBag = 0x0E76,
    kItemShirt = 0x1517, kItemPants = 0x152E, kItemShoes = 0x170F, kItemHair = 0x203B,
    kItemRobe = 0x1F03, kItemSword = 0x0F61, kItemMount = 0x3EA0, kItemSign = 0x0BD2,
    kItemPatched = 0x0BD3,  // art only in the version patch file
    kItemCursorFirst = 0x2053, kItemCursorLast = 0x2079,
};
constexpr int kFireFrames = 4;
constexpr int kExplosionFrames = 9;
constexpr int kFireballFrames = 4;
constexpr int kMobileExplosionFrames = 6;
constexpr int kSparkFrames = 4;

// Animated tiles: the base graphic steps through frames base..base + frames - 1.
struct AnimatedTile {
    uint16_t base;
    int frames, interval;
};
const std::vector<AnimatedTile>& AnimatedTiles();

// Bodies with animations.
enum : uint16_t {
    kBodyMale = 400, kBodyFemale = 401,
    kBodyCreature = 1,  // class 0, high layout
    kBodyMount = 226,   // drawn under a rider whose mount item is 16032
    // Worn items (people layout), by their tile-data animation id.
    kAnimShirt = 500, kAnimPants = 501, kAnimShoes = 502, kAnimHair = 503, kAnimRobe = 504, kAnimSword = 505,
};

const std::vector<LandTile>& LandTiles();
const std::vector<ItemTile>& ItemTiles();
const LandTile* FindLand(uint16_t id);
const ItemTile* FindItem(uint16_t id);

struct Cell {
    uint16_t land;
    int8_t z;
};

struct StaticEntry {
    int x, y, z;
    uint16_t id;
    uint16_t hue;
};

struct World {
    // Cells of the file area (kWorldSize columns x kMapHeightCells rows), x-major.
    Cell At(int x, int y) const;
    std::vector<Cell> cells;  // kWorldSize x kWorldSize, row-major
    std::vector<StaticEntry> statics;
};

// Builds the world once; deterministic.
const World& TheWorld();

// Landmarks, for the manifest and the tests.
struct Landmark {
    const char* name;
    int x, y, z;
};
const std::vector<Landmark>& Landmarks();

}  // namespace datagen

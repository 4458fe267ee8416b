// The synthetic world: its land and item tiles, its terrain and its statics.
#include "World.h"

#include <algorithm>
#include <cmath>

namespace datagen {

const std::vector<LandTile>& LandTiles() {
    static const std::vector<LandTile> tiles = {
        {0x0000, "nodraw", 0, 0, Look::Void},
        {kLandVoid, "void", kFlagImpassable, 0, Look::Void},
        {kLandGrass, "grass", 0, 1, Look::Grass},
        {kLandDirt, "dirt", 0, 2, Look::Dirt},
        {kLandRock, "rock", 0, 3, Look::Rock},
        {kLandWater, "water", kFlagImpassable | kFlagWet, 4, Look::Water},
        {kLandRoad, "cobblestones", 0, 0, Look::Road},
        {kLandOutside, "outside", kFlagImpassable, 0, Look::Void},
        {kLandCliff, "cliff", kFlagImpassable, 3, Look::Rock},
        {kLandNoTexture, "moss", 0, kTextureMissing, Look::Grass},
        {kLandGlade, "glade", 0, 1, Look::Grass},
    };
    return tiles;
}

const std::vector<ItemTile>& ItemTiles() {
    static const std::vector<ItemTile> tiles = [] {
        std::vector<ItemTile> t = {
            {0x0001, "nothing", 0, 0, 0, 0, 0, 100, Look::Blank},
            {kItemWallSouth, "stone wall", kFlagImpassable | kFlagBackground, 255, 0, 0, 20, 100, Look::WallSouth},
            {kItemWallEast, "stone wall", kFlagImpassable | kFlagBackground, 255, 0, 0, 20, 100, Look::WallEast},
            {kItemWallPost, "stone wall", kFlagImpassable, 255, 0, 0, 20, 100, Look::WallPost},
            {kItemFloor, "wooden floor", kFlagSurface | kFlagBackground, 255, 0, 0, 0, 100, Look::Floor},
            {kItemRoof, "roof", kFlagRoof | kFlagSurface | kFlagBackground, 255, 0, 0, 3, 100, Look::Roof},
            {kItemDoor, "wooden door", kFlagDoor | kFlagImpassable, 255, 0, 0, 20, 100, Look::DoorClosed},
            {kItemDoorOpen, "wooden door", kFlagDoor, 255, 0, 0, 20, 100, Look::DoorOpen},
            {kItemStairs, "stairs", kFlagSurface | kFlagBridge | kFlagRisesBack, 255, 0, 0, 5, 100, Look::Stairs},
            {kItemRamp, "ramp", kFlagSurface | kFlagBridge, 255, 0, 0, 10, 100, Look::Stairs},
            {kItemTrunk, "tree", kFlagImpassable, 255, 0, 0, 20, 100, Look::Trunk},
            {kItemFoliage, "leaves", kFlagFoliage | kFlagSeeThrough, 255, 0, 0, 20, 100, Look::Foliage},
            {kItemLampPost, "lamp post", kFlagImpassable | kFlagLight, 255, 1, 0, 20, 100, Look::LampPost},
            {kItemWallTorch, "wall torch", kFlagLight, 255, 2, 0, 5, 100, Look::WallTorch},
            {kItemTorch, "torch", kFlagWearable | kFlagLight, 1, 2, 0, 3, 2, Look::Torch},
            {kItemCoins, "gold coin", kFlagStackable, 0, 0, 0, 1, 100, Look::Coins},
            // The few coins and the pile that a client shows for larger amounts of gold.
            {kItemCoins + 1, "gold coins", kFlagStackable, 0, 0, 0, 1, 100, Look::Coins},
            {kItemCoins + 2, "gold coins", kFlagStackable, 0, 0, 0, 2, 100, Look::Coins},
            {kItemBackpack, "backpack", kFlagContainer | kFlagWearable, 3, 21, 0, 4, 100, Look::Backpack},
            {kItemBag, "bag", kFlagContainer, 2, 0, 0, 3, 100, Look::Bag},
            {kItemShirt, "shirt", kFlagWearable | kFlagPartialHue, 1, 5, kAnimShirt, 1, 100, Look::Shirt},
            {kItemPants, "pants", kFlagWearable | kFlagPartialHue, 2, 4, kAnimPants, 1, 100, Look::Pants},
            {kItemShoes, "shoes", kFlagWearable, 2, 3, kAnimShoes, 1, 100, Look::Shoes},
            {kItemHair, "hair", kFlagWearable, 0, 11, kAnimHair, 1, 100, Look::Hair},
            {kItemRobe, "robe", kFlagWearable | kFlagPartialHue, 3, 22, kAnimRobe, 1, 100, Look::Robe},
            {kItemSword, "sword", kFlagWearable, 6, 1, kAnimSword, 1, 100, Look::Sword},
            {kItemMount, "horse", kFlagWearable, 255, 25, 0, 1, 100, Look::Statuette},
            {kItemSign, "sign", kFlagBackground, 255, 0, 0, 10, 100, Look::Sign},
            {kItemPatched, "sign", kFlagBackground, 255, 0, 0, 10, 100, Look::Sign},
        };
        for (int i = 0; i < kFireFrames; ++i)
            t.push_back({static_cast<uint16_t>(kItemFire + i), "fire", kFlagAnimated | kFlagLight, 255, 2, 0, 10, 100, Look::Fire});
        for (int i = 0; i < kExplosionFrames; ++i)
            t.push_back({static_cast<uint16_t>(kItemExplosion + i), "explosion", kFlagAnimated, 255, 0, 0, 0, 100, Look::Explosion});
        for (int i = 0; i < kFireballFrames; ++i)
            t.push_back({static_cast<uint16_t>(kItemFireball + i), "fireball", kFlagAnimated, 255, 0, 0, 0, 100, Look::Fireball});
        for (int i = 0; i < kMobileExplosionFrames; ++i)
            t.push_back({static_cast<uint16_t>(kItemMobileExplosion + i), "explosion", kFlagAnimated, 255, 0, 0, 0, 100, Look::Explosion});
        // The quality byte gives the frame count of an effect without animation data.
        for (int i = 0; i < kSparkFrames; ++i)
            t.push_back({static_cast<uint16_t>(kItemSpark + i), "spark", 0, 255, kSparkFrames, 0, 0, 100, Look::Fireball});
        for (int id = kItemCursorFirst; id <= kItemCursorLast; ++id)
            t.push_back({static_cast<uint16_t>(id), "cursor", 0, 0, 0, 0, 0, 100, Look::Cursor});
        std::sort(t.begin(), t.end(), [](const ItemTile& a, const ItemTile& b) { return a.id < b.id; });
        return t;
    }();
    return tiles;
}

const std::vector<AnimatedTile>& AnimatedTiles() {
    static const std::vector<AnimatedTile> tiles = {
        {kItemFire, kFireFrames, 3}, {kItemExplosion, kExplosionFrames, 1}, {kItemFireball, kFireballFrames, 2},
        {kItemMobileExplosion, kMobileExplosionFrames, 1}};
    return tiles;
}

const LandTile* FindLand(uint16_t id) {
    for (const LandTile& t : LandTiles())
        if (t.id == id) return &t;
    return nullptr;
}

const ItemTile* FindItem(uint16_t id) {
    for (const ItemTile& t : ItemTiles())
        if (t.id == id) return &t;
    return nullptr;
}

const std::vector<Landmark>& Landmarks() {
    static const std::vector<Landmark> marks = {
        {"start", kStartX, kStartY, kStartZ},
        {"house", 110, 110, 0},
        {"door", 114, 119, 0},
        {"stairs", 112, 111, 0},
        {"lamp", 126, 130, 0},
        {"walltorch", 117, 119, 10},
        {"fire", 132, 134, 0},
        {"tree", 123, 136, 0},
        {"gardenwall", 129, 138, 0},
        {"hill", 80, 180, 0},
        {"pond", 70, 70, -5},
        {"forest", 160, 30, 0},
        {"walk_skipped", kYardSkipped.x, kYardSkipped.y, 0},
        {"walk_skipped_bare", kYardSkippedBare.x, kYardSkippedBare.y, 0},
        {"walk_impassable", kYardCliff.x, kYardCliff.y, 0},
        {"walk_corner", kYardCorner.x, kYardCorner.y, 0},
        {"walk_door", kYardDoorX, kYardWallY, 0},
        {"walk_bridge", kYardBridgeX, kYardWaterY0, 0},
        {"walk_ledge20", kYardPlatformX1, kYardLedge20Y, 20},
        {"walk_ledge30", kYardPlatformX1, kYardLedge30Y, 30},
        {"terrain_hill", kKnollX, kKnollY, kKnollPeak},
        {"terrain_needle", kNeedleX, kNeedleY, 0},
        {"terrain_road_slope", kRoadSlopeX, kRoadSlopeY, 0},
        {"terrain_no_texture", kNoTextureX, kNoTextureY, 0},
        {"terrain_glade", kGladeX, kGladeY, 0},
        {"path_enclosure", kPathEnclosure.x, kPathEnclosure.y, 0},
        {"path_pinch", kPathPinch.x, kPathPinch.y, 0},
        {"path_rise", kPathRise.x, kPathRise.y, kPathRiseZ},
    };
    return marks;
}

namespace {

uint32_t Hash(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

constexpr int kHillX = 80, kHillY = 180, kHillRadius = 24, kHillPeak = 40;

Cell Terrain(int x, int y) {
    if (x < kShore || y < kShore || x >= kWorldSize - kShore || y >= kWorldSize - kShore) return {kLandWater, -5};
    int px = x - 70, py = y - 70;
    if (px * px + py * py <= 100) return {kLandWater, -5};
    int hx = x - kHillX, hy = y - kHillY;
    double d = std::sqrt(static_cast<double>(hx * hx + hy * hy));
    if (d < kHillRadius) {
        int z = static_cast<int>(std::lround(kHillPeak * (1.0 - d / kHillRadius)));
        return {z > 25 ? kLandRock : kLandGrass, static_cast<int8_t>(z)};
    }
    if ((y == 128 || y == 129) && x >= 16 && x < kWorldSize - 16) return {kLandRoad, 0};
    if ((x == 140 || x == 141) && y >= 16 && y < kWorldSize - 16) return {kLandRoad, 0};
    if (x >= 109 && x <= 120 && y >= 109 && y <= 122) return {kLandDirt, 0};
    // Patches of dirt on a coarse 6-cell lattice.
    if (Hash(x / 6, y / 6) % 7 == 0) return {kLandDirt, 0};
    return {kLandGrass, 0};
}

void AddHouse(World& w) {
    const int x0 = 110, y0 = 110, x1 = 119, y1 = 119;
    for (int y = y0 + 1; y < y1; ++y)
        for (int x = x0 + 1; x < x1; ++x) w.statics.push_back({x, y, 0, kItemFloor, 0});
    for (int x = x0; x <= x1; ++x) {
        w.statics.push_back({x, y0, 0, x == x0 ? kItemWallPost : kItemWallSouth, 0});
        // The doorway holds the open door so that the house can be entered without a server;
        // the closed door (kItemDoor) is what a server sends to shut it.
        if (x == 114)
            w.statics.push_back({x, y1, 0, kItemDoorOpen, 0});
        else
            w.statics.push_back({x, y1, 0, kItemWallSouth, 0});
    }
    for (int y = y0 + 1; y < y1; ++y) {
        w.statics.push_back({x0, y, 0, kItemWallEast, 0});
        w.statics.push_back({x1, y, 0, kItemWallEast, 0});
    }
    w.statics.push_back({x1, y1, 0, kItemWallPost, 0});
    // A flight of four steps along the north wall reaches the roof at z 20.
    for (int i = 0; i < 4; ++i) w.statics.push_back({112 + i, 111, 5 * i, kItemStairs, 0});
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) w.statics.push_back({x, y, 20, kItemRoof, 0});
    w.statics.push_back({117, 119, 10, kItemWallTorch, 0});
    w.statics.push_back({113, 121, 0, kItemSign, 0});
}

// One cell for each case of the walking rules, south-west of the start and away from the
// row east of it, which stays open for a walk of five cells.
void AddWalkingYard(World& w) {
    auto land = [&](int x, int y, uint16_t id, int z) { w.cells[y * kWorldSize + x] = {id, static_cast<int8_t>(z)}; };
    land(kYardSkipped.x, kYardSkipped.y, kLandVoid, 0);
    w.statics.push_back({kYardSkipped.x, kYardSkipped.y, 0, kItemFloor, 0});
    land(kYardSkippedBare.x, kYardSkippedBare.y, kLandVoid, 0);
    land(kYardCliff.x, kYardCliff.y, kLandCliff, 0);
    // Two posts on the east and north of the corner cell: its north-east step cuts between them.
    w.statics.push_back({kYardCorner.x + 1, kYardCorner.y, 0, kItemWallPost, 0});
    w.statics.push_back({kYardCorner.x, kYardCorner.y - 1, 0, kItemWallPost, 0});
    // A wall with a closed door in its one-cell gap.
    for (int x = kYardWallX0; x <= kYardWallX1; ++x)
        w.statics.push_back({x, kYardWallY, 0, x == kYardDoorX ? kItemDoor : kItemWallSouth, 0});
    // A pool with a bridge of floor across it, from the door's south side. The water lies
    // at z 0 so that the ground around it stays flat and the bridge level with it.
    for (int y = kYardWaterY0; y <= kYardWaterY1; ++y) {
        for (int x = kYardWaterX0; x <= kYardWaterX1; ++x) land(x, y, kLandWater, 0);
        w.statics.push_back({kYardBridgeX, y, 0, kItemFloor, 0});
    }
    // Two flights of ramps going east up to platforms at z 20 and 30; the cell east of a
    // platform is the ground at z 0, a fall of 20 or 30. A ramp is a bridge whose top lies
    // half its height (5) above its z, so each one is within reach of the one before.
    for (int top : {20, 30}) {
        int y = top == 20 ? kYardLedge20Y : kYardLedge30Y;
        int steps = top / 5;
        for (int i = 0; i < steps; ++i) w.statics.push_back({kYardStairsEndX - steps + 1 + i, y, 5 * i, kItemRamp, 0});
        // The platform stands on cliff land, so nobody walks in under it from the ground.
        for (int x = kYardPlatformX0; x <= kYardPlatformX1; ++x) {
            w.statics.push_back({x, y, top, kItemFloor, 0});
            land(x, y, kLandCliff, 0);
        }
    }
}

// The path search cases (World.h).
void AddPathCases(World& w) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) w.statics.push_back({kPathEnclosure.x + dx, kPathEnclosure.y + dy, 0, kItemWallPost, 0});
    w.statics.push_back({kPathPinch.x + 1, kPathPinch.y, 0, kItemWallPost, 0});
    w.statics.push_back({kPathPinch.x, kPathPinch.y + 1, 0, kItemWallPost, 0});
    w.cells[kPathRise.y * kWorldSize + kPathRise.x] = {kLandCliff, 0};
    w.statics.push_back({kPathRise.x, kPathRise.y, kPathRiseZ, kItemFloor, 0});
}

// Ground shapes for the terrain drawing. A cell's height is that of its (0, 0) corner, so a
// raised point lifts the corners of the four cells around it.
void AddTerrainShapes(World& w) {
    auto cell = [&](int x, int y) -> Cell& { return w.cells[y * kWorldSize + x]; };
    // A rock knoll: the peak 11 above the eight points around it, so the cell north of the
    // peak faces away; its cells lift, and the cells of its ring slope down to the grass.
    for (int y = kKnollY - 2; y <= kKnollY + 1; ++y)
        for (int x = kKnollX - 2; x <= kKnollX + 1; ++x) cell(x, y).land = kLandRock;
    for (int y = kKnollY - 1; y <= kKnollY + 1; ++y)
        for (int x = kKnollX - 1; x <= kKnollX + 1; ++x) cell(x, y).z = kKnollShoulder;
    cell(kKnollX, kKnollY).z = kKnollPeak;
    // One corner 25 up, the other three of the cell at 0.
    cell(kNeedleX, kNeedleY + 1).z = 25;
    // A cobblestone slope: no texture, so drawn flat at each cell's height.
    for (int y = kRoadSlopeY; y <= kRoadSlopeY + 1; ++y)
        for (int x = kRoadSlopeX; x <= kRoadSlopeX + 1; ++x) cell(x, y).land = kLandRoad;
    for (int y = kRoadSlopeY; y <= kRoadSlopeY + 2; ++y) cell(kRoadSlopeX + 1, y).z = 6;
    // Sloped ground whose texture is missing.
    for (int y = kNoTextureY; y <= kNoTextureY + 1; ++y)
        for (int x = kNoTextureX; x <= kNoTextureX + 1; ++x) cell(x, y).land = kLandNoTexture;
    cell(kNoTextureX + 1, kNoTextureY + 1).z = 5;
    // Land remapped to land 2, flat and sloped.
    for (int y = kGladeY; y <= kGladeY + 1; ++y)
        for (int x = kGladeX; x <= kGladeX + 2; ++x) cell(x, y).land = kLandGlade;
    cell(kGladeX + 2, kGladeY + 1).z = 3;
}

World Build() {
    World w;
    w.cells.resize(kWorldSize * kWorldSize);
    for (int y = 0; y < kWorldSize; ++y)
        for (int x = 0; x < kWorldSize; ++x) w.cells[y * kWorldSize + x] = Terrain(x, y);
    AddHouse(w);
    AddWalkingYard(w);
    AddTerrainShapes(w);
    AddPathCases(w);
    for (int y = 30; y < 100; ++y)
        for (int x = 160; x < 230; ++x)
            if (Hash(x, y) % 17 == 0 && w.At(x, y).land == kLandGrass) {
                w.statics.push_back({x, y, 0, kItemTrunk, 0});
                w.statics.push_back({x, y, 0, kItemFoliage, 0});
            }
    for (int x : {100, 104, 150, 156})
        if (w.At(x, 140).land == kLandGrass) {
            w.statics.push_back({x, 140, 0, kItemTrunk, 0});
            w.statics.push_back({x, 140, 0, kItemFoliage, 0});
        }
    // Within the first screen of the start square: a tree and a stretch of garden wall
    // with a post at its end, so the view on entering shows walls and foliage.
    w.statics.push_back({123, 136, 0, kItemTrunk, 0});
    w.statics.push_back({123, 136, 0, kItemFoliage, 0});
    for (int x = 129; x <= 131; ++x) w.statics.push_back({x, 138, 0, kItemWallSouth, 0});
    w.statics.push_back({132, 138, 0, kItemWallPost, 0});
    w.statics.push_back({126, 130, 0, kItemLampPost, 0});
    w.statics.push_back({132, 134, 0, kItemFire, 0});
    w.statics.push_back({135, 134, 0, kItemBag, 0x0021});
    w.statics.push_back({136, 134, 0, kItemCoins, 0});
    return w;
}

}  // namespace

Cell World::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= kWorldSize) return {kLandOutside, 0};
    if (y >= kWorldSize) return {kLandWater, -5};
    return cells[y * kWorldSize + x];
}

const World& TheWorld() {
    static const World world = Build();
    return world;
}

}  // namespace datagen

// Tile data: the land and item tables of "tiledata.mul" (flags, height, name and the small
// per-tile numbers), their queries, and the staff update that writes a changed group back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace TileFlag {
enum : uint32_t {
    Background = 0x00000001,
    SeeThrough = 0x00000004,
    Translucent = 0x00000008,
    Impassable = 0x00000040,
    Wet = 0x00000080,
    Surface = 0x00000200,
    Bridge = 0x00000400,
    Stackable = 0x00000800,
    Internal = 0x00010000,
    Foliage = 0x00020000,
    PartialHue = 0x00040000,
    Map = 0x00100000,
    Container = 0x00200000,
    Wearable = 0x00400000,
    LightSource = 0x00800000,
    Animated = 0x01000000,
    Roof = 0x10000000,
    Door = 0x20000000,
    RisesBack = 0x40000000,
    RisesRight = 0x80000000,
};
}

struct LandTileData {
    uint32_t flags;
    uint16_t textureId;
    char name[21];
};

struct ItemTileData {
    uint32_t flags;
    uint8_t weight;
    uint8_t quality;
    uint32_t quantity;  // low 16 bits: default amount of a static object
    uint16_t animId;
    uint16_t hue;
    uint16_t lightId;
    uint8_t height;
    char name[21];
};

namespace TileData {

inline constexpr int kTiles = 16384;
inline constexpr int kGroups = 512;
inline constexpr int kGroupRecords = 32;
inline constexpr int kLandRecord = 26, kItemRecord = 37;
inline constexpr int kLandGroup = 4 + kGroupRecords * kLandRecord;   // 836
inline constexpr int kItemGroup = 4 + kGroupRecords * kItemRecord;   // 1188
inline constexpr int kItemSection = kGroups * kLandGroup;             // 428,032
inline constexpr int kFileSize = kItemSection + kGroups * kItemGroup;

// Zeroes both tables and fills them from the image of "tiledata.mul"; a short image fills
// what it holds. Returns false when the image holds less than both whole sections.
bool Load(const uint8_t* data, size_t size);
// Loads "tiledata.mul" through the file manager; a missing file leaves the tables zero.
bool LoadFile();
void Clear();

const LandTileData& Land(int id);  // ids outside 0-16383 give an empty entry
const ItemTileData& Item(int id);
uint32_t LandFlags(int id);
uint32_t ItemFlags(int id);
int ItemHeight(int id);
// Standing height on an item: z + height, or z + height / 2 on a bridge.
int StandingHeight(int id, int z);

// Item tiles that give light whatever their flags.
bool IsLightTileId(int id);
bool IsLightSource(int id);
// Light id of a static object of this tile (its quality byte); -1 when it gives no light.
int StaticLightId(int id);
// Light id while worn or held; -1 when above 99 (no light).
int WornLightId(int id);
// The name with " : amount" when the tile is stackable and the amount is above 1.
std::string DisplayName(int id, int amount);

// The foliage draw sets the translucent bit of an entry for the length of one draw.
void SetItemFlagsForDraw(int id, uint32_t flags);

// What a group write changed, so the caller can refresh the world.
struct GroupChange {
    bool rebuildLists = false;         // light-source or animated bits changed
    int imagesChanged[kGroupRecords];  // tile ids whose cached images must be dropped
    int imagesChangedCount = 0;
};
using GroupChangeHandler = void (*)(bool land, const GroupChange& change);
void SetGroupChangeHandler(GroupChangeHandler handler);

// The tile-data update (0x41): body after the 3-byte header holds the group number, the
// group header and 32 records, big-endian. Writes the group into memory and "tiledata.mul".
// Acted on only when the packet came from the configured editing server; false for a packet
// from elsewhere, one that is too short, or a group number of 1024 or more.
bool HandleUpdatePacket(const uint8_t* packet, size_t length, bool fromEditServer);

// Writers of one group: memory and file. Records are in file layout (little-endian).
bool SetItemTileData(int group, uint32_t groupHeader, const ItemTileData* records);
bool SetLandTileData(int group, uint32_t groupHeader, const LandTileData* records);

}  // namespace TileData

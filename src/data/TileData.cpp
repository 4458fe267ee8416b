// Loading, queries and staff updates of the tile-data tables.
#include "data/TileData.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "data/ByteReader.h"

namespace {

// Indexed by tile id: record r of group g sits at g × 32 + r.
LandTileData land[TileData::kTiles];
ItemTileData items[TileData::kTiles];
// Returned for ids outside the tables: zero flags and an empty name.
const LandTileData kNoLand{};
const ItemTileData kNoItem{};
TileData::GroupChangeHandler changeHandler = nullptr;

// Names are 20-byte fields. name[20] terminates a name that fills all 20 bytes, so the buffer must
// hold 21 chars.
void ReadName(ByteReader& in, char* name) {
    in.GetBytes(name, 20);
    name[20] = 0;
}

// A land record is 26 bytes: flags (4), texture id (2), name (20).
void ReadLand(ByteReader& in, LandTileData& t, bool bigEndian) {
    t.flags = bigEndian ? in.Get32BE() : in.Get32LE();
    t.textureId = bigEndian ? in.Get16BE() : in.Get16LE();
    ReadName(in, t.name);
}

// An item record is 37 bytes: 4 + 1 + 1 + 4 + 2 + 2 + 2 + 1 + 20.
void ReadItem(ByteReader& in, ItemTileData& t, bool bigEndian) {
    t.flags = bigEndian ? in.Get32BE() : in.Get32LE();
    t.weight = in.Get8();
    t.quality = in.Get8();
    t.quantity = bigEndian ? in.Get32BE() : in.Get32LE();
    t.animId = bigEndian ? in.Get16BE() : in.Get16LE();
    t.hue = bigEndian ? in.Get16BE() : in.Get16LE();
    t.lightId = bigEndian ? in.Get16BE() : in.Get16LE();
    t.height = in.Get8();
    ReadName(in, t.name);
}

// Little-endian writers that match the file layout read by Load.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Copies at most 20 chars and zero-pads the rest of the field.
void PutName(std::vector<uint8_t>& b, const char* name) {
    char padded[20] = {};
    std::memcpy(padded, name, strnlen(name, 20));
    b.insert(b.end(), padded, padded + 20);
}

// Mode "r+b" overwrites only the group's bytes in the existing file. A file that does not exist is
// not created; the write fails instead.
bool WriteGroup(const char* method, long offset, const std::vector<uint8_t>& bytes) {
    FILE* fp = FileManager::open("tiledata.mul", "r+b");
    if (!fp) {
        ZNReport::error("CObjectManager::%s: cannot open '%s'.\n", method, "tiledata.mul");
        return false;
    }
    bool ok = FileManager::seek(fp, offset, SEEK_SET) == 0 &&
              FileManager::write(bytes.data(), 1, bytes.size(), fp) == bytes.size();
    FileManager::close(fp);
    if (!ok) ZNReport::error("CObjectManager::%s: cannot write '%s'.\n", method, "tiledata.mul");
    return ok;
}

}  // namespace

namespace TileData {

void Clear() {
    std::memset(land, 0, sizeof land);
    std::memset(items, 0, sizeof items);
}

// The land section is read first, then the item section, each group preceded by a 4-byte header
// that is skipped. A record is kept only when it was read whole, and the loops stop once the
// reader is no longer ok, so a short image leaves the remaining entries zero.
bool Load(const uint8_t* data, size_t size) {
    Clear();
    ByteReader in(data, size);
    for (int g = 0; g < kGroups && in.ok(); ++g) {
        in.Skip(4);
        for (int r = 0; r < kGroupRecords && in.ok(); ++r) {
            LandTileData t{};
            ReadLand(in, t, false);
            if (in.ok()) land[g * kGroupRecords + r] = t;
        }
    }
    for (int g = 0; g < kGroups && in.ok(); ++g) {
        in.Skip(4);
        for (int r = 0; r < kGroupRecords && in.ok(); ++r) {
            ItemTileData t{};
            ReadItem(in, t, false);
            if (in.ok()) items[g * kGroupRecords + r] = t;
        }
    }
    return in.ok();
}

bool LoadFile() {
    std::vector<uint8_t> bytes;
    int n = FileManager::load("tiledata.mul", bytes);
    if (n <= 0) {
        Clear();
        ZNReport::error("CObjectManager::SetItemTileData: cannot open '%s'.\n", "tiledata.mul");
        return false;
    }
    // Even a short image returns true; only a warning is logged.
    if (!Load(bytes.data(), std::min(size_t(n), bytes.size())))
        ZNReport::warning("TileData::LoadFile: 'tiledata.mul' holds %d bytes of %d. the rest stays empty.\n", n,
                          kFileSize);
    return true;
}

const LandTileData& Land(int id) { return id >= 0 && id < kTiles ? land[id] : kNoLand; }
const ItemTileData& Item(int id) { return id >= 0 && id < kTiles ? items[id] : kNoItem; }
uint32_t LandFlags(int id) { return Land(id).flags; }
uint32_t ItemFlags(int id) { return Item(id).flags; }
int ItemHeight(int id) { return Item(id).height; }

int StandingHeight(int id, int z) {
    const ItemTileData& t = Item(id);
    // On a bridge, half the height counts. For example, height 10 at z 5 gives 10 on a bridge and
    // 15 otherwise.
    return z + ((t.flags & TileFlag::Bridge) ? t.height / 2 : t.height);
}

bool IsLightTileId(int id) { return (id >= 15874 && id <= 15883) || (id >= 14612 && id <= 14633); }
bool IsLightSource(int id) { return (ItemFlags(id) & TileFlag::LightSource) || IsLightTileId(id); }
// The quality byte serves as the light id.
int StaticLightId(int id) { return IsLightSource(id) ? Item(id).quality : -1; }

int WornLightId(int id) {
    int light = Item(id).lightId;
    // For example, a lightId of 100 gives -1, while 99 is kept.
    return light > 99 ? -1 : light;
}

std::string DisplayName(int id, int amount) {
    std::string name = Item(id).name;
    if ((ItemFlags(id) & TileFlag::Stackable) && amount > 1) name += " : " + std::to_string(amount);
    return name;
}

// Ids outside the table are ignored.
void SetItemFlagsForDraw(int id, uint32_t flags) {
    if (id >= 0 && id < kTiles) items[id].flags = flags;
}

void SetGroupChangeHandler(GroupChangeHandler handler) { changeHandler = handler; }

// records must hold 32 entries. The bytes built here are the 4-byte header plus 32 × 37, which
// equals kItemGroup (1188).
bool SetItemTileData(int group, uint32_t groupHeader, const ItemTileData* records) {
    if (group < 0 || group >= kGroups) return false;
    GroupChange change;
    std::vector<uint8_t> bytes;
    Put32(bytes, groupHeader);
    for (int r = 0; r < kGroupRecords; ++r) {
        int id = group * kGroupRecords + r;
        const ItemTileData& t = records[r];
        ItemTileData& old = items[id];
        // Only a change in the light-source or animated bits asks for the lists to be rebuilt.
        if ((old.flags ^ t.flags) & (TileFlag::LightSource | TileFlag::Animated)) change.rebuildLists = true;
        // A change in flags or hue queues the id for image dropping. There is at most one entry
        // per record, so the count never exceeds 32.
        if (old.flags != t.flags || old.hue != t.hue) change.imagesChanged[change.imagesChangedCount++] = id;
        old = t;
        // Terminates the name in memory even when the caller's buffer was not terminated.
        old.name[20] = 0;
        Put32(bytes, t.flags);
        bytes.push_back(t.weight);
        bytes.push_back(t.quality);
        Put32(bytes, t.quantity);
        Put16(bytes, t.animId);
        Put16(bytes, t.hue);
        Put16(bytes, t.lightId);
        bytes.push_back(t.height);
        PutName(bytes, old.name);
    }
    // The item section starts after all land groups. For example, group 2 is at 428,032 + 2 × 1188
    // = 430,408.
    bool ok = WriteGroup("SetItemTileData", long(kItemSection) + long(group) * kItemGroup, bytes);
    // The handler runs even when the file write failed, because memory has already changed.
    if (changeHandler) changeHandler(false, change);
    return ok;
}

bool SetLandTileData(int group, uint32_t groupHeader, const LandTileData* records) {
    if (group < 0 || group >= kGroups) return false;
    GroupChange change;
    std::vector<uint8_t> bytes;
    Put32(bytes, groupHeader);
    for (int r = 0; r < kGroupRecords; ++r) {
        int id = group * kGroupRecords + r;
        const LandTileData& t = records[r];
        // For land, only a texture change drops images. rebuildLists is never set for land.
        if (land[id].textureId != t.textureId) change.imagesChanged[change.imagesChangedCount++] = id;
        land[id] = t;
        land[id].name[20] = 0;
        Put32(bytes, t.flags);
        Put16(bytes, t.textureId);
        PutName(bytes, land[id].name);
    }
    // Land groups start at offset 0; for example, group 3 is at 3 × 836 = 2508.
    bool ok = WriteGroup("SetLandTileData", long(group) * kLandGroup, bytes);
    if (changeHandler) changeHandler(true, change);
    return ok;
}

bool HandleUpdatePacket(const uint8_t* packet, size_t length, bool fromEditServer) {
    if (!fromEditServer) {
        ZNReport::warning("TileData::HandleUpdatePacket: tile data update from a server that is not the editing "
                          "server. ignored.\n");
        return false;
    }
    ByteReader in(packet, length);
    in.Skip(3);
    uint32_t group = in.Get32BE();
    uint32_t header = in.Get32BE();
    // Group numbers 0-511 are land groups and 512-1023 are item groups, stored at group − 512. For
    // example, 600 writes item group 88.
    bool itemGroup = group >= uint32_t(kGroups);
    // The body must hold 1184 bytes for items or 832 for land. Any bytes beyond that are ignored.
    size_t need = size_t(kGroupRecords) * (itemGroup ? kItemRecord : kLandRecord);
    if (!in.ok() || group >= uint32_t(2 * kGroups) || in.left() < need) {
        ZNReport::warning("TileData::HandleUpdatePacket: group %u with %zu bytes refused.\n", group, length);
        return false;
    }
    if (itemGroup) {
        ItemTileData records[kGroupRecords] = {};
        // Fields are read big-endian from the packet; the setter writes them back little-endian.
        for (auto& t : records) ReadItem(in, t, true);
        return SetItemTileData(int(group) - kGroups, header, records);
    }
    LandTileData records[kGroupRecords] = {};
    for (auto& t : records) ReadLand(in, t, true);
    return SetLandTileData(int(group), header, records);
}

}  // namespace TileData

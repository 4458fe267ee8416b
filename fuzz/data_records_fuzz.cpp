// Arbitrary bytes as the data files: the input is cut into an index file, a content file,
// a map file, the version file and a staff packet, and every record reader runs over them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/AnimData.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "data/MapManager.h"
#include "data/StaffUpdates.h"
#include "data/TileData.h"

namespace {
// Takes a piece whose length is given by the next input byte (scaled).
std::vector<uint8_t> Piece(const uint8_t*& data, size_t& size, size_t scale) {
    if (size == 0) return {};
    size_t n = std::min<size_t>(size - 1, size_t(data[0]) * scale);
    std::vector<uint8_t> out(data + 1, data + 1 + n);
    data += 1 + n;
    size -= 1 + n;
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::vector<uint8_t>> files(DataFile::Count);
    files[DataFile::StaIdx] = Piece(data, size, 1);
    files[DataFile::Statics] = Piece(data, size, 2);
    files[DataFile::GumpIdx] = files[DataFile::StaIdx];
    files[DataFile::GumpArt] = files[DataFile::Statics];
    files[DataFile::Map] = Piece(data, size, 4);
    std::vector<uint8_t> verdata = Piece(data, size, 2);
    std::vector<uint8_t> rest(data, data + size);

    CDHDCache::Options o;
    o.useVerData = true;
    CDHDCache::setOptions(o);
    CDHDCache::InitInMemory(files, verdata);
    for (int n = -1; n < 24; ++n) {
        int32_t length = 0, extra = 0;
        const uint8_t* p = CDHDCache::GetCacheItem(DataFile::GumpIdx, DataFile::GumpArt, n, &length, &extra);
        if (p && length > 0) {
            volatile uint8_t sink = p[0] ^ p[length - 1];
            (void)sink;
        }
        if (const uint8_t* m = CDHDCache::GetItem(DataFile::Map, n)) {
            volatile uint8_t sink = m[0] ^ m[MapManager::kBlockBytes - 1];
            (void)sink;
        }
        MapManager::ReadStatics(n, nullptr, nullptr);
    }
    MapManager::GetLandZ(3, 5);
    MapManager::GetLandTile(17, 300);
    MapManager::GetCornerZ(7, 7);

    TileData::Load(rest.data(), rest.size());
    AnimData::Load(rest.data(), rest.size());
    AnimData::ApplyPatch(int(size % 4096), rest.data(), rest.size());
    StaffUpdates::HandleArtUpdate(rest.data(), rest.size(), false);
    TileData::HandleUpdatePacket(rest.data(), rest.size(), false);
    CDHDCache::shutdown();
    return 0;
}

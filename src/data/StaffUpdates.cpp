// Staff record updates: each packet's fields are checked against its length before the
// record is handed to the data cache.
#include "data/StaffUpdates.h"

#include <vector>

#include "core/ZNReport.h"
#include "data/ByteReader.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"

namespace {

// The handler stored by SetArtRefreshHandler. While it is null, a stored art record triggers no
// refresh.
StaffUpdates::ArtRefresh artRefresh = nullptr;

// Returns the flag it is given, so each handler can refuse a packet in one line. The refusal is
// logged with the handler's name in place of %s.
bool FromEditServer(bool fromEditServer, const char* method) {
    if (!fromEditServer)
        ZNReport::warning("StaffUpdates::%s: record update from a server that is not the editing server. ignored.\n",
                          method);
    return fromEditServer;
}

}  // namespace

namespace StaffUpdates {

void SetArtRefreshHandler(ArtRefresh handler) { artRefresh = handler; }

bool HandleArtUpdate(const uint8_t* packet, size_t length, bool fromEditServer) {
    if (!FromEditServer(fromEditServer, "HandleArtUpdate")) return false;
    ByteReader in(packet, length);
    // Skips the 3-byte header (the id and the length field). The art id, an extra value and a
    // marker follow, each big-endian, and the record bytes come after them.
    in.Skip(3);
    uint32_t artId = in.Get32BE();
    uint32_t extra = in.Get32BE();
    uint32_t marker = in.Get32BE();
    if (!in.ok()) {
        ZNReport::warning("StaffUpdates::HandleArtUpdate: packet of %zu bytes is too short.\n", length);
        return false;
    }
    if (artId > 65535) {
        platform::GetDialogs().MessageBox("Tried to update art less than 0 or greater then 65535.", "damn art bug",
                                          platform::BoxIcon::Error);
        return false;
    }
    const uint8_t* data = in.current();
    int64_t recordLength = 0;
    // A marker of 0xFFFFFFFF carries no record: recordLength stays 0, so the cache gets a null
    // pointer with length 0. Ids below 0x4000 have a fixed 2048-byte record. Other ids are sized
    // from their own head as first + 2 × height + 8; for example, first 4 and height 44 give 4 +
    // 88 + 8 = 100 bytes.
    if (marker != 0xFFFFFFFFu) {
        if (artId < 0x4000) {
            recordLength = 2048;
        } else {
            ByteReader head(data, in.left());
            uint32_t first = head.Get32LE();
            head.Skip(2);
            uint16_t height = head.Get16LE();
            // A head shorter than 8 bytes sets the length to -1 so that the check below refuses
            // it.
            if (!head.ok()) recordLength = -1;
            else recordLength = int64_t(first) + 2 * int64_t(height) + 8;
        }
        // The sum is taken in 64 bits, so a first value near 2^32 cannot wrap into a small length
        // that passes this check.
        if (recordLength < 0 || recordLength > int64_t(in.left())) {
            ZNReport::warning("StaffUpdates::HandleArtUpdate: art %u needs %lld bytes, the packet holds %zu. "
                              "ignored.\n",
                              artId, (long long)recordLength, in.left());
            return false;
        }
    }
    bool ok = CDHDCache::AddVersionedItem(DataFile::ArtIdx, DataFile::Art, int(artId), int32_t(extra),
                                          recordLength ? data : nullptr, int32_t(recordLength));
    // The refresh runs only after the cache accepted the record.
    if (ok && artRefresh) artRefresh(int(artId));
    return ok;
}

bool HandleMultiPatch(const uint8_t* packet, size_t length, bool fromEditServer) {
    if (!FromEditServer(fromEditServer, "HandleMultiPatch")) return false;
    ByteReader in(packet, length);
    in.Skip(3);
    uint32_t record = in.Get32BE();
    uint32_t extra = in.Get32BE();
    // Bounding record to INT32_MAX keeps int(record) non-negative.
    if (!in.ok() || record > uint32_t(INT32_MAX)) {
        ZNReport::warning("StaffUpdates::HandleMultiPatch: packet of %zu bytes refused.\n", length);
        return false;
    }
    // Each entry is 12 bytes: four 16-bit values and one 32-bit value. Any remainder is logged and
    // dropped.
    if (in.left() % 12)
        ZNReport::warning("StaffUpdates::HandleMultiPatch: %zu trailing bytes ignored.\n", in.left() % 12);
    size_t entries = in.left() / 12;
    std::vector<uint8_t> data;
    data.reserve(entries * 12);
    // Converts each entry from the packet's big-endian to little-endian, low byte first. For
    // example, the 16-bit value 0x1234 is stored as 34 12.
    for (size_t e = 0; e < entries; ++e) {
        for (int i = 0; i < 4; ++i) {
            uint16_t v = in.Get16BE();
            data.push_back(uint8_t(v));
            data.push_back(uint8_t(v >> 8));
        }
        uint32_t v = in.Get32BE();
        for (int i = 0; i < 4; ++i) data.push_back(uint8_t(v >> (8 * i)));
    }
    return CDHDCache::AddVersionedItem(DataFile::MultiIdx, DataFile::Multi, int(record), int32_t(extra), data.data(),
                                       int32_t(data.size()));
}

bool HandleSkillPatch(const uint8_t* packet, size_t length, bool fromEditServer) {
    if (!FromEditServer(fromEditServer, "HandleSkillPatch")) return false;
    ByteReader in(packet, length);
    in.Skip(3);
    // The skill record number is a single byte, so it is 0-255.
    int record = in.Get8();
    uint32_t extra = in.Get32BE();
    if (!in.ok()) {
        ZNReport::warning("StaffUpdates::HandleSkillPatch: packet of %zu bytes refused.\n", length);
        return false;
    }
    // The rest of the packet is the record. An empty rest passes a null pointer with length 0.
    return CDHDCache::AddVersionedItem(DataFile::SkillsIdx, DataFile::Skills, record, int32_t(extra),
                                       in.left() ? in.current() : nullptr, int32_t(in.left()));
}

}  // namespace StaffUpdates

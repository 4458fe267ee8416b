// The staff record updates that a client connected to a world-editing server receives:
// art (0x42), multi (0x92) and skill (0x94) records, written through
// CDHDCache::AddVersionedItem. Packets from any other connection are refused.
#pragma once
#include <cstddef>
#include <cstdint>

namespace StaffUpdates {

// Each takes the whole packet (id and length field included) and whether it arrived on the
// connection to the configured editing server. False when the packet is refused.
bool HandleArtUpdate(const uint8_t* packet, size_t length, bool fromEditServer);
bool HandleMultiPatch(const uint8_t* packet, size_t length, bool fromEditServer);
bool HandleSkillPatch(const uint8_t* packet, size_t length, bool fromEditServer);

// Called after an art record was stored so that the draw table can re-measure and redraw
// what shows it (land cells of that tile, or items of graphic art id − 0x4000).
using ArtRefresh = void (*)(int artId);
void SetArtRefreshHandler(ArtRefresh handler);

}  // namespace StaffUpdates

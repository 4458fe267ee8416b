// The packet-length table of the protocol: for every id 0x00..0xCC the total length of the
// packet or the variable-length mark, and whether the client handles the id when a server
// sends it.
#pragma once
#include <array>
#include <cstdint>

namespace PacketTable {

constexpr int kIdCount = 0xCD;  // ids 0x00..0xCC; anything above is outside the protocol
constexpr uint16_t kVariable = 0x8000;
constexpr int kIdPauseResume = 0x33;

// Table entry for the id (kVariable for variable length); ids must be below kIdCount.
extern const uint16_t kLength[kIdCount];

inline bool IsKnownId(int id) { return id >= 0 && id < kIdCount; }
inline bool IsVariable(int id) { return kLength[id] == kVariable; }
// Per-id flags, indexed by any byte value.
enum : uint8_t { kFlagIncoming = 1, kFlagIgnored = 2, kFlagSideConnection = 4 };
extern const std::array<uint8_t, 256> kFlags;

// The client handles this id when a server sends it (direction "in").
inline bool IsIncoming(uint8_t id) { return kFlags[id] & kFlagIncoming; }
// The id is read and deliberately ignored.
inline bool IsReadAndIgnored(uint8_t id) { return kFlags[id] & kFlagIgnored; }
// The ids an additional shard connection (not the main one) may deliver.
inline bool IsAllowedOnSideConnection(uint8_t id) { return kFlags[id] & kFlagSideConnection; }

}  // namespace PacketTable

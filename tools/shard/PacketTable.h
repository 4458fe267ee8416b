// The packet-length table and the framing of the client's requests by it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace shard {

constexpr uint16_t kVariableLength = 0x8000;
constexpr int kPacketIdCount = 0xCD;  // ids 0x00..0xCC
// Largest variable request the shard accepts; a client never sends one this big.
constexpr size_t kMaxRequestLength = 0x4000;

// Total length of a fixed-length id, kVariableLength for a variable one, 0 outside the table.
uint16_t PacketLength(uint8_t id);
// Whether the client sends this id (directions "out" and "in and out").
bool IsClientRequest(uint8_t id);

enum class FrameStatus { Complete, Incomplete, Malformed };

struct FrameResult {
    FrameStatus status;
    size_t length;       // total packet length when Complete
    const char* reason;  // what was wrong when Malformed
};

// Cuts the first request out of data[0..size): by the table for a fixed id, by the
// big-endian length at bytes 1-2 for a variable one. Ids outside the table, ids the
// client never sends and variable lengths below 3 or above kMaxRequestLength are
// malformed.
FrameResult FrameRequest(const uint8_t* data, size_t size);

}  // namespace shard

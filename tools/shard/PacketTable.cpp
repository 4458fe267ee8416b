// The packet-length table (ids 0x00..0xCC) and request framing.
#include "PacketTable.h"

namespace shard {

namespace {

// V marks a variable-length id in the table; its value is kVariableLength, not a length.
constexpr uint16_t V = kVariableLength;

// Twelve ids per row, from 0x00.
constexpr uint16_t kLengths[kPacketIdCount] = {
    104, 5, 7, V, 2, 5, 5, 7, 14, 5, 11, 266,              // 0x00
    V, 3, V, 61, 215, V, V, 10, 6, 9, 1, V,                // 0x0C
    V, V, V, 37, V, 5, 4, 8, 19, 8, 3, 26,                 // 0x18
    7, 20, 5, 2, 5, 1, 5, 2, 2, 17, 15, 10,                // 0x24
    5, 1, 2, 2, 10, 653, V, 8, 7, 9, V, V,                 // 0x30
    V, 2, 37, V, 201, V, V, 553, 713, 5, V, 11,            // 0x3C
    73, 93, 5, 9, V, V, 6, 2, V, V, V, 2,                  // 0x48
    12, 1, 11, 110, 106, V, V, 4, 2, 73, V, 49,            // 0x54
    5, 9, 15, 13, 1, 4, V, 21, V, V, 3, 9,                 // 0x60
    19, 3, 14, V, 28, V, 5, 2, V, 35, 16, 17,              // 0x6C
    V, 9, V, 2, V, 13, 2, V, 62, V, 2, 39,                 // 0x78
    69, 2, V, V, 66, V, V, V, 11, V, V, V,                 // 0x84
    19, 65, V, 99, V, 9, V, 2, V, 26, V, 258,              // 0x90
    309, 51, V, V, 3, 9, 9, 9, 149, V, V, 4,               // 0x9C
    V, V, 5, V, V, V, V, 13, V, V, V, V,                   // 0xA8
    V, 64, 9, V, V, 3, 6, 9, 3, V, V, V,                   // 0xB4
    36, V, V, V, 6, 203, 1, 49, 2, 6, 6, 7,                // 0xC0
    V,                                                     // 0xCC
};

// Ids a client may send; FrameRequest rejects any id missing here even when the length table has
// an entry for it.
constexpr uint8_t kClientRequests[] = {
    0x00, 0x01, 0x02, 0x03, 0x05, 0x06, 0x07, 0x08, 0x09, 0x12, 0x13, 0x22, 0x2C,
    0x34, 0x3A, 0x3B, 0x56, 0x5D, 0x66, 0x6C, 0x6F, 0x71, 0x72, 0x73, 0x75, 0x7D,
    0x80, 0x83, 0x91, 0x93, 0x95, 0x98, 0x9A, 0x9B, 0x9F, 0xA0, 0xA4, 0xA7, 0xAC,
    0xAD, 0xB1, 0xB3, 0xB5, 0xB6, 0xB8, 0xBB, 0xBD, 0xBE, 0xBF, 0xC2, 0xC5,
};

}  // namespace

// No table entry is 0, so 0 comes only from an id of 0xCD or above.
uint16_t PacketLength(uint8_t id) {
    return id < kPacketIdCount ? kLengths[id] : 0;
}

// A linear scan of kClientRequests.
bool IsClientRequest(uint8_t id) {
    for (uint8_t r : kClientRequests)
        if (r == id) return true;
    return false;
}

// Waits only for the bytes it needs to judge: one for the id, three for a variable header, then
// the whole length. Example: 0x73 has entry 2, so one byte is Incomplete and two are Complete;
// 0x3B is variable, so 3B 00 10 with 16 bytes buffered is Complete with length 16.
FrameResult FrameRequest(const uint8_t* data, size_t size) {
    if (size == 0) return {FrameStatus::Incomplete, 0, nullptr};
    uint8_t id = data[0];
    uint16_t entry = PacketLength(id);
    if (entry == 0) return {FrameStatus::Malformed, 0, "packet id outside the table"};
    // The id checks come before any length check, so a bad id is reported with only one byte
    // buffered.
    if (!IsClientRequest(id)) return {FrameStatus::Malformed, 0, "packet id that a client does not send"};
    size_t length = entry;
    if (entry == kVariableLength) {
        if (size < 3) return {FrameStatus::Incomplete, 0, nullptr};
        length = static_cast<size_t>(data[1]) << 8 | data[2];
        // A declared length counts the id and both length bytes, so anything under 3 cannot hold
        // its own header.
        if (length < 3) return {FrameStatus::Malformed, 0, "variable length below its header"};
        if (length > kMaxRequestLength) return {FrameStatus::Malformed, 0, "variable length too large"};
    }
    if (size < length) return {FrameStatus::Incomplete, 0, nullptr};
    return {FrameStatus::Complete, length, nullptr};
}

}  // namespace shard

// The prefix code of the game stream and the shard's encoder for it.
#pragma once

#include "PacketWriter.h"

#include <cstdint>

namespace shard {

struct PrefixCode {
    uint8_t bits;    // code length, 2..11
    uint16_t value;  // the code, written most significant bit first
};

constexpr int kEndOfPacketSymbol = 256;
// Codes of the bytes 0..255 and of the end-of-packet symbol.
extern const PrefixCode kStreamCode[257];

// Appends the coded form of one packet to out: the code of every byte, the code of the
// end-of-packet symbol, then zero bits up to the next byte boundary.
void CompressPacket(const uint8_t* data, size_t length, Bytes& out);

}  // namespace shard

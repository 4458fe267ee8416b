// The transforms between the packet layer and the sockets: the prefix code of the
// compressed stream that game servers send, and the keystream applied to bytes sent to an
// editing server.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/NetSettings.h"

namespace StreamCodec {

constexpr int kSymbolCount = 257;  // the bytes 0..255 and the end-of-packet symbol
constexpr int kEndOfPacket = 256;
constexpr int kMaxCodeLength = 11;

struct Code {
    uint8_t length;  // bits
    uint16_t value;  // the code's bits, most significant first
};
// The code of every symbol of the received stream.
extern const Code kServerCode[kSymbolCount];

// Decoding state carried from one pass to the next: the bit position (0..7) of the first
// undecoded bit in the first unconsumed byte.
struct DecodeResult {
    size_t consumed;  // whole input bytes fully used
    size_t produced;  // bytes appended to the output
};

// Decodes input starting at bit *bitPos of in[0] (bits most significant first) into out,
// appending at most outRoom bytes. Stops at the end of the input (a code cut off there is
// left whole, to be decoded again when the rest has arrived) or when the output is full.
// On return *bitPos is the bit position within in[consumed].
DecodeResult Decode(const uint8_t* in, size_t inLen, unsigned* bitPos, uint8_t* out, size_t outRoom);

// The keystream of an editing-server connection: returns the key byte for the next output
// byte and advances the state (k0, k1).
inline uint8_t KeystreamNext(uint32_t& k0, uint32_t& k1, const KeystreamConstants& m) {
    uint8_t key = uint8_t(k0);
    uint32_t t = ((k1 >> 1) | (k0 << 31)) ^ m.m1;
    uint32_t n1 = ((t >> 1) | (k0 << 31)) ^ m.m2;
    uint32_t n0 = ((k0 >> 1) | (k1 << 31)) ^ m.m3;
    k0 = n0;
    k1 = n1;
    return key;
}

// XORs n bytes with the keystream in place.
void ApplyKeystream(uint8_t* bytes, size_t n, uint32_t& k0, uint32_t& k1, const KeystreamConstants& m);

}  // namespace StreamCodec

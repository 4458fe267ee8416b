// The stream code table and the encoder, checked against a bit-by-bit decoder.
#include "Compressor.h"
#include "ShardTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace shardtest {
namespace {

TEST(StreamCode, IsCompleteAndPrefixFree) {
    // Complete: the code lengths fill the code space exactly (sum of 2^-len is 1).
    uint64_t space = 0;
    for (const shard::PrefixCode& c : shard::kStreamCode) {
        // Lengths run from 2 to 11 bits, and each value must fit in its own length.
        ASSERT_GE(c.bits, 2);
        ASSERT_LE(c.bits, 11);
        ASSERT_LT(c.value, 1u << c.bits);
        // Each code claims 2^(11-len) of the 2048 slots of the 11-bit space, so a 2-bit code takes
        // 512 slots and an 11-bit code takes one.
        space += 1u << (11 - c.bits);
    }
    EXPECT_EQ(space, 1u << 11);
    // Prefix-free: no code starts another.
    for (int a = 0; a <= shard::kEndOfPacketSymbol; ++a)
        for (int b = 0; b <= shard::kEndOfPacketSymbol; ++b) {
            const auto& x = shard::kStreamCode[a];
            const auto& y = shard::kStreamCode[b];
            if (a == b || x.bits > y.bits) continue;
            // Shifting the longer code right by the length gap leaves its first x.bits bits, and
            // equality would make x a prefix of y; pairs of equal length are checked in both
            // orders.
            EXPECT_NE(x.value, y.value >> (y.bits - x.bits)) << a << " prefixes " << b;
        }
}

TEST(StreamCode, SpotEntries) {
    struct Entry { int symbol, bits, value; };
    const Entry entries[] = {{0, 2, 0}, {1, 5, 31}, {64, 5, 10}, {126, 10, 927}, {166, 11, 942},
                             {255, 7, 98}, {256, 4, 13}};
    for (const Entry& e : entries) {
        EXPECT_EQ(shard::kStreamCode[e.symbol].bits, e.bits) << e.symbol;
        EXPECT_EQ(shard::kStreamCode[e.symbol].value, e.value) << e.symbol;
    }
}

TEST(StreamEncoder, CodesThenEndThenPadding) {
    Bytes out;
    const uint8_t zero = 0x00;
    shard::CompressPacket(&zero, 1, out);
    // From the table, byte 0 is the 2-bit code 00 and the end symbol 256 is the 4-bit value 13
    // (1101); these six bits are padded with zeros to one byte, 00110100.
    EXPECT_EQ(out, Bytes({0x34}));  // 00 + 1101 + 00 padding
    out.clear();
    const uint8_t complete = 0x55;
    shard::CompressPacket(&complete, 1, out);
    EXPECT_EQ(out, Bytes({0x44, 0x68}));  // 010001000 + 1101 + 000
}

TEST(StreamDecoderTest, SixteenZeroBitsAreEightZeroBytes) {
    StreamDecoder d;
    Bytes raw = {0x00, 0x00}, out;
    d.Decode(raw, out);
    // Byte 0's code is two zero bits, so 16 zero bits decode to eight zero bytes.
    EXPECT_EQ(out, Bytes(8, 0x00));
}

TEST(StreamEncoder, RoundTripInPiecesOfAnySize) {
    std::mt19937 rng(7);
    std::vector<Bytes> packets;
    Bytes every(256);
    for (int i = 0; i < 256; ++i) every[i] = static_cast<uint8_t>(i);
    packets.push_back(every);
    for (int n = 0; n < 40; ++n) {
        Bytes p(1 + rng() % 300);
        for (auto& b : p) b = static_cast<uint8_t>(rng());
        packets.push_back(p);
    }
    Bytes stream, expected;
    for (const Bytes& p : packets) {
        shard::CompressPacket(p.data(), p.size(), stream);
        expected.insert(expected.end(), p.begin(), p.end());
    }
    // raw grows by one slice at a time and Decode runs after each slice, so a code split across
    // calls must be picked up again; the expected output is all packets joined, with no boundary
    // between them.
    for (size_t piece : {size_t{1}, size_t{3}, size_t{64}, stream.size()}) {
        StreamDecoder d;
        Bytes raw, out;
        for (size_t at = 0; at < stream.size(); at += piece) {
            raw.insert(raw.end(), stream.begin() + at, stream.begin() + std::min(stream.size(), at + piece));
            d.Decode(raw, out);
        }
        EXPECT_EQ(out, expected) << "pieces of " << piece;
    }
}

}  // namespace
}  // namespace shardtest

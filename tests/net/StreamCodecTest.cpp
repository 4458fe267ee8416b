// The compressed server stream against the test's own compressor and bit-by-bit decoder,
// and the editing-server keystream.
#include <random>

#include "NetTestSupport.h"
#include "ServerSide.h"
#include "net/StreamCodec.h"

using nettest::NetTest;

namespace {

// Sizes the output at one byte per input bit, which is enough as long as every code is at least
// one bit long. Decoding starts at bit 0 and the final bit offset is dropped, so a code cut off at
// the end of the data yields nothing.
std::vector<uint8_t> decodeAll(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out(in.size() * 8);
    unsigned bit = 0;
    StreamCodec::DecodeResult r = StreamCodec::Decode(in.data(), in.size(), &bit, out.data(), out.size());
    out.resize(r.produced);
    return out;
}

// When skewed, about half the bytes are forced to 0, so the short code for 0 shows up often;
// otherwise every byte is uniform.
std::vector<uint8_t> randomBytes(std::mt19937& rng, size_t n, bool skewed) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = skewed && rng() % 2 ? 0 : uint8_t(rng());
    return v;
}

// The index is streamed on failure, so a mismatch names the symbol it is in.
TEST(StreamCodecTest, ClientTableMatchesTheServerTable) {
    for (int s = 0; s < StreamCodec::kSymbolCount; ++s) {
        EXPECT_EQ(StreamCodec::kServerCode[s].length, serverside::kCodeTable[s].length) << s;
        EXPECT_EQ(StreamCodec::kServerCode[s].value, serverside::kCodeTable[s].value) << s;
    }
}

// Symbol 0 has the 2-bit code 00, so 16 zero bits give exactly 8 zero bytes.
TEST(StreamCodecTest, SixteenZeroBitsAreEightZeroBytes) {
    EXPECT_EQ(decodeAll({0x00, 0x00}), std::vector<uint8_t>(8, 0));
}

TEST(StreamCodecTest, CompressedPacketsDecodeToThemselves) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> plain, stream;
        // 1 to 20 packets of 1 to 80 bytes each, and odd rounds are skewed; CompressPacket
        // appends, so the stream is the packets' codes one after another.
        int packets = 1 + int(rng() % 20);
        for (int i = 0; i < packets; ++i) {
            auto p = randomBytes(rng, 1 + rng() % 80, round % 2);
            plain.insert(plain.end(), p.begin(), p.end());
            serverside::CompressPacket(p, stream);
        }
        ASSERT_EQ(decodeAll(stream), plain) << "round " << round;
    }
}

TEST(StreamCodecTest, ArbitraryBitsDecodeLikeTheBitByBitDecoder) {
    // Any bit sequence is a stream; the table-driven decoder must produce and consume
    // exactly what the one-bit-at-a-time reference does, up to a code cut off at the end.
    std::mt19937 rng(11);
    for (int round = 0; round < 500; ++round) {
        auto in = randomBytes(rng, rng() % 300, round % 3 == 0);
        std::vector<uint8_t> expected;
        // stopBit is the bit position where the reference ran out of whole codes.
        size_t stopBit = serverside::ReferenceDecode(in, expected);
        std::vector<uint8_t> out(in.size() * 8);
        unsigned bit = 0;
        StreamCodec::DecodeResult r = StreamCodec::Decode(in.data(), in.size(), &bit, out.data(), out.size());
        out.resize(r.produced);
        ASSERT_EQ(out, expected) << "round " << round;
        // Whole bytes consumed plus the bit offset into the next byte must land on the reference's
        // stop position.
        ASSERT_EQ(r.consumed * 8 + bit, stopBit) << "round " << round;
    }
}

TEST(StreamCodecTest, CodeCutByTheEndOfDataIsDecodedOnTheNextPass) {
    // Byte 255 has the 7-bit code 1100010; with symbol 0 (00) before it the code
    // straddles the byte boundary.
    auto stream = serverside::Compress({0x00, 0xFF, 0x00, 0xFF});
    std::vector<uint8_t> out(64);
    unsigned bit = 0;
    // Only the first byte is offered: 00 decodes to one 0, and the remaining 6 bits cannot finish
    // the 7-bit code. No byte counts as consumed and bit is left at 2.
    StreamCodec::DecodeResult r = StreamCodec::Decode(stream.data(), 1, &bit, out.data(), out.size());
    EXPECT_EQ(r.produced, 1u);  // 00, then 6 bits of the 7-bit code: stays
    EXPECT_EQ(r.consumed, 0u);
    EXPECT_EQ(bit, 2u);
    // The second pass starts again at byte 0 with bit = 2 and writes after the byte already
    // produced.
    r = StreamCodec::Decode(stream.data(), stream.size(), &bit, out.data() + 1, out.size() - 1);
    out.resize(1 + r.produced);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0xFF, 0x00, 0xFF}));
    EXPECT_EQ(r.consumed, stream.size());
    EXPECT_EQ(bit, 0u);
}

TEST(StreamCodecTest, FullOutputStopsDecodingAndResumesWhereItStopped) {
    std::mt19937 rng(3);
    auto plain = randomBytes(rng, 1000, true);
    auto stream = serverside::Compress(plain);
    std::vector<uint8_t> out;
    unsigned bit = 0;
    size_t pos = 0;
    // A 7-byte output stops decoding many times mid-stream, often inside a byte.
    uint8_t room[7];
    while (pos < stream.size()) {
        StreamCodec::DecodeResult r = StreamCodec::Decode(stream.data() + pos, stream.size() - pos, &bit, room, sizeof room);
        ASSERT_LE(r.produced, sizeof room);
        out.insert(out.end(), room, room + r.produced);
        // Only whole bytes move pos; the offset inside the current byte travels in bit.
        pos += r.consumed;
        // Stops the loop if a call makes no progress, so a stall fails the comparison instead of
        // hanging.
        if (r.produced == 0 && r.consumed == 0) break;
    }
    EXPECT_EQ(out, plain);
}

class CompressedFramingTest : public NetTest {};

TEST_F(CompressedFramingTest, EverySplitPointOfTheCompressedStreamGivesTheSamePackets) {
    RecordAll();
    std::vector<std::vector<uint8_t>> packets = {
        serverside::Packet(0x1D, false).U32(0x40000001).Bytes(),
        {0x55},
        serverside::Packet(0x1C, true).U32(2).Text("split me", 30).Bytes(),
        serverside::Packet(0x4F, false).U8(0xFF).Bytes(),
        serverside::Packet(0xA1, false).U32(3).U16(100).U16(90).Bytes(),
    };
    std::vector<uint8_t> stream;
    // Each packet is compressed on its own first, and then all of them once more as a single unit,
    // so 2 × 5 packets are expected.
    for (auto& p : packets) serverside::CompressPacket(p, stream);
    // Codes of several packets in one unit too: the end-of-packet code aligns, framing
    // still follows the lengths.
    std::vector<uint8_t> joined;
    for (auto& p : packets) joined.insert(joined.end(), p.begin(), p.end());
    serverside::CompressPacket(joined, stream);
    // cut runs from 0 to stream.size() inclusive, so an empty first part and an empty second part
    // are both tried.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        seen.packets.clear();
        CClientSock s;
        // compressedFlag = 1 makes the socket decode what it receives before framing it.
        s.compressedFlag = 1;
        ConnectionList::mainSocket = &s;
        s.ReceiveBytes(stream.data(), cut);
        s.ProcessReceived();
        s.ReceiveBytes(stream.data() + cut, stream.size() - cut);
        s.ProcessReceived();
        ASSERT_EQ(seen.packets.size(), 2 * packets.size()) << "cut at " << cut;
        // The second half of seen repeats the first, which is why the index is taken modulo the
        // packet count.
        for (size_t i = 0; i < seen.packets.size(); ++i) ASSERT_EQ(seen.packets[i], packets[i % packets.size()]);
        // Both the raw and the decoded buffers must be drained after every cut.
        EXPECT_EQ(s.RawLength(), 0u);
        EXPECT_EQ(s.DecodedLength(), 0u);
    }
    ConnectionList::mainSocket = nullptr;
}

TEST_F(CompressedFramingTest, BytesBehindTheRelayOnTheSameConnectionAreDecoded) {
    RecordAll();
    // The relay handler switches the connection to the compressed stream.
    PacketManager::RegisterHandler(0x8C, [](void*, CClientSock& from, CPacketReader&) { from.compressedFlag = 1; });
    CClientSock s;
    ConnectionList::mainSocket = &s;
    // The 0x8C packet is plain, and the compressed packet is appended to the same buffer right
    // after it.
    std::vector<uint8_t> stream = serverside::Packet(0x8C, false).U32(0x7F000001).U16(2593).U32(0xC0FFEE).Bytes();
    auto after = serverside::Packet(0xA9, true).U8(1).Fill(20, 0).Bytes();
    serverside::CompressPacket(after, stream);
    s.ReceiveBytes(stream.data(), stream.size());
    s.ProcessReceived();
    EXPECT_EQ(seen.packets, std::vector<std::vector<uint8_t>>{after});
    EXPECT_EQ(s.RawLength(), 0u);
    ConnectionList::mainSocket = nullptr;
}

TEST(KeystreamTest, FirstKeyBytesFollowTheStateSteps) {
    KeystreamConstants m{0x11111111, 0x22222222, 0x000000F0};
    uint32_t k0 = 0, k1 = 0;
    uint8_t bytes[3] = {0x10, 0x20, 0x30};
    // XORs the bytes in place and advances k0 and k1.
    StreamCodec::ApplyKeystream(bytes, 3, k0, k1, m);
    EXPECT_EQ(bytes[0], 0x10);         // K0 starts at 0
    EXPECT_EQ(bytes[1], 0x20 ^ 0xF0);  // then M3
    EXPECT_EQ(bytes[2], 0x30 ^ 0x88);  // then (M3 >> 1) ^ M3 in its low byte
    // The same state sequence undoes it.
    uint32_t j0 = 0, j1 = 0;
    // A fresh zeroed state replays the same keystream, and XOR with it restores the bytes.
    StreamCodec::ApplyKeystream(bytes, 3, j0, j1, m);
    EXPECT_EQ(bytes[0], 0x10);
    EXPECT_EQ(bytes[1], 0x20);
    EXPECT_EQ(bytes[2], 0x30);
}

}  // namespace

// Framing of received bytes into packets, pause and resume, dispatch and protocol errors.
#include <cstring>

#include "NetTestSupport.h"
#include "ServerSide.h"

using nettest::NetTest;
using serverside::Packet;

namespace {

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A small mix of fixed, variable and one-byte packets that the client receives.
std::vector<std::vector<uint8_t>> samplePackets() {
    return {
        Packet(0x1D, false).U32(0x40001234).Bytes(),                             // delete object, 5
        Packet(0x1C, true).U32(1).U16(0x190).U8(0).U16(0x3B2).U16(3).Text("Name", 30).Text("Hello", 6).Bytes(),
        Packet(0x55, false).Bytes(),                                              // login complete, 1
        Packet(0x4F, false).U8(9).Bytes(),                                        // light level, 2
        Packet(0xCC, true).U32(7).Fill(20, 0x41).Bytes(),                         // variable 0xCC
        Packet(0x29, false).Bytes(),                                              // drop accepted, 1
        Packet(0x1B, false).U32(0x1234).Fill(32, 1).Bytes(),                      // 37
    };
}

class FramingTest : public NetTest {
protected:
    void feed(CClientSock& s, const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(s.ReceiveBytes(bytes.data(), bytes.size()), bytes.size());
        s.ProcessReceived();
    }
};

TEST_F(FramingTest, EverySplitPointOfAStreamGivesTheSamePackets) {
    RecordAll();
    auto packets = samplePackets();
    std::vector<uint8_t> stream;
    for (auto& p : packets) stream.insert(stream.end(), p.begin(), p.end());
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        seen.packets.clear();
        CClientSock s;
        feed(s, std::vector<uint8_t>(stream.begin(), stream.begin() + long(cut)));
        feed(s, std::vector<uint8_t>(stream.begin() + long(cut), stream.end()));
        ASSERT_EQ(seen.packets, packets) << "cut at " << cut;
        EXPECT_EQ(s.RawLength(), 0u);
    }
}

TEST_F(FramingTest, VariablePacketWaitsForItsWholeLength) {
    RecordAll();
    CClientSock s;
    auto p = Packet(0xCC, true).Fill(40, 7).Bytes();
    feed(s, std::vector<uint8_t>(p.begin(), p.begin() + 2));  // id and half the length field
    feed(s, std::vector<uint8_t>(p.begin() + 2, p.begin() + 20));
    EXPECT_TRUE(seen.packets.empty());
    EXPECT_EQ(s.RawLength(), 20u);
    feed(s, std::vector<uint8_t>(p.begin() + 20, p.end()));
    ASSERT_EQ(seen.packets.size(), 1u);
    EXPECT_EQ(seen.packets[0], p);
}

TEST_F(FramingTest, OneBytePacketAtTheEndIsDispatchedAtOnce) {
    RecordAll();
    CClientSock s;
    feed(s, {0x55});
    EXPECT_EQ(seen.Ids(), std::vector<uint8_t>{0x55});
}

TEST_F(FramingTest, PausedPacketsAreHandledInOrderAfterTheResume) {
    RecordAll();
    CClientSock s;
    auto a = Packet(0x1D, false).U32(1).Bytes();
    auto b = Packet(0x1C, true).Fill(10, 2).Bytes();
    auto c = Packet(0x29, false).Bytes();
    auto after = Packet(0x4F, false).U8(3).Bytes();
    feed(s, concat({{0x33, 0x01}, a, b}));
    EXPECT_TRUE(s.IsPaused());
    EXPECT_TRUE(seen.packets.empty());
    EXPECT_EQ(s.HeldBackLength(), a.size() + b.size());
    // A second pause while paused is dropped; the pause goes on.
    feed(s, concat({{0x33, 0x05}, c}));
    EXPECT_TRUE(seen.packets.empty());
    EXPECT_EQ(s.QueuedCount(), 3u);
    feed(s, concat({{0x33, 0x00}, after}));
    EXPECT_FALSE(s.IsPaused());
    EXPECT_EQ(seen.packets, (std::vector<std::vector<uint8_t>>{a, b, c, after}));
    EXPECT_EQ(s.RawLength(), 0u);
    EXPECT_EQ(s.HeldBackLength(), 0u);
}

TEST_F(FramingTest, PacketThatCannotFitBehindTheHeldBackOnesEndsThePause) {
    RecordAll();
    CClientSock s;
    feed(s, {0x33, 0x01});
    // 60000 bytes of small queued packets, then a 10000-byte packet that cannot fit behind.
    std::vector<uint8_t> held;
    auto small = Packet(0x1C, true).Fill(597).Bytes();  // 600 bytes
    for (int i = 0; i < 100; ++i) held.insert(held.end(), small.begin(), small.end());
    feed(s, held);
    EXPECT_TRUE(seen.packets.empty());
    auto big = Packet(0x1C, true).Fill(9997, 9).Bytes();
    feed(s, std::vector<uint8_t>(big.begin(), big.begin() + 5000));
    EXPECT_FALSE(s.IsPaused());
    EXPECT_EQ(seen.packets.size(), 100u);
    EXPECT_EQ(s.RawLength(), 5000u);
    feed(s, std::vector<uint8_t>(big.begin() + 5000, big.end()));
    ASSERT_EQ(seen.packets.size(), 101u);
    EXPECT_EQ(seen.packets.back(), big);
}

TEST_F(FramingTest, PacketTheClientOnlySendsShowsTheUnknownPacketMessage) {
    RecordAll();
    CClientSock s;
    feed(s, concat({Packet(0x4F, false).U8(1).Bytes(), Packet(0x05, false).U32(9).Bytes(), {0x55}}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Unknown Packet: 5 (last packet 79)");
    EXPECT_EQ(dialogs.boxes[0].caption, "Oops");
    // Framing went on with the table length of 0x05.
    EXPECT_EQ(seen.Ids(), (std::vector<uint8_t>{0x4F, 0x55}));
    EXPECT_EQ(PacketManager::LastPacketId(), 0x55);
}

TEST_F(FramingTest, ProtocolErrorsCloseTheConnectionAndTakeTheLostPath) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"id above the table", {0xCD, 0, 0, 0}},
        {"id 0xFF", {0xFF}},
        {"variable length 0", {0x1C, 0x00, 0x00, 1, 2, 3}},
        {"variable length 2", {0xCC, 0x00, 0x02, 1, 2, 3}},
    };
    RecordAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionList::Reset();
        ConnectionList::connectionExpected = true;
        hooks.lostShown = 0;
        dialogs.trace.clear();
        CClientSock* s = ConnectionList::CreateSocket();
        ConnectionList::mainSocket = s;
        ConnectionList::AddRecord("", s);
        auto bytes = concat({{0x55}, c.bytes, {0x29}});
        s->ReceiveBytes(bytes.data(), bytes.size());
        seen.packets.clear();
        s->ProcessReceived();
        EXPECT_EQ(seen.Ids(), std::vector<uint8_t>{0x55});  // nothing after the bad packet
        EXPECT_TRUE(TraceContains("CClientSock::Frame:"));
        EXPECT_TRUE(ConnectionList::Records().empty());
        EXPECT_EQ(hooks.lostShown, 1);
    }
}

TEST_F(FramingTest, HandlerThatReadsPastThePacketIsReported) {
    static bool sawZero = false;
    PacketManager::RegisterHandler(0x4F, [](void*, CClientSock&, CPacketReader& r) {
        r.Get8();
        sawZero = r.Get32() == 0;  // past the end: zeros, and the failed state
    });
    CClientSock s;
    feed(s, {0x4F, 0x10});
    EXPECT_TRUE(sawZero);
    EXPECT_TRUE(TraceContains("PacketManager::Handle: packet 0x4F of 2 bytes is shorter than its fields"));
}

TEST_F(FramingTest, SideConnectionDeliversOnlyItsSessionPackets) {
    RecordAll();
    CClientSock main, side;
    ConnectionList::mainSocket = &main;
    side.compressedFlag = 1;
    std::vector<uint8_t> stream =
        concat({Packet(0x1B, false).Fill(36).Bytes(), Packet(0x1D, false).U32(5).Bytes(), Packet(0x73, false).U8(0).Bytes()});
    std::vector<uint8_t> compressed;
    serverside::CompressPacket(stream, compressed);
    side.ReceiveBytes(compressed.data(), compressed.size());
    side.ProcessReceived();
    EXPECT_EQ(seen.Ids(), (std::vector<uint8_t>{0x1B, 0x73}));
    ConnectionList::mainSocket = nullptr;
}

TEST_F(FramingTest, ReceiveStatisticsCountEveryPacket) {
    RecordAll();
    CClientSock s;
    feed(s, concat({{0x55}, {0x55}, Packet(0x1C, true).Fill(7).Bytes()}));
    EXPECT_EQ(s.receiveStats.count[0x55], 2u);
    EXPECT_EQ(s.receiveStats.bytes[0x1C], 10u);
    EXPECT_EQ(s.receiveStats.TotalPackets(), 3u);
    EXPECT_EQ(s.receiveStats.TotalBytes(), 12u);
    EXPECT_EQ(s.receiveStats.firstTick, clock.TickCount());
}

TEST(ByteRateMeterTest, AveragesOverTheWindowAndForgetsOldSlots) {
    ByteRateMeter meter;
    meter.Add(0, 4000);
    meter.Add(1000, 4000);
    EXPECT_EQ(meter.BytesPerSecond(1000), 2000u);  // 8000 bytes over the four-second window
    EXPECT_EQ(meter.BytesPerSecond(10000), 0u);
}

TEST_F(FramingTest, ReaderNeverLeavesThePacket) {
    const uint8_t packet[] = {0xCC, 0x00, 0x08, 'a', 'b', 0, 'c', 0x7F};
    CPacketReader r(packet, sizeof packet);
    EXPECT_EQ(r.BodySize(), 5u);
    EXPECT_EQ(r.GetText(3), "ab");
    EXPECT_EQ(r.Get16(), 0x637F);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.GetPointer(1), nullptr);
    EXPECT_TRUE(r.Failed());
    CPacketReader t(packet, sizeof packet);
    char name[2];
    t.Skip(3);
    EXPECT_EQ(t.GetText(name, sizeof name, 2), 1u);  // field 'c',0x7F cut to the destination
    EXPECT_STREQ(name, "c");
    EXPECT_FALSE(t.Failed());
}

}  // namespace

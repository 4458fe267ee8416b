// Framing of received bytes into packets, pause and resume, dispatch and protocol errors.
#include <cstring>
#include <string>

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

// Where two packet sequences first differ, in words; empty when they are equal. Keeps the
// failure output short when the packets are large.
std::string difference(const std::vector<std::vector<uint8_t>>& got, const std::vector<std::vector<uint8_t>>& want) {
    for (size_t i = 0; i < got.size() && i < want.size(); ++i)
        if (got[i] != want[i])
            return "packet " + std::to_string(i) + " differs (id 0x" + std::to_string(got[i].empty() ? 0 : got[i][0]) +
                   ", " + std::to_string(got[i].size()) + " bytes; wanted " + std::to_string(want[i].size()) + ")";
    if (got.size() != want.size())
        return std::to_string(got.size()) + " packets handled, " + std::to_string(want.size()) + " wanted";
    return "";
}

// Offers the stream to the connection the way the poll does, pass after pass: as much as
// the receive buffer takes, then decoding and framing, until passes stop making progress.
// Returns whether the whole stream was taken; false when the connection stopped taking
// bytes for good.
bool feedWhole(CClientSock& s, const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    for (int idle = 0; idle < 2;) {
        const size_t raw = s.RawLength(), decoded = s.DecodedLength();
        const size_t taken = s.ReceiveBytes(bytes.data() + at, bytes.size() - at);
        at += taken;
        s.ProcessReceived();
        const bool progress = taken > 0 || s.RawLength() != raw || s.DecodedLength() != decoded;
        idle = progress ? 0 : idle + 1;
    }
    return at == bytes.size();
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

TEST_F(FramingTest, HeldBackPacketsThatFillTheBufferAreHandledAndTheStreamGoesOn) {
    // After a pause, held-back packets fill the receive buffer to its last bytes, and the
    // next packet has only its first bytes (or none) there. No receive can add to it while
    // the held-back packets stay, so they are handled and the stream goes on in order.
    struct Case {
        const char* name;
        std::vector<uint8_t> next;  // the packet after the held-back ones
        size_t present;             // bytes of it that share the full buffer
        bool compressed;
    };
    const std::vector<uint8_t> variable = Packet(0x1C, true).U32(77).Fill(200, 0x5A).Bytes();
    const std::vector<uint8_t> fixed = Packet(0x1D, false).U32(0x40000009).Bytes();
    const Case cases[] = {
        {"nothing of the next packet", variable, 0, false},
        {"1 byte of a variable packet", variable, 1, false},
        {"2 bytes of a variable packet", variable, 2, false},
        {"3 bytes of a fixed packet", fixed, 3, false},
        {"1 byte of a variable packet, compressed", variable, 1, true},
        {"2 bytes of a variable packet, compressed", variable, 2, true},
    };
    RecordAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.packets.clear();
        // Held-back packets of exactly kBufferSize - present bytes: 600-byte variable
        // packets and one shorter one.
        std::vector<std::vector<uint8_t>> held;
        size_t heldBytes = 0;
        const size_t target = CClientSock::kBufferSize - c.present;
        while (target - heldBytes > 1000) {
            held.push_back(Packet(0x1C, true).U32(uint32_t(held.size())).Fill(593, 1).Bytes());
            heldBytes += held.back().size();
        }
        held.push_back(Packet(0x1C, true).Fill(target - heldBytes - 3, 2).Bytes());
        heldBytes += held.back().size();
        ASSERT_EQ(heldBytes, target);
        const std::vector<uint8_t> trailer = Packet(0x4F, false).U8(4).Bytes();

        std::vector<uint8_t> stream;
        for (auto& p : held) stream.insert(stream.end(), p.begin(), p.end());
        stream = concat({stream, c.next, {0x33, 0x00}, trailer});
        std::vector<uint8_t> pause = {0x33, 0x01};
        if (c.compressed) {
            std::vector<uint8_t> wire;
            serverside::CompressPacket(pause, wire);
            pause = wire;
            wire.clear();
            for (auto& p : held) serverside::CompressPacket(p, wire);
            serverside::CompressPacket(c.next, wire);
            serverside::CompressPacket({0x33, 0x00}, wire);
            serverside::CompressPacket(trailer, wire);
            stream = wire;
        }

        CClientSock s;
        ConnectionList::mainSocket = &s;  // the main connection: every packet goes to its handler
        s.compressedFlag = c.compressed ? 1 : 0;
        feed(s, pause);
        ASSERT_TRUE(s.IsPaused());
        if (!feedWhole(s, stream)) {
            ADD_FAILURE() << "the receive buffer stayed full";
            continue;
        }
        std::vector<std::vector<uint8_t>> expected = held;
        expected.push_back(c.next);
        expected.push_back(trailer);
        EXPECT_EQ(difference(seen.packets, expected), "");
        EXPECT_FALSE(s.IsPaused());
        EXPECT_EQ(s.RawLength(), 0u);
        EXPECT_EQ(s.DecodedLength(), 0u);
        EXPECT_EQ(s.HeldBackLength(), 0u);
        EXPECT_EQ(hooks.lostShown, 0);
    }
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

TEST_F(FramingTest, MalformedPacketsAreReportedAndNeverWedgeTheConnection) {
    // Each stream sits between a 0x55 and a 0x29. A packet the framing cannot trust closes
    // the connection through the lost path and nothing behind it is handled; an id the
    // client does not handle is reported and framed by its table length; the largest
    // variable length is no fault.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool paused;           // sent after a pause
        bool lost;             // the connection is given up
        const char* report;    // a report line that must appear
        std::vector<uint8_t> handled;  // ids handled, in order
    };
    std::vector<uint8_t> largest = Packet(0x1C, true).Fill(0xFFFF - 3, 0x20).Bytes();
    const Case cases[] = {
        {"id above the table", {0xCD, 0, 0, 0}, false, true, "packet id outside the table (id 0xCD", {0x55}},
        {"id 0xFF", {0xFF}, false, true, "packet id outside the table (id 0xFF", {0x55}},
        {"variable length 0", {0x1C, 0x00, 0x00, 1, 2, 3}, false, true, "variable length below its header (id 0x1C, length 0)", {0x55}},
        {"variable length 1", {0x1C, 0x00, 0x01, 1, 2, 3}, false, true, "variable length below its header (id 0x1C, length 1)", {0x55}},
        {"variable length 2", {0xCC, 0x00, 0x02, 1, 2, 3}, false, true, "variable length below its header (id 0xCC, length 2)", {0x55}},
        {"variable length 1 while paused", {0x1C, 0x00, 0x01}, true, true, "variable length below its header", {}},
        {"id the client only sends", {0x05, 0, 0, 0, 9}, false, false, "Unknown Packet: 5 (last packet 85)", {0x55, 0x29}},
        {"id not used", {0x04, 0x77}, false, false, "Unknown Packet: 4 (last packet 85)", {0x55, 0x29}},
        {"id not used, held back", {0x04, 0x77}, true, false, "Unknown Packet: 4", {0x55, 0x29}},
        {"largest variable length", largest, false, false, nullptr, {0x55, 0x1C, 0x29}},
    };
    RecordAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionList::Reset();
        ConnectionList::connectionExpected = true;
        PacketManager::SetLastPacketId(0);
        hooks.lostShown = 0;
        dialogs.trace.clear();
        dialogs.boxes.clear();
        seen.packets.clear();
        CClientSock* s = ConnectionList::CreateSocket();
        ConnectionList::mainSocket = s;
        ConnectionList::AddRecord("", s);
        std::vector<uint8_t> stream = c.paused ? concat({{0x33, 0x01}, {0x55}, c.bytes, {0x29}, {0x33, 0x00}})
                                               : concat({{0x55}, c.bytes, {0x29}});
        EXPECT_TRUE(feedWhole(*s, stream) || c.lost);
        EXPECT_EQ(seen.Ids(), c.handled);
        if (c.report) {
            EXPECT_TRUE(TraceContains(c.report));
        }
        if (c.lost) {
            EXPECT_TRUE(ConnectionList::Records().empty());
            EXPECT_EQ(hooks.lostShown, 1);
        } else {
            EXPECT_EQ(ConnectionList::Records().size(), 1u);
            EXPECT_EQ(hooks.lostShown, 0);
            EXPECT_FALSE(s->IsPaused());
            EXPECT_EQ(s->RawLength(), 0u);
        }
    }
}

TEST_F(FramingTest, RelayHandledWhenThePauseEndsSwitchesTheRestToTheCompressedStream) {
    // The relay to a game server on the same connection, held back by a pause, is handled
    // when the resume arrives; the bytes behind the resume are then compressed.
    RecordAll();
    PacketManager::RegisterHandler(0x8C, [](void*, CClientSock& from, CPacketReader&) { from.compressedFlag = 1; });
    const std::vector<uint8_t> relay = Packet(0x8C, false).U32(0x7F000001).U16(2593).U32(0xA1B2C3D4).Bytes();
    // Packets of the game server's stream behind the relay.
    const std::vector<std::vector<uint8_t>> after = {
        Packet(0x4F, false).U8(9).Bytes(),
        Packet(0x1D, false).U32(0x40000001).Bytes(),
        Packet(0x1C, true).U32(5).Text("after the relay", 20).Bytes(),
        Packet(0x55, false).Bytes(),
        Packet(0x20, false).U32(1).U16(0x190).U8(0).U16(0x83EA).U8(0).U16(100).U16(200).U16(0).U8(2).U8(0).Bytes(),
    };
    std::vector<uint8_t> compressed;
    for (auto& p : after) serverside::CompressPacket(p, compressed);
    struct Case {
        const char* name;
        std::vector<uint8_t> held;  // the packets held back before the relay
    };
    std::vector<uint8_t> filler;
    while (filler.size() + 603 < CClientSock::kBufferSize - relay.size()) {
        auto p = Packet(0x1C, true).Fill(600, 1).Bytes();
        filler.insert(filler.end(), p.begin(), p.end());
    }
    const Case cases[] = {
        {"relay alone", {}},
        {"relay behind many held-back packets", filler},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.packets.clear();
        CClientSock s;
        ConnectionList::mainSocket = &s;
        feed(s, {0x33, 0x01});
        std::vector<uint8_t> stream = concat({c.held, relay, {0x33, 0x00}, compressed});
        ASSERT_TRUE(feedWhole(s, stream));
        EXPECT_EQ(s.compressedFlag, 1);
        ASSERT_GE(seen.packets.size(), after.size());
        EXPECT_EQ(difference({seen.packets.end() - long(after.size()), seen.packets.end()}, after), "");
        EXPECT_EQ(s.RawLength(), 0u);
        EXPECT_EQ(s.DecodedLength(), 0u);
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

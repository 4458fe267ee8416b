// Connections over real loopback sockets: connect and seed, send and receive, loss and
// reconnection, the messenger socket, and the error texts.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include <sys/ioctl.h>

#include "NetTestSupport.h"
#include "core/Config.h"
#include "ServerSide.h"
#include "net/ClientRequests.h"
#include "net/GMSSock.h"
#include "net/NetInfo.h"
#include "net/StreamCodec.h"
#include "platform/Socket.h"

using nettest::NetTest;

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// A listening socket on the loopback interface, as a test server.
class Listener {
public:
    Listener() { fd_ = platform::SocketListenLoopback(port_); }
    ~Listener() {
        platform::SocketClose(peer_);
        platform::SocketClose(fd_);
    }
    uint16_t Port() const { return port_; }
    bool Accept() {
        peer_ = platform::SocketAccept(fd_, 2000);
        return peer_ != platform::kNoSocket;
    }
    // Reads exactly n bytes within two seconds.
    std::vector<uint8_t> Read(size_t n) {
        std::vector<uint8_t> out(n);
        size_t got = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Non-blocking, so the loop can check its deadline. A negative return counts as nothing
        // yet and is retried after a millisecond; zero means the peer closed.
        platform::SocketSetBlocking(peer_, false);
        while (got < n && std::chrono::steady_clock::now() < deadline) {
            long k = platform::SocketReceive(peer_, out.data() + got, n - got);
            if (k > 0) got += size_t(k);
            else if (k == 0) break;
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Cut to what arrived, so a short read shows as a size mismatch in the caller's comparison
        // rather than as trailing zeros.
        out.resize(got);
        return out;
    }
    void Write(const std::vector<uint8_t>& bytes) {
        // Blocking, so each send waits for room in the kernel, and the loop resends whatever a
        // partial send left. The ASSERT_GT leaves only Write, not the calling test.
        platform::SocketSetBlocking(peer_, true);
        size_t sent = 0;
        while (sent < bytes.size()) {
            long k = platform::SocketSend(peer_, bytes.data() + sent, bytes.size() - sent);
            ASSERT_GT(k, 0);
            sent += size_t(k);
        }
    }
    void ClosePeer() {
        // The client's next receive on this connection sees the end of the stream; that is how the
        // loss tests make a connection drop.
        platform::SocketClose(peer_);
        peer_ = platform::kNoSocket;
    }

private:
    platform::SocketHandle fd_ = platform::kNoSocket, peer_ = platform::kNoSocket;
    uint16_t port_ = 0;
};

// Most significant byte first, the order in which the tests expect the seed on the wire.
std::vector<uint8_t> be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

class SocketTest : public NetTest {
protected:
    // Connects a new main client socket with its record, as the login sequence does.
    CClientSock* connectMain(Listener& server) {
        // Besides the connection, this makes the socket the main one, gives it a record, and sets
        // connectionExpected, so a later loss is reported. The close test shows that a socket with
        // it false is not.
        CClientSock* s = ConnectionList::CreateSocket();
        EXPECT_TRUE(s->Connect(kLoopback, server.Port()));
        EXPECT_TRUE(server.Accept());
        ConnectionList::mainSocket = s;
        ConnectionList::AddRecord("", s);
        ConnectionList::connectionExpected = true;
        return s;
    }
    // Polls until the condition holds or a second has passed.
    template <class F>
    bool pollUntil(F done) {
        // At most a thousand passes, each with a millisecond sleep. The condition is checked once
        // more after the loop, so a last pass that meets it still counts.
        for (int i = 0; i < 1000 && !done(); ++i) {
            ConnectionList::PollAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    CNetInfo netInfo;
};

TEST_F(SocketTest, ConnectSendsTheLocalAddressAsSeedThenTheRelayKey) {
    Listener server;
    CClientSock first;
    ASSERT_TRUE(first.Connect(kLoopback, server.Port()));
    ASSERT_TRUE(server.Accept());
    // With the session seed at zero, the four seed bytes are the socket's own local address, and
    // noKeystreamFlag ends up 1.
    EXPECT_EQ(server.Read(4), be32(first.localAddress));
    EXPECT_EQ(first.noKeystreamFlag, 1);

    // A nonzero session seed takes the place of the local address on the next Connect.
    CClientSock::SetSessionSeed(0xA1B2C3D4);  // the relay's key
    Listener second;
    CClientSock next;
    ASSERT_TRUE(next.Connect(kLoopback, second.Port()));
    ASSERT_TRUE(second.Accept());
    EXPECT_EQ(second.Read(4), be32(0xA1B2C3D4));
}

TEST_F(SocketTest, EditingServerGetsNoSeedAndTheKeystream) {
    Config::EditServer.set = true;
    GetNetSettings().keystream = {0x11111111, 0x22222222, 0x000000F0};
    Listener server;
    CClientSock s;
    ASSERT_TRUE(s.Connect(kLoopback, server.Port()));
    ASSERT_TRUE(server.Accept());
    EXPECT_EQ(s.noKeystreamFlag, 0);
    const uint8_t zeros[3] = {0, 0, 0};
    ASSERT_TRUE(s.Append(zeros, 3));
    s.SendAll();
    // Key bytes: K0 = 0, then M3, then (M3 >> 1) ^ M3 in the low byte.
    EXPECT_EQ(server.Read(3), (std::vector<uint8_t>{0x00, 0xF0, 0x88}));
    // Restores the default address so that later tests do not connect as the editing server.
    Config::EditServer = ServerAddress();
}

TEST_F(SocketTest, GameConnectionSendsPlainBytesAndFramesReceivedOnes) {
    RecordAll();
    Listener server;
    CClientSock* s = connectMain(server);
    // Drops the four seed bytes, so the next read starts at the request.
    server.Read(4);
    ASSERT_TRUE(ClientRequests::Use(0x00001234));
    EXPECT_TRUE(pollUntil([&] { return s->SendLength() == 0; }));
    // Id 0x06 and then the argument most significant byte first: 0x00001234 goes out as 0, 0,
    // 0x12, 0x34.
    EXPECT_EQ(server.Read(5), (std::vector<uint8_t>{0x06, 0, 0, 0x12, 0x34}));

    // From here the client decodes what it receives. The server writes the compressed form, and
    // the recorder must see the plain packet.
    s->compressedFlag = 1;
    auto packet = serverside::Packet(0x1C, true).U32(7).Text("hello", 20).Bytes();
    server.Write(serverside::Compress(packet));
    ASSERT_TRUE(pollUntil([&] { return !seen.packets.empty(); }));
    EXPECT_EQ(seen.packets[0], packet);
}

// Bytes waiting in the kernel's receive queue of a socket.
size_t PendingBytes(platform::SocketHandle h) {
    int n = 0;
    // A failed ioctl or a zero count both read as nothing pending.
    return ioctl(h, FIONREAD, &n) == 0 && n > 0 ? size_t(n) : 0;
}

TEST_F(SocketTest, AReceivePassTakesAtMostTheFreeSpaceAndABurstArrivesWhole) {
    RecordAll();
    Listener server;
    CClientSock* s = connectMain(server);
    ASSERT_EQ(server.Read(4).size(), 4u);

    // Three packets of the largest length, each of which fills the receive buffer but for
    // one byte while it is incomplete, then many small ones.
    std::vector<std::vector<uint8_t>> packets;
    // 3 header bytes, 4 from U32 and 0xFFFF - 7 of fill give 0xFFFF bytes, the largest length the
    // two-byte field holds.
    for (uint32_t i = 0; i < 3; ++i)
        packets.push_back(serverside::Packet(0x1C, true).U32(i).Fill(0xFFFF - 7, uint8_t(0x41 + i)).Bytes());
    for (uint32_t i = 0; i < 2000; ++i) packets.push_back(serverside::Packet(0x1D, false).U32(0x40000000 + i).Bytes());
    std::vector<uint8_t> stream;
    for (auto& p : packets) stream.insert(stream.end(), p.begin(), p.end());
    ASSERT_EQ(packets[0].size(), 0xFFFFu);

    // Most of the first packet: it stays in the buffer, incomplete.
    const size_t head = 60000;
    // 60000 bytes of the 65535-byte first packet: it cannot be framed yet, so all of it stays in
    // the raw buffer.
    server.Write({stream.begin(), stream.begin() + long(head)});
    ASSERT_TRUE(pollUntil([&] { return s->RawLength() == head; }));
    EXPECT_TRUE(seen.packets.empty());

    // More than the free space waits in the socket: one pass takes exactly the free space,
    // which completes the first packet; the rest stays queued in the socket.
    const size_t second = 0xFFFF - head + 10000;
    // second is 65535 - 60000 + 10000 = 15535 bytes: the 5535 that finish the first packet and
    // 10000 more.
    server.Write({stream.begin() + long(head), stream.begin() + long(head + second)});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits until the kernel holds every byte, so that a single PollAll sees more than the free
    // space at once.
    while (PendingBytes(s->Handle()) < second && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(PendingBytes(s->Handle()), second);
    // The free space is taken before the pass. Once the complete first packet leaves the buffer,
    // head + free - 0xFFFF bytes remain, and free bytes have left the socket queue.
    const size_t free = CClientSock::kBufferSize - s->RawLength();
    ConnectionList::PollAll();
    ASSERT_EQ(seen.packets.size(), 1u);
    EXPECT_EQ(seen.packets[0], packets[0]);
    EXPECT_EQ(s->RawLength(), head + free - 0xFFFF);
    EXPECT_EQ(PendingBytes(s->Handle()), second - free);

    // The rest as one burst while the client polls: no pass ever takes more than the free
    // space, and every packet arrives whole and in order.
    std::thread writer([&] { server.Write({stream.begin() + long(head + second), stream.end()}); });
    size_t worst = 0;
    bool overrun = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.packets.size() < packets.size() && s->IsConnected() && std::chrono::steady_clock::now() < end) {
        const size_t before = s->RawLength();
        const size_t room = CClientSock::kBufferSize - before;
        const size_t handled = seen.packets.size();
        ConnectionList::PollAll();
        size_t framed = 0;
        for (size_t i = handled; i < seen.packets.size(); ++i) framed += seen.packets[i].size();
        // What the pass read from the socket: the growth of the raw buffer plus the bytes of the
        // packets framed during this pass.
        const size_t taken = s->RawLength() + framed - before;
        if (taken > room) overrun = true;
        worst = std::max(worst, taken);
        std::this_thread::yield();
    }
    // A client that stopped early closes its end, so that the writer cannot block for good.
    if (seen.packets.size() < packets.size()) s->Close();
    writer.join();
    EXPECT_FALSE(overrun);
    EXPECT_LE(worst, CClientSock::kBufferSize);
    EXPECT_EQ(seen.packets.size(), packets.size());
    // A bare == comparison, so that a failure does not print thousands of packets.
    EXPECT_TRUE(seen.packets == packets);
    EXPECT_EQ(s->RawLength(), 0u);
    EXPECT_EQ(hooks.lostShown, 0);
}

TEST_F(SocketTest, LossAtTheLoginStageReconnectsAtOnceAndSendsTheLogin) {
    Listener server, backup;
    // ChooseServer hands out the backup's port, so the reconnection lands on the backup listener.
    hooks.serverPort = backup.Port();
    CClientSock* s = connectMain(server);
    server.ClosePeer();
    ASSERT_TRUE(pollUntil([&] { return ConnectionList::mainSocket != s; }));
    EXPECT_EQ(hooks.lostShown, 1);
    EXPECT_EQ(hooks.chooseCalls, 1);
    EXPECT_EQ(hooks.loginsSent, 1);
    EXPECT_EQ(hooks.framesDrawn, 1);
    EXPECT_EQ(ConnectionList::reconnectCounter, 13);
    ASSERT_TRUE(backup.Accept());
    EXPECT_EQ(backup.Read(4).size(), 4u);  // the seed on the new connection
    ASSERT_EQ(ConnectionList::Records().size(), 1u);
    EXPECT_EQ(ConnectionList::Records()[0]->socket, ConnectionList::mainSocket);
    EXPECT_TRUE(ConnectionList::mainSocket->IsConnected());
}

TEST_F(SocketTest, FailedReconnectionsAreRetriedEveryThirteenthPass) {
    {
        // The listener is destroyed at the end of the block, so connections to its port are
        // refused.
        Listener gone;  // a port that is closed once the listener is gone
        hooks.serverPort = gone.Port();
    }
    // A never-connected main socket with connectionExpected set counts as lost on the first pass.
    ConnectionList::mainSocket = ConnectionList::CreateSocket();
    ConnectionList::connectionExpected = true;
    uint32_t start = clock.TickCount();
    for (int pass = 0; pass < 27; ++pass) ConnectionList::PollAll();
    EXPECT_EQ(hooks.chooseCalls, 3);  // passes 1, 14 and 27
    EXPECT_EQ(hooks.loginsSent, 0);
    // The manual clock stands in for the pause, so each pass shows up as 76 ticks of advance
    // instead of a real sleep.
    EXPECT_EQ(clock.TickCount() - start, 27u * 76u);  // every pass after a loss pauses 76 ms
}

TEST_F(SocketTest, LossInTheWorldKeepsTheWindowAndDoesNotReconnect) {
    hooks.inWorld = true;
    Listener server;
    connectMain(server);
    server.ClosePeer();
    ASSERT_TRUE(pollUntil([&] { return hooks.lostShown > 0; }));
    // Extra passes after the loss show that a connection lost in the world is not retried.
    for (int i = 0; i < 20; ++i) ConnectionList::PollAll();
    EXPECT_EQ(hooks.chooseCalls, 0);
    EXPECT_FALSE(ConnectionList::mainSocket->IsConnected());
}

TEST_F(SocketTest, ExpectedClosesAndQuittingAreNotReported) {
    struct Case {
        const char* name;
        bool expected, quitting;
    };
    for (Case c : {Case{"close made by the client", false, false}, Case{"application quitting", true, true}}) {
        SCOPED_TRACE(c.name);
        ConnectionList::Reset();
        // Assigned in place, because the connection list keeps the address of this hooks object,
        // set in the fixture's constructor.
        hooks = nettest::Hooks();
        hooks.quitting = c.quitting;
        ConnectionList::mainSocket = ConnectionList::CreateSocket();  // never connected
        ConnectionList::connectionExpected = c.expected;
        for (int i = 0; i < 3; ++i) ConnectionList::PollAll();
        EXPECT_EQ(hooks.lostShown, 0);
        EXPECT_EQ(hooks.chooseCalls, 0);
    }
}

TEST_F(SocketTest, LossOfTheMainConnectionSwitchesToARemainingOne) {
    Listener a, b;
    CClientSock* main = connectMain(a);
    CClientSock* side = ConnectionList::CreateSocket();
    ASSERT_TRUE(side->Connect(kLoopback, b.Port()));
    ASSERT_TRUE(b.Accept());
    // When the main connection is lost, the list moves to this remaining record and reports it
    // through SwitchedToRecord, without a loss dialog.
    ConnectionRecord* sideRecord = ConnectionList::AddRecord("Other", side);
    a.ClosePeer();
    ASSERT_TRUE(pollUntil([&] { return ConnectionList::mainSocket != main; }));
    EXPECT_EQ(ConnectionList::mainSocket, side);
    EXPECT_EQ(hooks.switchedTo, sideRecord);
    EXPECT_EQ(hooks.lostShown, 0);
}

TEST_F(SocketTest, CloseRequestEndsOnlyThatConnection) {
    Listener a, b;
    CClientSock* main = connectMain(a);
    CClientSock* side = ConnectionList::CreateSocket();
    ASSERT_TRUE(side->Connect(kLoopback, b.Port()));
    // The flag is set before the pass; that one PollAll removes only this record and leaves the
    // main one.
    ConnectionList::AddRecord("Other", side)->closeRequest = true;
    ConnectionList::PollAll();
    ASSERT_EQ(ConnectionList::Records().size(), 1u);
    EXPECT_EQ(ConnectionList::Records()[0]->socket, main);
    EXPECT_EQ(hooks.lostShown, 0);
}

TEST_F(SocketTest, RequestThatDoesNotFitIsReportedAndTheConnectionLost) {
    Listener server;
    CClientSock* s = connectMain(server);
    // Fills the send buffer to two bytes short of kBufferSize. The 5-byte request, id and a 32-bit
    // argument, cannot fit, so Append reports it and the connection is lost.
    std::vector<uint8_t> big(CClientSock::kBufferSize - s->SendLength() - 2, 0);
    ASSERT_TRUE(s->Append(big.data(), big.size()));
    ClientRequests::Use(1);  // 5 bytes into 2 free ones
    EXPECT_TRUE(TraceContains("CClientSock::Append: packet 0x06 of 5 bytes does not fit"));
    EXPECT_FALSE(s->IsConnected());
    EXPECT_EQ(hooks.lostShown, 1);
}

TEST_F(SocketTest, ConnectToAClosedPortFailsWithItsErrorText) {
    uint16_t port;
    {
        Listener gone;
        port = gone.Port();
    }
    CClientSock s;
    EXPECT_FALSE(s.Connect(kLoopback, port));
    EXPECT_FALSE(s.IsConnected());
    // The trace line carries a source-location prefix ahead of the error text for the refused
    // connection.
    EXPECT_TRUE(TraceContains("client/src/shared/base/socklib(616): The attempt to connect was forcefully rejected."));
}

TEST(SocketErrorTextTest, CodesMapToTheirTexts) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {10061, "The attempt to connect was forcefully rejected."},
        {10093, "A successful WSAStartup must occur before using this function."},
        {10054, "An existing connection was forcibly closed by the remote host."},
        {12345, "UNKNOWN ERROR."},
        {0, "UNKNOWN ERROR."},
    };
    // Any code without a text, zero included, gives the same fallback. SocketErrorFromErrno maps
    // POSIX errno values onto the numbers ErrorText knows.
    for (const Case& c : cases) EXPECT_STREQ(CNetInfo::ErrorText(c.code), c.text) << c.code;
    EXPECT_EQ(platform::SocketErrorFromErrno(ECONNREFUSED), 10061);
    EXPECT_EQ(platform::SocketErrorFromErrno(EWOULDBLOCK), 10035);
}

TEST(UdpSocketTest, DatagramRoundTripOnLoopback) {
    platform::SocketHandle a = platform::SocketOpenUdp(), b = platform::SocketOpenUdp();
    ASSERT_TRUE(platform::SocketBind(a, 0));
    ASSERT_TRUE(platform::SocketBind(b, 0));
    ASSERT_TRUE(platform::SocketSetBlocking(b, false));
    uint16_t portA = platform::SocketLocalPort(a);
    ASSERT_NE(portA, 0);
    // Only the first four bytes are set; the rest of the 40 are zero.
    uint8_t ping[40] = {0x2E, 0xE0, 3, 7};
    ASSERT_EQ(platform::SocketSendTo(b, ping, sizeof ping, kLoopback, portA), 40);
    uint8_t reply[64];
    uint32_t from = 0;
    // a was left blocking, so this call waits for the datagram; b is non-blocking and returns -2
    // when nothing is waiting.
    EXPECT_EQ(platform::SocketReceiveFrom(a, reply, sizeof reply, &from), 40);  // a is blocking
    EXPECT_EQ(from, kLoopback);
    EXPECT_EQ(reply[2], 3);
    EXPECT_EQ(platform::SocketReceiveFrom(b, reply, sizeof reply, nullptr), -2);  // nothing waits
    platform::SocketClose(a);
    platform::SocketClose(b);
}

TEST_F(SocketTest, MessengerSocketCutsZeroTerminatedMessages) {
    Listener server;
    CGMSSock gms;
    ASSERT_TRUE(gms.Connect(kLoopback, server.Port()));
    ASSERT_TRUE(server.Accept());
    // "hi", two zero units between messages, then "bye" split across two writes.
    server.Write({0, 'h', 0, 'i', 0, 0, 0, 0, 0, 'b', 0, 'y'});
    // Stops once twelve bytes are buffered or a message has been delivered, so part of "bye" has
    // arrived before its end is written.
    for (int i = 0; i < 200 && gms.ReceiveLength() < 12 && hooks.messages.empty(); ++i) {
        gms.SelectPoll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server.Write({0, 'e', 0, 0});
    for (int i = 0; i < 200 && hooks.messages.size() < 2; ++i) {
        gms.SelectPoll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(hooks.messages, (std::vector<std::u16string>{u"hi", u"bye"}));
    ASSERT_TRUE(gms.SendMessage(u"ok", 2));
    while (gms.Flush()) {
    }
    // SendMessage adds the terminating zero unit, so "ok" goes out as six bytes.
    EXPECT_EQ(server.Read(6), (std::vector<uint8_t>{0, 'o', 0, 'k', 0, 0}));
}

TEST_F(SocketTest, MessengerRetriesAtMostOncePerMinute) {
    Listener server;
    connectMain(server);
    hooks.loginChosen = true;
    // The attempt time is static and shared by every CGMSSock, so it is cleared so that an attempt
    // made in an earlier test cannot hold this one back.
    CGMSSock::ResetAttemptTime();
    CGMSSock gms;  // unconnected
    gms.SelectPoll();
    int64_t first = CGMSSock::LastAttemptTime();
    EXPECT_EQ(first, clock.CalendarTime());
    clock.Advance(30000);
    gms.SelectPoll();
    EXPECT_EQ(CGMSSock::LastAttemptTime(), first);
    clock.Advance(30000);
    gms.SelectPoll();
    // Advance counts milliseconds while the attempt time is in calendar seconds: 30000 gives no
    // retry, and 60000 in all gives one stamped first + 60.
    EXPECT_EQ(CGMSSock::LastAttemptTime(), first + 60);
    EXPECT_FALSE(gms.IsConnected());
}

}  // namespace

// The server ping against a loopback echo: latencies, rounds without a reply, malformed
// replies, and replies from an address that was not pinged.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "net/login/ServerPing.h"
#include "platform/Clock.h"
#include "platform/Services.h"

namespace {

int UdpSocket(const char* address, uint16_t port) {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, address, &sa.sin_addr);
    if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(s);
        return -1;
    }
    return s;
}

uint16_t PortOf(int s) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

// Answers every datagram it receives to the client's port, through a socket bound to
// replyFrom; position 1 is never answered and the round byte of position 2 is spoiled.
class Echo {
public:
    explicit Echo(const char* replyFrom) {
        in_ = UdpSocket("0.0.0.0", 0);
        out_ = UdpSocket(replyFrom, 0);
        timeval tv{0, 20000};
        setsockopt(in_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        thread_ = std::thread([this] { run(); });
    }
    ~Echo() {
        stop_ = true;
        thread_.join();
        close(in_);
        close(out_);
    }
    uint16_t Port() const { return PortOf(in_); }
    uint16_t clientPort = 0;

private:
    void run() {
        while (!stop_) {
            uint8_t d[40];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(in_, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n != 40 || d[2] == 1) continue;
            if (d[2] == 2) d[3] = 25;
            from.sin_port = htons(clientPort);
            sendto(out_, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
        }
    }
    int in_ = -1, out_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

uint16_t FreeUdpPort() {
    int s = UdpSocket("0.0.0.0", 0);
    uint16_t port = PortOf(s);
    close(s);
    return port;
}

std::vector<uint32_t> RunPing(Echo& echo, const std::vector<uint32_t>& addresses, std::vector<std::string>& messages) {
    ServerPing ping;
    ping.localPort = echo.clientPort = FreeUdpPort();
    ping.remotePort = echo.Port();
    ping.replyWindowMs = 400;
    EXPECT_EQ(ping.Start(addresses, messages), ServerPing::StartResult::Running);
    while (!ping.Step(messages)) platform::GetClock().Sleep(2);
    EXPECT_FALSE(ping.Running());
    return ping.Totals();
}

TEST(ServerPingTest, LatenciesAndRoundsWithoutReply) {
    Echo echo("127.0.0.1");
    std::vector<std::string> messages;
    auto totals = RunPing(echo, {0x7F000001, 0x7F000001, 0x7F000001}, messages);
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_GE(totals[0], 20u);    // at least 1 ms per round
    EXPECT_LT(totals[0], 4000u);  // every round answered
    EXPECT_EQ(totals[1], 4000u);  // never answered: 20 rounds of 200
    EXPECT_EQ(totals[2], 4000u);  // answers with a bad round byte count for nothing
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Bogus return ping"), 20);
}

TEST(ServerPingTest, RepliesFromAnotherAddressAreDropped) {
    Echo echo("127.0.0.2");
    std::vector<std::string> messages;
    auto totals = RunPing(echo, {0x7F000001}, messages);
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_EQ(totals[0], 4000u);
    EXPECT_TRUE(messages.empty());
}

TEST(ServerPingTest, ABusyPortGivesBindFailed) {
    int s = UdpSocket("0.0.0.0", 0);
    ServerPing ping;
    ping.localPort = PortOf(s);
    std::vector<std::string> messages;
    EXPECT_EQ(ping.Start({0x7F000001}, messages), ServerPing::StartResult::BindFailed);
    EXPECT_TRUE(ping.Totals().empty());  // no earlier ping
    close(s);
}

}  // namespace

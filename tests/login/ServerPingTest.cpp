// The server ping against a loopback echo: latencies, rounds without a reply, malformed
// replies, and replies from an address that was not pinged.
#include <gtest/gtest.h>

#include <algorithm>

#include "UdpEcho.h"
#include "net/login/ServerPing.h"
#include "platform/Clock.h"
#include "platform/Services.h"

namespace {

using zntest::Echo;
using zntest::FreeUdpPort;
using zntest::PortOf;
using zntest::UdpSocket;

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

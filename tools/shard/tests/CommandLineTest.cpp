// The shard's command line.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Prepends "zn-shard" as argv[0], so the listed options start at index 1 as they would for the
// real program; args is taken by value, so the caller's list stays unchanged.
bool Parse(std::vector<const char*> args, shard::CommandLine& cl, std::string& error) {
    args.insert(args.begin(), "zn-shard");
    return shard::ParseCommandLine(static_cast<int>(args.size()), args.data(), cl, error);
}

TEST(CommandLine, ReadsEveryOption) {
    shard::CommandLine cl;
    std::string error;
    ASSERT_TRUE(Parse({"--bind", "127.0.0.2", "--game-bind", "127.0.0.3", "--login-port", "0", "--game-port", "7001", "--relay-address",
                       "10.0.0.5", "--relay-port", "9", "--accounts", "a.cfg", "--data", "d", "--log", "stderr",
                       "--idle-timeout", "5", "--linger", "30", "--world", "w.txt", "--world-tick-ms", "40"},
                      cl, error))
        << error;
    EXPECT_EQ(cl.settings.bindAddress, 0x7F000002u);
    EXPECT_EQ(cl.settings.gameBindAddress, 0x7F000003u);
    EXPECT_EQ(cl.settings.loginPort, 0);
    EXPECT_EQ(cl.settings.gamePort, 7001);
    EXPECT_EQ(cl.settings.relayAddress, 0x0A000005u);
    EXPECT_EQ(cl.settings.relayPort, 9);
    // --idle-timeout and --linger are given in seconds and stored in milliseconds (5 becomes 5000,
    // 30 becomes 30000), while --world-tick-ms is kept as given.
    EXPECT_EQ(cl.settings.idleLimitMs, 5000u);
    EXPECT_EQ(cl.settings.lingerMs, 30000u);
    EXPECT_EQ(cl.worldPath, "w.txt");
    EXPECT_EQ(cl.settings.worldTickMs, 40u);
    EXPECT_EQ(shard::AccountsPath(cl), "a.cfg");
}

TEST(CommandLine, Defaults) {
    shard::CommandLine cl;
    std::string error;
    ASSERT_TRUE(Parse({}, cl, error));
    EXPECT_EQ(cl.settings.bindAddress, 0x7F000001u);
    EXPECT_EQ(cl.settings.loginPort, 2593);
    EXPECT_EQ(cl.settings.gamePort, 2594);
    EXPECT_EQ(cl.settings.idleLimitMs, 180000u);
    EXPECT_EQ(cl.settings.worldTickMs, 1000u);
    EXPECT_TRUE(cl.worldPath.empty());
    EXPECT_EQ(shard::AccountsPath(cl), "accounts.cfg");
    // The same cl is parsed again; with --data set, the accounts file is joined under that
    // directory with a slash.
    ASSERT_TRUE(Parse({"--data", "/srv/data"}, cl, error));
    EXPECT_EQ(shard::AccountsPath(cl), "/srv/data/accounts.cfg");
}

TEST(CommandLine, AccountCommands) {
    shard::CommandLine cl;
    std::string error;
    ASSERT_TRUE(Parse({"--create-account", "demo", "-"}, cl, error));
    EXPECT_TRUE(cl.createAccount);
    EXPECT_EQ(cl.accountName, "demo");
    EXPECT_EQ(cl.accountPassword, "-");
}

TEST(CommandLine, RefusesBadOptions) {
    // Each list must fail on its own: a missing value, a port above 65535 or below zero, a host
    // name or a three-octet address, a zero timeout or tick, --create-account without its
    // password, an unknown option, and login and game ports that collide.
    const std::vector<std::vector<const char*>> bad = {
        {"--login-port"},           {"--login-port", "65536"}, {"--game-port", "-1"},
        {"--bind", "localhost"},    {"--relay-address", "1.2.3"}, {"--idle-timeout", "0"},
        {"--create-account", "x"},  {"--frobnicate"},          {"--login-port", "7000", "--game-port", "7000"},
        {"--world-tick-ms", "0"},   {"--world"},
    };
    for (const auto& args : bad) {
        shard::CommandLine cl;
        std::string error;
        EXPECT_FALSE(Parse(args, cl, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

}  // namespace

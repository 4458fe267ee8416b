// The real zn binary against the test shard: a termination request ends the client within
// two seconds with exit code 0 and its stops run, in every state (waiting at the login
// stage, with the message window of a refused connection open, in the world, and after the
// server went away); and a lost connection opens its message window once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/ShardProcess.h"
#include "support/ZnProcess.h"

namespace {

using zntest::ShardProcess;
using zntest::ZnProcess;

constexpr const char* kEntered = "CLoginSession::LoginComplete: entered the world";
constexpr const char* kLost = "CLoginSession::ShowConnectionLost: Connection lost";
constexpr const char* kLostWindow = "AutoLoginWindows::ShowMessage: Connection lost";
constexpr const char* kDumped = "ClientHooks::DumpWorld: wrote ";
// The client's budget from the request to its end; generous for a quiet machine, and far
// below "never" (the fault this guards against kept the client running for good).
constexpr int kQuitMs = 2000;

// A loopback port that nothing listens on.
uint16_t ClosedPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    uint16_t port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

class QuitTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zn-quit-XXXXXX";
        folder = mkdtemp(pattern);
        for (const char* sub : {"/config", "/run", "/log"}) std::filesystem::create_directories(folder + sub);
        // The remembered password in the legacy rotated form the client reads ("demo").
        ASSERT_TRUE(zntest::MakeDataSet(folder + "/data", "AcctID=demo\r\nRememberAcctPW=on\r\nAcctPassword=kltv\r\n"));
        ASSERT_TRUE(ShardProcess::CreateAccount(folder, "demo", "demo"));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void PointAt(uint16_t port) {
        std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << port << "\r\n";
    }
    std::unique_ptr<ZnProcess> StartClient(bool autoLogin) {
        std::map<std::string, std::string> env = {{"ZN_WORLD_DUMP", folder + "/world.snapshot"}};
        if (autoLogin) env["ZN_AUTOLOGIN"] = "1";
        return std::make_unique<ZnProcess>(folder, "zn", env);
    }
    // The client's loop has made a pass since this call: it answered a snapshot request.
    static bool Passes(ZnProcess& zn) { return zn.Roundtrip(SIGUSR2, kDumped); }

    static void ExpectCleanQuit(ZnProcess& zn, int sig) {
        zn.Signal(sig);
        EXPECT_EQ(zn.Wait(kQuitMs), 0) << "signal " << sig << "\n" << Tail(zn.Output());
        const std::string out = zn.Output();
        EXPECT_NE(out.find("WinMain: main program loop ended with code 0."), std::string::npos) << Tail(out);
        EXPECT_NE(out.find("ZNReport: stopping..."), std::string::npos) << Tail(out);
    }
    static std::string Tail(const std::string& text) {
        return text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
    }

    std::string folder;
};

TEST_F(QuitTest, AtTheLoginStage) {
    auto zn = StartClient(false);
    ASSERT_TRUE(zn->WaitForOutput("WinMain: just before main program loop.")) << zn->Output();
    ASSERT_TRUE(Passes(*zn)) << zn->Output();
    ExpectCleanQuit(*zn, SIGTERM);
}

TEST_F(QuitTest, WithTheMessageOfARefusedConnectionOpen) {
    PointAt(ClosedPort());
    auto zn = StartClient(true);
    ASSERT_TRUE(zn->WaitForOutput("AutoLoginWindows::ShowMessage: Couldn't connect")) << zn->Output();
    ASSERT_TRUE(Passes(*zn)) << zn->Output();
    ExpectCleanQuit(*zn, SIGTERM);
}

TEST_F(QuitTest, InTheWorld) {
    ShardProcess shard(folder, {});
    ASSERT_NE(shard.loginPort, 0);
    PointAt(shard.loginPort);
    auto zn = StartClient(true);
    ASSERT_TRUE(zn->WaitForOutput(kEntered)) << zn->Output() << shard.Log();
    ASSERT_TRUE(Passes(*zn)) << zn->Output();
    ExpectCleanQuit(*zn, SIGTERM);
}

// The server goes away while the player is in the world: the client opens "Connection
// lost" once and keeps it (no reconnection in the world), keeps running its loop, and still
// ends at once on a termination request.
TEST_F(QuitTest, AfterTheServerWentAwayInTheWorld) {
    auto shard = std::make_unique<ShardProcess>(folder, std::vector<std::string>{});
    ASSERT_NE(shard->loginPort, 0);
    PointAt(shard->loginPort);
    auto zn = StartClient(true);
    ASSERT_TRUE(zn->WaitForOutput(kEntered)) << zn->Output() << shard->Log();
    shard.reset();
    ASSERT_TRUE(zn->WaitForOutput(kLost)) << Tail(zn->Output());
    // Every pass after the loss finds the socket gone again; a few passes later the window
    // is still the one that opened first.
    for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(Passes(*zn)) << Tail(zn->Output());
    EXPECT_EQ(zn->Count(kLost), 1u) << Tail(zn->Output());
    EXPECT_EQ(zn->Count(kLostWindow), 1u) << Tail(zn->Output());
    ExpectCleanQuit(*zn, SIGTERM);
}

// A hang-up and an interrupt end the client like a termination request: through the end of
// the main loop and the stops, with exit code 0.
TEST_F(QuitTest, EveryQuitSignalRunsTheStops) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        auto zn = StartClient(false);
        ASSERT_TRUE(zn->WaitForOutput("WinMain: just before main program loop.")) << zn->Output();
        ExpectCleanQuit(*zn, sig);
    }
}

}  // namespace

// The real zn binary, headless with the automatic login windows, against the test shard:
// it logs in with the remembered account, creates a character, enters the world, draws it
// (a screenshot shows the land around the player), and quits cleanly on a termination
// request.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/ShardProcess.h"
#include "support/Png.h"
#include "support/ZnProcess.h"

namespace {

using zntest::ShardProcess;

using zntest::ZnProcess;

TEST(ZnAutoLoginTest, TheClientEntersTheWorldAndQuitsCleanly) {
    char pattern[] = "/tmp/zn-autologin-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    for (const char* sub : {"/config", "/run", "/log"}) std::filesystem::create_directories(folder + sub);
    ASSERT_TRUE(ShardProcess::CreateAccount(folder, "demo", "demo"));
    {
        ShardProcess shard(folder, {});
        ASSERT_NE(shard.loginPort, 0);
        // The remembered password in the legacy rotated form the client reads ("demo").
        ASSERT_TRUE(zntest::MakeDataSet(folder + "/data", "AcctID=demo\r\nRememberAcctPW=on\r\nAcctPassword=kltv\r\n"));
        std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << shard.loginPort << "\r\n";

        ZnProcess zn(folder, "zn", {{"ZN_AUTOLOGIN", "1"}});
        ASSERT_TRUE(zn.WaitForOutput("CLoginSession::LoginComplete: entered the world as 'Demo' on 'Test Shard'."))
            << zn.Output() << shard.Log();
        EXPECT_TRUE(shard.WaitForLog("'demo' enters the world with 'Demo'"));

        // A few frames later the world is on the screen: grass land and more around the
        // player, nothing left black.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        zn.Signal(SIGUSR1);
        ASSERT_TRUE(zn.WaitForOutput("ClientHooks::Screenshot: saved")) << zn.Output();
        std::vector<uint32_t> argb;
        int width = 0, height = 0;
        ASSERT_TRUE(zntest::LoadPng(folder + "/log/ZNShot0.png", argb, width, height));
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
        size_t black = 0;
        std::set<uint32_t> colours;
        for (uint32_t p : argb) {
            if ((p & 0xFFFFFF) == 0) ++black;
            colours.insert(p & 0xFFFFFF);
        }
        EXPECT_LT(black, argb.size() / 100) << "the frame is not drawn";
        EXPECT_GT(colours.size(), 16u);

        zn.Signal(SIGTERM);
        EXPECT_EQ(zn.Wait(), 0) << zn.Output();
        EXPECT_TRUE(shard.WaitForLog("conn 1: dropped")) << shard.Log().substr(shard.Log().size() > 600 ? shard.Log().size() - 600 : 0);
        const std::string out = zn.Output();
        EXPECT_NE(out.find("WinMain: main program loop ended with code 0."), std::string::npos);
        EXPECT_EQ(out.find("wonder"), std::string::npos);
    }
    std::filesystem::remove_all(folder);
}

// Damaged data files never crash the client: with truncated files, index records that point
// past their content and absurd sizes it still enters the world and quits cleanly; a missing
// data file ends it with its fatal report and a failing exit code.
TEST(ZnAutoLoginTest, DamagedDataNeverCrashesTheClient) {
    struct Case {
        const char* damage;
        bool entersWorld;
    } cases[] = {{"truncated", true}, {"badindex", true}, {"absurd", true}, {"missing", false}};
    for (const auto& c : cases) {
        char pattern[] = "/tmp/zn-damaged-XXXXXX";
        const std::string folder = mkdtemp(pattern);
        for (const char* sub : {"/config", "/run", "/log"}) std::filesystem::create_directories(folder + sub);
        ASSERT_TRUE(ShardProcess::CreateAccount(folder, "demo", "demo"));
        {
            ShardProcess shard(folder, {});
            ASSERT_NE(shard.loginPort, 0);
            ASSERT_TRUE(zntest::MakeDataSet(folder + "/data",
                                            "AcctID=demo\r\nRememberAcctPW=on\r\nAcctPassword=kltv\r\n", c.damage));
            std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << shard.loginPort << "\r\n";
            ZnProcess zn(folder, "zn", {{"ZN_AUTOLOGIN", "1"}});
            if (c.entersWorld) {
                EXPECT_TRUE(zn.WaitForOutput("CLoginSession::LoginComplete: entered the world")) << c.damage;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few frames drawn
                zn.Signal(SIGTERM);
                EXPECT_EQ(zn.Wait(), 0) << c.damage << "\n" << zn.Output().substr(zn.Output().size() > 2000 ? zn.Output().size() - 2000 : 0);
            } else {
                EXPECT_EQ(zn.Wait(), 1) << c.damage;
                EXPECT_NE(zn.Output().find("ZNReport::fatal: "), std::string::npos) << c.damage;
            }
        }
        std::filesystem::remove_all(folder);
    }
}

}  // namespace

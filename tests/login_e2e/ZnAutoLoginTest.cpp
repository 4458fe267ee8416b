// The real zn binary, headless with the automatic login windows, against the test shard:
// it logs in with the remembered account, creates a character, enters the world and quits
// cleanly on a termination request.
#include <gtest/gtest.h>

#include <filesystem>

#include "ShardProcess.h"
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
        zn.Signal(SIGTERM);
        EXPECT_EQ(zn.Wait(), 0) << zn.Output();
        EXPECT_TRUE(shard.WaitForLog("conn 1: dropped")) << shard.Log().substr(shard.Log().size() > 600 ? shard.Log().size() - 600 : 0);
        const std::string out = zn.Output();
        EXPECT_NE(out.find("WinMain: main program loop ended with code 0."), std::string::npos);
        EXPECT_EQ(out.find("wonder"), std::string::npos);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

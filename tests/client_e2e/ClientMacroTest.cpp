// The real zn binary runs macros from the data set's macros.txt: a bound key sends its
// speech with the mode of its action; a key with the wrong modifiers, the skipped macro of
// an unknown key name and nothing past a refused one are sent; other keys toggle war mode
// and ask for the paperdoll.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ShardProcess.h"
#include "support/ZnProcess.h"

namespace {

using zntest::ShardProcess;
using zntest::ZnProcess;

const std::string kCharacterLine =
    "character 0 77 0 30 30 20 1 40 2 30 3 30 1002 8251 1102 8267 1102 53 1152 0 128 132 0 Wanderer\n";

TEST(ClientMacroTest, MacroKeysSendTheirSpeech) {
    char pattern[] = "/tmp/zn-client-macro-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    for (const char* sub : {"/config", "/run", "/log"}) std::filesystem::create_directories(folder + sub);
    const std::string dump = folder + "/world.snapshot";
    const std::string script = folder + "/input.txt";
    ASSERT_TRUE(zntest::MakeDataSet(folder + "/data", "AcctID=demo\r\nRememberAcctPW=on\r\nAcctPassword=kltv\r\n"));
    ASSERT_TRUE(ShardProcess::CreateAccount(folder, "demo", "demo"));
    std::ofstream(folder + "/accounts.cfg", std::ios::app) << kCharacterLine;
    std::ofstream(folder + "/world.txt") << "# an empty world\n";
    // F1 is bound with Alt only: F1 with Alt and Shift runs nothing.
    std::ofstream(script) << "until entered the world\nwait 500\n"
                             "key F1 alt shift\nwait 300\n"
                             "key F7\nwait 600\n"
                             "key F1 alt\nwait 600\n"
                             "key E ctrl alt\nwait 600\n"
                             "key F5\nwait 400\nkey F2\nwait 1000\ndump\n";

    {
        ShardProcess shard(folder, {"--world", folder + "/world.txt"});
        ASSERT_NE(shard.loginPort, 0) << zntest::ReadWhole(folder + "/shard.out");
        std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << shard.loginPort << "\r\n";
        ZnProcess zn(folder, "zn", {{"ZN_AUTOLOGIN", "1"}, {"ZN_INPUT_SCRIPT", script}, {"ZN_WORLD_DUMP", dump}});
        ASSERT_TRUE(zn.WaitForOutput("ClientHooks::DumpWorld: wrote ", 30000)) << zn.Output() << shard.Log();

        const std::string log = shard.Log();
        const size_t emote = log.find("decoded 0xAD mode=2 hue=549 font=3 lang=enu keywords=[] text=\"*waves*\"");
        const size_t hail = log.find("decoded 0xAD mode=0 hue=690 font=3 lang=enu keywords=[] text=\"Hail and well met!\"");
        const size_t still = log.find("decoded 0xAD mode=0 hue=690 font=3 lang=enu keywords=[] text=\"still here\"");
        ASSERT_NE(emote, std::string::npos) << log;
        ASSERT_NE(hail, std::string::npos) << log;
        ASSERT_NE(still, std::string::npos) << log;
        EXPECT_LT(emote, hail);
        EXPECT_LT(hail, still);
        // Alt+Shift+F1 ran nothing: the emote is the first speech.
        EXPECT_EQ(log.find("decoded 0xAD"), emote) << log;
        EXPECT_EQ(log.find("never sent"), std::string::npos) << log;
        // F5 toggles war mode (0x72); F2 asks for the player's own paperdoll (0x06).
        EXPECT_NE(log.find("request 0x72 (5 bytes)"), std::string::npos) << log;
        EXPECT_NE(log.find("decoded 0x06 serial=0x8000004D"), std::string::npos) << log;

        zn.Signal(SIGTERM);
        EXPECT_EQ(zn.Wait(), 0) << zn.Output();
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

// The real zn binary walks with the keyboard against the test shard: the player enters
// facing north, and five presses of Page Up (straight ahead on the map: up and to the right
// on the screen) send five move requests, sequences 0 to 4, each carrying one of the walk
// keys the shard handed out; the shard takes five steps and the client's snapshot shows the
// player five cells further north.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/ShardProcess.h"
#include "support/WorldSnapshot.h"
#include "support/ZnProcess.h"

namespace {

using zntest::ShardProcess;
using zntest::WorldSnapshot;
using zntest::ZnProcess;

// Slot 0 of the account: serial 77, "Wanderer", at 128,132,0; the ground to the north is
// flat and open.
constexpr uint32_t kCharacter = 77;
constexpr int kStartX = 128, kStartY = 132;
const std::string kCharacterLine =
    "character 0 77 0 30 30 20 1 40 2 30 3 30 1002 8251 1102 8267 1102 53 1152 0 128 132 0 Wanderer\n";

class ClientWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zn-client-walk-XXXXXX";
        folder = mkdtemp(pattern);
        for (const char* sub : {"/config", "/run", "/log"}) std::filesystem::create_directories(folder + sub);
        dump = folder + "/world.snapshot";
        script = folder + "/input.txt";
        // The remembered password in the legacy rotated form the client reads ("demo").
        ASSERT_TRUE(zntest::MakeDataSet(folder + "/data", "AcctID=demo\r\nRememberAcctPW=on\r\nAcctPassword=kltv\r\n"));
        ASSERT_TRUE(ShardProcess::CreateAccount(folder, "demo", "demo"));
        std::ofstream(folder + "/accounts.cfg", std::ios::app) << kCharacterLine;
        // A world of nobody else: nothing stands in the way.
        std::ofstream(folder + "/world.txt") << "# an empty world\n";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string folder, dump, script;
};

TEST_F(ClientWalkTest, FivePressesOfPageUpWalkFiveCellsNorth) {
    std::string lines = "until entered the world\nwait 500\n";
    for (int i = 0; i < 5; ++i) lines += "key PageUp\nwait 400\n";
    lines += "wait 1500\ndump\n";
    std::ofstream(script) << lines;

    ShardProcess shard(folder, {"--world", folder + "/world.txt"});
    ASSERT_NE(shard.loginPort, 0) << zntest::ReadWhole(folder + "/shard.out");
    std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << shard.loginPort << "\r\n";
    ZnProcess zn(folder, "zn", {{"ZN_AUTOLOGIN", "1"}, {"ZN_INPUT_SCRIPT", script}, {"ZN_WORLD_DUMP", dump}});
    ASSERT_TRUE(zn.WaitForOutput("ClientHooks::DumpWorld: wrote ", 30000)) << zn.Output() << shard.Log();
    WorldSnapshot s = zntest::ParseSnapshot(zntest::ReadWhole(dump));
    ASSERT_TRUE(s.hasPlayer) << s.text;

    // The shard's record of the requests: map direction 0 (north), walking, sequences 0-4,
    // each with a walk key, a different one every time.
    const std::string log = shard.Log();
    std::regex decoded(R"(decoded 0x02 dir=(\d+) run=(\d) seq=(\d+) key=0x([0-9A-Fa-f]{8}))");
    std::vector<int> sequences;
    std::set<std::string> keys;
    for (std::sregex_iterator it(log.begin(), log.end(), decoded), end; it != end; ++it) {
        EXPECT_EQ((*it)[1], "0") << log;
        EXPECT_EQ((*it)[2], "0") << log;
        EXPECT_NE((*it)[4], "00000000") << log;
        sequences.push_back(std::stoi((*it)[3]));
        keys.insert((*it)[4]);
    }
    EXPECT_EQ(sequences, (std::vector<int>{0, 1, 2, 3, 4})) << log;
    EXPECT_EQ(keys.size(), 5u) << log;
    size_t steps = 0;
    for (size_t at = log.find(" stepped; at "); at != std::string::npos; at = log.find(" stepped; at ", at + 1)) ++steps;
    EXPECT_EQ(steps, 5u) << log;
    EXPECT_EQ(log.find("rejected"), std::string::npos) << log;

    EXPECT_EQ(s.Object(kCharacter).values.at("x"), kStartX) << s.text;
    EXPECT_EQ(s.Object(kCharacter).values.at("y"), kStartY - 5) << s.text;

    zn.Signal(SIGTERM);
    EXPECT_EQ(zn.Wait(), 0) << zn.Output();
}

}  // namespace

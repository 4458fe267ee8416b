// The real zn binary at its login windows, driven by an input script as a person would drive
// it: it types the account and password, clicks Log In, double-clicks the shard and plays
// the character, and enters the world of the test shard; with a wrong password the refusal
// shows in a message box, and after it the login window takes the keys again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ShardProcess.h"
#include "support/WorldSnapshot.h"
#include "support/ZnProcess.h"

namespace {

using zntest::ShardProcess;
using zntest::WorldSnapshot;
using zntest::ZnProcess;

// Slot 0 of the account: serial 77, "Wanderer", at 128,132,0.
constexpr uint32_t kCharacter = 77;
const std::string kCharacterLine =
    "character 0 77 0 30 30 20 1 40 2 30 3 30 1002 8251 1102 8267 1102 53 1152 0 128 132 0 Wanderer\n";

// Screen points of the 640 x 480 login stage: the windows are centred. The login window
// (320 x 236) has Log In at (56, 188) within it; the shard list (400 x 382) has its first
// row at (16, 48).
constexpr int kLogInX = 160 + 56 + 30, kLogInY = 122 + 188 + 10;
constexpr int kFirstShardX = 120 + 16 + 100, kFirstShardY = 49 + 48 + 8;

std::string Script(const std::string& password, const std::string& rest, const std::string& account = "demo") {
    return "# typed as a person would\n"
           "until WinMain: just before main program loop.\n"
           "type " + account + "\n"
           "key Tab\n"
           "type " + password + "\n" +
           "move " + std::to_string(kLogInX) + " " + std::to_string(kLogInY) + "\n" +
           "click\n" + rest;
}

class LoginWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zn-login-windows-XXXXXX";
        folder = mkdtemp(pattern);
        for (const char* sub : {"/config", "/run", "/log"}) std::filesystem::create_directories(folder + sub);
        dump = folder + "/world.snapshot";
        script = folder + "/input.txt";
        // No remembered account: the login window starts empty.
        ASSERT_TRUE(zntest::MakeDataSet(folder + "/data"));
        ASSERT_TRUE(ShardProcess::CreateAccount(folder, "demo", "demo"));
        std::ofstream(folder + "/accounts.cfg", std::ios::app) << kCharacterLine;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Reads the snapshot the client has written for the n-th time (counting from 1).
    WorldSnapshot SnapshotNumber(ZnProcess& zn, size_t n) {
        EXPECT_TRUE(zn.WaitForOutput("ClientHooks::DumpWorld: wrote ", 20000, n)) << zn.Output();
        return zntest::ParseSnapshot(zntest::ReadWhole(dump));
    }

    // The client's login server becomes the shard's; false when the shard did not start.
    bool PointLoginAt(const ShardProcess& shard) {
        if (shard.loginPort == 0) return false;
        std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << shard.loginPort << "\r\n";
        return true;
    }

    std::string folder, dump, script;
};

// Where a packet id first stands among the ids the shard received (their count when absent).
size_t FirstAt(const std::vector<int>& ids, int id) { return size_t(std::find(ids.begin(), ids.end(), id) - ids.begin()); }

TEST_F(LoginWindowsTest, TypingClickingAndChoosingEntersTheWorld) {
    std::ofstream(script) << Script("demo",
                                    "until opened gump CServerListGump\n"
                                    "move " + std::to_string(kFirstShardX) + " " + std::to_string(kFirstShardY) +
                                        "\n"
                                        "dclick\n"
                                        "until opened gump CPlayCharGump\n"
                                        "key Enter\n"
                                        "until entered the world\n"
                                        "dump\n");
    ShardProcess shard(folder, {});
    ASSERT_TRUE(PointLoginAt(shard)) << zntest::ReadWhole(folder + "/shard.out");
    ZnProcess zn(folder, "zn", {{"ZN_INPUT_SCRIPT", script}, {"ZN_WORLD_DUMP", dump}});

    WorldSnapshot s = SnapshotNumber(zn, 1);
    EXPECT_TRUE(s.valid) << s.text;
    EXPECT_TRUE(s.hasPlayer) << s.text;
    EXPECT_EQ(s.header["player"], kCharacter) << s.text;
    EXPECT_NE(zn.Output().find("CLoginSession::LoginComplete: entered the world as 'Wanderer'"), std::string::npos);
    // The account, the shard and the character were asked for, in that order.
    const std::vector<int> ids = shard.ReceivedIds();
    auto at = [&](int id) { return FirstAt(ids, id); };
    ASSERT_LT(at(0x5D), ids.size()) << shard.Log();
    EXPECT_LT(at(0x80), at(0xA0)) << shard.Log();
    EXPECT_LT(at(0xA0), at(0x5D)) << shard.Log();
    // The login windows are gone.
    EXPECT_EQ(s.Gump("CAcctLoginGump"), "") << s.text;
    EXPECT_EQ(s.Gump("CPlayCharGump"), "") << s.text;

    zn.Signal(SIGTERM);
    EXPECT_EQ(zn.Wait(), 0) << zn.Output();
}

TEST_F(LoginWindowsTest, AnAccountWithoutCharactersCreatesOneThroughBothCreationWindows) {
    // The name is typed into the first window; the attributes, skills, looks and city keep
    // their defaults, and Enter goes on from each window.
    ASSERT_TRUE(ShardProcess::CreateAccount(folder, "fresh", "fresh"));
    std::ofstream(script) << Script("fresh",
                                    "until opened gump CServerListGump\n"
                                    "move " + std::to_string(kFirstShardX) + " " + std::to_string(kFirstShardY) +
                                        "\n"
                                        "dclick\n"
                                        "until opened gump CCharCreationGump\n"
                                        "type Ayla\n"
                                        "key Enter\n"
                                        "key Enter\n"
                                        "until entered the world\n"
                                        "dump\n",
                                    "fresh");
    ShardProcess shard(folder, {});
    ASSERT_TRUE(PointLoginAt(shard)) << zntest::ReadWhole(folder + "/shard.out");
    ZnProcess zn(folder, "zn", {{"ZN_AUTOLOGIN", "0"}, {"ZN_INPUT_SCRIPT", script}, {"ZN_WORLD_DUMP", dump}});

    WorldSnapshot s = SnapshotNumber(zn, 1);
    EXPECT_TRUE(s.hasPlayer) << s.text;
    EXPECT_NE(zn.Output().find("entered the world as 'Ayla'"), std::string::npos) << zn.Output();
    // The account, the shard and the new character, in that order; no character was played.
    const std::vector<int> ids = shard.ReceivedIds();
    auto at = [&](int id) { return FirstAt(ids, id); };
    ASSERT_LT(at(0x00), ids.size()) << shard.Log();
    EXPECT_LT(at(0x80), at(0xA0)) << shard.Log();
    EXPECT_LT(at(0xA0), at(0x00)) << shard.Log();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x5D), 0) << shard.Log();
    EXPECT_EQ(s.Gump("CCharCreationGump"), "") << s.text;

    zn.Signal(SIGTERM);
    EXPECT_EQ(zn.Wait(), 0) << zn.Output();
}

TEST_F(LoginWindowsTest, AWrongPasswordIsRefusedAndTheLoginWindowTakesTheKeysAgain) {
    // The test reads the first snapshot, then lets the script go on with a screenshot signal.
    std::ofstream(script) << Script("wrong",
                                    "until opened gump CLoginBox 'message gump'\n"
                                    "dump\n"
                                    "until ClientHooks::Screenshot: saved\n"
                                    "key Enter\n"
                                    "until closed gump CLoginBox\n"
                                    "type again\n"
                                    "dump\n");
    ShardProcess shard(folder, {});
    ASSERT_TRUE(PointLoginAt(shard)) << zntest::ReadWhole(folder + "/shard.out");
    // "0" means no automatic login, as an unset variable does.
    ZnProcess zn(folder, "zn", {{"ZN_AUTOLOGIN", "0"}, {"ZN_INPUT_SCRIPT", script}, {"ZN_WORLD_DUMP", dump}});

    WorldSnapshot refused = SnapshotNumber(zn, 1);
    const std::string box = refused.Gump("CLoginBox");
    EXPECT_NE(box.find("type=\"message gump\""), std::string::npos) << refused.text;
    EXPECT_NE(box.find("incorrect"), std::string::npos) << refused.text;
    EXPECT_NE(box.find("modal=1"), std::string::npos) << refused.text;
    EXPECT_EQ(refused.modal, "CLoginBox") << refused.text;
    EXPECT_FALSE(refused.hasPlayer);
    zn.Signal(SIGUSR1);

    WorldSnapshot again = SnapshotNumber(zn, 2);
    EXPECT_EQ(again.Gump("CLoginBox"), "") << again.text;
    EXPECT_EQ(again.modal, "none") << again.text;
    const std::string login = again.Gump("CAcctLoginGump");
    EXPECT_NE(login.find("visible=1 focus=1"), std::string::npos) << again.text;
    // The account name stayed; what was typed after the refusal went to the password field.
    EXPECT_NE(login.find("texts=\"Velmar Online|Account Name|demo|Password|*****|"), std::string::npos)
        << again.text;
    // Only the one login was asked for.
    const std::vector<int> ids = shard.ReceivedIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x80), 1) << shard.Log();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0xA0), 0) << shard.Log();

    zn.Signal(SIGTERM);
    EXPECT_EQ(zn.Wait(), 0) << zn.Output();
}

}  // namespace

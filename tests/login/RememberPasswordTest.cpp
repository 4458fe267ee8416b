// The account password in the settings: removed while the player chose not to remember it,
// stored only in its protected form when remembered, and never written in the clear.
#include <gtest/gtest.h>

#include "LoginTestEnv.h"
#include "platform/Socket.h"

namespace {

// Runs the login window and Login against a loopback listener, so the session really connects, and
// checks what becomes of AcctPassword in zn.cfg under the install folder. The fixture opens the
// listener after the base SetUp and points the single configured login server at it numerically.
// It closes the listener before the base TearDown. The tests read the settings file text and the
// report trace directly.
class RememberPasswordTest : public zntest::LoginEnv {
protected:
    void SetUp() override {
        LoginEnv::SetUp();
        listener = platform::SocketListenLoopback(port);
        ServerAddress a;
        a.set = a.numeric = true;
        a.address = 0x7F000001;
        a.port = port;
        Config::LoginServer = {a};
    }
    void TearDown() override {
        platform::SocketClose(listener);
        LoginEnv::TearDown();
    }
    std::string Settings() { return zntest::ReadText(hd + "zn.cfg"); }
    void WriteSettings(const std::string& text) { zntest::WriteText(hd + "zn.cfg", text); }

    platform::SocketHandle listener = platform::kNoSocket;
    uint16_t port = 0;
};

TEST_F(RememberPasswordTest, ALoginWindowOpenedWithoutRememberingDropsTheStoredPassword) {
    WriteSettings("AcctID=alice\r\nRememberAcctPW=no\r\nAcctPassword=kltv\r\nNumPassTries=3\r\n");
    Config::RememberAcctPW = false;
    // Opening with remembering off removes the stored password line but keeps the account id.
    session->OpenLoginWindow();
    EXPECT_TRUE(Config::dontRememberPassword);
    EXPECT_EQ(Settings().find("AcctPassword"), std::string::npos) << Settings();
    EXPECT_NE(Settings().find("AcctID=alice"), std::string::npos);

    // Ticking the box in this window takes effect only from the next opening.
    session->Login("alice", "secret", true);
    // RememberAcctPW is now set, but the password stays out because dontRememberPassword was fixed
    // when the window opened.
    EXPECT_EQ(Settings().find("AcctPassword"), std::string::npos) << Settings();
    EXPECT_TRUE(Config::RememberAcctPW);
    ASSERT_FALSE(Sent(ConnectionList::mainSocket).empty());
    // The first packet queued is the 0x80 account login.
    EXPECT_EQ(Sent(ConnectionList::mainSocket)[0][0], 0x80);
}

TEST_F(RememberPasswordTest, ARememberedPasswordIsStoredProtected) {
    WriteSettings("AcctID=alice\r\n");
    Config::RememberAcctPW = true;
    session->OpenLoginWindow();
    EXPECT_FALSE(Config::dontRememberPassword);
    session->Login("alice", "secret", true);
    const std::string text = Settings();
    EXPECT_NE(text.find("RememberAcctPW=yes"), std::string::npos) << text;
    // The enc1: prefix marks the protected form, and neither the file nor any report line may
    // contain the clear text.
    EXPECT_NE(text.find("AcctPassword=enc1:"), std::string::npos) << text;
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    for (auto& line : dialogs.trace) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST_F(RememberPasswordTest, NoReachableServerShowsTheConnectMessage) {
    // Nothing listens on loopback port 1, so the connect fails.
    Config::LoginServer[0].port = 1;  // nothing listens there
    session->Login("alice", "secret", false);
    EXPECT_EQ(windows.LastMessage(), "Couldn't connect to Velmar Online.  Please try again in a few moments.");
    // After the failure the status window is closed and no connection is awaited.
    EXPECT_FALSE(windows.statusOpen);
    EXPECT_FALSE(ConnectionList::connectionExpected);
}

}  // namespace

// The gump login windows with the real login session over a loopback login server: what the
// player types in the login window is what the account login request carries, the session's
// status text shows, and a double click in the shard list sends the shard's choice.
#include "LoginUiFixtures.h"
#include "login/LoginTestEnv.h"
#include "platform/Socket.h"

namespace {

class LoginSessionWindowsTest : public zntest::LoginEnv {
protected:
    void SetUp() override {
        LoginEnv::SetUp();
        listener = platform::SocketListenLoopback(port);
        ServerAddress a;
        a.set = a.numeric = true;
        a.address = 0x7F000001;
        a.port = port;
        Config::LoginServer = {a};
        CGumpManager::startup();
        const std::vector<uint8_t> font = uitest::TestFontFile();
        ASSERT_EQ(FontManager::Load(font.data(), font.size()), 2);
        GumpInput::startup();
        session.reset();  // the session of the recording windows makes way for the gumps'
        gumps = std::make_unique<GumpLoginWindows>(commands);
        gumps->drawAll = [] {};  // nothing to show on
        session = std::make_unique<CLoginSession>(*gumps);
    }
    void TearDown() override {
        session.reset();
        gumps.reset();
        GumpInput::shutdown();
        CGumpManager::shutdown();
        FontManager::Load(nullptr, 0);
        platform::SocketClose(listener);
        LoginEnv::TearDown();
    }
    static std::string Field(const std::vector<uint8_t>& packet, size_t at, size_t size) {
        std::string s(packet.begin() + long(at), packet.begin() + long(at + size));
        return s.substr(0, s.find('\0'));
    }

    platform::SocketHandle listener = platform::kNoSocket;
    uint16_t port = 0;
    SessionCommands commands;
    std::unique_ptr<GumpLoginWindows> gumps;
};

TEST_F(LoginSessionWindowsTest, TypingAndEnterLogInWithTheTypedTextsAndADoubleClickChoosesTheShard) {
    session->OpenLoginWindow();
    ASSERT_TRUE(gumps->LoginExists());
    GumpInput::Text("alice");
    GumpInput::Key(GumpInput::kTab);
    GumpInput::Text("open sesame");
    GumpInput::Key(GumpInput::kEnter);

    auto sent = Sent(ConnectionList::mainSocket);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 62u);
    EXPECT_EQ(sent[0][0], 0x80);
    EXPECT_EQ(Field(sent[0], 1, 30), "alice");
    EXPECT_EQ(Field(sent[0], 31, 30), "open sesame");
    ASSERT_TRUE(gumps->StatusWindow());
    EXPECT_EQ(uitest::LoginUiTest::LabelsOf(gumps->StatusWindow()).at(0), "Verifying Account... ");

    // The server list: two shards; the second row is double-clicked.
    CPacketWriter w(0xA8);
    w.Put8(0x5D);
    w.Put16(2);
    const char* names[2] = {"Aldermoor", "Brightwater"};
    for (int i = 0; i < 2; ++i) {
        w.Put16(uint16_t(10 + i));
        w.PutText(names[i], 32);
        w.Put8(uint8_t(20 * i));
        w.Put8(0);
        w.Put32(0x7F000001);
    }
    Receive(w);
    ASSERT_TRUE(gumps->ServerListWindow());
    EXPECT_FALSE(gumps->StatusWindow());
    EXPECT_FALSE(gumps->LoginWindow()->visible);
    auto rows = uitest::LoginUiTest::ChildrenOf<CListRowGump>(gumps->ServerListWindow());
    ASSERT_GE(rows.size(), 2u);
    const int second = rows[0]->columns[1] == "Brightwater" ? 0 : 1;
    int sx = 0, sy = 0;
    uitest::LoginUiTest::ScreenPoint(rows[size_t(second)], 10, 5, &sx, &sy);
    GumpInput::MouseDown(GumpInput::kLeft, sx, sy, 1);
    GumpInput::MouseUp(GumpInput::kLeft, sx, sy);
    GumpInput::MouseDown(GumpInput::kLeft, sx, sy, 2);
    GumpInput::MouseUp(GumpInput::kLeft, sx, sy);
    EXPECT_FALSE(gumps->ServerListWindow()) << "the session closes the list";
    sent = Sent(ConnectionList::mainSocket);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), (std::vector<uint8_t>{0xA0, 0x00, 11}));
}

}  // namespace

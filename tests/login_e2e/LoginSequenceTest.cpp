// The login sequence against the test shard on loopback, driven in-process with recording
// windows and real sockets: from the seed to the world, the refusals, the full shard, the
// relays (refused, own address, new connection), create, delete and play, the requests
// after the login confirmation, and the reconnection at the login stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "../login/LoginTestEnv.h"
#include "support/ShardProcess.h"
#include "net/login/LoginRequests.h"
#include "platform/Socket.h"

namespace {

using zntest::ShardProcess;

std::string Dotted(uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) +
           "." + std::to_string(a & 0xFF);
}

// A loopback port nothing listens on.
uint16_t ClosedPort() {
    // SocketListenLoopback takes the port by reference, and the value it leaves there is returned
    // once the listener is closed, so the port was just bound but nothing accepts on it any more.
    uint16_t port = 0;
    platform::SocketHandle s = platform::SocketListenLoopback(port);
    platform::SocketClose(s);
    return port;
}

// Gives each test the recording windows, the session and the root folder of LoginEnv, plus an
// optional shard process that each test starts itself with its own arguments.
class LoginSequenceTest : public zntest::LoginEnv {
protected:
    void SetUp() override {
        LoginEnv::SetUp();
        // The account is created before any shard starts, so every test can log in as alice; tests
        // that need other accounts also create them before StartShard.
        ASSERT_TRUE(ShardProcess::CreateAccount(root, "alice", "wonder"));
    }
    void TearDown() override {
        // The shard is released first, before the base teardown runs.
        shard.reset();
        LoginEnv::TearDown();
    }
    // Must run before any Login: it starts the shard with the extra arguments and makes it the
    // only login server. A login port of 0 means the shard did not come up, and the assertion then
    // prints its output file.
    void StartShard(const std::vector<std::string>& extra = {}) {
        shard = std::make_unique<ShardProcess>(root, extra);
        ASSERT_NE(shard->loginPort, 0) << zntest::ReadWhole(root + "/shard.out");
        ServerAddress a;
        // The entry is marked as set and numeric, and its address is held as a number in the same
        // layout that Dotted reads, here 127.0.0.1.
        a.set = a.numeric = true;
        a.address = 0x7F000001;
        a.port = shard->loginPort;
        Config::LoginServer = {a};
        Config::currentLoginServ = 0;
        session->OpenLoginWindow();
    }
    // Runs socket passes until the condition holds (at most ms).
    bool Pump(const std::function<bool()>& done, int ms = 4000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            session->SocketPass();
            if (done()) return true;
            session->SocketWait(2);
        }
        return done();
    }
    // Returns -1 when no row has that name, and SelectServer then receives -1.
    int RowNumber(const std::string& name) {
        for (auto& r : windows.rows)
            if (r.name == name) return r.number;
        return -1;
    }
    // Logs in and chooses the test shard; the character list (or the creation) is open.
    void ReachCharacters(const std::string& account = "alice", const std::string& password = "wonder") {
        session->Login(account, password, false);
        ASSERT_TRUE(Pump([&] { return windows.serverListOpen; })) << windows.LastMessage();
        session->SelectServer(RowNumber("Test Shard"));
        // An account without characters gets the creation window instead of the list, so either
        // window ends the wait.
        ASSERT_TRUE(Pump([&] { return windows.characterListShown || windows.creationOpen; })) << windows.LastMessage();
    }
    // Strength, dexterity and intelligence add up to 80, and the three skill values to 100; only
    // the name changes between callers.
    CharacterChoices Choices(const char* name) {
        CharacterChoices c;
        c.name = name;
        c.strength = 30, c.dexterity = 30, c.intelligence = 20;
        c.skills[0] = 1, c.skills[1] = 2, c.skills[2] = 3;
        c.skillValues[0] = 40, c.skillValues[1] = 30, c.skillValues[2] = 30;
        c.hairStyle = 0x203B;
        return c;
    }
    // Needs the creation window to be open already. On failure the wait prints both the last
    // message and the shard log.
    void EnterWorldAsNew(const char* name) {
        ASSERT_TRUE(windows.creationOpen);
        session->CreateCharacter(Choices(name));
        ASSERT_TRUE(Pump([&] { return session->LoginCompleted(); })) << windows.LastMessage() << shard->Log();
    }

    // Null until StartShard runs.
    std::unique_ptr<ShardProcess> shard;
};

TEST_F(LoginSequenceTest, FromTheSeedToTheWorldThenBackAndPlay) {
    StartShard();
    session->Login("alice", "wonder", false);
    // The connecting status is checked before any pump, so Login opens it at once, before any
    // answer arrives.
    EXPECT_TRUE(windows.Called("OpenStatus Connecting... "));
    ASSERT_TRUE(Pump([&] { return windows.serverListOpen; })) << windows.LastMessage();
    EXPECT_TRUE(windows.Called("OpenStatus Verifying Account... "));
    // The shard lists its two shards in this order, and the other tests find them by name through
    // RowNumber.
    ASSERT_EQ(windows.rows.size(), 2u);
    EXPECT_EQ(windows.rows[0].name, "Test Shard");
    EXPECT_EQ(windows.rows[1].name, "Full Shard");
    // Only the account name with a trailing space at the shard list; after a shard is chosen, its
    // name is added in brackets after a second space.
    EXPECT_EQ(windows.title, "alice ");
    EXPECT_FALSE(windows.statusOpen);
    EXPECT_EQ(Config::AcctID, "alice");

    session->SelectServer(RowNumber("Test Shard"));
    ASSERT_TRUE(Pump([&] { return windows.creationOpen; })) << windows.LastMessage();
    // The game connection already exists while the creation window is open, before any character
    // enters the world.
    EXPECT_TRUE(session->GameConnection());
    ASSERT_EQ(windows.cities.size(), 2u);
    EXPECT_EQ(windows.title, "alice  (Test Shard)");
    EnterWorldAsNew("Alicia");
    EXPECT_TRUE(session->InWorld());
    // Both texts must arrive, and in exactly this order.
    EXPECT_EQ(windows.systemTexts, (std::vector<std::string>{"Login confirm on Test Shard", "Welcome to Velmar Online!"}));
    EXPECT_TRUE(logged("CLoginSession::LoginComplete: entered the world as 'Alicia' on 'Test Shard'."));

    // The requests after the login confirmation, in their order, then the version answer.
    ASSERT_TRUE(Pump([&] { return shard->Log().find("version answer matches") != std::string::npos; })) << shard->Log();
    // The ids in the order the shard received them. Everything after the first 0x00 must match
    // this list exactly, so an added, dropped or reordered request fails the check.
    auto ids = shard->ReceivedIds();
    auto create = std::find(ids.begin(), ids.end(), 0x00);
    ASSERT_NE(create, ids.end());
    EXPECT_EQ(std::vector<int>(create + 1, ids.end()), (std::vector<int>{0xA7, 0xBB, 0x34, 0xBD, 0xBF, 0xBF, 0xBE}));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0xA4), 1);  // the hardware report, once

    // Leaving the world is synchronous: the login window is open and the shard name is cleared
    // without any pump.
    session->ReturnToLogin();
    EXPECT_TRUE(windows.loginOpen);
    EXPECT_FALSE(session->InWorld());
    EXPECT_TRUE(CApp::shardName.empty());
    // Waits for the goodbye before logging in again, because a login while the account is still
    // held is refused, as the refusal test shows.
    ASSERT_TRUE(shard->WaitForLog("the client said goodbye")) << shard->Log();

    ReachCharacters();
    ASSERT_TRUE(windows.characterListShown);
    // Character slots are keyed by index, and the only character is in slot 0.
    EXPECT_EQ(windows.characters, (std::map<int, std::string>{{0, "Alicia"}}));
    session->PlayCharacter(0);
    ASSERT_TRUE(Pump([&] { return session->LoginCompleted(); })) << windows.LastMessage();
    // Playing slot 0 is remembered as the default character.
    EXPECT_EQ(Config::DefaultChar, 0);
    EXPECT_TRUE(shard->WaitForLog("enters the world with 'Alicia'"));
}

// Each case checks the message, the closed status and whether pressing OK opens the login window
// again; that is measured by counting the recorded calls whose text begins with "OpenLogin".
TEST_F(LoginSequenceTest, RefusalsOfTheLoginServer) {
    ASSERT_TRUE(ShardProcess::CreateAccount(root, "bob", "builder"));
    ASSERT_TRUE(ShardProcess::BlockAccount(root, "bob"));
    StartShard();
    struct Case {
        const char* account;
        const char* password;
        const char* text;
        bool returnsToLogin;
    } cases[] = {
        {"alice", "wrong", "Either the Account Name or Password you provided were incorrect.", true},
        {"bob", "builder", "Your account has been blocked.", false},
    };
    for (auto& c : cases) {
        const auto openings = [&] {
            // rfind(prefix, 0) == 0 is true only when the call's text begins with "OpenLogin".
            return std::count_if(windows.calls.begin(), windows.calls.end(),
                                 [](const std::string& c) { return c.rfind("OpenLogin", 0) == 0; });
        };
        // Counted before this case's login, so the comparison after OK sees only the openings that
        // this case caused.
        const long logins = openings();
        session->Login(c.account, c.password, false);
        ASSERT_TRUE(Pump([&] { return !windows.messages.empty(); })) << c.account;
        // The message only has to begin with the expected text, so anything after it is allowed.
        EXPECT_EQ(windows.LastMessage().rfind(c.text, 0), 0u) << windows.LastMessage();
        EXPECT_FALSE(windows.statusOpen);
        windows.PressOk();
        EXPECT_TRUE(windows.loginActive);
        EXPECT_EQ(openings(), logins + (c.returnsToLogin ? 1 : 0))
            << c.account;
    }

    // The account held by another connection at the shard list.
    CClientSock other;
    // With this flag the bytes go out as built, as on a game connection.
    other.plainSendFlag = 1;
    ASSERT_TRUE(other.Connect(0x7F000001, shard->loginPort));
    LoginRequests::AccountLogin(&other, "alice", "wonder", 0);
    other.SendAll();
    // Once the shard logs this send on the other connection, that connection holds alice at the
    // shard list stage, and only then does the session try the same account.
    ASSERT_TRUE(shard->WaitForLog("send 0xA8"));
    session->Login("alice", "wonder", false);
    ASSERT_TRUE(Pump([&] { return !windows.messages.empty(); }));
    EXPECT_EQ(windows.LastMessage(), "Someone is already using this account.");
    windows.PressOk();
    EXPECT_TRUE(windows.loginActive);
    const auto drops = [&] {
        std::string log = shard->Log();
        size_t n = 0;
        // Counts each "dropped" in the shard log by searching again from one past the last match.
        for (size_t at = log.find("dropped"); at != std::string::npos; at = log.find("dropped", at + 1)) ++n;
        return n;
    };
    const size_t before = drops();
    other.Close();
    // Closing the other connection must add a drop to the log before going on, so that the shard
    // has let go of the account for the next login.
    ASSERT_TRUE(Pump([&] { return drops() > before; }));

    // A shard number that is not in the list.
    session->Login("alice", "wonder", false);
    ASSERT_TRUE(Pump([&] { return windows.serverListOpen; })) << windows.LastMessage();
    // 99 matches no row, and the client answers with the communication problem message instead of
    // sending a choice the shard does not know.
    session->SelectServer(99);
    ASSERT_TRUE(Pump([&] { return !windows.messages.empty(); }));
    EXPECT_EQ(windows.LastMessage(),
              "There is some problem communicating with Kelvast. Please restart Velmar Online and try again.");
    windows.PressOk();
    EXPECT_TRUE(windows.loginOpen);
}

TEST_F(LoginSequenceTest, TheFullShardSaysSoAndLeadsBackToTheLoginWindow) {
    StartShard();
    session->Login("alice", "wonder", false);
    ASSERT_TRUE(Pump([&] { return windows.serverListOpen; }));
    session->SelectServer(RowNumber("Full Shard"));
    ASSERT_TRUE(Pump([&] { return !windows.messages.empty(); }));
    EXPECT_EQ(windows.LastMessage(), "Full Shard is full.");
    // The refusal is shown both as a message and as a system text.
    EXPECT_EQ(windows.systemTexts, (std::vector<std::string>{"Full Shard is full."}));
    EXPECT_FALSE(session->GameConnection());
    windows.PressOk();
    EXPECT_TRUE(windows.loginOpen);
    // After OK the login connection is also closed, not just the window changed.
    EXPECT_FALSE(ConnectionList::mainSocket->IsConnected());
}

TEST_F(LoginSequenceTest, ARelayToARefusingPortIsTriedThreeTimes) {
    StartShard({"--relay-address", "127.0.0.2", "--relay-port", std::to_string(ClosedPort())});
    session->Login("alice", "wonder", false);
    ASSERT_TRUE(Pump([&] { return windows.serverListOpen; }));
    CClientSock* loginConnection = ConnectionList::mainSocket;
    session->SelectServer(RowNumber("Test Shard"));
    ASSERT_TRUE(Pump([&] { return !windows.messages.empty(); }));
    EXPECT_EQ(windows.LastMessage(),
              "The client could not attach to the game server. It must have been taken down, please wait a few minutes "
              "and try again.");
    // The log line is counted, so exactly three attempts are expected: fewer or more fail the
    // test.
    EXPECT_EQ(countLogged("CLoginSession::Relay: connecting to the game server, attempt"), 3);
    // The relay replaced the main socket with a new one that never connected, and the client no
    // longer expects a connection.
    EXPECT_NE(ConnectionList::mainSocket, loginConnection);
    EXPECT_FALSE(ConnectionList::mainSocket->IsConnected());
    EXPECT_FALSE(session->GameConnection());
    EXPECT_FALSE(ConnectionList::connectionExpected);
    windows.PressOk();
    EXPECT_TRUE(windows.loginActive);
}

TEST_F(LoginSequenceTest, ARelayToThisHostKeepsTheConnection) {
    const uint32_t own = platform::SocketLocalAddress();
    // Without a known local address, a relay to this host cannot be set up.
    if (own == 0) GTEST_SKIP() << "this host's address is not known";
    StartShard({"--relay-address", Dotted(own)});
    session->Login("alice", "wonder", false);
    ASSERT_TRUE(Pump([&] { return windows.serverListOpen; }));
    CClientSock* loginConnection = ConnectionList::mainSocket;
    session->SelectServer(RowNumber("Test Shard"));
    ASSERT_TRUE(Pump([&] { return windows.creationOpen; })) << windows.LastMessage() << shard->Log();
    // The same socket object stays the main socket, is now compressed, and the shard sees 0x91 on
    // its first connection rather than on a new one.
    EXPECT_EQ(ConnectionList::mainSocket, loginConnection);
    EXPECT_TRUE(loginConnection->compressedFlag);
    EXPECT_NE(shard->Log().find("conn 1 recv 0x91"), std::string::npos) << shard->Log();
}

TEST_F(LoginSequenceTest, ARelayElsewhereOpensANewConnection) {
    if (platform::SocketLocalAddress() == 0x7F000002) GTEST_SKIP() << "this host's address is the game address";
    StartShard({"--game-bind", "127.0.0.2"});
    session->Login("alice", "wonder", false);
    ASSERT_TRUE(Pump([&] { return windows.serverListOpen; }));
    CClientSock* loginConnection = ConnectionList::mainSocket;
    session->SelectServer(RowNumber("Test Shard"));
    ASSERT_TRUE(Pump([&] { return windows.creationOpen; })) << windows.LastMessage() << shard->Log();
    // A new socket takes over as the main socket, and the single connection record points at it;
    // the shard sees 0x91 on a second connection.
    EXPECT_NE(ConnectionList::mainSocket, loginConnection);
    EXPECT_EQ(ConnectionList::Records().size(), 1u);
    EXPECT_EQ(ConnectionList::Records().front()->socket, ConnectionList::mainSocket);
    EXPECT_NE(shard->Log().find("conn 2 recv 0x91"), std::string::npos) << shard->Log();
    EnterWorldAsNew("Elsewhere");
}

TEST_F(LoginSequenceTest, ALingeringCharacterCannotBeDeletedNorAnotherPlayed) {
    // The shard keeps a character in the world for a while after its client leaves, so Stayer is
    // still present when the list is shown again.
    StartShard({"--linger", "10"});
    ReachCharacters();
    EnterWorldAsNew("Stayer");
    session->ReturnToLogin();
    ASSERT_TRUE(shard->WaitForLog("the client said goodbye"));
    ReachCharacters();
    // NewCharacter opens the creation window even when the list already has a character.
    session->NewCharacter();
    ASSERT_TRUE(windows.creationOpen);
    session->CreateCharacter(Choices("Second"));
    ASSERT_TRUE(Pump([&] { return session->LoginCompleted(); })) << windows.LastMessage();
    session->ReturnToLogin();

    // "Stayer" still lingers in the world.
    ReachCharacters();
    ASSERT_EQ(windows.characters.size(), 2u);
    session->DeleteCharacter(0);
    // The confirmation leaves a callback in windows.yes; it is checked before being called.
    ASSERT_TRUE(windows.yes);
    windows.yes();
    ASSERT_TRUE(Pump([&] { return !windows.messages.empty(); }));
    EXPECT_EQ(windows.LastMessage(), "That character is being played right now.");
    EXPECT_FALSE(windows.statusOpen);
    windows.PressOk();
    session->PlayCharacter(1);
    ASSERT_TRUE(Pump([&] { return !windows.messages.empty(); })) << shard->Log();
    EXPECT_EQ(windows.LastMessage(),
              "Another character from this account is currently online in this world.  You must either log in as "
              "that character or wait for it to time out.");
    EXPECT_FALSE(session->InWorld());
}

TEST_F(LoginSequenceTest, DeleteReplacesTheList) {
    StartShard();
    ReachCharacters();
    EnterWorldAsNew("Goner");
    session->ReturnToLogin();
    ASSERT_TRUE(shard->WaitForLog("the client said goodbye"));
    ReachCharacters();
    ASSERT_EQ(windows.characters.size(), 1u);
    session->DeleteCharacter(0);
    windows.yes();
    // The deletion answer replaces the list, so the wait ends when the list is empty and the
    // status window is closed.
    ASSERT_TRUE(Pump([&] { return windows.characters.empty() && !windows.statusOpen; })) << windows.LastMessage();
    EXPECT_TRUE(windows.messages.empty());
    // Slot 0 of the session's own list is cleared as well, not only the window.
    EXPECT_TRUE(session->Characters()[0].name.empty());
    EXPECT_TRUE(windows.characterListActive);
}

TEST_F(LoginSequenceTest, ATakenNameIsRefused) {
    ASSERT_TRUE(ShardProcess::CreateAccount(root, "carol", "singer"));
    StartShard();
    ReachCharacters();
    EnterWorldAsNew("Unique");
    session->ReturnToLogin();
    ReachCharacters("carol", "singer");
    // carol's creation uses the name that alice's character already holds in the same shard.
    session->CreateCharacter(Choices("Unique"));
    ASSERT_TRUE(Pump([&] { return !windows.messages.empty(); }));
    // The refusal closes the creation window.
    EXPECT_EQ(windows.LastMessage(), "This character already exists.\nPlaying...");
    EXPECT_FALSE(windows.creationOpen);
}

TEST_F(LoginSequenceTest, ALostLoginConnectionIsMadeAgain) {
    StartShard();
    session->Login("alice", "wonder", false);
    ASSERT_TRUE(Pump([&] { return windows.serverListOpen; }));
    // A request at the wrong stage makes the shard drop the connection.
    LoginRequests::PlayCharacter(ConnectionList::mainSocket, "x", ClientRecord{}, 0, 0);
    // Reset so that the wait below sees a new shard list from the reconnection, not the flag left
    // over from the first one.
    windows.serverListOpen = false;
    ASSERT_TRUE(Pump([&] { return windows.serverListOpen; })) << shard->Log();
    EXPECT_TRUE(logged("reconnecting"));
    EXPECT_TRUE(windows.Called("ShowMessage Connection lost"));
    auto ids = shard->ReceivedIds();
    // The request id 0x80 must have reached the shard exactly twice over the two login
    // connections.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x80), 2);
    session->SelectServer(RowNumber("Test Shard"));
    ASSERT_TRUE(Pump([&] { return windows.creationOpen; })) << windows.LastMessage();
}

TEST_F(LoginSequenceTest, CancelOfTheCharacterListSaysGoodbyeAndReopensTheLogin) {
    StartShard();
    ReachCharacters();
    // Cancelling is synchronous: the login window is back, the list window is gone, the title is
    // empty and both connections are closed without any pump.
    session->CancelCharacterList();
    EXPECT_TRUE(windows.loginOpen);
    EXPECT_FALSE(windows.characterListExists);
    EXPECT_EQ(windows.title, "");
    EXPECT_FALSE(session->GameConnection());
    EXPECT_FALSE(ConnectionList::mainSocket->IsConnected());
    ASSERT_TRUE(shard->WaitForLog("the client said goodbye"));
    // Reset so that the check after the next ReachCharacters sees the creation window opened
    // again, not the earlier flag.
    windows.creationOpen = false;
    ReachCharacters();
    EXPECT_TRUE(windows.creationOpen);
}

TEST_F(LoginSequenceTest, OnlyTheSecondLoginServerAnswers) {
    StartShard();
    // A copy of the live entry with a closed port is put in front, so index 0 refuses and index 1
    // is the shard.
    ServerAddress dead = Config::LoginServer[0];
    dead.port = ClosedPort();
    Config::LoginServer.insert(Config::LoginServer.begin(), dead);
    // Three runs in a row must each end on the second login server, with no message shown to the
    // player.
    for (int run = 0; run < 3; ++run) {
        windows.serverListOpen = false;
        session->Login("alice", "wonder", false);
        ASSERT_TRUE(Pump([&] { return windows.serverListOpen; })) << windows.LastMessage();
        EXPECT_EQ(Config::currentLoginServ, 1);
        session->ReturnToLogin();
    }
    EXPECT_TRUE(windows.messages.empty());
}

}  // namespace

// The login server and the game login, driven over loopback by the test client.
#include "ShardTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace shardtest {
namespace {

using LoginFlow = ShardFixture;

// Walks one account from the login server's list through the relay and the game login to the end
// of world entry, checking each answer's bytes at fixed offsets.
TEST_F(LoginFlow, HappyPathFromSeedToLoginComplete) {
    AddCharacter("alice", 0, "Arden Vale");
    StartShard();
    auto login = LoginAccount("alice", "wonderland");

    // The list is a 6-byte head with the entry count at 4, then two 40-byte entries; each entry
    // has its index, a 32-byte name and two more bytes, then the address at entry offset 36. So
    // the first address sits at 6 + 36 = 42, and the second entry starts at 46.
    auto list = login->Read();
    ASSERT_TRUE(list);
    ASSERT_EQ((*list)[0], 0xA8);
    ASSERT_EQ(list->size(), 6u + 2 * 40);
    EXPECT_EQ(Be16(*list, 4), 2);
    EXPECT_EQ(Be16(*list, 6), 1);
    EXPECT_EQ(TextAt(*list, 8, 32), "Test Shard");
    EXPECT_EQ(Be32(*list, 42), 0x7F000001u);
    EXPECT_EQ(Be16(*list, 46), 2);
    EXPECT_EQ(TextAt(*list, 48, 32), "Full Shard");
    // Offset 34 inside an entry, here 46 + 34 = 80, holds 100 for the second entry; that is the
    // entry FullShardRelaysToAddressZero selects.
    EXPECT_EQ((*list)[46 + 34], 100);  // the full one

    // Choosing index 1 brings the relay: the address at 1, the game port at 5 and, at 7, the key
    // that the game login must carry.
    login->Send(SelectServer(1));
    auto relay = login->Read();
    ASSERT_TRUE(relay);
    ASSERT_EQ((*relay)[0], 0x8C);
    EXPECT_EQ(Be32(*relay, 1), 0x7F000001u);
    EXPECT_EQ(Be16(*relay, 5), shard->GamePort());
    uint32_t key = Be32(*relay, 7);
    EXPECT_NE(key, 0u);

    // The key goes out twice, as the four seed bytes and inside the game login. SetCompressed
    // comes after the send because it only changes how Fill treats incoming bytes.
    auto game = NewClient(shard->GamePort());
    game->SendSeed(key);
    game->Send(GameLogin(key, "alice", "wonderland"));
    game->SetCompressed();
    auto flags = game->Read();
    ASSERT_TRUE(flags);
    EXPECT_EQ((*flags)[0], 0xB9);
    auto chars = game->Read();
    ASSERT_TRUE(chars);
    ASSERT_EQ((*chars)[0], 0xA9);
    // The character list is id, length, slot count 5 at 3, then five 60-byte slots from 4 (30 name
    // bytes, 30 password bytes). So 4 + 300 = 304 holds the city count 2, and each city takes 63
    // bytes: its index, then two 31-byte texts (306 and 337 for the first).
    ASSERT_EQ(chars->size(), 305u + 2 * 63);
    EXPECT_EQ((*chars)[3], 5);
    EXPECT_EQ(TextAt(*chars, 4, 30), "Arden Vale");
    // The password half of every slot must be zero, whether or not the slot holds a character.
    for (size_t slot = 0; slot < 5; ++slot)
        for (size_t i = 0; i < 30; ++i) EXPECT_EQ((*chars)[4 + slot * 60 + 30 + i], 0) << "password of slot " << slot;
    EXPECT_EQ((*chars)[304], 2);
    EXPECT_EQ((*chars)[305], 0);
    EXPECT_EQ(TextAt(*chars, 306, 31), "Eldmarch");
    EXPECT_EQ(TextAt(*chars, 337, 31), "Market Cross");
    EXPECT_EQ((*chars)[368], 1);

    // Slot 0 is where AddCharacter put Arden Vale. The confirm carries the new serial at 1, and at
    // 11 and 13 the 128 and 132 that AddCharacter stored as x and y.
    game->Send(PlayCharacter("Arden Vale", 0));
    auto confirm = game->Read();
    ASSERT_TRUE(confirm);
    ASSERT_EQ((*confirm)[0], 0x1B);
    uint32_t serial = Be32(*confirm, 1);
    EXPECT_NE(serial, 0u);
    EXPECT_EQ(Be16(*confirm, 9), 400);
    EXPECT_EQ(Be16(*confirm, 11), 128);
    EXPECT_EQ(Be16(*confirm, 13), 132);
    EXPECT_EQ(Be16(*confirm, 27), 6144);
    EXPECT_EQ(Be16(*confirm, 29), 4096);

    // Reads every packet up to 0x55, noting the ones that must arrive at least once. Ids covered
    // by WorldTest and WalkTest are passed over, and any other id fails the test.
    bool backpack = false, hair = false, light = false, clock = false;
    std::optional<Bytes> p;
    while ((p = game->Read()) && (*p)[0] != 0x55) {
        switch ((*p)[0]) {
        case 0x2E:
            // Each 0x2E must name the character's serial at 9 and have the 0x40000000 bit set in
            // the value at 1. Byte 8 picks which item it is, and 0x203B is the hairStyle
            // AddCharacter set.
            EXPECT_EQ(Be32(*p, 9), serial);
            EXPECT_NE(Be32(*p, 1) & 0x40000000u, 0u);
            if ((*p)[8] == 21) backpack = Be16(*p, 5) == 0x0E75;
            if ((*p)[8] == 11) hair = Be16(*p, 5) == 0x203B;
            break;
        case 0x4F: light = true; break;
        case 0x3C: case 0x11: case 0x1A: case 0x78: case 0xBC: break;  // the world (WorldTest)
        case 0xBF: break;  // the walk keys (WalkTest)
        case 0x5B:
            clock = true;
            // The flag clock only proves that a 0x5B came; its first two fields must stay within
            // 0–23 and 0–59.
            EXPECT_LT((*p)[1], 24);
            EXPECT_LT((*p)[2], 60);
            break;
        default: ADD_FAILURE() << "unexpected packet " << int((*p)[0]) << " before 0x55";
        }
    }
    ASSERT_TRUE(p) << "no login complete";
    EXPECT_TRUE(backpack && hair && light && clock);
    // The completion is not the last byte of its flush: the version request follows.
    auto version = game->Read(0);
    ASSERT_TRUE(version) << "nothing followed 0x55 in the same flush";
    EXPECT_EQ((*version)[0], 0xBE);
    // The answer sends back the value read at offset 3, together with the text 1.0 in a 4-byte
    // field; the shard then logs whether they match.
    uint32_t value = Be32(*version, 3);
    game->Send(Req(0xBE, true).U32(value).Text("1.0", 4).Done());
    // The ping with 9 must come back as 0x73 9, which shows the connection is still served after
    // the version answer.
    game->Send(Req(0x73).U8(9).Done());
    auto pong = game->Read();
    ASSERT_TRUE(pong);
    EXPECT_EQ(*pong, Bytes({0x73, 9}));
    EXPECT_NE(logText.find("version answer matches"), std::string::npos);
}

// One login refusal: what names the test case, and reason is the byte expected after 0x82.
struct Denial {
    const char* what;
    const char* account;
    const char* password;
    uint8_t reason;
};

class LoginDenials : public ShardFixture, public ::testing::WithParamInterface<Denial> {};

// Each case first logs bob in on another connection, so only the in-use case meets a held account.
// Every refused connection must then still accept a correct login.
TEST_P(LoginDenials, AnswerWithTheReasonAndAllowAnotherTry) {
    StartShard();
    // bob is in use: logged in on another connection.
    auto other = LoginAccount("bob", "builder");
    // Waiting for bob's answer makes sure the shard holds bob before the second attempt is sent.
    ASSERT_TRUE(other->Read());
    const Denial& d = GetParam();
    auto c = LoginAccount(d.account, d.password);
    auto denied = c->Read();
    ASSERT_TRUE(denied);
    EXPECT_EQ(*denied, Bytes({0x82, d.reason}));
    // The connection stays open for another attempt.
    c->Send(AccountLogin("alice", "wonderland"));
    auto list = c->Read();
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)[0], 0xA8);
}

// Reason 2 comes from mallory, whom SetUp marks blocked; reason 1 comes from bob, who is held by
// the earlier connection.
INSTANTIATE_TEST_SUITE_P(Reasons, LoginDenials,
                         ::testing::Values(Denial{"wrong password", "alice", "wonderlanD", 0},
                                           Denial{"unknown account", "nobody", "wonderland", 0},
                                           Denial{"empty password", "alice", "", 0},
                                           Denial{"account in use", "bob", "builder", 1},
                                           Denial{"blocked", "mallory", "blocked1", 2}),
                         [](const auto& info) {
                             // The case name becomes part of the test name, which gtest allows
                             // only with letters, digits and underscores, so each space turns into
                             // an underscore.
                             std::string n = info.param.what;
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

// Index 2 is the entry whose byte at offset 34 is 100. Its relay is 0x8C followed by ten zero
// bytes, so address, port and key are all zero.
TEST_F(LoginFlow, FullShardRelaysToAddressZero) {
    StartShard();
    auto c = LoginAccount("alice", "wonderland");
    ASSERT_TRUE(c->Read());
    c->Send(SelectServer(2));
    auto relay = c->Read();
    ASSERT_TRUE(relay);
    EXPECT_EQ(*relay, Bytes({0x8C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Index 9 names no entry in the two-entry list, so the answer is reason 4 and the shard closes the
// connection.
TEST_F(LoginFlow, UnknownServerIsRefusedAndClosed) {
    StartShard();
    auto c = LoginAccount("alice", "wonderland");
    ASSERT_TRUE(c->Read());
    c->Send(SelectServer(9));
    auto denied = c->Read();
    ASSERT_TRUE(denied);
    EXPECT_EQ(*denied, Bytes({0x82, 4}));
    EXPECT_TRUE(c->WaitClosed());
}

// The configured relay address replaces the game server's own address in both the list entry and
// the relay. The relay port is sent as given, even though nothing listens on it.
TEST_F(LoginFlow, RelayNamesTheConfiguredAddressAndPort) {
    settings.relayAddress = 0x0A010203;
    settings.relayPort = 1;  // nothing listens there: the client's relay attempts fail
    StartShard();
    auto c = LoginAccount("alice", "wonderland");
    auto list = c->Read();
    ASSERT_TRUE(list);
    EXPECT_EQ(Be32(*list, 42), 0x0A010203u);
    c->Send(SelectServer(1));
    auto relay = c->Read();
    ASSERT_TRUE(relay);
    EXPECT_EQ(Be32(*relay, 1), 0x0A010203u);
    EXPECT_EQ(Be16(*relay, 5), 1);
}

TEST_F(LoginFlow, GameServerOnItsOwnLoopbackAddress) {
    settings.gameBindAddress = 0x7F000002;
    StartShard();
    auto c = LoginAccount("alice", "wonderland");
    ASSERT_TRUE(c->Read());
    c->Send(SelectServer(1));
    auto relay = c->Read();
    ASSERT_TRUE(relay);
    EXPECT_EQ(Be32(*relay, 1), 0x7F000002u);
    uint32_t key = Be32(*relay, 7);
    auto game = std::make_unique<TestClient>([this] { Pump(); });
    ASSERT_TRUE(game->Connect(Be16(*relay, 5), "127.0.0.2"));
    game->SendSeed(key);
    game->Send(GameLogin(key, "alice", "wonderland"));
    game->SetCompressed();
    EXPECT_TRUE(game->ReadUntil(0xA9));
}

// The game login is sent on the login connection itself, with no new seed, and the character list
// still follows on that connection.
TEST_F(LoginFlow, OwnAddressCaseContinuesOnTheLoginConnection) {
    StartShard();
    auto c = LoginAccount("alice", "wonderland");
    ASSERT_TRUE(c->Read());
    c->Send(SelectServer(1));
    auto relay = c->Read();
    ASSERT_TRUE(relay);
    c->Send(GameLogin(Be32(*relay, 7), "alice", "wonderland"));
    c->SetCompressed();
    auto chars = c->ReadUntil(0xA9);
    ASSERT_TRUE(chars);
}

// A game login that the shard refuses: answered with 0x82 reason 3 (compressed) and closed.
struct GameRefusal {
    const char* what;
    // Milliseconds the shard's test clock is moved on after the key is issued. 30001 goes past the
    // key's end, while KeyJustBeforeItsEndIsAccepted shows that 29999 is still inside it.
    uint64_t advanceMs;
    // When set, the key is first spent by a complete game login.
    bool replay;
    // When set, the seed is key + 1, while the game login still carries the key itself.
    bool wrongSeed;
    // The account named in the game login; in every case the key was issued to alice.
    const char* account;
};

class GameLoginRefusals : public ShardFixture, public ::testing::WithParamInterface<GameRefusal> {};

TEST_P(GameLoginRefusals, AreRefusedAndClosed) {
    const GameRefusal& g = GetParam();
    StartShard();
    uint32_t key = 0;
    // For a replay, ReachCharacterList spends the key. The client is then destroyed, and a few
    // pumps let the shard handle the closed connection before the key is tried again.
    if (g.replay) {
        auto first = ReachCharacterList("alice", "wonderland", &key);
        ASSERT_TRUE(first);
        first.reset();  // gone; the key stays used
        for (int i = 0; i < 5; ++i) Pump();
    } else {
        auto c = LoginAccount("alice", "wonderland");
        ASSERT_TRUE(c->Read());
        c->Send(SelectServer(1));
        auto relay = c->Read();
        ASSERT_TRUE(relay);
        key = Be32(*relay, 7);
    }
    // The shard's clock, not real time, decides expiry, so the advance takes no wall time.
    clock.Advance(g.advanceMs);
    auto game = NewClient(shard->GamePort());
    game->SendSeed(g.wrongSeed ? key + 1 : key);
    game->Send(GameLogin(key, g.account, "wonderland"));
    // The refusal itself arrives compressed, so decoding must be switched on before reading it.
    game->SetCompressed();
    auto denied = game->Read();
    ASSERT_TRUE(denied);
    EXPECT_EQ(*denied, Bytes({0x82, 3}));
    EXPECT_TRUE(game->WaitClosed());
}

INSTANTIATE_TEST_SUITE_P(Keys, GameLoginRefusals,
                         ::testing::Values(GameRefusal{"KeyUsedTwice", 0, true, false, "alice"},
                                           GameRefusal{"KeyExpired", 30001, false, false, "alice"},
                                           GameRefusal{"SeedIsNotTheKey", 0, false, true, "alice"},
                                           GameRefusal{"KeyOfAnotherAccount", 0, false, false, "bob"}),
                         [](const auto& info) { return std::string(info.param.what); });

// With the clock moved 29999 ms the key still works, and with KeyExpired's 30001 it does not, so
// the key's life ends between the two.
TEST_F(LoginFlow, KeyJustBeforeItsEndIsAccepted) {
    StartShard();
    auto c = LoginAccount("alice", "wonderland");
    ASSERT_TRUE(c->Read());
    c->Send(SelectServer(1));
    auto relay = c->Read();
    ASSERT_TRUE(relay);
    clock.Advance(29999);
    auto game = NewClient(shard->GamePort());
    game->SendSeed(Be32(*relay, 7));
    game->Send(GameLogin(Be32(*relay, 7), "alice", "wonderland"));
    game->SetCompressed();
    EXPECT_TRUE(game->ReadUntil(0xA9));
}

// A request sent raw on a new login connection, right after the seed; what names the test case.
struct Malformed {
    const char* what;
    Bytes bytes;
};

class MalformedRequests : public ShardFixture, public ::testing::WithParamInterface<Malformed> {};

// For every case the connection must close and the log must mention dropped.
TEST_P(MalformedRequests, CloseTheConnectionAndAreLogged) {
    StartShard();
    auto c = NewClient(shard->LoginPort());
    c->SendSeed(1);
    c->Send(GetParam().bytes);
    EXPECT_TRUE(c->WaitClosed());
    EXPECT_NE(logText.find("dropped"), std::string::npos);
}

// A length of 2 is shorter than the 3-byte head, 0xFFFF is too long, and 37 bytes of 0x1B form an
// id the shard itself sends (kAnswerLengths lists it at 37). 0xF0 lies past the table, a server
// choice comes before any account login, and a play request reaches the login server.
INSTANTIATE_TEST_SUITE_P(
    Requests, MalformedRequests,
    ::testing::Values(Malformed{"VariableLengthBelowHeader", {0xBD, 0x00, 0x02}},
                      Malformed{"VariableLengthTooLarge", {0xBD, 0xFF, 0xFF}},
                      Malformed{"ServerOnlyId", Bytes(37, 0x1B)},
                      Malformed{"IdPastTheTable", {0xF0, 0x00, 0x00}},
                      Malformed{"ServerChoiceBeforeLogin", {0xA0, 0x00, 0x01}},
                      Malformed{"PlayOnTheLoginServer", PlayCharacter("x", 0)}),
    [](const auto& info) { return std::string(info.param.what); });

// Requests that frame but do not fit the game connection's stage or their own layout.
TEST_F(LoginFlow, BadRequestsOnTheGameConnectionCloseIt) {
    // Each request either breaks its own layout or does not belong at the character-list stage.
    // Each one gets a new game connection, because each is expected to end the connection it is
    // sent on.
    const Bytes cases[] = {
        Req(0xBF, true).U8(0).Done(),        // sub-command word cut short
        Req(0xBF, true).U16(5).U16(0).Done(), // game area size cut short
        Req(0x02).U8(0).U8(0).U32(0).Done(),  // a walk before entering the world
        AccountLogin("alice", "wonderland"),  // the login server's request
    };
    StartShard();
    for (const Bytes& request : cases) {
        auto game = ReachCharacterList("alice", "wonderland");
        ASSERT_TRUE(game);
        game->Send(request);
        EXPECT_TRUE(game->WaitClosed()) << "request " << int(request[0]);
    }
}

// Sixty rounds of random bytes alternate between the two ports; afterwards a full login must still
// reach the character list.
TEST_F(LoginFlow, RandomBytesNeverStopTheShard) {
    StartShard();
    // The fixed seed 11 makes every run send the same bytes.
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round) {
        // Odd rounds use the game port and even rounds the login port.
        uint16_t port = round % 2 ? shard->GamePort() : shard->LoginPort();
        auto c = NewClient(port);
        // Between 4 and 403 bytes. With no SendSeed, bytes 0–3 take the seed's place, so byte 4 is
        // the first request id.
        Bytes junk(4 + rng() % 400);
        for (auto& b : junk) b = static_cast<uint8_t>(rng());
        // Some rounds start with a request id a client sends, to get past the first check
        // (few with 0x80: each costs a password hash).
        if (round % 4 == 1) junk[4] = 0xBF;
        // round % 16 == 0 picks rounds 0, 16, 32 and 48, all even and so all on the login port.
        // The round % 4 == 1 rounds are all odd, so they go to the game port.
        if (round % 16 == 0) junk[4] = 0x80;
        c->Send(junk);
        // Three pumps per round let the shard take in the bytes and react before the next
        // connection.
        for (int i = 0; i < 3; ++i) Pump();
    }
    for (int i = 0; i < 10; ++i) Pump();
    auto game = ReachCharacterList("alice", "wonderland");
    EXPECT_TRUE(game);
}

// A 0x01 carrying 0xFFFFFFFF ends the session, and the account must be free at once, so the next
// login gets the list rather than reason 1.
TEST_F(LoginFlow, DisconnectNoticeClosesTheConnection) {
    StartShard();
    auto c = LoginAccount("alice", "wonderland");
    ASSERT_TRUE(c->Read());
    c->Send(Req(0x01).U32(0xFFFFFFFF).Done());
    EXPECT_TRUE(c->WaitClosed());
    // The account is free again at once.
    auto again = LoginAccount("alice", "wonderland");
    auto list = again->Read();
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)[0], 0xA8);
}

// A ping after 179000 ms restarts the count, so 179000 ms later the connection is still open.
// Another 1000 ms makes 180000 ms of silence, which closes it.
TEST_F(LoginFlow, SilentClientIsDroppedAfterTheIdleLimit) {
    settings.idleLimitMs = 180000;
    StartShard();
    auto c = LoginAccount("alice", "wonderland");
    ASSERT_TRUE(c->Read());
    clock.Advance(179000);
    c->Send(Req(0x73).U8(0).Done());  // a ping keeps it alive
    ASSERT_TRUE(c->Read());
    clock.Advance(179000);
    // One pump lets the shard check the idle time at 179000 ms since the ping.
    Pump();
    EXPECT_FALSE(c->Closed());
    clock.Advance(1000);
    EXPECT_TRUE(c->WaitClosed());
    EXPECT_NE(logText.find("idle"), std::string::npos);
}

// DeleteCharacter carries a 30-byte zero password field. Waiting for its 0x85 answer means every
// earlier request has already reached the log.
TEST_F(LoginFlow, PacketLogMasksPasswords) {
    AddCharacter("alice", 0, "Arden Vale");
    StartShard();
    auto game = ReachCharacterList("alice", "wonderland");
    ASSERT_TRUE(game);
    game->Send(DeleteCharacter(4));
    ASSERT_TRUE(game->ReadUntil(0x85));
    // "wonderland" as text and as the hex the packet log would show.
    EXPECT_EQ(logText.find("wonderland"), std::string::npos);
    EXPECT_EQ(logText.find("77 6F 6E 64"), std::string::npos);
    // 62 is AccountLogin's 1 id byte, 30 name bytes, 30 password bytes and 1 key byte; the masked
    // bytes show as **.
    EXPECT_NE(logText.find("recv 0x80 (62):"), std::string::npos);
    EXPECT_NE(logText.find("** **"), std::string::npos);
    // The account name is not a secret and stays readable.
    EXPECT_NE(logText.find("61 6C 69 63 65"), std::string::npos);
}

}  // namespace
}  // namespace shardtest

// Speech, text commands and prompt replies: the request layouts decoded and logged, the
// speech echoed as 0xAE, the banker's 0x1C answer and the skill-use 0x3A answer, each
// compared with bytes laid out by hand from the packet layouts.
#include "ShardTestSupport.h"

#include <gtest/gtest.h>

namespace shardtest {
namespace {

// Each test enters the world as one player and compares answers byte for byte with hand-built
// packets; player holds the serial taken from the entry's 0x1B, so the expected echoes can name
// the speaker.
class Speech : public ShardFixture {
protected:
    std::unique_ptr<TestClient> Enter(const std::string& account, const std::string& password, const std::string& name,
                                      uint32_t* serial = nullptr) {
        auto game = ReachCharacterList(account, password);
        if (!game) return nullptr;
        game->Send(PlayCharacter(name, 0));
        // Reads entry answers until 0xBE. The serial sits in bytes 1-4 of 0x1B and is stored only
        // when the caller asked for it. If 0xBE never comes, the loop ends at the first read that
        // times out.
        while (auto p = game->Read()) {
            if ((*p)[0] == 0x1B && serial) *serial = Be32(*p, 1);
            if ((*p)[0] == 0xBE) break;
        }
        // Drains whatever follows 0xBE with short reads, so a test's first Read sees only answers
        // to its own request.
        while (game->Read(50)) {}
        return game;
    }
    // The character is added before StartShard because the shard is created there, and the
    // scenario is set afterwards for the same reason. Returns nullptr when the way to the
    // character list fails.
    std::unique_ptr<TestClient> EnterAlice(const char* world = nullptr) {
        AddCharacter("alice", 0, "Arden Vale");
        StartShard();
        if (world) {
            shard::Scenario s;
            std::string error;
            EXPECT_TRUE(shard::ParseScenario(world, s, error)) << error;
            shard->SetScenario(s);
        }
        return Enter("alice", "wonderland", "Arden Vale", &player);
    }
    std::vector<Bytes> After(TestClient& game, uint64_t ms) {
        // The clock is manual, so timed scenario lines fire only after this advance. Read pumps
        // the shard, and collection stops at the first 100 ms read that brings nothing.
        clock.Advance(ms);
        std::vector<Bytes> got;
        while (auto p = game.Read(100)) got.push_back(*p);
        return got;
    }
    std::vector<Bytes> Answers(TestClient& game, const Bytes& request) {
        // Collects every answer until a 100 ms read comes back empty, so a request with no answer
        // yields an empty vector rather than a failure.
        game.Send(request);
        std::vector<Bytes> got;
        while (auto p = game.Read(100)) got.push_back(*p);
        return got;
    }
    bool Logged(const std::string& text) const { return logText.find(text) != std::string::npos; }

    // 0xAD plain form: mode, hue, font, "enu\0", UTF-16 big-endian text and a zero unit.
    static Bytes PlainSpeech(uint8_t mode, uint16_t hue, uint16_t font, const std::string& ascii) {
        // Variable length: Done writes the total length into bytes 1-2. For "hi" that is 3 header,
        // 1 mode, 2 hue, 2 font, 4 language, 4 text and 2 terminator bytes, 18 in all.
        Req r(0xAD, true);
        r.U8(mode).U16(hue).U16(font).Text("enu", 4);
        // Each char is cast to a byte and widened to a unit with a zero high byte, so only ASCII
        // text is encoded correctly.
        for (char ch : ascii) r.U16(static_cast<uint8_t>(ch));
        return r.U16(0).Done();
    }
    // The 0xAE a speaker of this serial and name gets back, laid out field by field.
    static Bytes Echo(uint32_t serial, uint16_t body, uint8_t type, uint16_t hue, uint16_t font, const std::string& name,
                      const std::u16string& text) {
        // The fixed part is 48 bytes (header 3, serial 4, body 2, type 1, hue 2, font 2, language
        // 4, name 30), followed by the UTF-16 text and its zero unit.
        Req r(0xAE, true);
        r.U32(serial).U16(body).U8(type).U16(hue).U16(font).Text("enu", 4).Text(name, 30);
        for (char16_t u : text) r.U16(u);
        return r.U16(0).Done();
    }

    uint32_t player = 0;
};

using Packets = std::vector<Bytes>;

TEST_F(Speech, PlainSpeechIsLoggedAndEchoedAsUnicodeSpeech) {
    auto game = EnterAlice();
    ASSERT_TRUE(game);
    // The echo carries body 400 for the player. The log escapes the quotes in the text with
    // backslashes.
    auto got = Answers(*game, PlainSpeech(0, 690, 3, "hello \"there\""));
    EXPECT_EQ(got, (Packets{Echo(player, 400, 0, 690, 3, "Arden Vale", u"hello \"there\"")}));
    EXPECT_TRUE(Logged("decoded 0xAD mode=0 hue=690 font=3 lang=enu keywords=[] text=\"hello \\\"there\\\"\""))
        << logText;
}

TEST_F(Speech, AnEmoteKeepsItsModeAndAsterisks) {
    auto game = EnterAlice();
    ASSERT_TRUE(game);
    // Mode 2 and the asterisks pass through unchanged into the echo.
    auto got = Answers(*game, PlainSpeech(2, 549, 3, "*waves*"));
    EXPECT_EQ(got, (Packets{Echo(player, 400, 2, 549, 3, "Arden Vale", u"*waves*")}));
}

TEST_F(Speech, KeywordFormIsUnpackedAndTheBankerAnswersAsSystemText) {
    auto game = EnterAlice();
    ASSERT_TRUE(game);
    // Mode 0 | 0xC0; the 12-bit values 2, 0, 1 packed: 002 000 001 and a zero nibble.
    Req r(0xAD, true);
    // The first 12-bit value is the count, so the log lists only the ids 0 and 1. Five bytes hold
    // three 12-bit values (36 bits) plus the spare nibble.
    r.U8(0xC0).U16(690).U16(3).Text("enu", 4).U8(0x00).U8(0x20).U8(0x00).U8(0x00).U8(0x10);
    // In the keyword form the text is 8-bit, one byte per char, closed by a single zero byte
    // instead of a zero unit; the echo still carries it as UTF-16.
    for (char ch : std::string("bank balance please")) r.U8(static_cast<uint8_t>(ch));
    auto got = Answers(*game, r.U8(0).Done());
    // The echo comes first, then the banker's answer.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], Echo(player, 400, 0, 690, 3, "Arden Vale", u"bank balance please"));
    // 0x1C: no object, no graphic, type 0, hue 0x03B2, font 3, name, text.
    Req answer(0x1C, true);
    // The fixed part is 44 bytes before the 8-bit text: header 3, serial 4, graphic 2, type 1, hue
    // 2, font 2 and name 30.
    answer.U32(0xFFFFFFFF).U16(0xFFFF).U8(0).U16(0x03B2).U16(3).Text("Banker", 30);
    for (char ch : std::string("Your bank box holds 1000 gold.")) answer.U8(static_cast<uint8_t>(ch));
    EXPECT_EQ(got[1], answer.U8(0).Done());
    EXPECT_TRUE(Logged("decoded 0xAD mode=0 hue=690 font=3 lang=enu keywords=[0,1] text=\"bank balance please\""));
}

TEST_F(Speech, OneKeywordFillsTwoBytesAndTheTextIsUtf8) {
    auto game = EnterAlice();
    ASSERT_TRUE(game);
    // Count 1 and id 0x020 (three 12-bit values would need five bytes; two need three).
    Req r(0xAD, true);
    // 0xC9 carries mode 9 in the low nibble, and hue 0x21 is logged as 33. Bytes 00 10 20 split
    // into 0x001 (the count) and 0x020 (id 32), filling 24 bits exactly with no spare nibble.
    r.U8(0xC9).U16(0x21).U16(3).Text("enu", 4).U8(0x00).U8(0x10).U8(0x20);
    // The trailing C3 A9 is the UTF-8 form of one character: the echo turns it into the single
    // unit U+00E9, while the log keeps the raw bytes.
    for (uint8_t b : Bytes{'g', 'u', 'a', 'r', 'd', 's', ' ', 0xC3, 0xA9}) r.U8(b);
    auto got = Answers(*game, r.U8(0).Done());
    EXPECT_EQ(got, (Packets{Echo(player, 400, 9, 0x21, 3, "Arden Vale", u"guards \u00e9")}));
    EXPECT_TRUE(Logged("decoded 0xAD mode=9 hue=33 font=3 lang=enu keywords=[32] text=\"guards \xC3\xA9\""));
}

TEST_F(Speech, AKeywordListPastTheEndClosesTheConnection) {
    auto game = EnterAlice();
    ASSERT_TRUE(game);
    // A count of 0x100 ids cannot fit in the bytes that follow.
    game->Send(Req(0xAD, true).U8(0xC0).U16(0).U16(3).Text("enu", 4).U8(0x10).U8(0x00).U8(0).Done());
    EXPECT_TRUE(game->WaitClosed());
    EXPECT_TRUE(Logged("bad 0xAD: keyword list past the end"));
}

TEST_F(Speech, TheRoomHearsTheSpeakerToo) {
    AddCharacter("alice", 0, "Arden Vale");
    AddCharacter("bob", 0, "Brannoc");
    StartShard();
    auto alice = Enter("alice", "wonderland", "Arden Vale", &player);
    auto bob = Enter("bob", "builder", "Brannoc");
    ASSERT_TRUE(alice && bob);
    // Bob's entry can also reach Alice, so her stream is drained before she speaks.
    while (alice->Read(50)) {}
    // Alice's own echo is consumed here; the check is made on Bob's side.
    Answers(*alice, PlainSpeech(8, 0x22, 3, "psst"));
    // ReadUntil sets aside anything else Bob receives first and returns the first 0xAE.
    std::optional<Bytes> heard = bob->ReadUntil(0xAE, 1000);
    ASSERT_TRUE(heard);
    // Bob gets the same bytes a speaker gets back, with Alice's serial and mode 8.
    EXPECT_EQ(*heard, Echo(player, 400, 8, 0x22, 3, "Arden Vale", u"psst"));
}

TEST_F(Speech, TextCommandsAreLoggedAndASkillUseRaisesTheSkillByATenth) {
    auto game = EnterAlice();
    ASSERT_TRUE(game);
    auto command = [](uint8_t type, const std::string& text) {
        // A width of size()+1 appends exactly one zero byte after the text.
        return Req(0x12, true).U8(type).Text(text, text.size() + 1).Done();
    };
    // Type 88 gets no answer, only a log line, even when the text is empty.
    EXPECT_TRUE(Answers(*game, command(88, "")).empty());
    EXPECT_TRUE(Logged("decoded 0x12 type=88 text=\"\""));
    // 0x3A type 255: skill 21 (0-based), value and base 1 then 2 tenths, lock 0.
    EXPECT_EQ(Answers(*game, command(36, "21 0")), (Packets{{0x3A, 0, 11, 0xFF, 0, 21, 0, 1, 0, 1, 0}}));
    EXPECT_EQ(Answers(*game, command(36, "21 0")), (Packets{{0x3A, 0, 11, 0xFF, 0, 21, 0, 2, 0, 2, 0}}));
    EXPECT_TRUE(Logged("decoded 0x12 type=36 text=\"21 0\""));
    // Neither skill 50 nor the text "x" gets an answer; the log check below shows that at least
    // one of them names no skill.
    EXPECT_TRUE(Answers(*game, command(36, "50 0")).empty());
    EXPECT_TRUE(Answers(*game, command(36, "x")).empty());
    EXPECT_TRUE(Logged("skill use names no skill"));
}

TEST_F(Speech, PromptRepliesAreDecodedAndLogged) {
    auto game = EnterAlice();
    ASSERT_TRUE(game);
    // 0x9A carries serial, id and type, then an 8-bit text with its zero byte (width 4 for "yes").
    game->Send(Req(0x9A, true).U32(0x100001).U32(7).U32(1).Text("yes", 4).Done());
    // 0xC2: big-endian UTF-16 without a terminator, as every Unicode text a client sends.
    game->Send(Req(0xC2, true).U32(0x100002).U32(8).U32(0).Text("enu", 4).U8(0).U8('o').U8(0).U8('k').Done());
    // Reading pumps the shard, so both requests are processed before the log is checked.
    while (game->Read(100)) {}
    EXPECT_TRUE(Logged("decoded 0x9A serial=0x00100001 id=0x00000007 type=1 text=\"yes\""));
    EXPECT_TRUE(Logged("decoded 0xC2 serial=0x00100002 id=0x00000008 type=0 lang=enu text=\"ok\""));
}

TEST_F(Speech, ScenarioSayLinesSendSpeechAtTheirTime) {
    // The mobile line writes its name with underscores for spaces, and the 0x1C answer shows it
    // with spaces. Both say lines are due at 500 ms.
    auto game = EnterAlice("mobile 0x100001 400 130 132 0 Elric_the_Guard\n"
                           "say 0x100001 Halt, who goes there? type=0 hue=0x21 font=1 at=500\n"
                           "say 0xFFFFFFFF The bells ring. unicode at=500\n");
    ASSERT_TRUE(game);
    // At 499 ms nothing is due. The single further millisecond brings both lines, in file order.
    EXPECT_TRUE(After(*game, 499).empty());
    auto got = After(*game, 1);
    ASSERT_EQ(got.size(), 2u);
    // 0x1C: serial, graphic, type, hue, font, name (30), 8-bit text and its zero.
    Req said(0x1C, true);
    // Graphic 400 comes from the mobile line's body field.
    said.U32(0x100001).U16(400).U8(0).U16(0x21).U16(1).Text("Elric the Guard", 30);
    for (char ch : std::string("Halt, who goes there?")) said.U8(static_cast<uint8_t>(ch));
    EXPECT_EQ(got[0], said.U8(0).Done());
    // 0xAE from no object: graphic 0xFFFF, the default hue and font, "System".
    EXPECT_EQ(got[1], Echo(0xFFFFFFFF, 0xFFFF, 0, 0x03B2, 3, "System", u"The bells ring."));
    EXPECT_TRUE(Logged("say from 0x00100001 type=0 unicode=0 text=\"Halt, who goes there?\""));
}

TEST_F(Speech, ScenarioPromptLinesSendPrompts) {
    // The first prompt has no unicode flag and goes out as 0x9A; the second has it and goes out as
    // 0xC2.
    auto game = EnterAlice("prompt 7 0x100001 at=0\nprompt 0x10 0x100002 unicode at=100\n");
    ASSERT_TRUE(game);
    // The 0 ms prompt came with the entry; Enter drained it, the log shows it.
    EXPECT_TRUE(Logged("prompt id=0x00000007 serial=0x00100001 unicode=0"));
    // The 16 bytes are header 3, serial 4, id 4, a zero 4-byte type and the empty text's zero
    // byte.
    EXPECT_TRUE(Logged("send 0x9A (16): 9A 00 10 00 10 00 01 00 00 00 07 00 00 00 00 00"));
    // 0xC2: serial, id, type 0, "enu\0", and a zero unit.
    auto got = After(*game, 100);
    // The 21 bytes are header 3, serial, id and type at 4 each, "enu\0" 4 and the zero unit 2.
    EXPECT_EQ(got, (Packets{{0xC2, 0, 21, 0, 0x10, 0, 2, 0, 0, 0, 0x10, 0, 0, 0, 0, 'e', 'n', 'u', 0, 0, 0}}));
}

TEST_F(Speech, BadSayAndPromptLinesAreRefused) {
    shard::Scenario w;
    std::string error;
    for (const char* text : {"say 0x100001 at=5\n", "say 0x100001 hi volume=3\n",
                             "say 0x100001 hi type=256\n", "prompt 7\n", "prompt 7 8 ascii\n", "prompt 7 8 9 unicode\n"}) {
        EXPECT_FALSE(shard::ParseScenario(text, w, error)) << text;
        EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
    }
    // A text of 513 characters is refused.
    EXPECT_FALSE(shard::ParseScenario("say 1 " + std::string(513, 'a') + "\n", w, error));
    // Runs of spaces collapse to one, and the trailing word "unicode" is taken as the flag rather
    // than as text.
    ASSERT_TRUE(shard::ParseScenario("say 1 a  b   c unicode\n", w, error)) << error;
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].text, "a b c");
    EXPECT_TRUE(w.messages[0].unicode);
}

TEST_F(Speech, ScenarioPacketLinesSendRawBytesAndRepliesAnswerRequests) {
    // "on 0x12" and "on 18" name the same request id, once in hex and once in decimal; reply bytes
    // may be written in either case.
    auto game = EnterAlice("packet 4F 10 at=200\non 0x12 reply 4f10\non 18 reply BC0201\n");
    ASSERT_TRUE(game);
    EXPECT_TRUE(After(*game, 199).empty());
    // The packet line's hex becomes the raw bytes 4F 10, sent at 200 ms and not before.
    EXPECT_EQ(After(*game, 1), (Packets{{0x4F, 0x10}}));
    // A text command (0x12) gets the shard's own answer first, then both replies in file order.
    Req command(0x12, true);
    command.U8(0xC7).Text("bow", 4);
    auto got = Answers(*game, command.Done());
    // The number of the shard's own answers isn't fixed here, so only the last two are checked.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2], (Bytes{0x4F, 0x10}));
    EXPECT_EQ(got.back(), (Bytes{0xBC, 0x02, 0x01}));
}

TEST_F(Speech, WeatherLinesSendTheWeatherPacket) {
    auto game = EnterAlice("weather 0 10 -5 at=100\n");
    ASSERT_TRUE(game);
    // 10 goes out as 0x0A and -5 as the signed byte 0xFB.
    EXPECT_EQ(After(*game, 100), (Packets{{0x65, 0x00, 0x0A, 0xFB}}));
    shard::Scenario w;
    std::string error;
    // A third field of 200 is refused, and so is a missing third field.
    EXPECT_FALSE(shard::ParseScenario("weather 0 10 200\n", w, error));
    EXPECT_FALSE(shard::ParseScenario("weather 0 10\n", w, error));
}

TEST_F(Speech, PathFindLinesSendCountPathFindRequests) {
    auto game = EnterAlice("pathfind 131 140 -2 count=3 at=100\n");
    ASSERT_TRUE(game);
    // x 131 = 0x83 and y 140 = 0x8C as 16-bit fields, and z -2 as 16-bit 0xFFFE. count=3 sends
    // three identical requests at the same time.
    const Bytes request = {0x38, 0x00, 0x83, 0x00, 0x8C, 0xFF, 0xFE};
    EXPECT_EQ(After(*game, 100), (Packets{request, request, request}));
    shard::Scenario w;
    std::string error;
    // Without count= the line still yields a single message.
    ASSERT_TRUE(shard::ParseScenario("pathfind 1 2 3\n", w, error)) << error;
    EXPECT_EQ(w.messages.size(), 1u);
    // Refused: a missing field, z 40000, count 0 and x 70000.
    for (const char* text : {"pathfind 1 2\n", "pathfind 1 2 40000\n", "pathfind 1 2 3 count=0\n", "pathfind 70000 2 3\n"})
        EXPECT_FALSE(shard::ParseScenario(text, w, error)) << text;
}

TEST_F(Speech, FollowLinesSendTheFollowState) {
    auto game = EnterAlice("mobile 0x100001 1 130 132 0 Hound\nfollow 0x100001 at=100\nfollow 0 at=200\n");
    ASSERT_TRUE(game);
    // The 0x15 layout is the player's serial followed by the followed serial, both big-endian.
    auto bytes = [](uint32_t a, uint32_t b) {
        Bytes out = {0x15};
        for (uint32_t v : {a, b})
            for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
        return out;
    };
    EXPECT_EQ(After(*game, 100), (Packets{bytes(player, 0x100001)}));
    // "follow 0" sends zero as the second serial.
    EXPECT_EQ(After(*game, 100), (Packets{bytes(player, 0)}));
    shard::Scenario w;
    std::string error;
    // A follow of 0x100002 in a text with no mobile line is refused.
    EXPECT_FALSE(shard::ParseScenario("follow 0x100002 at=5\n", w, error));
}

TEST_F(Speech, BadPacketLinesAreRefused) {
    shard::Scenario w;
    std::string error;
    // Refused: packet lines with no bytes, an odd digit count, a 0x prefix or non-hex digits, and
    // on lines lacking the reply word, lacking bytes, naming id 300 or carrying an unknown option.
    for (const char* text : {"packet at=5\n", "packet BA0 at=5\n", "packet 0xBA at=5\n", "packet BAZZ\n",
                             "on 0x12 5400\n", "on 0x12 reply\n", "on 300 reply 00\n", "on 0x12 reply 54 volume=3\n"}) {
        EXPECT_FALSE(shard::ParseScenario(text, w, error)) << text;
        EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
    }
}

}  // namespace
}  // namespace shardtest

// Walking: the rules of the player's walk, the 0x02 and 0x22 requests, the walk keys, and
// the scenario lines that block cells, reject, misacknowledge or delay steps, force a step
// or ask for a target.
#include "ShardTestSupport.h"
#include "Walking.h"

#include <gtest/gtest.h>

namespace shardtest {
namespace {

using shard::PlayerWalk;
using shard::WalkRequest;
using shard::WalkVerdict;

// The cell test answers true for a blocked cell; this one blocks none.
const PlayerWalk::CellTest kOpen = [](int, int) { return false; };

TEST(PlayerWalk, SequenceRunsFromZeroToTwoHundredFiftyFiveThenFromOne) {
    // Place takes x, y, z and facing. Facing east (2) already, every direction-2 request steps
    // rather than turns.
    PlayerWalk w;
    w.Place(100, 100, 0, 2);
    uint8_t expected[] = {0, 1, 2};
    for (uint8_t s : expected) {
        EXPECT_EQ(w.ExpectedSequence(), s);
        EXPECT_EQ(w.Request({2, false, s, 0}, kOpen), WalkVerdict::Stepped);
    }
    // 256 steps in all (sequences 0 through 255), each one cell east, so X ends at 356. After 255
    // the expected sequence is 1, not 0.
    for (int s = 3; s <= 255; ++s) ASSERT_EQ(w.Request({2, false, uint8_t(s), 0}, kOpen), WalkVerdict::Stepped);
    EXPECT_EQ(w.ExpectedSequence(), 1);
    // After the wrap, a running request with sequence 0 is refused as a bad sequence.
    EXPECT_EQ(w.Request({2, true, 0, 0}, kOpen), WalkVerdict::BadSequence);
    EXPECT_EQ(w.X(), 100 + 256);
}

TEST(PlayerWalk, ATurnChangesTheFacingAndAStepMovesOneCell) {
    PlayerWalk w;
    w.Place(10, 20, 5, 0);
    // A request in a new direction only turns, yet it uses sequence 0; the next request in that
    // direction steps.
    EXPECT_EQ(w.Request({3, false, 0, 0}, kOpen), WalkVerdict::Turned);
    EXPECT_EQ(w.X(), 10);
    EXPECT_EQ(w.Facing(), 3);
    EXPECT_EQ(w.Request({3, false, 1, 0}, kOpen), WalkVerdict::Stepped);
    // Direction 3 moves one cell in both x and y, from 10,20 to 11,21, and z stays 5.
    EXPECT_EQ(w.X(), 11);
    EXPECT_EQ(w.Y(), 21);
    EXPECT_EQ(w.Z(), 5);
    // Directions above 7 are refused.
    EXPECT_EQ(w.Request({9, false, 2, 0}, kOpen), WalkVerdict::BadDirection);
}

TEST(PlayerWalk, BlockedCellsAndCutCornersAreRefused) {
    // East of (10, 10) is blocked; north-east itself is open.
    auto blocked = [](int x, int y) { return x == 11 && y == 10; };
    PlayerWalk w;
    w.Place(10, 10, 0, 2);
    EXPECT_EQ(w.Request({2, false, 0, 0}, blocked), WalkVerdict::Blocked);
    // Rejected resets the walk, so the next request starts again at sequence 0.
    w.Rejected();
    EXPECT_EQ(w.Request({1, false, 0, 0}, blocked), WalkVerdict::Turned);
    // The north-east step is refused although (11,9) is open, because the move would cut the
    // corner past the blocked east cell.
    EXPECT_EQ(w.Request({1, false, 1, 0}, blocked), WalkVerdict::Blocked);
    EXPECT_EQ(w.X(), 10);
    EXPECT_EQ(w.Y(), 10);
    w.Rejected();
    EXPECT_EQ(w.Request({0, false, 0, 0}, blocked), WalkVerdict::Turned);
    EXPECT_EQ(w.Request({0, false, 1, 0}, blocked), WalkVerdict::Stepped);
    EXPECT_EQ(w.Y(), 9);
}

TEST(PlayerWalk, KeysAreTakenInAnyOrderOnceEach) {
    PlayerWalk w;
    w.Place(0, 0, 0, 2);
    w.GiveKey(0x11111111);
    w.GiveKey(0x22222222);
    // While keys are handed out, each request must carry one of them, so key 0 is refused.
    EXPECT_EQ(w.Request({2, false, 0, 0}, kOpen), WalkVerdict::BadKey);  // a key is owed
    w.Rejected();
    EXPECT_EQ(w.Request({2, false, 0, 0x22222222}, kOpen), WalkVerdict::Stepped);
    EXPECT_TRUE(w.KeyUsed());
    // A key works once: reusing it is BadKey, and KeyUsed reports false.
    EXPECT_EQ(w.Request({2, false, 1, 0x22222222}, kOpen), WalkVerdict::BadKey);
    EXPECT_FALSE(w.KeyUsed());
    w.Rejected();
    EXPECT_EQ(w.Request({2, false, 0, 0x11111111}, kOpen), WalkVerdict::Stepped);
    // With no keys outstanding, key 0 is accepted again.
    EXPECT_EQ(w.Request({2, false, 1, 0}, kOpen), WalkVerdict::Stepped);  // none left
}

TEST(PlayerWalk, RequestsUnderWayAtARejectionAreIgnoredUntilSequenceZero) {
    PlayerWalk w;
    w.Place(0, 0, 0, 2);
    EXPECT_EQ(w.Request({2, false, 0, 0}, kOpen), WalkVerdict::Stepped);
    EXPECT_EQ(w.Request({2, false, 5, 0}, kOpen), WalkVerdict::BadSequence);
    w.Rejected();
    // Sequence 6 was sent before the client learned of the rejection. It is ignored rather than
    // refused, and RequestCount leaves it out (2: the step and the bad sequence).
    EXPECT_EQ(w.Request({2, false, 6, 0}, kOpen), WalkVerdict::Ignored);
    EXPECT_EQ(w.RequestCount(), 2);
    // Only sequence 0 resumes walking. X reaches 2 because the bad sequence moved nothing.
    EXPECT_EQ(w.Request({2, false, 0, 0}, kOpen), WalkVerdict::Stepped);
    EXPECT_EQ(w.X(), 2);
}

TEST(PlayerWalk, KeysOfIgnoredAndRejectedRequestsAreUsedUpAsWell) {
    PlayerWalk w;
    w.Place(0, 0, 0, 2);
    for (uint32_t k : {1u, 2u, 3u}) w.GiveKey(k);
    // Key 1 is used up although sequence 4 is bad, and key 2 although its request is ignored,
    // leaving only key 3.
    EXPECT_EQ(w.Request({2, false, 4, 1}, kOpen), WalkVerdict::BadSequence);
    EXPECT_TRUE(w.KeyUsed());
    w.Rejected();
    EXPECT_EQ(w.Request({2, false, 5, 2}, kOpen), WalkVerdict::Ignored);
    EXPECT_TRUE(w.KeyUsed());
    EXPECT_EQ(w.OutstandingKeys(), std::vector<uint32_t>{3});
    EXPECT_EQ(w.Request({2, false, 0, 3}, kOpen), WalkVerdict::Stepped);
}

TEST(PlayerWalk, AForcedStepCountsAsARequest) {
    PlayerWalk w;
    w.Place(0, 0, 0, 2);
    // A forced step in the facing direction moves and takes sequence 0, so the client's next
    // request is 1.
    w.Force(2);
    EXPECT_EQ(w.X(), 1);
    EXPECT_EQ(w.ExpectedSequence(), 1);
    w.Force(4);  // a new direction only turns
    EXPECT_EQ(w.Facing(), 4);
    EXPECT_EQ(w.Y(), 0);
    // The forced turn took sequence 1, so the next request is 2, and it steps south because the
    // facing is already 4.
    EXPECT_EQ(w.Request({4, false, 2, 0}, kOpen), WalkVerdict::Stepped);
}

TEST(Scenario, WalkingLinesAreRead) {
    shard::Scenario w;
    std::string error;
    ASSERT_TRUE(shard::ParseScenario("block 129 132\nreject step=3\nbadack step=2\nackdelay 250\n"
                                     "target at=900 type=1 id=0x01020304 flags=2\nforce 6 at=400\n",
                                     w, error))
        << error;
    EXPECT_TRUE(w.IsBlocked(129, 132));
    // block takes x then y, so the swapped cell stays open.
    EXPECT_FALSE(w.IsBlocked(132, 129));
    EXPECT_EQ(w.rejectSteps, std::vector<int>{3});
    EXPECT_EQ(w.badAckSteps, std::vector<int>{2});
    EXPECT_EQ(w.ackDelayMs, 250);
    ASSERT_EQ(w.timed.size(), 2u);
    EXPECT_EQ(w.timed[0].kind, shard::ScenarioTimed::Force);  // sorted by time
    EXPECT_EQ(w.timed[0].direction, 6);
    EXPECT_EQ(w.timed[1].atMs, 900);
    EXPECT_EQ(w.timed[1].targetType, 1);
    // The target line's id= option is stored as cursor.
    EXPECT_EQ(w.timed[1].cursor, 0x01020304u);
    EXPECT_EQ(w.timed[1].flags, 2);
    EXPECT_EQ(w.entryFacing, 0);  // north unless a line says otherwise
    // Parsing into the same Scenario again sets the facing from the new text.
    ASSERT_TRUE(shard::ParseScenario("facing 6\n", w, error)) << error;
    EXPECT_EQ(w.entryFacing, 6);
    for (auto [text, message] : std::vector<std::pair<const char*, const char*>>{
             {"reject", "line 1: 'reject' needs step=N"},
             {"badack step=0", "line 1: step 0 is outside 1-100000"},
             {"force 8", "line 1: direction 8 is outside 0-7"},
             {"target type=2", "line 1: type 2 is outside 0-1"},
             {"block 1", "line 1: 'block' takes 2 fields, not 1"},
             {"facing 8", "line 1: direction 8 is outside 0-7"},
             {"facing", "line 1: 'facing' takes 1 fields, not 0"},
             {"ackdelay 10 step=1", "line 1: 'ackdelay' has no option 'step'"}}) {
        EXPECT_FALSE(shard::ParseScenario(text, w, error)) << text;
        EXPECT_EQ(error, message);
    }
}

TEST(Scenario, TheBuiltInWorldBlocksTheYardAndLeavesTheWayEastOpen) {
    shard::Scenario w;
    std::string error;
    ASSERT_TRUE(shard::ParseScenario(shard::DefaultScenarioText(), w, error)) << error;
    // The row from 129 to 133 at y 132 stays open, which is the way east from the 128,132 entry.
    for (int x = 129; x <= 133; ++x) EXPECT_FALSE(w.IsBlocked(x, 132)) << x;
    EXPECT_TRUE(w.IsBlocked(117, 144));  // the closed door
    EXPECT_TRUE(w.IsBlocked(124, 140));  // the cliff
    EXPECT_TRUE(w.IsBlocked(116, 147));  // the pool
    EXPECT_FALSE(w.IsBlocked(117, 147)); // the bridge over it
    EXPECT_FALSE(w.IsBlocked(120, 140)); // skipped land under a floor
    EXPECT_EQ(w.HeightAt(117, 150, 0), 20);  // the platforms
    EXPECT_EQ(w.HeightAt(117, 152, 0), 30);
    EXPECT_EQ(w.HeightAt(118, 152, 0), 0);   // the ground below the ledge
}

class Walk : public ShardFixture {
protected:
    // Enters a world made of the given scenario text as "Arden Vale" at 128,132,0 and
    // reads the entry up to the version request; keys receives the five walk keys.
    std::unique_ptr<TestClient> Enter(const std::string& world) {
        AddCharacter("alice", 0, "Arden Vale");
        // The skin hue set on the slot shows up as bytes 04 21 in the 0x20 answers below.
        accounts.Find("alice")->slots[0]->skinHue = 0x0421;
        StartShard();
        shard::Scenario s;
        std::string error;
        EXPECT_TRUE(shard::ParseScenario(world, s, error)) << error;
        // The scenario is set after StartShard creates the shard and before the character list is
        // reached.
        shard->SetScenario(s);
        auto game = ReachCharacterList("alice", "wonderland");
        if (!game) return nullptr;
        game->Send(PlayCharacter("Arden Vale", 0));
        while (auto p = game->Read()) {
            // 0x1B is kept whole for the confirmation checks, and the player's serial is its bytes
            // 1-4.
            if ((*p)[0] == 0x1B) {
                player = Be32(*p, 1);
                confirm = *p;
            }
            if ((*p)[0] == 0xBF) keyPacket = *p;
            if ((*p)[0] == 0xBE) break;
        }
        // 25 bytes are 0xBF, the length, subcommand 1, then five 4-byte keys from offset 5. Any
        // other size leaves keys empty, and tests that index it then fail.
        if (keyPacket.size() == 25)
            for (size_t i = 0; i < 5; ++i) keys.push_back(Be32(keyPacket, 5 + 4 * i));
        return game;
    }
    static Bytes Step(uint8_t direction, uint8_t sequence, uint32_t key) {
        // A 7-byte fixed request: 0x02, direction, sequence and key.
        return Req(0x02).U8(direction).U8(sequence).U32(key).Done();
    }
    // Sends a request and returns the answers that follow at once.
    std::vector<Bytes> Answers(TestClient& game, const Bytes& request) {
        game.Send(request);
        std::vector<Bytes> got;
        while (auto p = game.Read(100)) got.push_back(*p);
        return got;
    }
    // A request that uses one key: the answers are a new key (0xBF 2), then the verdict.
    Bytes Verdict(TestClient& game, const Bytes& request) {
        auto got = Answers(game, request);
        EXPECT_EQ(got.size(), 2u);
        // With a count other than 2, it returns empty so the caller's comparison fails instead of
        // indexing past the end.
        if (got.size() != 2) return {};
        EXPECT_EQ(got[0].size(), 9u);
        EXPECT_EQ(Be16(got[0], 3), 2);
        // The replacement key (subcommand 2 at bytes 3-4, key at 5) is appended, so the first
        // Verdict's new key becomes keys[5].
        keys.push_back(Be32(got[0], 5));
        return got[1];
    }

    uint32_t player = 0;
    Bytes confirm, keyPacket;
    std::vector<uint32_t> keys;
};

TEST_F(Walk, EntryHandsOutFiveDifferentKeys) {
    auto game = Enter("");
    ASSERT_TRUE(game);
    ASSERT_EQ(keyPacket.size(), 25u);
    EXPECT_EQ(Bytes(keyPacket.begin(), keyPacket.begin() + 5), Bytes({0xBF, 0, 25, 0, 1}));
    for (size_t i = 0; i < keys.size(); ++i) {
        // Every entry key must be nonzero and differ from each earlier one.
        EXPECT_NE(keys[i], 0u);
        for (size_t j = 0; j < i; ++j) EXPECT_NE(keys[i], keys[j]);
    }
}

TEST_F(Walk, TurnThenStepsEastAreAcknowledged) {
    auto game = Enter("");
    ASSERT_TRUE(game);
    // The entry faces north at 128,132, so direction 2 first turns. The ack is 0x22, the sequence,
    // then 1.
    EXPECT_EQ(Verdict(*game, Step(2, 0, keys[0])), Bytes({0x22, 0, 1}));  // turn from north
    // 0x82 is direction 2 with the run bit 0x80, and keys need not be used in the order given.
    EXPECT_EQ(Verdict(*game, Step(0x82, 1, keys[2])), Bytes({0x22, 1, 1}));  // running
    EXPECT_EQ(Verdict(*game, Step(2, 2, keys[5])), Bytes({0x22, 2, 1}));     // a fresh key
    char line[96];
    std::snprintf(line, sizeof line, "decoded 0x02 dir=2 run=1 seq=1 key=0x%08X", keys[2]);
    EXPECT_NE(logText.find(line), std::string::npos) << line;
    // Request 1 turned, request 2 reached 129 and request 3 reached 130.
    EXPECT_NE(logText.find("walk request 3 stepped; at 130,132,0 facing 2"), std::string::npos);
    // A used key comes back refused, with the place the shard holds.
    EXPECT_EQ(Answers(*game, Step(2, 3, keys[0])), std::vector<Bytes>({Bytes{0x21, 3, 0, 130, 0, 132, 2, 0}}));
}

TEST_F(Walk, TheEntryFacesTheScenariosDirectionAndTheFirstRequestThereSteps) {
    auto game = Enter("facing 2\n");
    ASSERT_TRUE(game);
    // Serial, unknown, body, x, y, z, then the direction.
    ASSERT_EQ(confirm.size(), 37u);
    // Bytes 11-17 of 0x1B hold x 128 and y 132 as 16-bit fields, zero bytes for z and then
    // direction 2.
    EXPECT_EQ(Bytes(confirm.begin() + 11, confirm.begin() + 18), Bytes({0, 128, 0, 132, 0, 0, 2}));
    EXPECT_EQ(Verdict(*game, Step(2, 0, keys[0])), Bytes({0x22, 0, 1}));
    // Already facing east, so request 1 steps to 129 instead of turning.
    EXPECT_NE(logText.find("walk request 1 stepped; at 129,132,0 facing 2"), std::string::npos) << logText;
    // A resync names the same facing.
    auto got = Answers(*game, Req(0x22).U8(0).U8(0).Done());
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), 19u);
    EXPECT_EQ(got[0][17], 2);
}

TEST_F(Walk, WithoutAFacingLineTheEntryFacesNorthAndTheFirstRequestEastTurns) {
    auto game = Enter("");
    ASSERT_TRUE(game);
    ASSERT_EQ(confirm.size(), 37u);
    // Byte 17 of the confirmation is the facing: 0, north.
    EXPECT_EQ(confirm[17], 0);
    EXPECT_EQ(Verdict(*game, Step(2, 0, keys[0])), Bytes({0x22, 0, 1}));
    EXPECT_NE(logText.find("walk request 1 turned; at 128,132,0 facing 2"), std::string::npos) << logText;
}

TEST_F(Walk, BlockedCellsAndBadSequencesAreRejectedWithThePlace) {
    auto game = Enter("block 129 132\n");
    ASSERT_TRUE(game);
    EXPECT_EQ(Verdict(*game, Step(2, 0, keys[0])), Bytes({0x22, 0, 1}));
    // Request 2 goes east into the blocked cell 129,132, and 0x21 names the unchanged place
    // 128,132 facing 2.
    EXPECT_EQ(Verdict(*game, Step(2, 1, keys[1])), Bytes({0x21, 1, 0, 128, 0, 132, 2, 0}));
    // Still under way when the client learns of it: ignored, no answer but the key's
    // replacement.
    auto ignored = Answers(*game, Step(2, 2, keys[2]));
    ASSERT_EQ(ignored.size(), 1u);
    // The only answer is 0xBF with length 9 and subcommand 2, the replacement key. It is not added
    // to keys, so keys[3] is the next unused key.
    EXPECT_EQ(Bytes(ignored[0].begin(), ignored[0].begin() + 5), Bytes({0xBF, 0, 9, 0, 2}));
    EXPECT_NE(logText.find("walk request ignored"), std::string::npos);
    // After the rejection, sequence 0 resumes, and south (4) from an east facing is a turn.
    EXPECT_EQ(Verdict(*game, Step(4, 0, keys[3])), Bytes({0x22, 0, 1}));
    // Sequence 7, where 1 is expected, is refused with facing 4.
    EXPECT_EQ(Verdict(*game, Step(4, 7, keys[4])), Bytes({0x21, 7, 0, 128, 0, 132, 4, 0}));
}

TEST_F(Walk, AResyncRequestIsAnsweredWithThePlayerUpdate) {
    auto game = Enter("");
    ASSERT_TRUE(game);
    EXPECT_EQ(Verdict(*game, Step(4, 0, keys[0])), Bytes({0x22, 0, 1}));
    // The first south request turns and the second steps to 128,133.
    EXPECT_EQ(Verdict(*game, Step(4, 1, keys[1])), Bytes({0x22, 1, 1}));
    auto got = Answers(*game, Req(0x22).U8(0).U8(0).Done());
    ASSERT_EQ(got.size(), 1u);
    // Serial, body, unused, hue, flags, x, y, server id, direction, z.
    EXPECT_EQ(got[0], Bytes({0x20, 0, 0, 0, static_cast<uint8_t>(player), 0x01, 0x90, 0, 0x04, 0x21, 0, 0, 128, 0,
                             133, 0, 0, 4, 0}));
    EXPECT_NE(logText.find("decoded 0x22 resync seq=0 value=0"), std::string::npos);
    // The client starts over at sequence 0.
    EXPECT_EQ(Verdict(*game, Step(4, 0, keys[2])), Bytes({0x22, 0, 1}));
}

TEST_F(Walk, TheScenarioRejectsAndMisacknowledgesChosenRequests) {
    // step=N counts requests, not sequence numbers, so "reject step=2" hits the request carrying
    // sequence 1.
    auto game = Enter("badack step=1\nreject step=2\nheight 129 132 7\n");
    ASSERT_TRUE(game);
    // The misacknowledged request still turns; its ack has 0x80 where sequence 0 belongs.
    EXPECT_EQ(Verdict(*game, Step(2, 0, keys[0])), Bytes({0x22, 0x80, 1}));
    // Request 2 is refused although 129,132 is open.
    EXPECT_EQ(Verdict(*game, Step(2, 1, keys[1])), Bytes({0x21, 1, 0, 128, 0, 132, 2, 0}));
    // The step to a cell with a height takes it; the rejection names it.
    EXPECT_EQ(Verdict(*game, Step(2, 0, keys[2])), Bytes({0x22, 0, 1}));
    EXPECT_EQ(Verdict(*game, Step(4, 1, keys[3])), Bytes({0x22, 1, 1}));
    EXPECT_EQ(Verdict(*game, Step(4, 9, keys[4])), Bytes({0x21, 9, 0, 129, 0, 132, 4, 7}));
    EXPECT_NE(logText.find("walk request 3 stepped; at 129,132,7"), std::string::npos);
}

TEST_F(Walk, DelayedAnswersWaitForTheirTime) {
    auto game = Enter("ackdelay 500\n");
    ASSERT_TRUE(game);
    // With ackdelay, both the new key and the verdict wait.
    EXPECT_TRUE(Answers(*game, Step(2, 0, keys[0])).empty());
    clock.Advance(499);
    // Reads only pump the shard, and time moves only through Advance, so at 499 ms both answers
    // are still held back.
    EXPECT_FALSE(game->Read(50));
    clock.Advance(1);
    // At 500 ms the replacement key arrives before the verdict, the same order as without a delay.
    auto key = game->Read();
    ASSERT_TRUE(key);
    EXPECT_EQ((*key)[0], 0xBF);
    auto ack = game->Read();
    ASSERT_TRUE(ack);
    EXPECT_EQ(*ack, Bytes({0x22, 0, 1}));
}

TEST_F(Walk, ForcedStepsAndTargetRequestsComeAtTheirTime) {
    auto game = Enter("force 0 at=300\ntarget at=600 type=1 id=0xA1B2C3D4 flags=1\n");
    ASSERT_TRUE(game);
    clock.Advance(299);
    EXPECT_FALSE(game->Read(50));
    clock.Advance(1);
    auto force = game->Read();
    ASSERT_TRUE(force);
    // 0x97 carries direction 0.
    EXPECT_EQ(*force, Bytes({0x97, 0}));
    clock.Advance(300);
    auto target = game->Read();
    ASSERT_TRUE(target);
    // 0x6C has type 1, the cursor id, flags 1, then twelve zero bytes, 19 bytes in all.
    EXPECT_EQ(*target, Bytes({0x6C, 1, 0xA1, 0xB2, 0xC3, 0xD4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The forced step took the player north and used sequence 0.
    EXPECT_EQ(Verdict(*game, Step(0, 1, keys[0])), Bytes({0x22, 1, 1}));
    EXPECT_NE(logText.find("at 128,130,0 facing 0"), std::string::npos);
}

}  // namespace
TEST_F(Walk, ATeleportLinePlacesThePlayerWhoWalksOnFromThere) {
    auto game = Enter("teleport 140 150 3 at=100\npersonal 12 at=100\n");
    ASSERT_TRUE(game);
    // Drains the rest of the entry, so only the two packets due at 100 ms are counted.
    while (game->Read(50)) {}
    clock.Advance(100);
    std::vector<Bytes> got;
    while (auto p = game->Read(100)) got.push_back(*p);
    ASSERT_EQ(got.size(), 2u);
    // Serial, body, unused, hue, flags, x, y, server id, direction, z.
    EXPECT_EQ(got[0], Bytes({0x20, 0, 0, 0, static_cast<uint8_t>(player), 0x01, 0x90, 0, 0x04, 0x21, 0, 0, 140, 0,
                             150, 0, 0, 0, 3}));
    // Serial, level.
    EXPECT_EQ(got[1], Bytes({0x4E, 0, 0, 0, static_cast<uint8_t>(player), 12}));
    // From 140,150 facing north, the first east request turns, and positions continue from the
    // teleported place.
    EXPECT_EQ(Verdict(*game, Step(2, 0, keys[0])), Bytes({0x22, 0, 1}));
    EXPECT_NE(logText.find("walk request 1 turned; at 140,150,3 facing 2"), std::string::npos) << logText;
    shard::Scenario w;
    std::string error;
    // A teleport with only two fields is refused, and so is "personal 300".
    EXPECT_FALSE(shard::ParseScenario("teleport 140 150\n", w, error));
    EXPECT_FALSE(shard::ParseScenario("personal 300\n", w, error));
}

}  // namespace shardtest

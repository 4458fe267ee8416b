// Play, create and delete on the character list, and their refusals.
#include "ShardTestSupport.h"

#include <gtest/gtest.h>

namespace shardtest {
namespace {

using CharacterFlow = ShardFixture;

// Creates a character in slot 2 of the second city, checks the 0x1B reply and the worn-item
// packets that follow, then reloads the account file to see that the character was written.
TEST_F(CharacterFlow, CreateEntersTheWorldAndPersists) {
    StartShard();
    auto game = ReachCharacterList("alice", "wonderland");
    ASSERT_TRUE(game);
    CreateChoices c;
    c.female = true;
    c.city = 1;
    c.slot = 2;
    game->Send(CreateCharacter(c));
    auto confirm = game->Read();
    ASSERT_TRUE(confirm);
    ASSERT_EQ((*confirm)[0], 0x1B);
    EXPECT_EQ(Be16(*confirm, 9), 401);
    EXPECT_EQ(Be16(*confirm, 11), 136);  // the second city
    EXPECT_EQ(Be16(*confirm, 13), 128);
    auto hair = game->Read();
    ASSERT_TRUE(hair);
    // Worn items in order: backpack, hair (with its hue), shirt, pants, shoes.
    std::vector<Bytes> worn;
    worn.push_back(*hair);
    // Collects consecutive 0x2E packets; the first other packet ends the loop and is discarded.
    while (auto p = game->Read()) {
        if ((*p)[0] != 0x2E) break;
        worn.push_back(*p);
    }
    ASSERT_GE(worn.size(), 5u);
    EXPECT_EQ(worn[0][8], 21);
    EXPECT_EQ(worn[1][8], 11);
    EXPECT_EQ(Be16(worn[1], 13), 1102);
    EXPECT_EQ(Be16(worn[2], 13), 301);

    shard::AccountStore reloaded;
    ASSERT_TRUE(reloaded.Load(accounts.Path(), log));
    shard::Account* alice = reloaded.Find("alice");
    ASSERT_TRUE(alice && alice->slots[2]);
    EXPECT_EQ(alice->slots[2]->name, "Arden Vale");
    EXPECT_TRUE(alice->slots[2]->female);
    EXPECT_EQ(alice->slots[2]->city, 1);
    EXPECT_EQ(alice->slots[2]->hairHue, 1102);
}

// One refused creation: the test name suffix, the choices sent, and the expected reason byte of
// the 0x53 reply.
struct BadCreation {
    const char* what;
    CreateChoices choices;
    uint8_t reason;
};

// Default choices with a single change; capture-less lambdas convert to this function pointer.
CreateChoices With(void (*change)(CreateChoices&)) {
    CreateChoices c;
    change(c);
    return c;
}

class CreateRefusals : public ShardFixture, public ::testing::WithParamInterface<BadCreation> {};

// Each bad creation is refused with its reason, stores nothing, and leaves the same connection
// able to create a character from the defaults.
TEST_P(CreateRefusals, AnswerWithTheReason) {
    AddCharacter("bob", 0, "Taken Name");
    AddCharacter("alice", 1, "Someone");
    StartShard();
    auto game = ReachCharacterList("alice", "wonderland");
    ASSERT_TRUE(game);
    game->Send(CreateCharacter(GetParam().choices));
    auto refused = game->Read();
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, Bytes({0x53, GetParam().reason}));
    // Nothing was stored (slot 1 held a character before), and the list is still usable.
    int stored = 0;
    for (const auto& slot : accounts.Find("alice")->slots) stored += slot.has_value();
    EXPECT_EQ(stored, 1);
    game->Send(CreateCharacter(CreateChoices()));
    auto confirm = game->Read();
    ASSERT_TRUE(confirm);
    EXPECT_EQ((*confirm)[0], 0x1B);
}

// A taken name is refused with 2 even when written in another case; every other case is refused
// with 4. Each case is named by its what field.
INSTANTIATE_TEST_SUITE_P(
    Choices, CreateRefusals,
    ::testing::Values(
        BadCreation{"NameTooShort", With([](CreateChoices& c) { c.name = "A"; }), 4},
        BadCreation{"NameWithDigits", With([](CreateChoices& c) { c.name = "R2 D2"; }), 4},
        BadCreation{"NameWithDoubleSpace", With([](CreateChoices& c) { c.name = "Ar  Den"; }), 4},
        BadCreation{"NameTaken", With([](CreateChoices& c) { c.name = "taken name"; }), 2},
        BadCreation{"StatTooLow", With([](CreateChoices& c) { c.str = 9; }), 4},
        BadCreation{"StatTooHigh", With([](CreateChoices& c) { c.str = 61; }), 4},
        BadCreation{"StatsAboveTotal", With([](CreateChoices& c) { c.str = 40, c.dex = 30, c.intel = 11; }), 4},
        BadCreation{"SkillTwice", With([](CreateChoices& c) { c.skills[2][0] = 1; }), 4},
        BadCreation{"SkillUnknown", With([](CreateChoices& c) { c.skills[0][0] = 50; }), 4},
        BadCreation{"SkillsAboveTotal", With([](CreateChoices& c) { c.skills[0][1] = 50, c.skills[1][1] = 50; }), 4},
        BadCreation{"HueOutOfRange", With([](CreateChoices& c) { c.shirt = 3000; }), 4},
        BadCreation{"FemaleWithBeard", With([](CreateChoices& c) { c.female = true, c.beard = 0x2040; }), 4},
        BadCreation{"UnknownCity", With([](CreateChoices& c) { c.city = 2; }), 4},
        BadCreation{"SlotTaken", With([](CreateChoices& c) { c.slot = 1; }), 4},
        BadCreation{"SlotOutOfRange", With([](CreateChoices& c) { c.slot = 5; }), 4}),
    [](const auto& info) { return std::string(info.param.what); });

// City 255 falls back to the first city's cell.
TEST_F(CharacterFlow, CreateWithoutACityStartsInTheFirst) {
    StartShard();
    auto game = ReachCharacterList("alice", "wonderland");
    ASSERT_TRUE(game);
    CreateChoices c;
    c.city = 255;
    game->Send(CreateCharacter(c));
    auto confirm = game->Read();
    ASSERT_TRUE(confirm);
    ASSERT_EQ((*confirm)[0], 0x1B);
    EXPECT_EQ(Be16(*confirm, 11), 128);
    EXPECT_EQ(Be16(*confirm, 13), 132);
}

// Deleting slot 0 answers with a 304-byte 0x86 list whose names sit every 60 bytes from byte 4.
// Deleting the now empty slot 0, or slot 7, is refused with 0x85 1.
TEST_F(CharacterFlow, DeleteAnswersWithTheNewListAndPersists) {
    AddCharacter("alice", 0, "First One");
    AddCharacter("alice", 3, "Fourth One");
    StartShard();
    auto game = ReachCharacterList("alice", "wonderland");
    ASSERT_TRUE(game);
    game->Send(DeleteCharacter(0));
    auto update = game->Read();
    ASSERT_TRUE(update);
    ASSERT_EQ((*update)[0], 0x86);
    ASSERT_EQ(update->size(), 304u);
    EXPECT_EQ((*update)[3], 5);
    EXPECT_EQ(TextAt(*update, 4, 30), "");
    EXPECT_EQ(TextAt(*update, 4 + 3 * 60, 30), "Fourth One");
    shard::AccountStore reloaded;
    ASSERT_TRUE(reloaded.Load(accounts.Path(), log));
    EXPECT_FALSE(reloaded.Find("alice")->slots[0]);
    EXPECT_TRUE(reloaded.Find("alice")->slots[3]);

    game->Send(DeleteCharacter(0));
    auto refused = game->Read();
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, Bytes({0x85, 1}));
    game->Send(DeleteCharacter(7));
    refused = game->Read();
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, Bytes({0x85, 1}));
}

// Covers a name in the wrong slot, an unknown name and a slot out of range; each is refused with
// 0x53 1.
TEST_F(CharacterFlow, PlayRefusesAMissingCharacter) {
    AddCharacter("alice", 0, "Arden Vale");
    StartShard();
    auto game = ReachCharacterList("alice", "wonderland");
    ASSERT_TRUE(game);
    for (auto [name, slot] : {std::pair<const char*, uint32_t>{"Arden Vale", 1}, {"Somebody Else", 0},
                              {"Arden Vale", 9}}) {
        game->Send(PlayCharacter(name, slot));
        auto refused = game->Read();
        ASSERT_TRUE(refused);
        EXPECT_EQ(*refused, Bytes({0x53, 1})) << name << " " << slot;
    }
}

// With lingering on, a character whose client left stays in the world for a while.
TEST_F(CharacterFlow, LingeringCharacterBlocksOthersButCanBeTakenOver) {
    settings.lingerMs = 60000;
    AddCharacter("alice", 0, "Arden Vale");
    AddCharacter("alice", 1, "Bryn Holt");
    StartShard();
    {
        // The connection is closed when game goes out of scope at the end of this block.
        auto game = ReachCharacterList("alice", "wonderland");
        ASSERT_TRUE(game);
        game->Send(PlayCharacter("Arden Vale", 0));
        ASSERT_TRUE(game->ReadUntil(0x55));
    }
    // Gives the shard a few turns to see the closed connection while the character stays online.
    for (int i = 0; i < 5; ++i) Pump();
    EXPECT_TRUE(shard->IsCharacterOnline("alice", 0));

    auto game = ReachCharacterList("alice", "wonderland");
    ASSERT_TRUE(game);
    game->Send(PlayCharacter("Bryn Holt", 1));
    auto refused = game->Read();
    ASSERT_TRUE(refused);
    // While the character in slot 0 lingers, playing another character is refused with 5, deleting
    // it is refused with 0x85 2, and playing it again takes it over.
    EXPECT_EQ(*refused, Bytes({0x53, 5}));
    game->Send(DeleteCharacter(0));
    refused = game->Read();
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, Bytes({0x85, 2}));
    game->Send(PlayCharacter("Arden Vale", 0));
    auto confirm = game->Read();
    ASSERT_TRUE(confirm);
    EXPECT_EQ((*confirm)[0], 0x1B);
}

TEST_F(CharacterFlow, LingeringEndsAfterItsTime) {
    settings.lingerMs = 60000;
    AddCharacter("alice", 0, "Arden Vale");
    AddCharacter("alice", 1, "Bryn Holt");
    StartShard();
    {
        auto game = ReachCharacterList("alice", "wonderland");
        ASSERT_TRUE(game);
        game->Send(PlayCharacter("Arden Vale", 0));
        ASSERT_TRUE(game->ReadUntil(0x55));
    }
    for (int i = 0; i < 5; ++i) Pump();
    // Advancing by exactly lingerMs, plus one pump, is enough for the character to leave.
    clock.Advance(60000);
    Pump();
    EXPECT_FALSE(shard->IsCharacterOnline("alice", 0));
    auto game = ReachCharacterList("alice", "wonderland");
    ASSERT_TRUE(game);
    game->Send(PlayCharacter("Bryn Holt", 1));
    auto confirm = game->Read();
    ASSERT_TRUE(confirm);
    EXPECT_EQ((*confirm)[0], 0x1B);
}

// The first connection still holds the character list, so a fresh login of the same account gets
// 0x82 1.
TEST_F(CharacterFlow, SecondGameLoginOfAnAccountInUseIsRefused) {
    StartShard();
    auto first = ReachCharacterList("alice", "wonderland");
    ASSERT_TRUE(first);
    // The login server already refuses a second login of the account.
    auto c = LoginAccount("alice", "wonderland");
    auto denied = c->Read();
    ASSERT_TRUE(denied);
    EXPECT_EQ(*denied, Bytes({0x82, 1}));
}

}  // namespace
}  // namespace shardtest

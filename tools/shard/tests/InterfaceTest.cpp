// The world's windows: the scenario's `skill` line sends one skill's value (0x3A type 255),
// and the client's answers (skill lock, help button, menu choice, purchase, sale, map pin)
// are decoded into the log; requests are laid out by hand from their layouts.
#include "ShardTestSupport.h"

#include <gtest/gtest.h>

namespace shardtest {
namespace {

using Packets = std::vector<Bytes>;

class Interface : public ShardFixture {
protected:
    std::unique_ptr<TestClient> EnterAlice(const char* world) {
        AddCharacter("alice", 0, "Arden Vale");
        StartShard();
        shard::Scenario s;
        std::string error;
        EXPECT_TRUE(shard::ParseScenario(world, s, error)) << error;
        shard->SetScenario(s);
        auto game = ReachCharacterList("alice", "wonderland");
        if (!game) return nullptr;
        game->Send(PlayCharacter("Arden Vale", 0));
        while (auto p = game->Read())
            if ((*p)[0] == 0xBE) break;
        while (game->Read(50)) {}
        return game;
    }
    std::vector<Bytes> After(TestClient& game, uint64_t ms) {
        clock.Advance(ms);
        std::vector<Bytes> got;
        while (auto p = game.Read(100)) got.push_back(*p);
        return got;
    }
    // Pumps the shard until the line is logged (a loaded machine may take a while).
    bool Logged(const std::string& text) {
        for (int i = 0; i < 2500 && logText.find(text) == std::string::npos; ++i) Pump();
        return logText.find(text) != std::string::npos;
    }
};

TEST_F(Interface, ASkillLineSendsOneSkillsValue) {
    auto game = EnterAlice("skill 21 503 at=300\nskill 2 70 base=60 lock=2 at=400\n");
    ASSERT_TRUE(game);
    EXPECT_TRUE(After(*game, 299).empty());
    // 0x3A: id, length 11, type 255, skill, value, base value, lock.
    EXPECT_EQ(After(*game, 1), (Packets{{0x3A, 0x00, 0x0B, 0xFF, 0x00, 0x15, 0x01, 0xF7, 0x01, 0xF7, 0x00}}));
    EXPECT_EQ(After(*game, 100), (Packets{{0x3A, 0x00, 0x0B, 0xFF, 0x00, 0x02, 0x00, 0x46, 0x00, 0x3C, 0x02}}));
    shard::Scenario w;
    std::string error;
    for (const char* text : {"skill 21 at=5\n", "skill 21 70000 at=5\n", "skill 21 5 lock=300\n", "skill 1 2 x=1\n"})
        EXPECT_FALSE(shard::ParseScenario(text, w, error)) << text;
}

TEST_F(Interface, TheWindowsAnswersAreDecoded) {
    auto game = EnterAlice("");
    ASSERT_TRUE(game);
    game->Send(Req(0x3A, true).U16(21).U8(1).Done());
    EXPECT_TRUE(Logged("decoded 0x3A skill=21 lock=1")) << logText;
    game->Send(Req(0x9B).U8(0).Zeros(256).Done());
    EXPECT_TRUE(Logged("decoded 0x9B kind=0 text=\"\"")) << logText;
    game->Send(Req(0x7D).U32(0x40000700).U16(7).U16(2).U16(0x0EED).U16(0x21).Done());
    EXPECT_TRUE(Logged("decoded 0x7D serial=0x40000700 menu=7 entry=2 graphic=0x0EED hue=33")) << logText;
    game->Send(Req(0x3B, true).U32(0x100005).U8(2).U8(26).U32(0x40100011).U16(3).U8(27).U32(0x40100012).U16(1).Done());
    EXPECT_TRUE(Logged("decoded 0x3B vendor=0x00100005 flag=2 items=[26:0x40100011:3,27:0x40100012:1]")) << logText;
    game->Send(Req(0x9F, true).U32(0x100005).U16(1).U32(0x40100021).U16(2).Done());
    EXPECT_TRUE(Logged("decoded 0x9F vendor=0x00100005 count=1 items=[0x40100021:2]")) << logText;
    game->Send(Req(0x56).U32(0x40000520).U8(1).U8(0).U16(176).U16(69).Done());
    EXPECT_TRUE(Logged("decoded 0x56 serial=0x40000520 action=1 pin=0 x=176 y=69")) << logText;
}

}  // namespace
}  // namespace shardtest

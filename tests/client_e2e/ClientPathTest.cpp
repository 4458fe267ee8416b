// The real zn binary searches paths for the server's path-find requests (0x38) against the
// test shard: the 19th request to a cell behind the garden wall south of the start walks
// the player round the wall's end, step by step, every step taken by the shard; 18 requests
// do nothing; a goal closed in by posts is searched for, found unreachable, and no step is
// asked for while the client goes on answering.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

#include "support/ClientSession.h"
#include "support/WorldSnapshot.h"

namespace {

constexpr uint32_t kCharacter = 77;
// The garden wall of the data set: x 129-132 on row 138, blocked for the shard as well.
const std::string kGardenWall = "block 129 138\nblock 130 138\nblock 131 138\nblock 132 138\n";

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The shard's verdicts on the walk requests, in order: the place after each.
struct Verdict {
    bool stepped;
    int x, y;
};
std::vector<Verdict> Verdicts(const std::string& log) {
    const std::regex verdict(R"(walk request \d+ (stepped|turned|[a-z ]+; rejected); at (\d+),(\d+),)");
    std::vector<Verdict> out;
    for (std::sregex_iterator it(log.begin(), log.end(), verdict), end; it != end; ++it)
        out.push_back({(*it)[1] == "stepped", std::stoi((*it)[2]), std::stoi((*it)[3])});
    return out;
}

std::string CharacterAt(int x, int y) {
    std::string line = zntest::kDemoCharacterLine;
    const std::string at = " 128 132 0 Wanderer";
    line.replace(line.find(at), at.size(), " " + std::to_string(x) + " " + std::to_string(y) + " 0 Wanderer");
    return line;
}

TEST(ClientPathTest, TheNineteenthPathFindWalksRoundTheGardenWall) {
    zntest::ClientSession s("client-path-wall");
    ASSERT_TRUE(s.Prepare(kGardenWall + "facing 4\npathfind 131 140 0 count=19 at=1500\n"));
    ASSERT_TRUE(s.Run("until entered the world\nwait 200\ndump\n")) << s.Diagnostics();
    // Behind the wall, within one cell of the goal (the search's second mode), and the shard
    // has judged every request the client made.
    zntest::WorldSnapshot snap;
    auto arrived = [&](const zntest::WorldSnapshot& w) {
        const int x = w.Object(kCharacter)["x"], y = w.Object(kCharacter)["y"];
        const std::string log = s.ShardLog();
        return y >= 139 && y <= 141 && x >= 130 && x <= 132 && !Verdicts(log).empty() &&
               Verdicts(log).size() == Count(log, "decoded 0x02 ");
    };
    ASSERT_TRUE(zntest::PollWorldSnapshot(*s.zn, s.dump, snap, arrived, 40000)) << s.Diagnostics();
    // Nothing more follows once the walk is done.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(zntest::PollWorldSnapshot(*s.zn, s.dump, snap, arrived, 5000)) << s.Diagnostics();

    const std::string log = s.ShardLog();
    EXPECT_EQ(Count(log, "scenario packet 0x38 (7 bytes)"), 19u) << log;
    const std::vector<Verdict> verdicts = Verdicts(log);
    EXPECT_EQ(log.find("rejected"), std::string::npos) << log;
    EXPECT_EQ(Count(log, "decoded 0x22 resync"), 0u) << log;
    // The shortest way round is past the wall's east end: eight steps (five diagonal ones
    // south-east to (133, 137), then south past the post, then in), with the one turn from
    // the entry's south first.
    size_t steps = 0;
    for (const Verdict& v : verdicts) steps += v.stepped;
    EXPECT_EQ(steps, 8u) << log;
    EXPECT_FALSE(verdicts.front().stepped) << log;
    bool pastTheEnd = false;
    for (const Verdict& v : verdicts) pastTheEnd = pastTheEnd || (v.x == 133 && v.y == 138);
    EXPECT_TRUE(pastTheEnd) << log;
    EXPECT_EQ(snap.Object(kCharacter)["x"], verdicts.back().x) << snap.text;
    EXPECT_EQ(snap.Object(kCharacter)["y"], verdicts.back().y) << snap.text;
    // The request's texts over the player went to the journal.
    EXPECT_NE(snap.text.find("131 140 0"), std::string::npos) << snap.text;
    EXPECT_NE(snap.text.find("Pathfinding to 131, 140, 0."), std::string::npos) << snap.text;

    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

TEST(ClientPathTest, EighteenPathFindsDoNothing) {
    zntest::ClientSession s("client-path-18");
    ASSERT_TRUE(s.Prepare(kGardenWall + "facing 4\npathfind 131 140 0 count=18 at=1000\n"));
    ASSERT_TRUE(s.Run("until entered the world\nwait 4000\ndump\n", true, 40000)) << s.Diagnostics();
    const std::string log = s.ShardLog();
    EXPECT_EQ(Count(log, "scenario packet 0x38 (7 bytes)"), 18u) << log;
    EXPECT_EQ(Count(log, "decoded 0x02 "), 0u) << log;
    const zntest::WorldSnapshot snap = zntest::ParseSnapshot(s.Snapshot());
    EXPECT_EQ(snap.Object(kCharacter)["x"], 128) << snap.text;
    EXPECT_EQ(snap.Object(kCharacter)["y"], 132) << snap.text;
    EXPECT_EQ(snap.text.find("131 140 0"), std::string::npos) << snap.text;

    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

// The enclosure of the data set: eight posts round (136, 142). The search from (133, 142)
// uses up its 500 expansions and fails quietly; no step is asked for, and the client still
// answers afterwards.
TEST(ClientPathTest, AGoalInsideAClosedEnclosureSendsNoStep) {
    zntest::ClientSession s("client-path-enclosure");
    std::string posts;
    for (int y = 141; y <= 143; ++y)
        for (int x = 135; x <= 137; ++x)
            if (x != 136 || y != 142) posts += "block " + std::to_string(x) + " " + std::to_string(y) + "\n";
    ASSERT_TRUE(s.Prepare(posts + "pathfind 136 142 0 count=19 at=1000\n", "", CharacterAt(133, 142)));
    ASSERT_TRUE(s.Run("until entered the world\nwait 4000\ndump\n", true, 40000)) << s.Diagnostics();
    zntest::WorldSnapshot snap;
    ASSERT_TRUE(zntest::PollWorldSnapshot(*s.zn, s.dump, snap, [](const zntest::WorldSnapshot& w) { return w.valid; }))
        << s.Diagnostics();
    const std::string log = s.ShardLog();
    EXPECT_EQ(Count(log, "scenario packet 0x38 (7 bytes)"), 19u) << log;
    EXPECT_EQ(Count(log, "decoded 0x02 "), 0u) << log;
    EXPECT_EQ(snap.Object(kCharacter)["x"], 133) << snap.text;
    EXPECT_EQ(snap.Object(kCharacter)["y"], 142) << snap.text;
    // The request was acted on (its text) but found nothing.
    EXPECT_NE(snap.text.find("136 142 0"), std::string::npos) << snap.text;
    EXPECT_EQ(snap.text.find("Pathfinding to"), std::string::npos) << snap.text;

    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

}  // namespace

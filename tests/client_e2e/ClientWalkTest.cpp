// The real zn binary walks with the keyboard against the test shard: the player enters
// facing north, and five presses of Page Up (straight ahead on the map: up and to the right
// on the screen) send five move requests, sequences 0 to 4, each carrying one of the walk
// keys the shard handed out; the shard takes five steps and the client's snapshot shows the
// player five cells further north. After a rejection, a wrong acknowledgement or a step the
// shard forces, client and shard still agree on the sequence and the place. Entering
// facing east, five presses of Page Down walk five cells east with the player drawn at the
// centre of the pictures before and after; the right button held to the right of and below
// the centre walks, then runs, east; at the walking yard's corner a diagonal blocked on one
// side becomes the straight step along it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/Png.h"
#include "support/ShardProcess.h"
#include "support/WorldSnapshot.h"
#include "support/ZnProcess.h"

namespace {

using zntest::ShardProcess;
using zntest::WorldSnapshot;
using zntest::ZnProcess;

// Slot 0 of the account: serial 77, "Wanderer", at 128,132,0; the ground to the north is
// flat and open.
constexpr uint32_t kCharacter = 77;
constexpr int kStartX = 128, kStartY = 132;
const std::string kCharacterLine =
    "character 0 77 0 30 30 20 1 40 2 30 3 30 1002 8251 1102 8267 1102 53 1152 0 128 132 0 Wanderer\n";

class ClientWalkTest : public ::testing::Test {
public:
    void SetUp() override {
        char pattern[] = "/tmp/zn-client-walk-XXXXXX";
        folder = mkdtemp(pattern);
        for (const char* sub : {"/config", "/run", "/log"}) std::filesystem::create_directories(folder + sub);
        dump = folder + "/world.snapshot";
        script = folder + "/input.txt";
        // The remembered password in the legacy rotated form the client reads ("demo").
        ASSERT_TRUE(zntest::MakeDataSet(folder + "/data", "AcctID=demo\r\nRememberAcctPW=on\r\nAcctPassword=kltv\r\n"));
        ASSERT_TRUE(ShardProcess::CreateAccount(folder, "demo", "demo"));
        std::ofstream(folder + "/accounts.cfg", std::ios::app) << kCharacterLine;
        // A world of nobody else: nothing stands in the way.
        std::ofstream(folder + "/world.txt") << "# an empty world\n";
    }
    void TearDown() override {
        zn.reset();
        shard.reset();
        std::filesystem::remove_all(folder);
    }

    // Puts the character somewhere else than the start square before the shard reads it.
    void MoveCharacter(int x, int y) {
        std::string accounts = zntest::ReadWhole(folder + "/accounts.cfg");
        const std::string at = " 128 132 0 Wanderer";
        accounts.replace(accounts.find(at), at.size(), " " + std::to_string(x) + " " + std::to_string(y) + " 0 Wanderer");
        std::ofstream(folder + "/accounts.cfg") << accounts;
    }

    // Starts the shard with the world text and the client with the input script; both run
    // until the test ends.
    void Start(const std::string& world, const std::string& input) {
        std::ofstream(folder + "/world.txt") << world;
        std::ofstream(script) << input;
        shard = std::make_unique<ShardProcess>(folder, std::vector<std::string>{"--world", folder + "/world.txt"});
        ASSERT_NE(shard->loginPort, 0) << zntest::ReadWhole(folder + "/shard.out");
        std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << shard->loginPort << "\r\n";
        zn = std::make_unique<ZnProcess>(
            folder, "zn",
            std::map<std::string, std::string>{{"ZN_AUTOLOGIN", "1"}, {"ZN_INPUT_SCRIPT", script}, {"ZN_WORLD_DUMP", dump}});
    }

    // Asks for snapshots until the player stands at (x, y) and the shard has taken `steps`
    // steps; the last snapshot read is left in `s`.
    bool WaitForPlayerAt(int x, int y, size_t steps, WorldSnapshot& s) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            if (CountSteps() >= steps &&
                zntest::PollWorldSnapshot(*zn, dump, s, [&](const WorldSnapshot& w) {
                    return w.Object(kCharacter)["x"] == x && w.Object(kCharacter)["y"] == y;
                }, 2000))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    size_t CountSteps() const;

    std::string folder, dump, script;
    std::unique_ptr<ShardProcess> shard;
    std::unique_ptr<ZnProcess> zn;
};

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

size_t ClientWalkTest::CountSteps() const { return Count(shard->Log(), " stepped; at "); }

// The move requests in the shard's log: direction, running flag, sequence and walk key.
struct MoveRequest {
    int direction, run, sequence;
    std::string key;
};
std::vector<MoveRequest> MoveRequests(const std::string& log) {
    std::regex decoded(R"(decoded 0x02 dir=(\d+) run=(\d) seq=(\d+) key=0x([0-9A-Fa-f]{8}))");
    std::vector<MoveRequest> out;
    for (std::sregex_iterator it(log.begin(), log.end(), decoded), end; it != end; ++it)
        out.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), (*it)[4]});
    return out;
}

// Their sequence numbers in order.
std::vector<int> Sequences(const std::string& log) {
    std::vector<int> out;
    for (const MoveRequest& r : MoveRequests(log)) out.push_back(r.sequence);
    return out;
}

// Five walking requests in one map direction, sequences 0 to 4, each with a walk key, a
// different one every time.
void ExpectFiveWalkingSteps(const std::string& log, int direction) {
    std::vector<int> sequences;
    std::set<std::string> keys;
    for (const MoveRequest& r : MoveRequests(log)) {
        EXPECT_EQ(r.direction, direction) << log;
        EXPECT_EQ(r.run, 0) << log;
        EXPECT_NE(r.key, "00000000") << log;
        sequences.push_back(r.sequence);
        keys.insert(r.key);
    }
    EXPECT_EQ(sequences, (std::vector<int>{0, 1, 2, 3, 4})) << log;
    EXPECT_EQ(keys.size(), 5u) << log;
}

// Four presses of Page Up against a shard that answers the second request with trouble:
// the move requests, the resync requests and where the player stands at the end.
void ExpectWalkAfterTrouble(ClientWalkTest& t, const char* scenario, int resyncs, int cells) {
    std::ofstream(t.folder + "/world.txt") << scenario;
    std::string lines = "until entered the world\nwait 500\n";
    for (int i = 0; i < 4; ++i) lines += "key PageUp\nwait 500\n";
    lines += "wait 1500\ndump\n";
    std::ofstream(t.script) << lines;

    ShardProcess shard(t.folder, {"--world", t.folder + "/world.txt"});
    ASSERT_NE(shard.loginPort, 0) << zntest::ReadWhole(t.folder + "/shard.out");
    std::ofstream(t.folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << shard.loginPort << "\r\n";
    ZnProcess zn(t.folder, "zn", {{"ZN_AUTOLOGIN", "1"}, {"ZN_INPUT_SCRIPT", t.script}, {"ZN_WORLD_DUMP", t.dump}});
    ASSERT_TRUE(zn.WaitForOutput("ClientHooks::DumpWorld: wrote ", 30000)) << zn.Output() << shard.Log();
    WorldSnapshot s = zntest::ParseSnapshot(zntest::ReadWhole(t.dump));
    ASSERT_TRUE(s.hasPlayer) << s.text;

    const std::string log = shard.Log();
    EXPECT_EQ(Sequences(log), (std::vector<int>{0, 1, 0, 1})) << log;
    EXPECT_EQ(Count(log, "decoded 0x22 resync"), size_t(resyncs)) << log;
    EXPECT_EQ(Count(log, "walk request ignored"), 0u) << log;
    EXPECT_EQ(s.Object(kCharacter).values.at("x"), kStartX) << s.text;
    EXPECT_EQ(s.Object(kCharacter).values.at("y"), kStartY - cells) << s.text << log;

    zn.Signal(SIGTERM);
    EXPECT_EQ(zn.Wait(), 0) << zn.Output();
}

// The second request is refused (0x21): the player is put back where the first step took
// it, and the next request carries sequence 0 again.
TEST_F(ClientWalkTest, AfterARejectionTheWalkStartsAgainFromTheShardsPlace) {
    ExpectWalkAfterTrouble(*this, "reject step=2\n", 0, 3);
}

// The second request is acknowledged with a sequence the client never sent: one resync
// request, the shard's 0x20 places the player, and the walk goes on from sequence 0.
TEST_F(ClientWalkTest, AWrongAcknowledgementAsksOnceToBePlacedAndTheWalkGoesOn) {
    ExpectWalkAfterTrouble(*this, "badack step=2\n", 1, 4);
}

// The shard moves the player one cell north by itself (0x97) a second after the entry; the
// client takes the step as confirmed, and the next request carries the sequence after it.
TEST_F(ClientWalkTest, AStepTheShardForcesIsTakenAndCountsInTheSequence) {
    std::ofstream(folder + "/world.txt") << "force 0 at=1000\n";
    std::ofstream(script) << "until entered the world\nwait 2500\nkey PageUp\nwait 2000\ndump\n";

    ShardProcess shard(folder, {"--world", folder + "/world.txt"});
    ASSERT_NE(shard.loginPort, 0) << zntest::ReadWhole(folder + "/shard.out");
    std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << shard.loginPort << "\r\n";
    ZnProcess zn(folder, "zn", {{"ZN_AUTOLOGIN", "1"}, {"ZN_INPUT_SCRIPT", script}, {"ZN_WORLD_DUMP", dump}});
    ASSERT_TRUE(zn.WaitForOutput("ClientHooks::DumpWorld: wrote ", 30000)) << zn.Output() << shard.Log();
    WorldSnapshot s = zntest::ParseSnapshot(zntest::ReadWhole(dump));
    ASSERT_TRUE(s.hasPlayer) << s.text;

    const std::string log = shard.Log();
    ASSERT_NE(log.find("forced step 0;"), std::string::npos) << log;
    EXPECT_LT(log.find("forced step 0;"), log.find("decoded 0x02")) << log;
    EXPECT_EQ(Sequences(log), (std::vector<int>{1})) << log;
    EXPECT_EQ(Count(log, " stepped; at "), 1u) << log;
    EXPECT_EQ(Count(log, "decoded 0x22 resync"), 0u) << log;
    EXPECT_EQ(s.Object(kCharacter).values.at("y"), kStartY - 2) << s.text << log;

    zn.Signal(SIGTERM);
    EXPECT_EQ(zn.Wait(), 0) << zn.Output();
}

TEST_F(ClientWalkTest, FivePressesOfPageUpWalkFiveCellsNorth) {
    std::string lines = "until entered the world\nwait 500\n";
    for (int i = 0; i < 5; ++i) lines += "key PageUp\nwait 400\n";
    lines += "wait 1500\ndump\n";
    std::ofstream(script) << lines;

    ShardProcess shard(folder, {"--world", folder + "/world.txt"});
    ASSERT_NE(shard.loginPort, 0) << zntest::ReadWhole(folder + "/shard.out");
    std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << shard.loginPort << "\r\n";
    ZnProcess zn(folder, "zn", {{"ZN_AUTOLOGIN", "1"}, {"ZN_INPUT_SCRIPT", script}, {"ZN_WORLD_DUMP", dump}});
    ASSERT_TRUE(zn.WaitForOutput("ClientHooks::DumpWorld: wrote ", 30000)) << zn.Output() << shard.Log();
    WorldSnapshot s = zntest::ParseSnapshot(zntest::ReadWhole(dump));
    ASSERT_TRUE(s.hasPlayer) << s.text;

    // The shard's record of the requests: map direction 0 (north), walking, sequences 0-4,
    // each with a walk key, a different one every time.
    const std::string log = shard.Log();
    ExpectFiveWalkingSteps(log, 0);
    EXPECT_EQ(Count(log, " stepped; at "), 5u) << log;
    EXPECT_EQ(log.find("rejected"), std::string::npos) << log;

    EXPECT_EQ(s.Object(kCharacter).values.at("x"), kStartX) << s.text;
    EXPECT_EQ(s.Object(kCharacter).values.at("y"), kStartY - 5) << s.text;

    zn.Signal(SIGTERM);
    EXPECT_EQ(zn.Wait(), 0) << zn.Output();
}


// The pixels of a screenshot as 0xAARRGGBB words.
struct Picture {
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    uint32_t At(int x, int y) const { return argb[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF; }
};

// The character's shirt (hue 53) is drawn in (0x6A, 0xE6, 0x6A), a colour nothing else near
// the start has: the player is drawn centred when at least 150 pixels of it lie around the
// middle of the 640 x 480 game window, their mean 2 pixels of the shirt's place above the
// foot at (320, 237).
bool PlayerDrawnAtCentre(const Picture& p) {
    auto near = [](uint32_t got, int want) { return std::abs(int(got & 0xFF) - want) <= 12; };
    long n = 0, sx = 0, sy = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint32_t c = p.At(x, y);
            if (near(c >> 16, 0x6A) && near(c >> 8, 0xE6) && near(c, 0x6A)) ++n, sx += x, sy += y;
        }
    return n >= 150 && std::abs(double(sx) / double(n) - 320) <= 3 && std::abs(double(sy) / double(n) - 198) <= 3;
}

// Asks the client for pictures (SIGUSR1) until one shows the player at the centre and
// passes `also`; false after 20 s.
bool ShotWithPlayerAtCentre(ZnProcess& zn, const std::string& folder, Picture& out,
                            const std::function<bool(const Picture&)>& also = nullptr) {
    const std::string saved = "ClientHooks::Screenshot: saved";
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        if (!zn.Roundtrip(SIGUSR1, saved)) return false;
        const std::string path = folder + "/log/ZNShot" + std::to_string(zn.Count(saved) - 1) + ".png";
        if (zntest::LoadPng(path, out.argb, out.width, out.height) && out.width == 640 && out.height == 480 &&
            PlayerDrawnAtCentre(out) && (!also || also(out)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// Up and to the left of the player (away from it in both pictures and from the cursor),
// where the tree and the path are: whether every pixel is the one 110 pixels down and to the
// right of it in `before` (the ground moved five cells east), while enough of them differ
// from the pixel at the same place.
bool GroundShiftedFiveCellsEast(const Picture& before, const Picture& after) {
    int shifted = 0, unchanged = 0, total = 0;
    for (int y = 20; y < 150; ++y)
        for (int x = 20; x < 180; ++x) {
            ++total;
            shifted += after.At(x, y) == before.At(x + 110, y + 110);
            unchanged += after.At(x, y) == before.At(x, y);
        }
    return shifted >= total * 99 / 100 && unchanged <= total * 95 / 100;
}

// The entry faces east, so five presses of Page Down (down and to the right on the screen:
// east on the map) are five steps, sequences 0 to 4, each with a walk key of its own. The
// pictures before and after show the player at the centre of the game window both times,
// and the ground shifted by five cells: 110 pixels up and 110 to the left.
TEST_F(ClientWalkTest, FivePressesOfPageDownWalkFiveCellsEastWithThePlayerKeptAtTheCentre) {
    // The keys wait for the test's first snapshot, asked for once the first picture is taken.
    std::string lines = "until entered the world\nmove 630 10\nuntil ClientHooks::DumpWorld: wrote\n";
    for (int i = 0; i < 5; ++i) lines += "key PageDown\nwait 400\n";
    Start("facing 2\n", lines);
    ASSERT_TRUE(zn);
    ASSERT_TRUE(zn->WaitForOutput("entered the world", 30000)) << zn->Output() << shard->Log();
    Picture before, after;
    ASSERT_TRUE(ShotWithPlayerAtCentre(*zn, folder, before)) << zn->Output();
    ASSERT_TRUE(zn->Roundtrip(SIGUSR2, "ClientHooks::DumpWorld: wrote ")) << zn->Output();
    WorldSnapshot s;
    ASSERT_TRUE(WaitForPlayerAt(kStartX + 5, kStartY, 5, s)) << s.text << shard->Log() << zn->Output();
    // The last step's animation may still be under way when the snapshot shows its cell.
    EXPECT_TRUE(ShotWithPlayerAtCentre(*zn, folder, after, [&](const Picture& p) {
        return GroundShiftedFiveCellsEast(before, p);
    })) << zn->Output();

    const std::string log = shard->Log();
    ExpectFiveWalkingSteps(log, 2);
    EXPECT_EQ(Count(log, " stepped; at "), 5u) << log;
    EXPECT_NE(log.find("walk request 5 stepped; at 133,132,0 facing 2"), std::string::npos) << log;
    EXPECT_EQ(log.find("rejected"), std::string::npos) << log;
    EXPECT_EQ(Count(log, "decoded 0x22 resync"), 0u) << log;

    EXPECT_EQ(s.Object(kCharacter)["x"], kStartX + 5) << s.text;
    EXPECT_EQ(s.Object(kCharacter)["y"], kStartY) << s.text;
    EXPECT_EQ(s.Object(kCharacter)["direction"], 2) << s.text;


    zn->Signal(SIGTERM);
    EXPECT_EQ(zn->Wait(), 0) << zn->Output();
}

// Waits until the shard has judged every move request it decoded and the client's snapshot
// shows the player where the shard's last step put it; that place is left in x and y.
bool WaitUntilClientAndShardAgree(ClientWalkTest& t, WorldSnapshot& s, int& x, int& y) {
    const std::regex verdict(R"(walk request \d+ (?:stepped|turned|[a-z ]+; rejected); at (\d+),(\d+),)");
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        const std::string log = t.shard->Log();
        size_t judged = 0;
        for (std::sregex_iterator it(log.begin(), log.end(), verdict), last; it != last; ++it, ++judged) {
            x = std::stoi((*it)[1]);
            y = std::stoi((*it)[2]);
        }
        if (judged > 0 && judged == MoveRequests(log).size() &&
            zntest::PollWorldSnapshot(*t.zn, t.dump, s, [&](const WorldSnapshot& w) {
                return w.Object(kCharacter)["x"] == x && w.Object(kCharacter)["y"] == y;
            }, 1000))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The right button held down and to the right of the centre walks east (screen direction
// 3, map direction 2): near the centre at a walk, far from it at a run. The player moves
// east along its row and the client's place is the shard's.
TEST_F(ClientWalkTest, TheRightButtonHeldDownAndRightOfTheCentreWalksThenRunsEast) {
    Start("facing 2\n",
          "until entered the world\nwait 1000\nmove 380 300\nwait 200\npress R 380 300\nwait 500\n"
          "release R 380 300\nwait 1500\nmove 470 390\nwait 200\npress R 470 390\nwait 500\nrelease R 470 390\n");
    ASSERT_TRUE(zn);
    ASSERT_TRUE(zn->WaitForOutput("InputScript: line 13: release R 470 390", 40000)) << zn->Output() << shard->Log();
    WorldSnapshot s;
    int x = 0, y = 0;
    ASSERT_TRUE(WaitUntilClientAndShardAgree(*this, s, x, y)) << s.text << shard->Log();

    const std::string log = shard->Log();
    const std::vector<MoveRequest> requests = MoveRequests(log);
    ASSERT_FALSE(requests.empty()) << log;
    // Walking requests first, then running ones, each kind at least once, all east.
    std::vector<int> runs;
    for (const MoveRequest& r : requests) {
        EXPECT_EQ(r.direction, 2) << log;
        if (runs.empty() || runs.back() != r.run) runs.push_back(r.run);
    }
    EXPECT_EQ(runs, (std::vector<int>{0, 1})) << log;
    EXPECT_EQ(log.find("rejected"), std::string::npos) << log;
    EXPECT_EQ(Count(log, " stepped; at "), requests.size()) << log;

    EXPECT_EQ(x, kStartX + int(requests.size())) << log;
    EXPECT_EQ(y, kStartY) << log;
    EXPECT_EQ(s.Object(kCharacter)["direction"], 2) << s.text;

    zn->Signal(SIGTERM);
    EXPECT_EQ(zn->Wait(), 0) << zn->Output();
}

// At the walking yard's corner: from (113, 143), with a post north at (113, 142), the key
// for up-right on the screen (map north-east) slides along the post and asks for a step
// east, which the shard takes; a request north-east would have been refused.
TEST_F(ClientWalkTest, ADiagonalBlockedOnOneSideBecomesTheStraightStepAlongIt) {
    MoveCharacter(113, 143);
    Start("facing 2\nblock 113 142\nblock 112 141\n", "until entered the world\nwait 1000\nkey Right\n");
    ASSERT_TRUE(zn);
    WorldSnapshot s;
    ASSERT_TRUE(WaitForPlayerAt(114, 143, 1, s)) << s.text << shard->Log() << zn->Output();

    const std::string log = shard->Log();
    const std::vector<MoveRequest> requests = MoveRequests(log);
    ASSERT_EQ(requests.size(), 1u) << log;
    EXPECT_EQ(requests[0].direction, 2) << log;
    EXPECT_EQ(requests[0].sequence, 0) << log;
    EXPECT_NE(log.find("walk request 1 stepped; at 114,143,0 facing 2"), std::string::npos) << log;
    EXPECT_EQ(log.find("rejected"), std::string::npos) << log;
    EXPECT_EQ(s.Object(kCharacter)["direction"], 2) << s.text;

    zn->Signal(SIGTERM);
    EXPECT_EQ(zn->Wait(), 0) << zn->Output();
}

}  // namespace

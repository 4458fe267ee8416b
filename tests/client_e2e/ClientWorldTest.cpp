// The real zn binary, headless with the automatic login windows, against the test shard
// playing a scenario this test writes: the client's world snapshot holds exactly the
// scenario's objects at their places (worn items on their layers, nested container
// contents, the ground, mobiles with their equipment), then shows the creatures walking,
// one mobile gone with its equipment and another arrived. Before the world is entered the
// snapshot is a header alone, and without a snapshot file the request only costs a line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/ShardProcess.h"
#include "support/WorldSnapshot.h"
#include "support/ZnProcess.h"

namespace {

using zntest::ShardProcess;
using zntest::WorldSnapshot;
using zntest::ZnProcess;

// The character the account file is given, so that the test knows its serial, place and
// clothes: slot 0, serial 77, male, str 30 dex 30 int 20, three skills, skin, hair 0x203B
// hued 0x044E, beard 0x204B hued 0x044E, shirt hue 0x0035, pants hue 0x0480, city 0,
// at 128,132,0.
constexpr uint32_t kCharacter = 77;
constexpr int kStrength = 30, kDexterity = 30, kIntelligence = 20;
constexpr int kStartX = 128, kStartY = 132, kStartZ = 0;
constexpr uint16_t kHair = 0x203B, kBeard = 0x204B, kHairHue = 0x044E, kShirtHue = 0x0035, kPantsHue = 0x0480;
const std::string kCharacterLine = "character 0 77 0 30 30 20 1 40 2 30 3 30 1002 8251 1102 8267 1102 53 1152 0 128 132 0 Wanderer\n";

// Milliseconds per world step. Everything that changes the object set or the header happens
// at tick 5 (two seconds after the entry); the walkers step from tick 1.
constexpr int kTickMs = 400;
constexpr uint32_t kLeaver = 0x100004, kLeaverRobe = 0x4F000111, kArrival = 0x100005;

constexpr const char* kScenario =
    "# The world of the client test.\n"
    "wounds 6 4 2\n"
    "wear 7 0x0F61 1\n"
    "wear 8 0x1F03 22 hue=0x0480\n"
    "carry 9 0x0EED 40 60 amount=120\n"
    "carry 10 0x0E76 70 80 hue=0x0090         # a bag with contents\n"
    "carry 11 0x0EED 30 40 amount=35 in=10\n"
    "carry 12 0x0E75 50 50 in=10              # a pack inside the bag\n"
    "carry 13 0x0F61 20 25 hue=0x0021 in=12\n"
    "carry 14 0x1517 90 70 hue=0x0035\n"
    "ground 0x4F000001 0x0EED 130 132 0 amount=500\n"
    "ground 0x4F000002 0x1517 126 130 0 hue=0x0090\n"
    "ground 0x4F000003 0x0E40 131 135 0\n"
    "mobile 0x100001 1 122 126 0 Grey_Hound walk=3 notoriety=3\n"
    "mobile 0x100002 6 134 136 0 Marsh_Toad walk=2 hue=0x0044 notoriety=3\n"
    "mobile 0x100003 400 125 134 0 Guard direction=2 notoriety=1\n"
    "equip 0x100003 0x4F000101 0x1517 5 hue=0x0035\n"
    "equip 0x100003 0x4F000102 0x152E 4\n"
    "equip 0x100003 0x4F000103 0x0F61 1\n"
    "mobile 0x100004 401 131 129 0 Mara leave=5\n"
    "equip 0x100004 0x4F000111 0x1F03 22 hue=0x0021\n"
    "mobile 0x100005 1 133 128 0 Stray arrive=5 notoriety=4\n"
    "light 5\n"
    "light 9 at=5\n"
    "season 1 at=5\n";

// What the snapshot must say about one object: its kind and the fields listed.
struct Expected {
    std::string kind;
    std::map<std::string, long long> values;
    int walk = 0, arrive = 0, leave = 0;  // mobiles
    int startX = 0, startY = 0;
};

struct ExpectedWorld {
    std::map<uint32_t, Expected> objects;
    int light = 0, season = 0;
    int woundHits = 0, woundMana = 0, woundStamina = 0;
};

uint32_t Owned(uint32_t number) { return 0x40000000u | kCharacter << 4 | number; }

long long Number(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 0); }

// The world the shard plays for the character above, read from the scenario text as its
// format is documented, with the starting clothes the shard gives every character.
ExpectedWorld ReadScenario(const std::string& text) {
    ExpectedWorld w;
    w.objects[kCharacter] = {"player", {{"graphic", 400}, {"x", kStartX}, {"y", kStartY}, {"z", kStartZ},
                                        {"container", 0}, {"layer", -1}, {"direction", 0}}};
    struct Clothing {
        uint32_t number;
        uint16_t graphic;
        int layer, hue;
    } clothes[] = {{1, 0x0E75, 21, 0},         {2, kHair, 11, kHairHue},        {3, kBeard, 16, kHairHue},
                   {4, 0x1517, 5, kShirtHue}, {5, 0x152E, 4, kPantsHue}, {6, 0x170F, 3, 0}};
    for (const Clothing& c : clothes)
        w.objects[Owned(c.number)] = {"item", {{"graphic", c.graphic}, {"hue", c.hue}, {"container", kCharacter},
                                               {"layer", c.layer}}};
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> fields;
        std::map<std::string, long long> options;
        for (std::string word; words >> word;) {
            size_t eq = word.find('=');
            if (eq == std::string::npos) fields.push_back(word);
            else options[word.substr(0, eq)] = Number(word.substr(eq + 1));
        }
        if (fields.empty()) continue;
        auto option = [&](const char* name, long long fallback) {
            return options.count(name) ? options[name] : fallback;
        };
        const std::string& kind = fields[0];
        if (kind == "wounds") {
            w.woundHits = int(Number(fields[1])), w.woundMana = int(Number(fields[2]));
            w.woundStamina = int(Number(fields[3]));
        } else if (kind == "wear") {
            w.objects[Owned(uint32_t(Number(fields[1])))] = {
                "item", {{"graphic", Number(fields[2])}, {"layer", Number(fields[3])}, {"hue", option("hue", 0)},
                         {"container", kCharacter}}};
        } else if (kind == "carry") {
            long long in = option("in", 0);
            w.objects[Owned(uint32_t(Number(fields[1])))] = {
                "item", {{"graphic", Number(fields[2])}, {"x", Number(fields[3])}, {"y", Number(fields[4])},
                         {"amount", option("amount", 1)}, {"hue", option("hue", 0)}, {"layer", -1},
                         {"container", in ? Owned(uint32_t(in)) : Owned(1)}}};
        } else if (kind == "ground") {
            w.objects[uint32_t(Number(fields[1]))] = {
                "item", {{"graphic", Number(fields[2])}, {"x", Number(fields[3])}, {"y", Number(fields[4])},
                         {"z", Number(fields[5])}, {"amount", option("amount", 1)}, {"hue", option("hue", 0)},
                         {"container", 0}, {"layer", -1}}};
        } else if (kind == "mobile") {
            Expected m{"mobile",
                       {{"graphic", Number(fields[2])}, {"x", Number(fields[3])}, {"y", Number(fields[4])},
                        {"z", Number(fields[5])}, {"hue", option("hue", 0)}, {"notoriety", option("notoriety", 1)},
                        {"container", 0}, {"layer", -1}}};
            m.walk = int(option("walk", 0)), m.arrive = int(option("arrive", 0)), m.leave = int(option("leave", 0));
            m.startX = int(Number(fields[3])), m.startY = int(Number(fields[4]));
            // A walker's place and facing change every step; it is checked against its square.
            if (m.walk) m.values.erase("x"), m.values.erase("y");
            else m.values["direction"] = option("direction", 4);
            w.objects[uint32_t(Number(fields[1]))] = m;
        } else if (kind == "equip") {
            Expected e{"item", {{"graphic", Number(fields[3])}, {"layer", Number(fields[4])},
                                {"hue", option("hue", 0)}, {"container", Number(fields[1])}}};
            e.leave = w.objects[uint32_t(Number(fields[1]))].leave;
            e.arrive = w.objects[uint32_t(Number(fields[1]))].arrive;
            w.objects[uint32_t(Number(fields[2]))] = e;
        } else if (kind == "light" && option("at", 0) == 0) {
            w.light = int(Number(fields[1]));
        } else if (kind == "season" && option("at", 0) == 0) {
            w.season = int(Number(fields[1]));
        }
    }
    return w;
}

// The objects present at a world tick: arrived and not yet left.
std::set<uint32_t> PresentAt(const ExpectedWorld& w, int tick) {
    std::set<uint32_t> out;
    for (const auto& [serial, e] : w.objects)
        if (tick >= e.arrive && (e.leave == 0 || tick < e.leave)) out.insert(serial);
    return out;
}

std::set<uint32_t> SerialsOf(const WorldSnapshot& s) {
    std::set<uint32_t> out;
    for (const auto& [serial, f] : s.objects) out.insert(serial);
    return out;
}

bool OnWalkSquare(const Expected& e, long long x, long long y) {
    bool insideX = x >= e.startX && x <= e.startX + e.walk, insideY = y >= e.startY && y <= e.startY + e.walk;
    bool onEdge = x == e.startX || x == e.startX + e.walk || y == e.startY || y == e.startY + e.walk;
    return insideX && insideY && onEdge;
}

// Every object of the snapshot is one of `present` and shows the expected fields; walkers
// stand on their squares.
void ExpectObjects(const ExpectedWorld& w, const std::set<uint32_t>& present, const WorldSnapshot& s) {
    EXPECT_EQ(SerialsOf(s), present) << s.text;
    for (uint32_t serial : present) {
        const Expected& e = w.objects.at(serial);
        if (!s.Holds(serial)) continue;
        const WorldSnapshot::Fields& got = s.Object(serial);
        EXPECT_EQ(got.kind, e.kind) << std::hex << "serial 0x" << serial;
        for (const auto& [key, value] : e.values)
            EXPECT_EQ(got[key], value) << std::hex << "serial 0x" << serial << std::dec << " field " << key;
        if (e.walk) {
            EXPECT_TRUE(OnWalkSquare(e, got["x"], got["y"]))
                << std::hex << "serial 0x" << serial << std::dec << " at " << got["x"] << "," << got["y"];
        }
    }
}

bool Moved(const ExpectedWorld& w, const WorldSnapshot& s, uint32_t serial) {
    const Expected& e = w.objects.at(serial);
    return s.Holds(serial) && (s.Object(serial)["x"] != e.startX || s.Object(serial)["y"] != e.startY);
}

class ClientWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zn-client-world-XXXXXX";
        folder = mkdtemp(pattern);
        for (const char* sub : {"/config", "/run", "/log"}) std::filesystem::create_directories(folder + sub);
        dump = folder + "/world.snapshot";
        // The remembered password in the legacy rotated form the client reads ("demo").
        ASSERT_TRUE(zntest::MakeDataSet(folder + "/data", "AcctID=demo\r\nRememberAcctPW=on\r\nAcctPassword=kltv\r\n"));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string folder, dump;
};

TEST_F(ClientWorldTest, TheSnapshotHoldsTheScenarioThenItsChanges) {
    ASSERT_TRUE(ShardProcess::CreateAccount(folder, "demo", "demo"));
    std::ofstream(folder + "/accounts.cfg", std::ios::app) << kCharacterLine;
    std::ofstream(folder + "/world.txt") << kScenario;
    const ExpectedWorld world = ReadScenario(kScenario);

    ShardProcess shard(folder, {"--world", folder + "/world.txt", "--world-tick-ms", std::to_string(kTickMs)});
    ASSERT_NE(shard.loginPort, 0) << zntest::ReadWhole(folder + "/shard.out");
    std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << shard.loginPort << "\r\n";
    ZnProcess zn(folder, "zn", {{"ZN_AUTOLOGIN", "1"}, {"ZN_WORLD_DUMP", dump}});
    ASSERT_TRUE(zn.WaitForOutput("CLoginSession::LoginComplete: entered the world as 'Wanderer'"))
        << zn.Output() << shard.Log();

    // Everything of the entry came before its completion: the first snapshot is whole.
    WorldSnapshot s;
    ASSERT_TRUE(zntest::PollWorldSnapshot(zn, dump, s, [](const WorldSnapshot& w) { return w.hasPlayer; }))
        << s.text << zn.Output();
    EXPECT_EQ(s.header["player"], kCharacter);
    EXPECT_EQ(s.header["maxhits"], kStrength);
    EXPECT_EQ(s.header["maxmana"], kIntelligence);
    EXPECT_EQ(s.header["maxstamina"], kDexterity);
    // The shard's log, read after the snapshot was written, tells whether the changes of
    // tick 5 could have reached it. Only a snapshot taken before them shows the entry's
    // world; on a machine slow enough to miss that, the later checks still run.
    if (shard.Log().find("world tick 5:") == std::string::npos) {
        ExpectObjects(world, PresentAt(world, 0), s);
        EXPECT_GE(s.header["hits"], kStrength - world.woundHits);
        EXPECT_LT(s.header["hits"], kStrength);
        EXPECT_EQ(s.header["light"], world.light);
        EXPECT_EQ(s.header["season"], world.season);
    } else {
        std::cout << "the first snapshot came after tick 5; the entry's world was not checked\n";
    }

    // Tick 5: one leaves with its robe, one arrives, dusk and the next season; by then both
    // walkers have stepped away from where they started.
    const uint32_t hound = 0x100001, toad = 0x100002;
    ASSERT_TRUE(zntest::PollWorldSnapshot(
        zn, dump, s,
        [&](const WorldSnapshot& w) {
            return !w.Holds(kLeaver) && w.Holds(kArrival) && w.header["season"] == 1 && Moved(world, w, hound) &&
                   Moved(world, w, toad);
        },
        6000))
        << s.text << shard.Log();
    EXPECT_FALSE(s.Holds(kLeaverRobe));
    ExpectObjects(world, PresentAt(world, 5), s);
    EXPECT_EQ(s.header["light"], 9);

    zn.Signal(SIGTERM);
    EXPECT_EQ(zn.Wait(), 0) << zn.Output();
}

// Before the world is entered there is no player and no object: a header alone. Without
// "ZN_WORLD_DUMP" the request is refused with a line and the client goes on.
TEST_F(ClientWorldTest, BeforeTheWorldTheSnapshotIsAHeaderAlone) {
    {
        ZnProcess zn(folder, "zn", {{"ZN_WORLD_DUMP", dump}});
        ASSERT_TRUE(zn.WaitForOutput("WinMain: just before main program loop.")) << zn.Output();
        WorldSnapshot s;
        ASSERT_TRUE(zntest::PollWorldSnapshot(zn, dump, s, [](const WorldSnapshot&) { return true; })) << zn.Output();
        EXPECT_FALSE(s.hasPlayer);
        EXPECT_NE(s.text.find("player=none\n"), std::string::npos) << s.text;
        EXPECT_EQ(s.header["objects"], 0);
        EXPECT_TRUE(s.objects.empty());
        EXPECT_TRUE(zn.WaitForOutput("ClientHooks::DumpWorld: wrote 0 objects to '" + dump + "'."));
        EXPECT_FALSE(std::filesystem::exists(dump + ".tmp"));
        zn.Signal(SIGTERM);
        EXPECT_EQ(zn.Wait(), 0) << zn.Output();
    }
    std::filesystem::remove(dump);
    ZnProcess zn(folder, "zn-plain");
    ASSERT_TRUE(zn.WaitForOutput("WinMain: just before main program loop.")) << zn.Output();
    zn.Signal(SIGUSR2);
    EXPECT_TRUE(zn.WaitForOutput("ClientHooks::DumpWorld: ZN_WORLD_DUMP names no file")) << zn.Output();
    EXPECT_FALSE(std::filesystem::exists(dump));
    zn.Signal(SIGTERM);
    EXPECT_EQ(zn.Wait(), 0) << zn.Output();
}

}  // namespace

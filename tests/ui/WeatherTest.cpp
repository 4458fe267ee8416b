// Weather: the weather packet (0x65) starting, changing and ending rain and snow, the
// particle count moving one per step towards the packet's count, the decay, the particles'
// movement and recycling, thunder and lightning through the hooks, and the mends (a
// particle closed elsewhere is forgotten, thunder and lightning near the player).
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/Config.h"
#include "render/GraphicManager.h"
#include "render/TextManager.h"
#include "ui/Gump.h"
#include "ui/GumpManager.h"
#include "ui/IncomingText.h"
#include "ui/WeatherManager.h"
#include "world/WorldTestEnv.h"

using namespace worldtest;

namespace {

struct Sound {
    int sound, x, y;
};

class WeatherTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        SetScreenSize(640, 480);
        SetGamePlayWindowSize(640, 480);
        GumpHooks gumpHooks;
        gumpHooks.tickCount = [] { return 5000u; };
        CGumpManager::SetHooks(gumpHooks);
        CGumpManager::startup();
        WeatherManager::Hooks hooks;
        hooks.playSoundAt = [this](int s, int x, int y) { sounds.push_back({s, x, y}); };
        hooks.playOnChannel = [this](int s) { channelSounds.push_back(s); };
        hooks.lightning = [this](int x, int y, int z) { strikes.push_back({z, x, y}); };
        hooks.random = [this] { return Next(); };
        WeatherManager::SetHooks(hooks);
        WeatherManager::startup();
        WeatherManager::RegisterPackets();
    }
    void TearDown() override {
        WeatherManager::shutdown();
        WeatherManager::SetHooks({});
        CGumpManager::shutdown();
        TextManager::shutdown();
        WorldTest::TearDown();
    }

    // The next "random" number: the queued ones first, then a fixed walk through 0..99.
    int Next() {
        if (!queued.empty()) {
            int v = queued.front();
            queued.pop_front();
            return v;
        }
        return (counter++ * 37) % 100;
    }
    static Packet weather(int kind, int count, int temperature) {
        return std::move(Packet(0x65).u8(uint8_t(kind)).u8(uint8_t(count)).u8(uint8_t(temperature)));
    }
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) WeatherManager::WeatherStep();
    }
    static int OpenParticleGumps() {
        int n = 0;
        for (CGump* g = CGumpManager::first; g; g = g->next)
            if (std::string(g->name) == "rain particle" || std::string(g->name) == "snow particle") ++n;
        return n;
    }
    static std::string LastJournalLine() {
        const auto& e = TextManager::Entries();
        return e.empty() ? std::string("<none>") : e.back().text;
    }

    std::vector<Sound> sounds;
    std::vector<Sound> strikes;  // `sound` holds the strike's height
    std::vector<int> channelSounds;
    std::deque<int> queued;
    int counter = 0;
};

TEST_F(WeatherTest, RainWithCountTenStartsWithTwentyThreeDropsAndLosesOnePerStep) {
    send(weather(0, 10, 20));
    EXPECT_EQ(LastJournalLine(), "It begins to rain.");
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::kRain);
    EXPECT_EQ(WeatherManager::ParticleCount(), 23);
    EXPECT_EQ(OpenParticleGumps(), 23);
    Steps(1);
    EXPECT_EQ(WeatherManager::ParticleCount(), 22);
    Steps(12);
    EXPECT_EQ(WeatherManager::ParticleCount(), 10);
    Steps(5);
    EXPECT_EQ(WeatherManager::ParticleCount(), 10);
    EXPECT_EQ(OpenParticleGumps(), 10);
}

TEST_F(WeatherTest, RainWithCountAboveSeventyGrowsOnePerStepUpToSeventy) {
    send(weather(0, 200, 20));
    EXPECT_EQ(WeatherManager::Target(), 70);
    EXPECT_EQ(WeatherManager::ParticleCount(), 23);
    Steps(10);
    EXPECT_EQ(WeatherManager::ParticleCount(), 33);
    Steps(100);
    EXPECT_EQ(WeatherManager::ParticleCount(), 70);
}

TEST_F(WeatherTest, KindsThatStoreOrWarnOnlyAndTheFilter) {
    send(weather(0xFE, 3, uint8_t(-5)));
    EXPECT_EQ(WeatherManager::Season(), 3);
    EXPECT_EQ(WeatherManager::Temperature(), -5);
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::kNone);
    EXPECT_EQ(LastJournalLine(), "<none>");

    // A brewing storm with no weather: its message and thunder, near the player.
    send(weather(3, 10, 20));
    EXPECT_EQ(LastJournalLine(), "A storm is brewing.");
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::kNone);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].sound, 40);
    EXPECT_LE(std::abs(sounds[0].x - kPlayerX), 15);
    EXPECT_EQ(sounds[0].y, kPlayerY);
    EXPECT_TRUE(strikes.empty());

    // While it rains the same kind is a lightning strike and its sound.
    send(weather(0, 5, 20));
    send(weather(3, 10, 20));
    ASSERT_EQ(strikes.size(), 1u);
    EXPECT_EQ(strikes[0].sound, 4);  // z: the player's height + 4
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[1].sound, 41);
    EXPECT_EQ(sounds[1].x, strikes[0].x);

    Config::FilterWeather = true;
    send(weather(0xFF, 0, 0));
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::kRain);
    Config::FilterWeather = false;
    send(weather(0xFF, 0, 0));
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::kNone);
    EXPECT_EQ(WeatherManager::ParticleCount(), 0);
    EXPECT_EQ(OpenParticleGumps(), 0);
}

TEST_F(WeatherTest, WithTheFilterOnAPacketShowsAndPlaysNothing) {
    Config::FilterWeather = true;
    send(weather(1, 30, 20));
    Config::FilterWeather = false;
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::kNone);
    EXPECT_EQ(OpenParticleGumps(), 0);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(LastJournalLine(), "<none>");
}

TEST_F(WeatherTest, IntensityTwoEndsAfterThreeHundredSixtyOneSteps) {
    send(weather(1, 2, 20));
    EXPECT_EQ(LastJournalLine(), "A fierce storm approaches.");
    Steps(360);
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::kRain);
    Steps(1);
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::kNone);
    EXPECT_EQ(WeatherManager::Intensity(), 0);
    Steps(1);
    EXPECT_EQ(OpenParticleGumps(), 0);
}

TEST_F(WeatherTest, DropsMoveSixteenLeftAndDownAndAreRecycledWhenTheyLeave) {
    // The storm's thunder draws first; then the first drop at (100, 200) with lifetime
    // 10 + 9, the second at (5, 100).
    queued = {0, 100, 200, 9, 5, 100, 9};
    send(weather(1, 2, 20));
    auto p = WeatherManager::Particles();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].x, 100);
    EXPECT_EQ(p[0].y, 200);
    EXPECT_EQ(p[0].lifetime, 19);
    // The step's sound draw happens only after 90 steps; the second drop leaves at the left
    // and comes back at (300, 50).
    queued = {300, 50, 0};
    Steps(1);
    p = WeatherManager::Particles();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].x, 84);
    EXPECT_EQ(p[0].y, 216);
    EXPECT_EQ(p[0].lifetime, 18);
    EXPECT_EQ(p[1].x, 300);
    EXPECT_EQ(p[1].y, 50);
    EXPECT_EQ(p[1].lifetime, 10);

    // The view scrolled: the drops keep their place over the ground.
    WeatherManager::ShiftWeather(-22, 22);
    p = WeatherManager::Particles();
    EXPECT_EQ(p[0].x, 62);
    EXPECT_EQ(p[0].y, 238);
}

TEST_F(WeatherTest, ADropClosedElsewhereIsForgottenAndTheServerPlacingThePlayerEndsTheWeather) {
    send(weather(0, 23, 20));
    ASSERT_EQ(OpenParticleGumps(), 23);
    for (CGump* g = CGumpManager::first; g; g = g->next)
        if (std::string(g->name) == "rain particle") {
            delete g;
            break;
        }
    EXPECT_EQ(WeatherManager::ParticleCount(), 22);
    Steps(1);
    EXPECT_EQ(WeatherManager::ParticleCount(), 23);
    WeatherManager::ClearWeather();
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::kNone);
    EXPECT_EQ(OpenParticleGumps(), 0);
}

TEST_F(WeatherTest, SnowNeedsItsArt) {
    // The test data has no gump art 6001: the message and the sound, no flakes.
    send(weather(2, 10, 0));
    EXPECT_EQ(LastJournalLine(), "It begins to snow.");
    EXPECT_EQ(channelSounds, std::vector<int>{22});
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::kSnow);
    EXPECT_EQ(WeatherManager::ParticleCount(), 0);
    Steps(5);
    EXPECT_EQ(OpenParticleGumps(), 0);
}

}  // namespace

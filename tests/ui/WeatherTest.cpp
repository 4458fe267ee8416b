// Weather: the weather packet (0x65) starting, changing and ending rain and snow, the
// particle count moving one per step towards the packet's count, the decay, the particles'
// movement and recycling, thunder and lightning through the hooks, and the mends (a
// particle closed elsewhere is forgotten, thunder and lightning near the player).
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/Config.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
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

// Gump art 6000 (3 x 3, one colour) and 6001 (5 x 5) in the row-run form: offsets in 4-byte
// units, then (colour, count) words.
void InstallSnowArt(uint16_t colour) {
    std::vector<uint8_t> index, content;
    auto put32 = [](std::vector<uint8_t>& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    for (int n = 0; n <= 6001; ++n) {
        if (n < 6000) {
            put32(index, 0xFFFFFFFFu), put32(index, 0), put32(index, 0);
            continue;
        }
        const uint32_t side = n == 6000 ? 3 : 5;
        std::vector<uint8_t> rec;
        for (uint32_t y = 0; y < side; ++y) put32(rec, side + y);
        for (uint32_t y = 0; y < side; ++y) put32(rec, colour | side << 16);
        put32(index, uint32_t(content.size())), put32(index, uint32_t(rec.size())), put32(index, side << 16 | side);
        content.insert(content.end(), rec.begin(), rec.end());
    }
    std::vector<std::vector<uint8_t>> files(DataFile::Count);
    files[DataFile::GumpIdx] = index;
    files[DataFile::GumpArt] = content;
    CDHDCache::shutdown();
    CDHDCache::Options o;
    CDHDCache::setOptions(o);
    CDHDCache::InitInMemory(files, {});
}

TEST_F(WeatherTest, FlakesDriftSlowlyAndTakeTheSnowArtWhenRecycled) {
    InstallSnowArt(0x1234);
    // One flake at (200, 100): drift 2 + 1, fall 2 + 3, lifetime 40 + 0.
    queued = {200, 100, 1, 3, 0};
    send(weather(2, 1, 0));
    auto p = WeatherManager::Particles();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].driftX, 3);
    EXPECT_EQ(p[0].fallY, 5);
    EXPECT_EQ(p[0].lifetime, 40);
    CGump* flake = nullptr;
    for (CGump* g = CGumpManager::first; g; g = g->next)
        if (std::string(g->name) == "snow particle") flake = g;
    ASSERT_NE(flake, nullptr);
    // The flake's own image: white cross on blue.
    EXPECT_EQ(flake->FramePixels(0)[1], 0x7FFF);
    EXPECT_EQ(flake->FramePixels(0)[0], 0x001E);

    // A step without a gust (the draw is not 10) and without a drift change (not 2).
    queued = {0, 0};
    Steps(1);
    p = WeatherManager::Particles();
    EXPECT_EQ(p[0].x, 197);
    EXPECT_EQ(p[0].y, 105);
    EXPECT_EQ(p[0].lifetime, 39);

    // At the end of its life it comes back elsewhere with new drift, fall and life, drawn
    // from the snow art.
    for (int i = 0; i < 38; ++i) {
        queued = {0, 0};
        Steps(1);
    }
    queued = {0, 0, 0, 1, 321, 123, 5};
    Steps(1);
    p = WeatherManager::Particles();
    EXPECT_EQ(p[0].x, 321);
    EXPECT_EQ(p[0].y, 123);
    EXPECT_EQ(p[0].driftX, 2);
    EXPECT_EQ(p[0].fallY, 3);
    EXPECT_EQ(p[0].lifetime, 45);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(flake->FramePixels(0)[(i / 3) * flake->frames[0].rowPitch + i % 3], 0x1234);
    CDHDCache::shutdown();
}

}  // namespace

// The sound manager on an in-memory output: the volume, pan and frequency rules, the mix of
// a channel, when a channel is free, the choice of a channel, the ambient loop and switching
// sound off and on.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "audio/SoundManager.h"
#include "audio/SoundMixer.h"
#include "core/Config.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "platform/AudioOutput.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "render/DefFiles.h"

namespace {

// Appends v as four little-endian bytes.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A record: the 40-byte header, then `count` samples of `value` (little-endian), then
// `extra` stray bytes.
std::vector<uint8_t> Record(int count, int16_t value, int extra = 0) {
    // The 40-byte header is filled with 'h'. Stray bytes are 0x7F.
    std::vector<uint8_t> r(40, 'h');
    for (int i = 0; i < count; ++i) {
        r.push_back(uint8_t(value & 0xFF));
        r.push_back(uint8_t(uint16_t(value) >> 8));
    }
    r.insert(r.end(), size_t(extra), uint8_t(0x7F));
    return r;
}

// Sound numbers used as records in the generated index. kRemapped has no record of its own and
// plays kLong through the sound definitions.
constexpr int kLong = 10, kShort = 11, kHeaderOnly = 12, kOdd = 13, kHalf = 14, kRemapped = 40;
constexpr int kAmbientA = 30, kAmbientB = 31, kAmbientC = 32;

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        services.clock = &clock;
        services.dialogs = &dialogs;
        services.settings = &settings;
        services.locks = &locks;
        scope.emplace(services);
        // The index: offset, length, extra per record; an absent record has offset -1.
        std::map<int, std::vector<uint8_t>> records = {
            {kLong, Record(1000, 10000)},  {kShort, Record(300, 8000)},   {kHeaderOnly, Record(0, 0)},
            {kOdd, Record(5, 1000, 1)},    {kHalf, Record(0, 0, 1)},      {kAmbientA, Record(4000, 3000)},
            {kAmbientB, Record(4000, 3000)}, {kAmbientC, Record(4000, 3000)}};
        // Numbers 20 to 27 get long records, so the channel-choice test can fill every channel.
        for (int n = 20; n < 28; ++n) records[n] = Record(5000, 1000);
        std::vector<std::vector<uint8_t>> files(DataFile::Count);
        // The index has three 32-bit words for each number from 0 to 40. Data records are appended
        // in number order, so each offset is the Sound file's size before its record is added.
        for (int n = 0; n <= 40; ++n) {
            auto it = records.find(n);
            Put32(files[DataFile::SoundIdx], it == records.end() ? 0xFFFFFFFFu : uint32_t(files[DataFile::Sound].size()));
            Put32(files[DataFile::SoundIdx], it == records.end() ? 0u : uint32_t(it->second.size()));
            Put32(files[DataFile::SoundIdx], 0);
            if (it != records.end())
                files[DataFile::Sound].insert(files[DataFile::Sound].end(), it->second.begin(), it->second.end());
        }
        // Any cache left by an earlier test is shut down before the in-memory one is set up.
        CDHDCache::shutdown();
        CDHDCache::setOptions({});
        CDHDCache::InitInMemory(files, {});
        GetDefMap(DefFile::Sound).clear();
        GetDefMap(DefFile::Sound)[kRemapped] = DefEntry{{kLong}, 0};
        Config::Sound = true;
        // At volume 255 a sound at volume 0 mixes at its raw sample value, as the first play test
        // shows: 10000 in, 10000 out.
        Config::SoundVol = 255;
        SoundManager::startup();
        ASSERT_TRUE(SoundManager::InitDevice(output));
    }
    void TearDown() override {
        SoundManager::shutdown();
        GetDefMap(DefFile::Sound).clear();
        CDHDCache::shutdown();
    }

    platform::ManualClock clock{1000};
    platform::CapturedDialogs dialogs;
    platform::MemorySettings settings;
    platform::MemoryInstanceLocks locks;
    platform::Services services{};
    std::optional<platform::ScopedServices> scope;
    platform::MemoryAudioOutput output;
};

TEST(SoundRulesTest, EffectiveVolumeUnderTheMasterScale) {
    struct Case {
        int volume;
        double scale;
        int expected;
    } cases[] = {{0, 1.0, 0},          {-1388, 1.0, -1388}, {-2500, 0.3, -2500},
                 {0, 200 / 255.0, -539}, {-1000, 0.5, -1750}, {0, 0.0, -2500}};
    for (const Case& c : cases)
        EXPECT_EQ(SoundManager::EffectiveVolume(c.volume, c.scale), c.expected) << c.volume << " " << c.scale;
}

TEST(SoundRulesTest, VolumeAndPanByDistanceAndScreenOffset) {
    struct Case {
        int distance, delta;
        bool reverse;
        int volume, pan;
    } cases[] = {
        {0, 0, false, 0, 0},
        {9, 0, false, -1250, 0},  // real division: half the range, not the player's feet
        {10, 10, false, -1388, 694},
        {10, 10, true, -1388, -694},
        {18, -18, false, -2500, -1250},
        {40, 40, false, -2500, 2500},
        {30, -80, false, -2500, -2500},
    };
    for (const Case& c : cases) {
        int volume = 1, pan = 1;
        SoundManager::PlaceVolumePan(c.distance, c.delta, 1.0, c.reverse, &volume, &pan);
        EXPECT_EQ(volume, c.volume) << c.distance;
        EXPECT_EQ(pan, c.pan) << c.delta;
    }
}

TEST(SoundRulesTest, FrequencyVariationStaysWithinItsPercentage) {
    // A first argument of 0 returns 0. With 14, the largest change is 13% of 22048, or 2866. The
    // values 13 and 27 reach it, in opposite directions, while 14 gives no change.
    EXPECT_EQ(SoundManager::VariedFrequency(0, 7, 1), 0);
    EXPECT_EQ(SoundManager::VariedFrequency(14, 13, 1), 22048 + 2866);
    EXPECT_EQ(SoundManager::VariedFrequency(14, 27, 2), 22048 - 2866);
    EXPECT_EQ(SoundManager::VariedFrequency(14, 14, 3), 22048);
    for (int r = 0; r < 200; ++r) {
        const int f = SoundManager::VariedFrequency(14, r * 7919, r);
        EXPECT_GE(f, 22048 - 2866);
        EXPECT_LE(f, 22048 + 2866);
    }
}

TEST(SoundRulesTest, FootstepsFallOnTheirFramesOfTheWalkingCycle) {
    struct Case {
        bool mounted, running;
        int counter, sound;
    } cases[] = {{false, false, 1, 299}, {false, true, 6, 300},  {false, false, 15, 300}, {false, false, 3, -1},
                 {true, false, 1, 299},  {true, false, 3, -1},   {true, true, 5, 297},    {true, true, 7, 298},
                 {true, true, 6, -1},    {false, true, 10, 299}};
    for (const Case& c : cases)
        EXPECT_EQ(SoundManager::FootstepSound(c.mounted, c.running, c.counter), c.sound)
            << c.mounted << c.running << " " << c.counter;
}

TEST(SoundMixerTest, ResamplingTakesTheNearestEarlierSample) {
    // Doubling the rate keeps every second sample (indices 0, 2, 4, 6). Halving it repeats each
    // sample. A rate of 0 leaves the samples as they are.
    std::vector<int16_t> s = {0, 1, 2, 3, 4, 5, 6, 7};
    SoundMixer::Resample(s, 22048 * 2);
    EXPECT_EQ(s, (std::vector<int16_t>{0, 2, 4, 6}));
    s = {0, 1, 2};
    SoundMixer::Resample(s, 22048 / 2);
    EXPECT_EQ(s, (std::vector<int16_t>{0, 0, 1, 1, 2, 2}));
    s = {5, 6};
    SoundMixer::Resample(s, 0);
    EXPECT_EQ(s, (std::vector<int16_t>{5, 6}));
}

TEST_F(SoundManagerTest, ASoundPlaysCentredAtFullLevelAndPannedByItsGains) {
    ASSERT_EQ(SoundManager::PlayOnChannel(kLong, 0, 0, false, 0, false), 0);
    std::vector<int16_t> out = output.Pull(4);
    // Pull(4) returns 4 stereo frames, left and right interleaved, so 8 values.
    EXPECT_EQ(out, (std::vector<int16_t>{10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000}));

    // Ten cells right of the player: -1388 and pan 694 (the left side 694 lower still).
    ASSERT_EQ(SoundManager::PlayOnChannel(kShort, 694, -1388, false, 0, false), 1);
    out = output.Pull(1);
    // Each side's gain is 10^(hundredths/2000). The left side is attenuated by volume minus pan.
    // Channel 0 still adds its 10000 to both sides.
    const double left = 8000 * std::pow(10.0, (-1388 - 694) / 2000.0), right = 8000 * std::pow(10.0, -1388 / 2000.0);
    EXPECT_NEAR(out[0], 10000 + left, 3);
    EXPECT_NEAR(out[1], 10000 + right, 3);
}

TEST_F(SoundManagerTest, AChannelIsFreeOnceTheMixerHasPlayedItsLastSample) {
    const int ch = SoundManager::PlayOnChannel(kShort, 0, 0, false, 0, false);
    ASSERT_EQ(ch, 0);
    // kShort has 300 samples, so after 299 frames one is left and Service keeps the channel.
    output.Pull(299);
    SoundManager::Service();
    EXPECT_EQ(SoundManager::Channel(ch).sound, kShort);
    std::vector<int16_t> out = output.Pull(2);
    // The last sample is mixed, then silence. Only the next Service frees the channel.
    EXPECT_EQ(out, (std::vector<int16_t>{8000, 8000, 0, 0}));
    SoundManager::Service();
    EXPECT_EQ(SoundManager::Channel(ch).sound, SoundManager::kFree);
}

TEST_F(SoundManagerTest, RecordsWithoutSamplesNeverPlayAndAnOddLengthDropsTheHalfSample) {
    EXPECT_EQ(SoundManager::PlayOnChannel(kHeaderOnly, 0, 0, false, 0, false), -1);
    EXPECT_EQ(SoundManager::PlayOnChannel(kHalf, 0, 0, false, 0, false), -1);
    // 15 has no data (offset 0xFFFFFFFF). 1146 and -1 fall outside the index of numbers 0 to 40.
    EXPECT_EQ(SoundManager::PlayOnChannel(15, 0, 0, false, 0, false), -1);  // no record
    EXPECT_EQ(SoundManager::PlayOnChannel(1146, 0, 0, false, 0, false), -1);
    EXPECT_EQ(SoundManager::PlayOnChannel(-1, 0, 0, false, 0, false), -1);
    ASSERT_EQ(SoundManager::PlayOnChannel(kOdd, 0, 0, false, 0, false), 0);
    const std::vector<int16_t> out = output.Pull(6);
    // 5 samples plus one stray byte: 5 frames play, the stray byte is dropped, and silence
    // follows.
    EXPECT_EQ(out, (std::vector<int16_t>{1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 0, 0}));
}

TEST_F(SoundManagerTest, DuplicatesAndTheRemapping) {
    const int first = SoundManager::PlayOnChannel(kLong, 0, 0, false, 0, false);
    // Pulling 10 frames leaves kLong part-way through when the same sound is asked for again.
    output.Pull(10);
    // Not restarted: the same channel, and the mix goes on from where it was.
    EXPECT_EQ(SoundManager::PlayOnChannel(kLong, 0, 0, false, 0, false), first);
    EXPECT_EQ(SoundManager::PlayOnChannel(kRemapped, 0, 0, false, 0, false), first);
    EXPECT_EQ(SoundManager::RecentSounds().size(), 1u);
    // With the last argument true, the sound starts again on another channel.
    EXPECT_NE(SoundManager::PlayOnChannel(kLong, 0, 0, false, 0, true), first);
}

TEST_F(SoundManagerTest, WithAllChannelsBusyTheMostAttenuatedOneThatIsNotTheAmbientIsTaken) {
    SoundManager::SetAmbient(kAmbientA);  // channel 0, at -2500
    ASSERT_EQ(SoundManager::Channel(0).sound, kAmbientA);
    const int volumes[] = {-100, -1500, -100, -100, -100, -1500, -100};
    // The ambient holds channel 0, so these seven fill channels 1 to 7 and every channel is busy.
    for (int i = 0; i < 7; ++i) ASSERT_EQ(SoundManager::PlayOnChannel(20 + i, 0, volumes[i], false, 0, false), i + 1);
    // Channels 2 and 6 are the most attenuated after the ambient's; the later one goes.
    EXPECT_EQ(SoundManager::PlayOnChannel(27, 0, 0, false, 0, false), 6);
    EXPECT_EQ(SoundManager::Channel(0).sound, kAmbientA);
    EXPECT_EQ(SoundManager::Channel(6).sound, 27);
}

TEST_F(SoundManagerTest, TheAmbientLoopFadesInAndSwapsBackWithoutRestarting) {
    SoundManager::SetAmbient(kAmbientA);
    SoundManager::SetAmbient(kAmbientA);
    EXPECT_EQ(SoundManager::RecentSounds().size(), 1u);
    for (int i = 0; i < 10; ++i) SoundManager::Service();
    // The ambient starts at -2500 and rises by 20 per Service, reaching -2300 after 10 calls.
    EXPECT_EQ(SoundManager::Channel(0).volume, -2300);
    for (int i = 0; i < 10; ++i) SoundManager::Service();
    // Ten more calls would reach -2100, but the volume stops at -2200.
    EXPECT_EQ(SoundManager::Channel(0).volume, -2200);  // the top of the fade
    EXPECT_TRUE(SoundManager::Channel(0).loop);

    // B starts as the ambient while A becomes the fading loop.
    SoundManager::SetAmbient(kAmbientB);
    EXPECT_EQ(SoundManager::AmbientSound(), kAmbientB);
    EXPECT_EQ(SoundManager::FadingAmbientSound(), kAmbientA);
    SoundManager::Service();
    // A comes back on its own channel, not restarted; B fades out in its place.
    SoundManager::SetAmbient(kAmbientA);
    EXPECT_EQ(SoundManager::AmbientSound(), kAmbientA);
    EXPECT_EQ(SoundManager::FadingAmbientSound(), kAmbientB);
    EXPECT_EQ(SoundManager::RecentSounds().size(), 2u);
    EXPECT_EQ(SoundManager::Channel(0).sound, kAmbientA);
    // 15 calls are enough for B's fade to end. Its channel is freed and no fading ambient is left.
    for (int i = 0; i < 15; ++i) SoundManager::Service();
    EXPECT_EQ(SoundManager::FadingAmbientSound(), 0);
    EXPECT_EQ(SoundManager::Channel(1).sound, SoundManager::kFree);
    EXPECT_EQ(SoundManager::Channel(0).sound, kAmbientA);
}

TEST_F(SoundManagerTest, AThirdAmbientDuringAFadeStopsTheOlderFadingLoop) {
    SoundManager::SetAmbient(kAmbientA);  // channel 0
    SoundManager::SetAmbient(kAmbientB);  // channel 1; A fades
    SoundManager::SetAmbient(kAmbientC);  // B fades, A stops and C takes its channel
    EXPECT_EQ(SoundManager::FadingAmbientSound(), kAmbientB);
    for (int i = 0; i < SoundMixer::kChannels; ++i) EXPECT_NE(SoundManager::Channel(i).sound, kAmbientA) << i;
    EXPECT_EQ(SoundManager::Channel(0).sound, kAmbientC);
    EXPECT_EQ(SoundManager::Channel(1).sound, kAmbientB);
    const std::vector<int16_t> out = output.Pull(1);
    // Each remaining loop mixes 3000 at -2500, about 169, so the two together give about 337.
    const double level = 3000 * std::pow(10.0, -2500 / 2000.0);
    EXPECT_NEAR(out[0], 2 * level, 3);  // B and C only
}

TEST_F(SoundManagerTest, SwitchedOffAndOnTheSoundsResume) {
    ASSERT_EQ(SoundManager::PlayOnChannel(kLong, 0, 0, false, 0, false), 0);
    output.Pull(10);
    SoundManager::SetEnabled(false);
    // While sound is off, nothing new plays and the output is silent, but channel 0 keeps kLong.
    EXPECT_EQ(SoundManager::PlayOnChannel(kShort, 0, 0, false, 0, false), -1);
    EXPECT_EQ(output.Pull(1), (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(SoundManager::Channel(0).sound, kLong);
    SoundManager::SetEnabled(true);
    // Switched back on, kLong is heard again at its full 10000.
    EXPECT_EQ(output.Pull(1), (std::vector<int16_t>{10000, 10000}));
}

TEST(SoundManagerDeviceTest, WithoutADeviceEveryPlayReturnsMinusOne) {
    platform::MemoryAudioOutput output;
    // The output refuses to open, so the device stays closed.
    output.failOpen = true;
    Config::Sound = true;
    SoundManager::startup();
    EXPECT_FALSE(SoundManager::InitDevice(output));
    EXPECT_FALSE(SoundManager::DeviceOpen());
    EXPECT_EQ(SoundManager::PlayOnChannel(kLong, 0, 0, false, 0, false), -1);
    SoundManager::SetAmbient(kAmbientA);
    SoundManager::Service();
    // The ambient number is still recorded without a device.
    EXPECT_EQ(SoundManager::AmbientSound(), kAmbientA);
    SoundManager::shutdown();
}

}  // namespace

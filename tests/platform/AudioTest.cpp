// The sound device and the MIDI sequencer: the in-memory output runs the mixer callback on
// demand; SDL's output (dummy driver) pulls samples on its own thread; the FluidSynth
// player plays a MIDI file to its end and posts MusicEnded, and without a sound font it is a
// null player that says so once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/AudioOutput.h"
#include "platform/MemoryWindow.h"
#include "platform/MusicPlayer.h"
#include "platform/PlatformReport.h"
#include "platform/Services.h"
#include "platform/Video.h"
#include "TestEnv.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(MemoryAudioOutputTest, PullRunsTheCallbackOnlyWhenPlaying) {
    MemoryAudioOutput output;
    int calls = 0;
    ASSERT_TRUE(output.Open(22048, 2, [&](int16_t* samples, int frames) {
        ++calls;
        for (int i = 0; i < frames * 2; ++i) samples[i] = int16_t(i);
    }));
    EXPECT_EQ(output.Pull(4), std::vector<int16_t>(8, 0));  // opened paused
    output.Pause(false);
    std::vector<int16_t> samples = output.Pull(4);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(samples, (std::vector<int16_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    output.Close();
    EXPECT_FALSE(output.IsOpen());
    output.failOpen = true;
    EXPECT_FALSE(output.Open(22048, 1, [](int16_t*, int) {}));
}

TEST(SdlAudioOutputTest, TheDevicePullsMonoSamplesAtTheAskedRate) {
    test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    ASSERT_TRUE(StartAudio());
    std::atomic<int> frames{0};
    std::atomic<bool> locked{false}, calledWhileLocked{false};
    AudioOutput& output = SystemAudioOutput();
    ASSERT_TRUE(output.Open(22048, 1, [&](int16_t* samples, int count) {
        if (locked) calledWhileLocked = true;
        samples[0] = 1;  // the buffer is writable for `count` mono frames
        samples[count - 1] = 1;
        frames += count;
    }));
    EXPECT_TRUE(output.IsOpen());
    output.Pause(false);
    EXPECT_TRUE(test::WaitFor([&] { return frames.load() > 0; }, 5s));
    // The callback is held off while locked: watch for it for the time of several device
    // buffers, then see that it runs again once unlocked.
    output.Lock();
    locked = true;
    int held = frames;
    EXPECT_FALSE(test::WaitFor([&] { return calledWhileLocked.load(); }, 100ms)) << "the callback ran while locked";
    EXPECT_EQ(frames.load(), held);
    locked = false;
    output.Unlock();
    EXPECT_TRUE(test::WaitFor([&] { return frames.load() > held; }, 5s)) << "the callback did not resume";
    output.Close();
    EXPECT_FALSE(output.IsOpen());
    EXPECT_FALSE(output.Open(22048, 0, [](int16_t*, int) {}));
    StopVideo();
}

// A format-0 MIDI file with one short note: 480 ticks per quarter at the default 120 bpm,
// the note lasting 96 ticks (0.1 s).
std::string WriteShortSong(const std::string& folder) {
    const unsigned char track[] = {0x00, 0x90, 60, 100,  // note on
                                   0x60, 0x80, 60, 0,    // note off after 96 ticks
                                   0x00, 0xFF, 0x2F, 0x00};
    std::string path = folder + "/short.mid";
    std::ofstream out(path, std::ios::binary);
    const unsigned char header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                                    'M', 'T', 'r', 'k', 0, 0, 0, sizeof track};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(track), sizeof track);
    return path;
}

std::mutex gReportMutex;
std::vector<std::string> gReports;
void CaptureReport(ReportLevel, const std::string& line) {
    std::lock_guard<std::mutex> lock(gReportMutex);
    gReports.push_back(line);
}

bool HaveSoundFont() {
    for (const std::string& font : SoundFontCandidates())
        if (std::ifstream(font).good()) return true;
    return false;
}

TEST(FluidMusicPlayerTest, PlaysASongToItsEndAndPostsMusicEnded) {
    test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    test::ScopedEnv font("ZN_SOUNDFONT", nullptr);
    if (!HaveSoundFont()) GTEST_SKIP() << "no General MIDI sound font installed";
    test::TempFolder folder;
    std::string song = WriteShortSong(folder.path());
    MemoryWindow window;
    Services services = Current();
    services.window = &window;
    ScopedServices scope(services);

    std::unique_ptr<MusicPlayer> player = CreateFluidMusicPlayer();
    EXPECT_TRUE(player->HasVolumeControl());
    player->SetVolume(300);
    EXPECT_EQ(player->GetVolume(), 255);
    ASSERT_TRUE(player->Play(song, false));
    EXPECT_TRUE(player->IsPlaying());

    WindowEvent e;
    ASSERT_TRUE(window.WaitEvent(e, 10000)) << "the song never ended";
    EXPECT_EQ(e.type, EventType::MusicEnded);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(window.WaitEvent(e, 200)) << "the end was announced twice";

    // A looping song does not end: no end arrives in four times the song's length.
    ASSERT_TRUE(player->Play(song, true));
    EXPECT_FALSE(window.WaitEvent(e, 400)) << "a looping song ended";
    EXPECT_TRUE(player->IsPlaying());
    player->Stop();  // Stop closes it
    EXPECT_FALSE(player->IsPlaying());

    EXPECT_FALSE(player->Play(folder.path() + "/missing.mid", false));
    std::ofstream(folder.path() + "/text.mid") << "not a song";
    EXPECT_FALSE(player->Play(folder.path() + "/text.mid", false));
    player.reset();
    StopVideo();
}

TEST(FluidMusicPlayerTest, WithoutASoundFontItIsANullPlayerThatSaysSoOnce) {
    test::TempFolder folder;
    test::ScopedEnv font("ZN_SOUNDFONT", (folder.path() + "/none.sf2").c_str());
    gReports.clear();
    ReportSink previous = SetReportSink(CaptureReport);
    std::unique_ptr<MusicPlayer> player = CreateFluidMusicPlayer();
    std::string song = WriteShortSong(folder.path());
    EXPECT_FALSE(player->Play(song, false));
    EXPECT_FALSE(player->Play(song, true));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(player->HasVolumeControl());
    SetReportSink(previous);
    ASSERT_EQ(gReports.size(), 1u);
    EXPECT_NE(gReports[0].find("FluidMusicPlayer: no General MIDI sound font"), std::string::npos) << gReports[0];
}

TEST(MemoryMusicPlayerTest, FinishSongPostsMusicEndedOnce) {
    MemoryWindow window;
    Services services = Current();
    services.window = &window;
    ScopedServices scope(services);
    MemoryMusicPlayer player;
    ASSERT_TRUE(player.Play("music/song.mid", false));
    player.FinishSong();
    player.FinishSong();
    EXPECT_FALSE(player.IsPlaying());
    WindowEvent e;
    ASSERT_TRUE(window.PollEvent(e));
    EXPECT_EQ(e.type, EventType::MusicEnded);
    EXPECT_FALSE(window.PollEvent(e));
}

}  // namespace
}  // namespace platform

// The real zn binary against the test shard, its mixed sound written to a WAV file
// (ZN_AUDIO_CAPTURE): placed sounds by distance and pan, the songs the server and the
// player's state choose, and a client without an audio device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/ClientSession.h"

namespace {

constexpr int kRate = 22048;

struct Wav {
    int rate = 0, channels = 0, bits = 0;
    std::vector<int16_t> samples;  // interleaved left, right
    size_t Frames() const { return samples.size() / 2; }
};

uint32_t LE32(const std::string& b, size_t at) {
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t LE16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// A canonical 44-byte-header PCM file, read by the layout of the format.
bool ReadWav(const std::string& path, Wav& wav) {
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 44 || b.compare(0, 4, "RIFF") || b.compare(8, 4, "WAVE") || b.compare(36, 4, "data")) return false;
    if (LE16(b, 20) != 1) return false;
    wav.channels = LE16(b, 22);
    wav.rate = int(LE32(b, 24));
    wav.bits = LE16(b, 34);
    const size_t data = std::min<size_t>(LE32(b, 40), b.size() - 44);
    wav.samples.resize(data / 2);
    for (size_t i = 0; i < wav.samples.size(); ++i) wav.samples[i] = int16_t(LE16(b, 44 + 2 * i));
    return true;
}

// Root mean square of one side over frames [from, from + count).
double Rms(const Wav& w, size_t from, size_t count, int side) {
    double sum = 0;
    size_t n = 0;
    for (size_t f = from; f < from + count && f < w.Frames(); ++f, ++n) {
        const double v = w.samples[2 * f + size_t(side)];
        sum += v * v;
    }
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

// The capture frames at which sound `sound` started, from the snapshot's "sounds=" line.
std::vector<uint64_t> Starts(const std::string& snapshot, int sound) {
    std::vector<uint64_t> out;
    const size_t line = snapshot.find("\nsounds=");
    if (line == std::string::npos) return out;
    const std::string text = snapshot.substr(line + 8, snapshot.find('\n', line + 1) - line - 8);
    const std::regex item(" (\\d+)@(\\d+)/");
    for (std::sregex_iterator it(text.begin(), text.end(), item), end; it != end; ++it)
        if (std::stoi((*it)[1]) == sound) out.push_back(std::stoull((*it)[2]));
    return out;
}

// The player stands at 128,132. Sound 500 is a steady 2-second tone (peak 16000): at the
// player, 10 cells east (one screen step right per cell), and 18 cells east. Sound 602 is
// remapped to 603 by "sound.def" (and 603 to 501): a number from the server is remapped once.
const std::string kSoundWorld =
    "sound 1 500 128 132 0 at=1000\n"
    "sound 1 500 138 132 0 at=3500\n"
    "sound 1 500 146 132 0 at=6000\n"
    "sound 1 602 128 132 0 at=8500\n"
    "sound 1 1146 128 132 0 at=8600\n";

TEST(SoundCaptureTest, PlacedSoundsPlayAtOnceWithVolumeAndPanByTheirPlace) {
    zntest::ClientSession s("audio-capture");
    ASSERT_TRUE(s.Prepare(kSoundWorld, "SoundVol=255\r\nMusic=off\r\n"));
    const std::string capture = s.folder + "/capture.wav";
    ASSERT_TRUE(s.Run("until entered the world\nwait 10000\ndump\n", true, 40000, {{"ZN_AUDIO_CAPTURE", capture}}))
        << s.Diagnostics();
    const std::string snapshot = s.Snapshot();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();

    Wav wav;
    ASSERT_TRUE(ReadWav(capture, wav));
    EXPECT_EQ(wav.rate, kRate);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.bits, 16);

    const std::vector<uint64_t> starts = Starts(snapshot, 500);
    ASSERT_EQ(starts.size(), 3u) << snapshot;
    const size_t window = kRate / 5;  // 200 ms
    for (uint64_t f : starts) ASSERT_LT(f + size_t(kRate), wav.Frames()) << snapshot;
    // Silence before the first sound; sound within 200 ms of its start.
    EXPECT_LT(Rms(wav, 0, size_t(starts[0]), 0), 1.0);
    const double nearL = Rms(wav, starts[0], window, 0), nearR = Rms(wav, starts[0], window, 1);
    EXPECT_GT(nearL, 10000.0);  // 16000 / sqrt(2) at full level
    EXPECT_NEAR(nearL / nearR, 1.0, 0.01);

    // Ten cells to the right: -1388 (10/18 of the range) and pan 694 to the right.
    const double midL = Rms(wav, starts[1], window, 0), midR = Rms(wav, starts[1], window, 1);
    EXPECT_GT(midR, midL * 1.5);
    EXPECT_NEAR(midR / nearR, std::pow(10.0, -1388 / 2000.0), 0.01);

    // Eighteen cells away: the quietest level, -2500, 10^-1.25 = 0.056 of full.
    const double farR = Rms(wav, starts[2], window, 1);
    EXPECT_NEAR(farR / nearR, 0.0562, 0.004);

    // Remapped once: 602 plays 603, not 501. 1146 is past the last sound and plays nothing.
    EXPECT_EQ(Starts(snapshot, 603).size(), 1u) << snapshot;
    EXPECT_TRUE(Starts(snapshot, 501).empty()) << snapshot;
    EXPECT_EQ(snapshot.find(" 1146@"), std::string::npos) << snapshot;
}

// Snow (0x65 kind 2) plays sound 22 on a channel; the backpack's window (F6, gump art 60)
// plays sound 72; the ambient loop follows the server (500, then 501);
// a record of the header alone (502) never plays, one of an odd length (503) does.
TEST(SoundCaptureTest, WindowsWeatherAndTheAmbientLoopSoundThroughTheMixer) {
    zntest::ClientSession s("audio-hooks");
    ASSERT_TRUE(s.Prepare("weather 2 5 0 at=500\n"
                          "sound 0 500 0 0 0 at=800\n"
                          "sound 1 502 128 132 0 at=1000\n"
                          "sound 1 503 128 132 0 at=1100\n"
                          "sound 0 501 0 0 0 at=2500\n",
                          "SoundVol=255\r\nMusic=off\r\n"));
    const std::string capture = s.folder + "/capture.wav";
    ASSERT_TRUE(s.Run("until entered the world\nwait 1500\nkey F6\nwait 1200\ndump\n", true, 40000,
                      {{"ZN_AUDIO_CAPTURE", capture}}))
        << s.Diagnostics();
    const std::string snapshot = s.Snapshot();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();

    EXPECT_EQ(Starts(snapshot, 22).size(), 1u) << snapshot;
    EXPECT_EQ(Starts(snapshot, 72).size(), 1u) << snapshot;
    EXPECT_TRUE(Starts(snapshot, 502).empty()) << snapshot;
    EXPECT_NE(snapshot.find("\nambient=501 "), std::string::npos) << snapshot;
    const std::vector<uint64_t> odd = Starts(snapshot, 503);
    ASSERT_EQ(odd.size(), 1u) << snapshot;
    Wav wav;
    ASSERT_TRUE(ReadWav(capture, wav));
    // The odd record's square wave of 12000 is heard over the quiet ambient loop.
    EXPECT_GT(Rms(wav, odd[0], 1000, 0), 8000.0);
}

int MusicLine(const std::string& snapshot) {
    const size_t at = snapshot.find("\nmusic=");
    return at == std::string::npos ? -1 : std::atoi(snapshot.c_str() + at + 7);
}

// The start-up song (8) plays from before the entry; every song lasts 19.2 seconds. Song 5
// comes more than 10 seconds after song 8 started, so it is taken; song 6 two seconds later
// is not. War mode brings a combat song (38-40) within one check (36 world steps), and death
// the death song (42), forced.
const std::string kMusicWorld =
    "music 5 at=11000\n"
    "music 6 at=13000\n"
    "war 1 at=15000\n"
    "death at=19500\n";

TEST(SoundCaptureTest, TheServerTheWarModeAndDeathChooseTheSong) {
    zntest::ClientSession s("audio-music");
    ASSERT_TRUE(s.Prepare(kMusicWorld));
    ASSERT_TRUE(s.Run("until entered the world\nwait 14500\ndump\nwait 4500\ndump\nwait 2000\ndump\n", false))
        << s.Diagnostics();
    ASSERT_TRUE(s.zn->WaitForOutput("ClientHooks::DumpWorld: wrote ", 60000, 1)) << s.Diagnostics();
    const int afterServer = MusicLine(s.Snapshot());
    ASSERT_TRUE(s.zn->WaitForOutput("ClientHooks::DumpWorld: wrote ", 60000, 2)) << s.Diagnostics();
    const int inWar = MusicLine(s.Snapshot());
    ASSERT_TRUE(s.zn->WaitForOutput("ClientHooks::DumpWorld: wrote ", 60000, 3)) << s.Diagnostics();
    const int dead = MusicLine(s.Snapshot());
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();

    EXPECT_EQ(afterServer, 5) << s.Diagnostics();
    EXPECT_GE(inWar, 38);
    EXPECT_LE(inWar, 40);
    EXPECT_EQ(dead, 42);
}

TEST(SoundCaptureTest, WithoutAnAudioDeviceThePlayerStillEntersTheWorldInSilence) {
    zntest::ClientSession s("audio-none");
    ASSERT_TRUE(s.Prepare("sound 1 500 128 132 0 at=500\n"));
    ASSERT_TRUE(s.Run("until entered the world\nwait 1500\ndump\n", true, 30000, {{"SDL_AUDIODRIVER", "no-such-driver"}}))
        << s.Diagnostics();
    const std::string snapshot = s.Snapshot();
    const std::string output = s.ClientOutput();
    EXPECT_EQ(s.Stop(), 0) << output;
    EXPECT_NE(snapshot.find("player=0x0000004D"), std::string::npos) << snapshot;
    EXPECT_NE(output.find("SoundManager::InitDevice: no audio device"), std::string::npos) << output;
    EXPECT_TRUE(Starts(snapshot, 500).empty()) << snapshot;
}

}  // namespace

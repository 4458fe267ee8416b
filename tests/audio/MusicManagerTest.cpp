// The music manager on an in-memory sequencer and clock: the 10-second rule (across the wrap
// of the tick count), forced songs, the song table's limit, the fade into the next song, a
// missing song, the end-of-song order and the refusal during the exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "audio/MusicManager.h"
#include "core/App.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/MusicPlayer.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "render/DefFiles.h"

namespace {

// Builds a temporary folder with a four-byte "MThd" file for every song slot. It points "ExePath"
// into that folder, installs an in-memory clock, dialogs, settings and locks, restarts the file
// manager, and starts the music manager on an in-memory player.
class MusicManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = "/tmp/zn-music-test-XXXXXX";
        folder = mkdtemp(pattern.data());
        std::filesystem::create_directories(folder + "/music");
        // Every slot has a file, so a song is missing only where a test deletes it.
        for (int n = 0; n < MusicManager::kSongs; ++n)
            std::ofstream(folder + "/music/" + MusicManager::SongFileName(n)) << "MThd";
        settings.values["ExePath"] = folder + "/zn";
        services.clock = &clock;
        services.dialogs = &dialogs;
        services.settings = &settings;
        services.locks = &locks;
        scope.emplace(services);
        // The file manager is restarted so that it lays out its paths from the "ExePath" just set.
        FileManager::shutdown();
        FileManager::startup();
        GetDefMap(DefFile::Music).clear();
        // The music definitions map request 20 to song 1 and nothing else.
        GetDefMap(DefFile::Music)[20] = DefEntry{{1}, 0};
        Config::Music = true;
        Config::MusicVol = 200;
        CApp::shutdownSequenceStarted = false;
        // 123 is the player's volume before start-up. The exit test expects this volume back after
        // shutdown.
        player.volume = 123;
        MusicManager::startup(player);
    }
    void TearDown() override {
        MusicManager::shutdown();
        GetDefMap(DefFile::Music).clear();
        FileManager::shutdown();
        CApp::shutdownSequenceStarted = false;
        std::filesystem::remove_all(folder);
    }
    std::string Song(int n) const { return folder + "/music/" + MusicManager::SongFileName(n); }
    // Counts the trace lines that contain the text, so a repeated report would count twice.
    int Reports(const std::string& text) const {
        int n = 0;
        for (const std::string& line : dialogs.trace) n += line.find(text) != std::string::npos;
        return n;
    }

    std::string folder;
    platform::ManualClock clock{50000};
    platform::CapturedDialogs dialogs;
    platform::MemorySettings settings;
    platform::MemoryInstanceLocks locks;
    platform::Services services{};
    // The optional lets ScopedServices be built in SetUp, after every service pointer is filled
    // in.
    std::optional<platform::ScopedServices> scope;
    platform::MemoryMusicPlayer player;
};

TEST_F(MusicManagerTest, APlayingSongStaysTenSecondsUnlessForced) {
    ASSERT_TRUE(MusicManager::PlaySong(8, true, false));
    EXPECT_EQ(player.plays, (std::vector<std::string>{Song(8)}));
    EXPECT_EQ(player.volume, 200);  // the configured volume, applied at the first song
    // 9999 ms is still under 10 s. The request succeeds, but song 8 stays current.
    clock.Advance(9999);
    EXPECT_TRUE(MusicManager::PlaySong(5, true, false));
    EXPECT_EQ(MusicManager::CurrentSong(), 8);
    EXPECT_FALSE(MusicManager::Fading());
    // Forced: the old song fades out and the new one waits for the end of the fade.
    EXPECT_TRUE(MusicManager::PlaySong(42, true, true));
    EXPECT_EQ(MusicManager::CurrentSong(), 42);
    EXPECT_TRUE(MusicManager::Fading());
    // The forced song only becomes current. Nothing new is played while the old song fades.
    EXPECT_EQ(player.plays.size(), 1u);
}

TEST_F(MusicManagerTest, TheTenSecondsHoldAcrossTheWrapOfTheTickCount) {
    // The tick count starts 4096 ms before the wrap. Song 8 starts there, and the times below add
    // up to 2000, 7000 and then 10000 ms after it.
    clock.Set(0xFFFFF000u);
    ASSERT_TRUE(MusicManager::PlaySong(8, true, false));
    clock.Advance(2000);  // start + 10000 has wrapped, the tick count has not
    EXPECT_TRUE(MusicManager::PlaySong(5, true, false));
    EXPECT_EQ(MusicManager::CurrentSong(), 8);
    clock.Advance(5000);  // now the tick count has wrapped too
    EXPECT_TRUE(MusicManager::PlaySong(5, true, false));
    EXPECT_EQ(MusicManager::CurrentSong(), 8);
    clock.Advance(3000);
    EXPECT_TRUE(MusicManager::PlaySong(5, true, false));
    // After 10000 ms in total the 10-second rule is met, so song 5 replaces song 8.
    EXPECT_EQ(MusicManager::CurrentSong(), 5);
}

TEST_F(MusicManagerTest, TheTableLimitTheSameSongAndTheRemapping) {
    // The order runs from 0 to 48 (see the end-of-song test), so 49 and 0xFFFF lie past the table
    // and are refused.
    EXPECT_FALSE(MusicManager::PlaySong(49, true, false));
    EXPECT_FALSE(MusicManager::PlaySong(0xFFFF, true, false));
    ASSERT_TRUE(MusicManager::PlaySong(20, true, false));  // music.def: 20 plays 1
    EXPECT_EQ(player.plays, (std::vector<std::string>{Song(1)}));
    player.playing = false;  // ended
    // Song 1 is already current after the remapping. Even after it has ended it is not started
    // again.
    EXPECT_TRUE(MusicManager::PlaySong(1, true, false));
    EXPECT_EQ(player.plays.size(), 1u);  // the current song is not restarted
}

TEST_F(MusicManagerTest, ARequestWhileASongPlaysFadesItOutThenStartsAtFullVolume) {
    ASSERT_TRUE(MusicManager::PlaySong(8, true, false));
    clock.Advance(10000);
    ASSERT_TRUE(MusicManager::PlaySong(5, true, false));
    EXPECT_TRUE(MusicManager::Fading());
    EXPECT_EQ(MusicManager::PendingFile(), "song05.mid");
    // Each Service lowers the volume by 10: 200 becomes 190, and after 20 calls it reaches 0.
    MusicManager::Service();
    EXPECT_EQ(player.volume, 190);
    for (int i = 0; i < 19; ++i) MusicManager::Service();
    EXPECT_EQ(player.volume, 0);
    EXPECT_EQ(player.plays.size(), 1u);
    // The 21st call takes the fade counter to 210, past the configured 200. The pending song
    // starts at volume 200 and the pending name is cleared.
    MusicManager::Service();  // 210 > 200: the fade ends
    EXPECT_FALSE(MusicManager::Fading());
    EXPECT_EQ(player.plays, (std::vector<std::string>{Song(8), Song(5)}));
    EXPECT_EQ(player.volume, 200);
    EXPECT_EQ(MusicManager::PendingFile(), "");
}

TEST_F(MusicManagerTest, AMissingSongFailsWithOneReportLine) {
    std::filesystem::remove(Song(7));
    EXPECT_FALSE(MusicManager::PlaySong(7, true, false));
    // The second failure writes no further report line.
    EXPECT_FALSE(MusicManager::PlaySong(7, true, false));
    EXPECT_EQ(Reports("song 'music/song07.mid' is missing"), 1);
    EXPECT_TRUE(player.plays.empty());
    // Only the missing song fails. Song 6 still plays.
    EXPECT_TRUE(MusicManager::PlaySong(6, true, false));
}

TEST_F(MusicManagerTest, EndOfSongOrderWrapsAfterTheLastSongWithoutAPlayer) {
    // With music off every request succeeds without playing, so the order just advances.
    MusicManager::SetEnabled(false);
    // 48 calls move the order to 48. One more wraps it back to 0.
    for (int i = 0; i < MusicManager::kSongs - 1; ++i) MusicManager::NextSong();
    EXPECT_EQ(MusicManager::NextSongNumber(), 48);
    MusicManager::NextSong();
    EXPECT_EQ(MusicManager::NextSongNumber(), 0);
    EXPECT_TRUE(player.plays.empty());
}

TEST_F(MusicManagerTest, AnEndedSongIsReplacedOnlyByAReplacingRequest) {
    // Song 0 already counts as current at start-up, so the order moves on without playing
    // anything.
    MusicManager::NextSong();  // song 0 is the current song: nothing starts, the order advances
    EXPECT_EQ(MusicManager::NextSongNumber(), 1);
    MusicManager::NextSong();
    EXPECT_EQ(player.plays, (std::vector<std::string>{Song(1)}));
    player.playing = false;  // song 1 ended; its device stays open
    // NextSong does not replace the ended song 1. It only moves the order on.
    MusicManager::NextSong();
    EXPECT_EQ(MusicManager::NextSongNumber(), 2);
    EXPECT_EQ(player.plays.size(), 1u);
    // A direct PlaySong request does replace the ended song.
    EXPECT_TRUE(MusicManager::PlaySong(2, true, false));
    EXPECT_EQ(player.plays, (std::vector<std::string>{Song(1), Song(2)}));
}

TEST_F(MusicManagerTest, RefusedOnceTheExitHasStartedAndSilentWhenOff) {
    CApp::shutdownSequenceStarted = true;
    EXPECT_FALSE(MusicManager::PlaySong(8, true, true));
    // A refused request during the exit writes exactly one report line.
    EXPECT_EQ(Reports("MusicManager::PlaySong: 'shutdownSequenceStarted'."), 1);
    CApp::shutdownSequenceStarted = false;
    MusicManager::SetEnabled(false);
    EXPECT_TRUE(MusicManager::PlaySong(8, true, false));
    EXPECT_TRUE(player.plays.empty());
}

TEST_F(MusicManagerTest, TheSavedOutputVolumeComesBackAtExit) {
    ASSERT_TRUE(MusicManager::PlaySong(8, true, false));
    EXPECT_EQ(player.volume, 200);
    // Shutdown restores the saved volume of 123 and stops the player.
    MusicManager::shutdown();
    EXPECT_EQ(player.volume, 123);
    EXPECT_FALSE(player.playing);
    // Starts the manager again so that TearDown's shutdown has a started manager to stop.
    MusicManager::startup(player);
}

}  // namespace

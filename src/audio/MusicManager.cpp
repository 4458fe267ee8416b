// The music manager: the song table, the requests, the fade and the service step.
#include "audio/MusicManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "core/App.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "platform/Clock.h"
#include "platform/MusicPlayer.h"
#include "platform/Services.h"
#include "render/DefFiles.h"
#include "world/Mobile.h"
#include "world/ObjectManager.h"

namespace MusicManager {
namespace {

constexpr uint32_t kStayMs = 10000;  // a playing song stays this long unless forced
// The first Service call checks at once, because countdown starts at 0. After that the check comes
// on every 36th call.
constexpr int kServiceSteps = 36;    // service steps between two combat/random checks
constexpr int kFadeStep = 10;
// The three combat songs, 38 to 40, match rand() % 3. General songs are 0 to 8.
constexpr int kCombatFirst = 38, kCombatLast = 40, kGeneralSongs = 9;

// A single State lives in `g`. It is made by startup and deleted by shutdown, and each public
// function returns early while `g` is null.
struct State {
    platform::MusicPlayer* player = nullptr;
    bool enabled = true;
    int volume = 255;
    bool device = false;  // a song was opened and not closed since
    int currentSong = 0, nextSong = 0;
    uint32_t startTime = 0;
    bool fading = false;
    // How far below `volume` the output stands during a fade. It goes up by kFadeStep per service
    // step.
    int fadeAmount = 0;
    // The song file to start when the fade ends. A later request during the fade overwrites it.
    std::string pendingFile;
    int countdown = 0;
    // -1 when the player has no volume control, so shutdown has nothing to restore.
    int savedVolume = -1;
    // The music volume is applied only at the first song that starts.
    bool volumeApplied = false;
    // Each missing file name is warned about once.
    std::set<std::string> missingReported;
};

State* g = nullptr;

// Checking `device` first means the sequencer is asked only after a song was opened.
bool Playing() { return g->device && g->player->IsPlaying(); }

void ApplyVolume(int level) {
    // The level is clamped to 0 to 255, so a fade or a low volume never passes a negative level to
    // the player.
    if (g->player->HasVolumeControl()) g->player->SetVolume(std::clamp(level, 0, 255));
}

void CloseDevice() {
    if (g->device) g->player->Stop();
    g->device = false;
}

// The song's path below the install folder, else below the CD folder; "" when neither has it.
std::string FindSong(const std::string& file) {
    const std::string name = "music/" + file;
    if (auto hd = FileManager::findInFolder(FileManager::getHDPath(), name)) return *hd;
    // Without a CD folder there is nothing more to look in (and nothing fatal about it).
    const std::string& cd = FileManager::getCDPath();
    if (!cd.empty())
        if (auto found = FileManager::findInFolder(cd, name)) return *found;
    return "";
}

bool StartSong(const std::string& file, bool replace) {
    // With music off the request counts as done. When a song plays or a fade already runs, the
    // file waits for the end of the fade and true is returned.
    if (!g->enabled) return true;
    if (file.empty()) return false;
    if (Playing() || g->fading) {
        g->fading = true;
        g->pendingFile = file;
        return true;
    }
    if (g->device) {
        // An opened song that has stopped playing is replaced only when `replace` is set.
        if (!replace) return false;
        CloseDevice();
    }
    const std::string path = FindSong(file);
    if (path.empty()) {
        // insert().second is false for a file already reported, so the warning appears once per
        // file.
        if (g->missingReported.insert(file).second)
            ZNReport::warning("MusicManager::StartSong: the song 'music/%s' is missing.\n", file.c_str());
        return false;
    }
    // The flag is set before Play, so that CloseDevice stops the player even when Play fails.
    g->device = true;
    if (!g->player->Play(path, false)) {
        CloseDevice();
        return false;
    }
    return true;
}

bool InWarWithCombatMusic() {
    const CPlayerMobile* p = CObjectManager::player;
    return p && p->warMode && Config::CombatMusic;
}

void OnMusic(void*, CClientSock&, CPacketReader& r) {  // 0x6D
    const int song = r.Get16();
    // Server songs neither replace nor force, so a playing song keeps its 10 seconds.
    if (!r.Failed()) PlaySong(song, true, false);
}

}  // namespace

std::string SongFileName(int song) {
    if (song < 0 || song >= kSongs) return "";
    char name[16];
    // Example: song 7 gives "song07.mid", and 42 gives "song42.mid".
    std::snprintf(name, sizeof name, "song%02d.mid", song);
    return name;
}

void startup(platform::MusicPlayer& player) {
    ZNReport::message("MusicManager::CMusicManager(): begin.\n");
    // A second startup drops the earlier state.
    delete g;
    g = new State;
    g->player = &player;
    g->enabled = Config::Music;
    g->volume = std::clamp(int(Config::MusicVol), 0, 255);
    // Seeds rand(), which picks the combat and random songs in Service.
    std::srand(platform::GetClock().TickCount());
    if (player.HasVolumeControl()) g->savedVolume = player.GetVolume();
}

void shutdown() {
    if (!g) return;
    CloseDevice();
    if (g->savedVolume >= 0) g->player->SetVolume(g->savedVolume);
    delete g;
    g = nullptr;
}

void RegisterPackets() { PacketManager::RegisterHandler(0x6D, OnMusic); }

bool PlaySong(int song, bool replace, bool force) {
    if (!g) return false;
    const DefMap& defs = GetDefMap(DefFile::Music);
    // The music definitions remap the number before the range check. Numbers outside 0 to 0xFFFF
    // skip the lookup.
    if (song >= 0 && song <= 0xFFFF && defs.count(uint16_t(song))) song = DefLookup(defs, song, 0);
    if (CApp::shutdownSequenceStarted) {
        ZNReport::error("MusicManager::PlaySong: 'shutdownSequenceStarted'. program would probably crash if we did "
                        "not 'return FALSE'!\n");
        return false;
    }
    const uint32_t now = platform::GetClock().TickCount();
    // Elapsed time, so that the rule holds across the wrap of the tick count.
    if (Playing() && !force && now - g->startTime < kStayMs) return true;
    if (song < 0 || song >= kSongs) return false;
    if (!g->enabled || song == g->currentSong) return true;
    if (!StartSong(SongFileName(song), replace)) return false;
    if (!g->volumeApplied) {
        ApplyVolume(g->volume - g->fadeAmount);
        g->volumeApplied = true;
    }
    // currentSong changes even when StartSong only queued the file behind a fade.
    g->currentSong = song;
    g->startTime = now;
    return true;
}

void Service() {
    if (!g) return;
    if (--g->countdown <= 0) {
        g->countdown = kServiceSteps;
        if (g->enabled && CObjectManager::player) {
            const bool playing = Playing();
            // A combat song counts only while it is actually playing.
            const bool combat = playing && g->currentSong >= kCombatFirst && g->currentSong <= kCombatLast;
            if (InWarWithCombatMusic()) {
                // Entering war mode forces a random combat song. Leaving it forces a general one.
                // Silence gets a general song that neither replaces nor forces.
                if (!combat) PlaySong(kCombatFirst + std::rand() % 3, true, true);
            } else if (combat) {
                PlaySong(std::rand() % kGeneralSongs, true, true);
            } else if (!playing) {
                PlaySong(std::rand() % kGeneralSongs, false, false);
            }
        }
    }
    if (!g->fading) return;
    g->fadeAmount += kFadeStep;
    // At volume 255 and a step of 10, the 25th step applies 5. The 26th step reaches -5 and ends
    // the fade. A song that stops playing ends the fade early.
    if (g->volume - g->fadeAmount >= 0 && Playing()) {
        ApplyVolume(g->volume - g->fadeAmount);
        return;
    }
    // The full volume comes back before the pending file starts, so the new song is not heard at
    // the faded level.
    g->fadeAmount = 0;
    ApplyVolume(g->volume);
    g->fading = false;
    CloseDevice();
    // The string is cleared after the move because a moved-from string has no set value.
    const std::string file = std::move(g->pendingFile);
    g->pendingFile.clear();
    // The fade is over and the device closed, so this call plays the file directly instead of
    // queueing it again.
    StartSong(file, true);
}

void NextSong() {
    if (!g || !PlaySong(g->nextSong, false, false)) return;
    int next = g->nextSong + 1;
    // In war mode, 40 wraps to 38. In the world, 8 wraps to 0. Without a player, all 49 songs
    // follow one another.
    if (InWarWithCombatMusic()) {
        if (next > kCombatLast) next = kCombatFirst;
    } else if (CObjectManager::player) {
        if (next > kGeneralSongs - 1) next = 0;
    } else if (next > kSongs - 1) {
        next = 0;
    }
    g->nextSong = next;
}

void SetVolume(int volume) {
    if (!g) return;
    // Only the low byte counts: 256 gives 0, and 300 gives 44.
    g->volume = volume & 0xFF;
    ApplyVolume(g->volume - g->fadeAmount);
}

void SetEnabled(bool on) {
    if (!g) return;
    g->enabled = on;
    // Switching on starts nothing here. Service's next check picks a random song when none plays.
    if (!on) CloseDevice();
}

void Stop() {
    if (g) CloseDevice();
}

int CurrentSong() { return g ? g->currentSong : 0; }
int NextSongNumber() { return g ? g->nextSong : 0; }
bool Fading() { return g && g->fading; }
int FadeAmount() { return g ? g->fadeAmount : 0; }
std::string PendingFile() { return g ? g->pendingFile : ""; }

}  // namespace MusicManager

// The background music: one standard MIDI file at a time from the "music" folder, chosen by
// song number (by the server, by events, by the player's combat state, at random when
// nothing plays), through the platform's MIDI sequencer. A new song never cuts the old one
// off: the output volume fades down first and the new song starts when the fade ends.
#pragma once
#include <cstdint>
#include <string>

namespace platform {
class MusicPlayer;
}

namespace MusicManager {

inline constexpr int kSongs = 49;
inline constexpr int kStartupSong = 8, kDeathSong = 42;

// Takes the Music and MusicVol options and saves the player's output volume.
void startup(platform::MusicPlayer& player);
// Closes the song and restores the saved output volume.
void shutdown();
// Registers packet 0x6D.
void RegisterPackets();

// Requests a song; false when it cannot be had (a number above 48, a file that does not
// open, the exit under way). A song that plays stays 10 seconds unless `force`.
bool PlaySong(int song, bool replace, bool force);
// The music service step of every world step: combat and random songs, and the fade.
void Service();
// The song started last has ended.
void NextSong();
void SetVolume(int volume);
void SetEnabled(bool on);
void Stop();

// The file name of a song of the table ("" outside 0-48).
std::string SongFileName(int song);

// State, for the world snapshot and tests.
int CurrentSong();
int NextSongNumber();
bool Fading();
int FadeAmount();
// The file waiting for the fade to end ("" when none).
std::string PendingFile();

}  // namespace MusicManager

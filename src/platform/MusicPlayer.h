// The MIDI sequencer that plays the background music: one standard MIDI file at a time,
// once or looping, with an output volume, and a MusicEnded window event when a song that
// does not loop has finished.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace platform {

class MusicPlayer {
public:
    virtual ~MusicPlayer() = default;
    // Replaces any song with the file at `path` and plays it from the start. False when the
    // file is no MIDI file or there is no sequencer.
    virtual bool Play(const std::string& path, bool loop) = 0;
    // Stops and closes the song.
    virtual void Stop() = 0;
    // A song is open and has not reached its end.
    virtual bool IsPlaying() = 0;
    virtual bool HasVolumeControl() = 0;
    // Output volume 0-255 (255 is full level).
    virtual void SetVolume(int level) = 0;
    virtual int GetVolume() = 0;
};

// FluidSynth with the first General MIDI sound font found (ZN_SOUNDFONT when set, else
// "/usr/share/sounds/sf2/TimGM6mb.sf2", else "/usr/share/sounds/sf2/FluidR3_GM.sf2"),
// playing through its own SDL audio stream. Without a sound font or an audio device it is
// a null player that plays nothing and says so once in the report log.
MusicPlayer& SystemMusicPlayer();
// A separate player of the same kind (for tests of the sound-font choice).
std::unique_ptr<MusicPlayer> CreateFluidMusicPlayer();
// Closes the system player's audio stream and synthesizer (at exit, before SDL stops).
void ReleaseSystemMusicPlayer();

// The sound-font candidates in the order they are tried.
std::vector<std::string> SoundFontCandidates();

// Records what it was asked to do; the test ends a song with FinishSong.
class MemoryMusicPlayer final : public MusicPlayer {
public:
    bool Play(const std::string& path, bool looping) override {
        plays.push_back(path);
        if (failPlay) return false;
        song = path;
        loop = looping;
        playing = true;
        return true;
    }
    void Stop() override {
        playing = false;
        song.clear();
        ++stops;
    }
    bool IsPlaying() override { return playing; }
    bool HasVolumeControl() override { return true; }
    void SetVolume(int level) override { volume = level < 0 ? 0 : level > 255 ? 255 : level; }
    int GetVolume() override { return volume; }
    // The song reaches its end: it stops playing and MusicEnded is posted to the window.
    void FinishSong();

    std::vector<std::string> plays;
    std::string song;
    bool loop = false, playing = false, failPlay = false;
    int volume = 255, stops = 0;
};

}  // namespace platform

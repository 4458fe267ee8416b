// SDL initialisation and shutdown for the whole platform layer.
#include <SDL.h>

#include "platform/AudioOutput.h"
#include "platform/MusicPlayer.h"
#include "platform/PlatformReport.h"
#include "platform/Video.h"
#include "platform/Window.h"

namespace platform {

bool StartVideo(bool withAudio) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        // A full-screen client that loses the focus stays on screen (as a window would),
        // and the process entry handles SIGINT and SIGTERM itself.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            Report(ReportLevel::Error, "platform::StartVideo: SDL video failed: %s\n", SDL_GetError());
            return false;
        }
    }
    if (withAudio) StartAudio();
    return true;
}

bool StartAudio() {
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Report(ReportLevel::Warning, "platform::StartAudio: SDL audio failed: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

void StopVideo() {
    // The audio threads call into the music synthesizer and the mixer: close them before
    // SDL goes away underneath.
    ReleaseSystemMusicPlayer();
    SystemAudioOutput().Close();
    SystemWindow().Destroy();
    SDL_Quit();
}

bool VideoStarted() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

const char* VideoDriverName() {
    const char* name = VideoStarted() ? SDL_GetCurrentVideoDriver() : nullptr;
    return name ? name : "";
}

}  // namespace platform

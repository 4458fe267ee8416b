// Start and stop of the platform's video, event and audio systems: the one place where the
// underlying library is initialised. Headless runs set SDL_VIDEODRIVER=dummy and
// SDL_AUDIODRIVER=dummy in the environment; nothing here overrides them.
#pragma once

namespace platform {

// Starts video and events (and audio when asked). Idempotent; false with a report line
// when the video system cannot start.
bool StartVideo(bool withAudio);
// Starts audio on its own (the sound and music backends call it); idempotent.
bool StartAudio();
// Closes the window if one is open and shuts everything down.
void StopVideo();
bool VideoStarted();
// The name of the video driver in use ("x11", "wayland", "dummy"), "" before start.
const char* VideoDriverName();

}  // namespace platform

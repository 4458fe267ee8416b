// The descriptor of the display connection behind an SDL window, so that the main loop's
// wait can sleep in poll() until the display has something to say. Kept apart because the
// window-system headers define names (None, Status, Bool) that clash with the client's.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

#include "platform/SdlVideo.h"

namespace platform {

int SdlDisplayConnection(SDL_Window* window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    // These drivers have no connection: their events come only from SDL itself.
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0 ||
                   std::strcmp(driver, "evdev") == 0))
        return kNoDisplayConnection;
    if (!window) return kUnknownDisplayConnection;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#endif
    return kUnknownDisplayConnection;
}

}  // namespace platform

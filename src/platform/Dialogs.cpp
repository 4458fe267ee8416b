// The SDL message box backend, falling back to stderr without a display.
#include "platform/Dialogs.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// SDL's active video driver decides once video is initialised; before that, SDL_VIDEODRIVER and
// then DISPLAY or WAYLAND_DISPLAY are consulted.
bool HaveDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver) return std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
    const char* env = std::getenv("SDL_VIDEODRIVER");
    if (env && (std::strcmp(env, "dummy") == 0 || std::strcmp(env, "offscreen") == 0)) return false;
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

class SdlDialogs final : public Dialogs {
public:
    void MessageBox(const std::string& text, const std::string& caption, BoxIcon icon) override {
        // None and Information both get the information icon.
        Uint32 flags = icon == BoxIcon::Error     ? SDL_MESSAGEBOX_ERROR
                       : icon == BoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
        // A box that fails to show falls through to stderr too, so the text is never dropped.
        if (HaveDisplay() && SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr) == 0)
            return;
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    }
    void DebugOutput(const std::string& text) override {
        // The text is written exactly as given, with no newline added.
        if (std::getenv("ZN_TRACE")) std::fputs(text.c_str(), stderr);
    }
};

}  // namespace

Dialogs& SystemDialogs() {
    static SdlDialogs dialogs;
    return dialogs;
}

}  // namespace platform

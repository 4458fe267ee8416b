// The SDL backend of pop-up menus. SDL has no menus; a message box with a button per
// choice serves, and the items that cannot be chosen are named in its text so that the
// list stays complete.
#include <SDL.h>

#include <cstring>

#include "platform/PopupMenu.h"
#include "platform/SdlVideo.h"

namespace platform {
namespace {

class SdlPopupMenus final : public PopupMenus {
public:
    int Show(const std::vector<MenuItem>& items) override {
        const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
        if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) return 0;
        std::vector<SDL_MessageBoxButtonData> buttons;
        std::string text;
        for (const MenuItem& item : items) {
            if (item.id == 0) continue;
            if (item.greyed) {
                text += item.text + "\n";
                continue;
            }
            buttons.push_back({0, item.id, item.text.c_str()});
        }
        buttons.push_back({SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"});
        SDL_MessageBoxData box{};
        box.flags = SDL_MESSAGEBOX_INFORMATION;
        box.window = Video().window;
        box.title = "";
        box.message = text.c_str();
        box.numbuttons = int(buttons.size());
        box.buttons = buttons.data();
        int chosen = 0;
        if (SDL_ShowMessageBox(&box, &chosen) != 0) return 0;
        return chosen < 0 ? 0 : chosen;
    }
};

}  // namespace

PopupMenus& SystemPopupMenus() {
    static SdlPopupMenus menus;
    return menus;
}

}  // namespace platform

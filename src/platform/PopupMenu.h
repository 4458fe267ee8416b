// Pop-up menus: a list of choices shown at the pointer, answered with the id of the chosen
// item (the staff shard menu lists the open game connections this way).
#pragma once
#include <string>
#include <vector>

namespace platform {

struct MenuItem {
    std::string text;
    int id = 0;           // returned when chosen; never 0
    bool greyed = false;  // shown but cannot be chosen
};

class PopupMenus {
public:
    virtual ~PopupMenus() = default;
    // Shows the items and waits for a choice; 0 when none was made.
    virtual int Show(const std::vector<MenuItem>& items) = 0;
};

// A modal SDL box with one button per item that can be chosen, the greyed ones listed in
// its text; 0 at once where there is no display.
PopupMenus& SystemPopupMenus();

// Answers with a scripted choice and keeps the menus it was shown.
class ScriptedPopupMenus final : public PopupMenus {
public:
    int Show(const std::vector<MenuItem>& items) override {
        shown.push_back(items);
        for (const MenuItem& item : items)
            if (item.id == choice && !item.greyed) return choice;
        return 0;
    }
    int choice = 0;
    std::vector<std::vector<MenuItem>> shown;
};

}  // namespace platform

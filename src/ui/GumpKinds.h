// The concrete gump classes the framework itself creates or inspects (buttons, barks, the
// waiting box, tooltips and the windows OpenGump makes), reduced to their contract with the
// framework: the type queries, sizes and the few fields the manager reads. Their own drawing
// and behaviour belong to the windows' modules.
#pragma once
#include <cstdint>
#include <string>

#include "ui/ContainerGump.h"
#include "ui/Gump.h"
#include "ui/PaperdollGump.h"
#include "ui/ShopGump.h"
#include "ui/StatusGump.h"

// Fills frame `frame` of the gump with gump art `art` (allocating the image at the art's size).
// False, with a report line, when the art is missing or its size is absurd.
bool LoadArtIntoFrame(CGump& gump, int frame, int art);
// The gump art's size, through the data cache; both 0 when absent.
void GumpArtSize(int art, int* width, int* height);

class CButtonGump : public CGump {
public:
    CButtonGump(int x, int y, CGump* parent, int width, int height, int number, int frames = 1)
        : CGump(x, y, parent, nullptr, frames, width, height), buttonNumber(number) {
        name = "button gump";
    }
    bool IsButtonGump() const override { return true; }
    void OnLButtonUp(int x, int y) override {
        if (parent) parent->HandleButtonPress(buttonNumber);
    }
    int buttonNumber;
    int shownMinimized = 0;  // shown and hit while the parent's minimized flag equals this
};

// Speech text over a character or in the game area; expires after its lifetime. Every class
// that answers IsBarkGump derives from this one.
class CBarkGump : public CGump {
public:
    CBarkGump(int x, int y, CDynamicObj* speaker, int width, int height, uint32_t lifetimeMs, uint32_t now)
        : CGump(x, y, nullptr, speaker, 1, width, height), created(now), lifetime(lifetimeMs) {
        name = "bark gump";
    }
    bool IsBarkGump() const override { return true; }
    bool IsGameAreaRelative() const override { return true; }
    bool IsClosable() const override { return false; }
    // Speech for a mobile or a corpse takes mouse clicks even when barks are skipped.
    bool SpeaksForMobileOrCorpse() const;

    uint32_t created;
    uint32_t lifetime;
    CGump* ownerGump = nullptr;  // the window whose speech this is (weak: cleared on its death)
    std::string text;            // what it shows, as UTF-8 (for the world snapshot)
};

// A localized property text over an object; expires like a bark only while `expires` is set.
class CItemPropGump : public CBarkGump {
public:
    using CBarkGump::CBarkGump;
    bool IsItemPropGump() const override { return true; }
    bool expires = true;
};

// The message box shown while waiting (modal, with the keyboard focus).
class CWaitingGump : public CGump {
public:
    static constexpr int kWidth = 300, kHeight = 100;
    CWaitingGump(int x, int y, const char* text, CGump* owner);
    // Grows or shrinks the box to `h` rows (a text that needs more lines than the box holds).
    void SetHeight(int h);
    bool IsWaitingGump() const override { return true; }
    bool IsGameAreaRelative() const override { return true; }
    bool IsClosable() const override { return false; }
    std::string text;
    CGump* owner;  // weak: cleared when the owner dies
};

class ToolTipGump : public CGump {
public:
    // The text wraps at kWrapWidth and stands kPadX, kPadY inside the border.
    static constexpr int kWrapWidth = 400, kPadX = 4, kPadY = 2;
    ToolTipGump(int x, int y, const std::u16string& text, int width, int height);
    bool IsToolTipGump() const override { return true; }
    void Draw(const Rect& clip) override;
    std::u16string text;
};

class CStackGump : public CGump {
public:
    CStackGump(int x, int y, CDynamicObj* item, int width, int height)
        : CGump(x, y, nullptr, item, 1, width, height) {
        name = "stack gump";
    }
    bool IsStackGump() const override { return true; }
};

class CRadarGump : public CGump {
public:
    CRadarGump(int x, int y, bool isLarge, int width, int height)
        : CGump(x, y, nullptr, nullptr, 1, width, height), large(isLarge) {
        name = "radar gump";
    }
    bool IsRadarGump() const override { return true; }
    bool large;
};

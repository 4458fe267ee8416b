// The paperdoll window: a humanoid mobile dressed in what it wears, under its title, with the
// player's own row of buttons (help, options, log out, journal, skills, chat, war and peace,
// status) and the profile, party and mailbag icons; picking worn items off it, looking at
// and using them. Also the handler of the server's request to open one (0x88).
#pragma once
#include <cstdint>
#include <string>

#include "ui/Gump.h"

class CMobile;
class CArtButtonGump;

class CPaperdollGump : public CGump {
public:
    static constexpr int kOrderLength = 25;
    // Drawing order of the layers, first to last; the alternate one puts layer 19 after 15.
    static const uint8_t kNormalOrder[kOrderLength];
    static const uint8_t kAlternateOrder[kOrderLength];
    static constexpr int kOwnArt = 2000, kOtherArt = 2001, kMinimizedArt = 2030;
    static constexpr int kScrollArt = 2002, kMailbagUnread = 4000, kMailbagRead = 4001;
    static constexpr int kScrollX = 23, kPartyX = 37, kIconY = 196, kMailbagX = 80, kMailbagY = 4;
    static constexpr int kDollX = 8, kDollY = 19;
    static constexpr int kTitleFont = 1, kTitleHue = 902, kTitleWrap = 186, kTitleLine = 13;
    static constexpr size_t kTitleMax = 60;
    static constexpr int kNoLayer = -1, kMailbagLayer = 0xFFFF;
    // Button numbers (HandleButtonPress).
    enum Button { kHelp, kOptions, kLogOut, kJournal, kSkills, kChat, kWar, kStatus, kButtons };

    // The window of `mobile`; the own flag follows the player. The frames take the sizes of
    // the background and minimized art (a missing background leaves the window empty).
    CPaperdollGump(int x, int y, CMobile* mobile, std::string_view title, bool war);
    ~CPaperdollGump() override;

    void Draw(const Rect& clip) override;
    bool HitTest(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleCapturedMouseMove(int x, int y) override;
    void UpdateMouseState() override;
    void HandleButtonPress(int button) override;
    bool AcceptsDrop() const override { return true; }
    bool IsPaperdollGump() const override { return true; }

    CMobile* Mobile() const;
    // Rebuilds the image from the mobile's body, title and equipment.
    void Recompose();
    // The layer whose item shows at a window point (alternate order, front first), or -1.
    int LayerAt(int x, int y, bool includeBackpack) const;
    // The drawing order for the mobile's equipment now.
    const uint8_t* DrawOrder() const;
    void SetTitle(std::string_view text);
    // Equipment, hue or title changed: the next Draw recomposes.
    void Invalidate();
    // The war button's art follows the player's mode.
    void SetWarMode(bool war);
    // A dragged item over the window: the layer it would go to is previewed (-1: none).
    void SetDropPreview(int layer);

    uint32_t mobileSerial = 0;
    bool own = false;
    std::string title;
    bool redrawPending = true;
    int currentLayer = kNoLayer;
    bool mailbagPressed = false;
    int mailbagArt = kMailbagRead;
    int previewLayer = -1;
    ClickCount click;
    bool pressed = false, dragged = false;
    int pressX = 0, pressY = 0;
    CArtButtonGump* buttons[kButtons] = {};

private:
    void SingleClick(int x, int y);
    void DoubleClick(int x, int y);
    void StartDrag();
    bool OnScroll(int x, int y) const;
    bool OnPartyManifest(int x, int y) const;
    bool OnMailbag(int x, int y) const;
    void ShowLabel(const char* text, int x, int y);
};

namespace PaperdollWindows {
// Registers the handler of 0x88.
void RegisterPackets();
// The open paperdoll of a mobile, or null.
CPaperdollGump* Find(const CMobile* mobile);
// The mobile's equipment, hue or title changed.
void EquipmentChanged(CMobile& mobile);
// The paperdoll highlighted for the dragged item (the layer it would take), or null.
CPaperdollGump* Highlighted();
// Highlights the paperdoll under a dragged item when the item's layer is free there (null,
// or an item that is not wearable: no highlight).
void HighlightForDrag(CGump* under);
// The drop of the dragged item on a paperdoll: into the worn backpack under the point, or
// worn on the highlighted layer. True when a request went out.
bool DropOn(CPaperdollGump& doll, int x, int y);
// The mobile is going away: its paperdoll closes.
void ObjectDeleted(CDynamicObj& obj);
void WarModeChanged(bool war);
// True when the messenger has unread messages (the mailbag's art).
inline bool (*messengerUnread)() = nullptr;
// What the window asks of the parts around it; each may be null (nothing happens).
inline void (*requestProfile)(uint32_t serial) = nullptr;  // the profile request
inline void (*skillsRequested)() = nullptr;                // the skills window request flag
inline void (*openChat)() = nullptr;                       // raises or opens the chat window
inline void (*openPartyWindow)() = nullptr;
inline void (*toggleWarMode)() = nullptr;
}  // namespace PaperdollWindows

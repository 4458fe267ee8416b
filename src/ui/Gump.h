// CGump: the base of every window of the user interface — position, parent and children,
// frame images, z-order links, minimizing, hit testing, drawing and the handler slots.
#pragma once
#include <cstdint>

#include "render/Pixel.h"

class CDynamicObj;

// The help id that means "the gump art id serves as help id".
inline constexpr int kHelpIdFromArt = -123;

// The press count of a window's own click machine: a first press starts it and notes the
// time, a second press inside it makes a double click.
struct ClickCount {
    int state = 0;  // 0 idle, 1 pressed once, 2 pressed twice
    uint32_t tick = 0;
    void Press(uint32_t now) {
        if (state == 1) {
            state = 2;
        } else {
            state = 1;
            tick = now;
        }
    }
};

class CGump {
public:
    // One frame image ("pBMP"): 16-bit width, 16-bit height, then height rows of pitch pixels
    // (5-5-5, 0 transparent).
    struct Frame {
        uint16_t* pBMP = nullptr;
        int rowPitch = 0;  // pixels per row: the gump's pitch, or more for a wider image
    };

    // Frame images larger than this on either side are refused.
    static constexpr int kMaxFrameSide = 4096;

    CGump(int x, int y, CGump* parent, CDynamicObj* object, int frameCount, int width, int height);
    CGump(const CGump&) = delete;
    CGump& operator=(const CGump&) = delete;

    // --- the slots, in order -------------------------------------------------------------
    virtual ~CGump();                                                      // 0
    virtual CGump* GetGumpAt(int x, int y, CGump* exclude);                // 1
    virtual void SaveUnder(const Rect& clip);                              // 2
    virtual void Draw(const Rect& clip);                                   // 3
    virtual bool HitTest(int x, int y);                                    // 4
    virtual void OnLButtonDown(int x, int y) {}                            // 5
    virtual void OnLButtonUp(int x, int y) {}                              // 6
    virtual void OnRButtonDown(int x, int y) {}                            // 7
    virtual void OnRButtonUp(int x, int y) {}                              // 8
    virtual void HandleMouseMove(int x, int y);                            // 9
    virtual void HandleMouseMoveAway();                                    // 10
    virtual void HandleCapturedMouseMove(int x, int y) {}                  // 11
    virtual void UpdateMouseState() {}                                     // 12
    virtual void HandleThumbMove(int position, int range, CGump* thumb) {}     // 13
    virtual void HandleThumbRelease(int position, int range, CGump* thumb) {}  // 14
    virtual void HandleResize(int width, int height, int flag) {}          // 15
    virtual void QueryObjectAt(int x, int y) {}                            // 16
    virtual void HandleChar(int code) {}                                   // 17
    virtual void HandleChildChanged(CGump* child) {}                       // 18
    virtual void HandleChildToggled(CGump* child) {}                       // 19
    virtual void HandleTabKey() {}                                         // 20
    virtual void HandleEnterKey() {}                                       // 21
    virtual void HandleEscapeKey() {}                                      // 22
    virtual void HandleChildPressed(CGump* child) {}                       // 23
    virtual void HandleChildReleased(CGump* child) {}                      // 24
    virtual void Update() {}                                               // 25
    virtual void SpareHook() {}                                            // 26
    virtual void SpareChildHook(CGump* child) {}                           // 27
    virtual int GetHelpId(int x, int y);                                   // 28
    virtual void HandleButtonPress(int param) {}                           // 29
    virtual bool AcceptsDrop() const { return false; }                     // 30
    virtual bool IsGameAreaRelative() const { return false; }              // 31
    virtual bool IsGenericGump() const { return false; }                   // 32
    virtual bool IsMapGump() const { return false; }                       // 33
    virtual bool IsGameAreaEdgeGump() const { return false; }              // 34
    virtual bool IsInputGump() const { return false; }                     // 35
    virtual bool IsPaperdollGump() const { return false; }                 // 36
    virtual bool IsPartyGump() const { return false; }                     // 37
    virtual bool UsesTransparency() const { return true; }                 // 38
    virtual bool IsClosable() const { return true; }                       // 39
    virtual bool IsBarkGump() const { return false; }                      // 40
    virtual bool IsQuery41() const { return false; }                       // 41
    virtual bool IsDragGump() const { return false; }                      // 42
    virtual bool IsChatWindow() const { return false; }                    // 43
    virtual bool IsStaffChat() const { return false; }                     // 44
    virtual bool IsStaffChatPart() const { return false; }                 // 45
    virtual bool IsMessengerWindow() const { return false; }               // 46
    virtual bool IsQuery47() const { return false; }                       // 47
    virtual bool IsHtmlBox() const { return false; }                       // 48
    virtual bool IsQuery49() const { return false; }                       // 49
    virtual bool IsChatFamily() const { return false; }                    // 50
    virtual bool IsContainerGump() const { return false; }                 // 51
    virtual bool IsTextGump() const { return false; }                      // 52
    virtual bool IsThumbGump() const { return false; }                     // 53
    virtual bool IsStackGump() const { return false; }                     // 54
    virtual bool IsShopGump() const { return false; }                      // 55
    virtual bool IsBillGump() const { return false; }                      // 56
    virtual bool IsButtonGump() const { return false; }                    // 57
    virtual bool IsStatusGump() const { return false; }                    // 58
    virtual bool IsTargetGump() const { return false; }                    // 59
    virtual bool IsSkillGump() const { return false; }                     // 60
    virtual bool IsCourseGump() const { return false; }                    // 61
    virtual bool IsCharCreationGump() const { return false; }              // 62
    virtual bool IsQuery63() const { return false; }                       // 63
    virtual bool IsQuery64() const { return false; }                       // 64
    virtual bool IsOptionsGump() const { return false; }                   // 65
    virtual bool IsToggleControlGump() const { return false; }             // 66
    virtual bool IsInputControlGump() const { return false; }              // 67
    virtual bool IsUnicodeInputControlGump() const { return false; }       // 68
    virtual bool IsBookGump() const { return false; }                      // 69
    virtual bool IsSpellbookGump() const { return false; }                 // 70
    virtual bool IsQuery71() const { return false; }                       // 71
    virtual bool IsMacroCmdGump() const { return false; }                  // 72
    virtual bool IsBBGump() const { return false; }                        // 73
    virtual bool IsBBLineGump() const { return false; }                    // 74
    virtual bool IsBBMsgGump() const { return false; }                     // 75
    virtual bool IsFightingGump() const { return false; }                  // 76
    virtual bool IsQuery77() const { return false; }                       // 77
    virtual bool IsMissileGump() const { return false; }                   // 78
    virtual bool IsQuery79() const { return false; }                       // 79
    virtual bool IsSignGump() const { return false; }                      // 80
    virtual bool IsHueGump() const { return false; }                       // 81
    virtual bool IsEditListGump() const { return false; }                  // 82
    virtual bool IsUnicodeEditListGump() const { return false; }           // 83
    virtual bool IsSpellIconGump() const { return false; }                 // 84
    virtual bool IsWaitingGump() const { return false; }                   // 85
    virtual bool IsRadarGump() const { return false; }                     // 86
    virtual bool IsTradeGump() const { return false; }                     // 87
    virtual bool IsToolTipGump() const { return false; }                   // 88
    virtual bool IsProfileGump() const { return false; }                   // 89
    virtual bool IsEscalateGump() const { return false; }                  // 90
    virtual bool IsPointerGump() const { return false; }                   // 91
    virtual bool IsSkillStateButton() const { return false; }              // 92
    virtual bool IsItemPropGump() const { return false; }                  // 93
    virtual bool IsAcctLoginGump() const { return false; }                 // 94

    // --- behind the common slots -----------------------------------------------------------
    // The class's work when it loses the keyboard focus (finishing an edit, redrawing).
    virtual void FinishFocus() {}
    // The class's work when it takes the keyboard focus (a field shows its focused look).
    virtual void TakeFocus() {}
    // The second press of a double click (after its OnLButtonDown), local coordinates.
    virtual void OnLButtonDoubleClick(int x, int y) {}
    // The mouse wheel over the gump, in steps (positive: towards the user, down a list).
    // Unless a class scrolls, the parent hears it; false when nothing scrolled.
    virtual bool HandleWheel(int steps) { return parent && parent->HandleWheel(steps); }
    // Classes that never move in z-order.
    virtual bool IsPinned() const { return IsCharCreationGump(); }

    // --- non-virtual ---------------------------------------------------------------------
    // Local to screen (adds the positions of the gump and its ancestors, and the game area
    // offset once when any of them is game-area relative), and back.
    void GumpToScreenCoords(int* x, int* y) const;
    void ScreenToGumpCoords(int* x, int* y) const;
    // Links the gump as topmost child of parent, or as topmost top-level gump.
    void AddGump(CGump* parent);
    void BringToFront(bool keepFocus);
    void KeepOnScreen();
    void MoveBy(int dx, int dy, bool moveSelf, Rect* dirty, bool keepVisible);
    void Minimize();
    void Restore();

    // The size now (the minimized size while minimized).
    int CurrentWidth() const { return minimized ? minimizedWidth : width; }
    int CurrentHeight() const { return minimized ? minimizedHeight : height; }
    // The gump's screen rectangle at its current size, not clipped.
    Rect ScreenRect() const;
    // Marks the gump's screen rectangle for redrawing (after its image changed).
    void MarkForRedraw() const;
    // Marks a gump-local rectangle of it for redrawing.
    void MarkRectForRedraw(const Rect& local) const;
    // The frame image of frame i (after the two size words), its size; null when absent.
    uint16_t* FramePixels(int i) const;
    int FrameWidth(int i) const;
    int FrameHeight(int i) const;
    // Makes frame i an empty (all transparent) image of width x height with the gump's pitch
    // rule; false when the size is absurd or memory is short.
    bool AllocFrame(int i, int w, int h);

    uint32_t validationWord = 0;
    const char* name = "normal gump";
    int currentFrame = 0;
    int frameCount = 0;
    int pitch = 0;
    int width = 0, height = 0;
    int minimizedWidth = 0, minimizedHeight = 0;
    int x = 0, y = 0;
    CDynamicObj* object = nullptr;
    Frame* frames = nullptr;
    CGump* next = nullptr;
    CGump* previous = nullptr;
    CGump* firstChild = nullptr;
    CGump* parent = nullptr;
    CGump* lastChild = nullptr;
    int gumpArtId = -1;
    uint8_t page = 0;
    int savedUnder = 0;
    int minimized = 0;
    int visible = 1;
    int restoreX = 0, restoreY = 0;
    int minimizedX = 0, minimizedY = 0;
    int minimizedSlotX = 0, minimizedSlotY = 0;
    int helpId = kHelpIdFromArt;

protected:
    // Draws the current frame image at the screen position, clipped.
    void DrawFrameImage(const Rect& clip) const;
    // For windows whose frame 1 is their minimized look: a hit on a drawn pixel of the frame
    // shown, or (not minimized) on a visible child; drawing the frame, then the children.
    bool HitTestFrameOrChildren(int px, int py);
    void DrawFrameAndChildren(const Rect& clip);

private:
    void Unlink();
    void ReleaseMinimizedSlot();
};

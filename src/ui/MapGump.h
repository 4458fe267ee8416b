// The game area: the gump under every window that turns mouse clicks on the world view into
// requests (look, use, attack, pick up, target), walks the player while the right button is
// held, and highlights what lies under the cursor. Also the drag gump that carries a picked-up
// item under the cursor until it is dropped, and the yes/no box of the criminal warnings.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "ui/GumpWidgets.h"

class CDrawItem;
class CDynamicObj;
class CMobile;

class CMapGump : public CGump {
public:
    // The one game area while it exists.
    static inline CMapGump* pMapGump = nullptr;
    // The last object used, for the macro that uses it again.
    static inline uint32_t lastObjectSerial = 0;
    static inline uint16_t lastObjectGraphic = 0;

    CMapGump();
    ~CMapGump() override;
    // Makes the game area when there is none; destroys it.
    static CMapGump* Create();
    static void Destroy();
    // Marks a new frame: UpdateMouseState runs at most once per frame, whoever asks.
    static void BeginFrame();

    void SaveUnder(const Rect&) override {}
    void Draw(const Rect&) override {}
    bool HitTest(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseMoveAway() override;
    void HandleCapturedMouseMove(int x, int y) override;
    void UpdateMouseState() override;
    void QueryObjectAt(int x, int y) override;
    bool AcceptsDrop() const override { return true; }
    bool IsGameAreaRelative() const override { return true; }
    bool IsMapGump() const override { return true; }
    bool IsClosable() const override { return false; }
    bool IsPinned() const override { return true; }

    // The actions, at game-window points.
    void SingleClick(int x, int y);
    // Answers the targeting cursor with an object: a mobile whose choice may be a criminal act
    // asks first (with "NotorietyQuery").
    static void ChooseTarget(CDynamicObj* obj);
    void DoubleClick(CDynamicObj* obj);
    void StartDrag(int x, int y);
    // Uses an item (here or in a container window): remembers it as the last object used.
    static void UseItem(CDynamicObj* item);
    // A drop of the dragged item at a game-window point; true when a drop request went out.
    bool DropAt(int x, int y);
    // The left button was released over another gump that holds the capture (the drag gump).
    void LeftReleased();

    // The front-most thing at a game-window point: dynamic objects only, objects (statics too),
    // or anything (land too).
    enum class Pick { Dynamic, Objects, Any };
    static CDrawItem* ObjectAt(int x, int y, Pick pick);
    // The dynamic object under a game-window point. Inside one mouse update the answer for
    // the last point is kept: the help and the hover ask for the same point each frame.
    static CDynamicObj* DynamicAt(int x, int y);
    // Starts and ends the span in which that answer may be kept (nothing is deleted inside).
    static void HoldPicks(bool on);

    int leftState = 0;
    uint32_t leftTick = 0;
    int pressX = 0, pressY = 0;
    uint32_t pressedSerial = 0;
    bool leftHeld = false;
    bool dragging = false;
    bool dragAttempted = false;
    bool rightHeld = false;
    bool walkPending = false;
    int rightState = 0;
    uint32_t rightTick = 0;
    int rightX = 0, rightY = 0;
    int lastX = 0, lastY = 0;
    uint32_t hoveredMobile = 0;
    uint32_t hoveredObject = 0;

    // The four edge strips (with "AllowWindowResize"); weak, cleared when one dies.
    CGump* edges[4] = {};

private:
    // The multi placement preview follows the land cell under the cursor while targeting.
    void MovePlacementPreview(int x, int y);
    void HidePlacementPreview();
    bool previewShown = false;
    int previewX = 0, previewY = 0;

    void SetHoveredMobile(uint32_t serial);
    void SetHoveredObject(uint32_t serial);
    void FitToGameWindow();
    void BuildEdges();
    void DestroyEdges();
    uint64_t stateFrame_ = ~uint64_t(0);
};

// One of the strips framing the game window (0 top, 1 bottom, 2 left, 3 right), from gump
// art 2700 tiled along the horizontal strips and 2701 along the vertical ones. Dragging one
// moves the game window inside the screen.
class GameAreaEdgeGump : public CGump {
public:
    static constexpr int kHorizontalArt = 2700, kVerticalArt = 2701;
    // Null (with a report line) when the art is missing.
    static GameAreaEdgeGump* Make(int which);
    GameAreaEdgeGump(int which, int x, int y, int width, int height);
    bool IsGameAreaRelative() const override { return true; }
    bool IsGameAreaEdgeGump() const override { return true; }
    bool IsClosable() const override { return false; }
    bool IsPinned() const override { return true; }
    void OnLButtonDown(int x, int y) override;
    void HandleCapturedMouseMove(int x, int y) override;
    int which;

private:
    int grabX_ = 0, grabY_ = 0;
};

// A yes/no question in a small modal box; the answer runs once, and closing the box is "no".
class CYesNoGump : public CDialogGump {
public:
    CYesNoGump(const std::string& text, std::function<void()> yes, std::function<void()> no);
    ~CYesNoGump() override;
    void OnEnter() override { Answer(true); }
    void OnEscape() override { Answer(false); }
    void Answer(bool yes);
    std::string text;

private:
    std::function<void()> yes_, no_;
    bool answered_ = false;
};

// The picked-up item under the cursor: it follows the mouse, lets the right button walk, and
// drops the item where the left button is released.
class CDragGump : public CGump {
public:
    static inline CDragGump* current = nullptr;

    CDragGump(uint32_t serial, uint16_t graphic, uint16_t hue, uint16_t amount);
    ~CDragGump() override;
    // Destroys the drag gump if there is one.
    static void Close();

    bool HitTest(int, int) override { return false; }  // carried, never under the mouse
    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleCapturedMouseMove(int x, int y) override;
    void UpdateMouseState() override;
    bool IsDragGump() const override { return true; }
    bool IsClosable() const override { return false; }

    // Drops at a screen point; true when a request went out (the gump is then destroyed).
    bool DropAtScreen(int sx, int sy);
    // Keeps the gump centred on the cursor's hot spot.
    void FollowCursor();

    uint32_t serial;
    uint16_t graphic, hue, amount;
    int imageWidth = 0, imageHeight = 0;  // of one copy of the item's art

private:
    void ForwardRight(int x, int y, bool down);
};

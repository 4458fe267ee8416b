// The container window: the contents of a container object drawn as item images over the
// container's gump art, with clicking, dragging out, dropping in, and the secure-trade window
// that holds two of them; plus the server's open-container (0x24) and trade (0x6F) packets.
#pragma once
#include <cstdint>
#include <string>

#include "ui/Gump.h"

class CContainerObj;
class CTradeGump;

class CContainerGump : public CGump {
public:
    // Art 2330 is this much taller than its art (room under the board).
    static constexpr int kBoardExtraHeight = 20;
    // Board pieces are gump art numbered graphic minus this.
    static constexpr int kBoardPieceBase = 11369;
    // A pile's second copy is drawn this far right and down.
    static constexpr int kPileOffset = 5;
    static constexpr int kHoverHueIndex = 53;
    static constexpr int kBankLayer = 29;
    static constexpr int kMinimizedArt = 80;

    // The window's image is drawn from gump art `art`; check Ready() afterwards (an art that
    // is missing or of an absurd size leaves the window without an image).
    CContainerGump(int x, int y, CGump* parent, CDynamicObj* object, int frameCount, int art);
    ~CContainerGump() override;

    void Draw(const Rect& clip) override;
    bool HitTest(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseMoveAway() override;
    void HandleCapturedMouseMove(int x, int y) override;
    void UpdateMouseState() override;
    void QueryObjectAt(int x, int y) override { queried = ItemAt(x, y); }
    void Update() override;
    void HandleButtonPress(int param) override;
    bool IsContainerGump() const override { return true; }
    bool AcceptsDrop() const override { return true; }

    bool Ready() const { return ready; }
    // The item whose image is at a window-local point (the topmost one), or null.
    CDynamicObj* ItemAt(int x, int y) const;
    // Draws a window-local rectangle of the image again: the art, then the items.
    void RedrawRect(const Rect& rect);
    // Keeps an item just put into the container inside the art's item area, and draws it.
    void PlaceItem(CDynamicObj* item);
    // The dragged item released at a window-local point: true when a drop request went out.
    bool DropAt(int x, int y);
    // The item's image rectangle at its position (window-local; a pile includes its copy).
    // Empty when the item has no image.
    Rect ItemRect(const CDynamicObj* item) const;
    // The item went away: the window forgets it as its current item.
    void ForgetItem(const CDynamicObj* item);

    // Opening and closing sounds of a container art (0: none).
    static int OpenSound(int art);
    static int CloseSound(int art);
    // Where the sounds go; nothing plays while this is unset.
    static inline void (*playSound)(int sound) = nullptr;
    // The open bank-box window, closed when the player walks.
    static inline CContainerGump* bankWindow = nullptr;
    static void CloseBankWindow();
    // While set, windows neither redraw nor place items (contents being released in bulk).
    static inline bool redrawSuspended = false;

    int artId;
    int extraHeight;
    bool board;
    CTradeGump* tradeWindow = nullptr;
    bool partnerSide = false;  // the other party's side of a trade: nothing is taken or dropped
    ClickCount click;
    bool pressed = false;
    bool dragged = false;
    int pressX = 0, pressY = 0;
    CDynamicObj* currentItem = nullptr;
    CDynamicObj* queried = nullptr;  // QueryObjectAt's answer
    bool imageStale = false;         // contents changed: the whole image is drawn again next frame
    int animationStep = 0, animationCounter = 0, animationInterval = 0;

private:
    CContainerObj* Container() const;
    CGump* WindowToMove();
    void StartDrag();
    void SingleClick();
    void DrawItems(const Rect& clip, uint16_t* image, int rowPitch);
    bool ready = false;
};

// A spellbook opened by the server: the book's container window, for now a container
// window over the art the server named.
class CSpellbookGump : public CContainerGump {
public:
    using CContainerGump::CContainerGump;
    bool IsSpellbookGump() const override { return true; }
};

// The secure-trade window: the player's offer on the left, the partner's on the right, each
// a container window; under each an acceptance box. Only the player's box can be clicked.
class CTradeGump : public CGump {
public:
    static constexpr int kWidth = 390, kHeight = 220;
    static constexpr int kSideTop = 30, kLeftSideX = 10, kRightSideX = 200;
    static constexpr int kBoxSize = 14, kBoxY = 196, kLeftBoxX = 10, kRightBoxX = 200;
    // The cancel button, top right.
    static constexpr int kCancelX = 360, kCancelY = 6, kCancelSize = 18;
    // The art of the two sides.
    static constexpr int kSideArt = 62;

    CTradeGump(int x, int y, CDynamicObj* partner, CDynamicObj* mine, CDynamicObj* theirs, const std::string& name);
    ~CTradeGump() override;
    bool IsTradeGump() const override { return true; }
    bool IsClosable() const override { return false; }
    bool UsesTransparency() const override { return false; }
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void HandleCapturedMouseMove(int x, int y) override;
    void Draw(const Rect& clip) override;
    void Update() override;

    // The server's acceptance state of both sides.
    void SetAccepted(bool mineAccepted, bool theirsAccepted);
    // Closes the window without telling the server (the server ended the trade).
    static void CloseFor(uint32_t container);
    static CTradeGump* FindFor(uint32_t container);

    uint32_t partnerSerial;
    uint32_t myContainer, theirContainer;
    std::string partnerName;
    bool accepted[2] = {false, false};
    CContainerGump* sides[2] = {nullptr, nullptr};
    bool cancelSent = false;

private:
    void Paint();
    bool moving = false;
    int pressX = 0, pressY = 0;
};

namespace ContainerPackets {
// Registers the handlers of 0x24 and 0x6F.
void RegisterPackets();
// The world's containers changed: a whole refill, or one item put in.
void ContainerChanged(CContainerObj& container, bool full);
void ItemPutIn(CContainerObj& container, CDynamicObj& item);
// An object is going: its window closes, a window showing it forgets it.
void ObjectDeleted(CDynamicObj& obj);
// True when the serial is on the ignore list read at start-up.
bool IsIgnored(uint32_t serial);
}  // namespace ContainerPackets

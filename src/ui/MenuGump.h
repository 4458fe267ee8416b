// The server's choice menus (0x7C): a text menu, which is the waiting window while it is
// open, and an item-picture menu of item images. Either answers with the chosen entry
// (0x7D), or with 0 when it is cancelled.
//
// Mouse: a click selects an entry, a double click chooses it; OK chooses the selected entry,
// Cancel cancels. Keyboard: Up and Down (and Left and Right in the picture grid) select,
// Enter chooses, Escape cancels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/GumpKinds.h"
#include "ui/GumpWidgets.h"

class CClientSock;
class CPacketReader;

struct MenuEntry {
    uint16_t graphic = 0;
    uint16_t hue = 0;
    std::string text;
};

struct MenuData {
    uint32_t serial = 0;
    uint16_t menuId = 0;
    std::string question;
    std::vector<MenuEntry> entries;
};

// Reads a 0x7C body (the reader at byte 3); false for a short packet.
bool ReadMenu(CPacketReader& packet, MenuData& out);

// The behaviour both menus share: the entries, the selection and the answer.
class MenuChoice {
public:
    explicit MenuChoice(MenuData data) : data(std::move(data)) {}
    virtual ~MenuChoice() = default;
    // Sends the choice of entry i (0-based) with its graphic and hue (the hue of a text
    // menu's entry is sent as 0).
    void SendChoice(int entry, bool withHue) const;
    void SendCancel() const;
    MenuData data;
    int selected = 0;
};

class CTextMenuGump : public CWaitingGump, public MenuChoice {
public:
    static constexpr int kVisibleRows = 10;
    explicit CTextMenuGump(MenuData data);
    void HandleChar(int code) override;
    bool HandleWheel(int steps) override;
    bool HitTest(int x, int y) override { return x >= 0 && y >= 0 && x < width && y < height; }
    void Select(int entry);
    // Sends the answer and closes the window.
    void Choose(int entry);
    void Cancel();
    std::vector<CListRowGump*> rows;

private:
    void Fill();
    CScrollBarGump* bar_ = nullptr;
    int first_ = 0;
};

class CItemMenuGump : public CDialogGump, public MenuChoice {
public:
    static constexpr int kColumns = 6, kVisibleRows = 3, kCell = 64;
    explicit CItemMenuGump(MenuData data);
    bool IsClosable() const override { return true; }
    void HandleChar(int code) override;
    bool HandleWheel(int steps) override;
    void OnEnter() override { Choose(selected); }
    void OnEscape() override { Cancel(); }
    void Select(int entry);
    void Choose(int entry);
    void Cancel();
    std::vector<CGump*> cells;

private:
    void Fill();
    CLabelGump* text_ = nullptr;
    CScrollBarGump* bar_ = nullptr;
    int firstRow_ = 0;
};

namespace MenuPackets {
// 0x7C: opens the menu the packet describes.
void Menu(CClientSock& from, CPacketReader& packet);
}  // namespace MenuPackets

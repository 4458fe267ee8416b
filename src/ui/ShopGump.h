// The vendor windows: the buy window (the offers of the vendor's shop containers, with their
// prices from the buy list) and the sell window (the entries of the sell list), each with a
// bill of the chosen amounts and an Accept that sends the bill (0x3B buying, 0x9F selling).
//
// Mouse: a click selects an offer, a double click puts one more of it on the bill; a double
// click on a bill line takes one off; the Accept and Clear buttons. Keyboard (the window has
// the focus after a click): Up and Down select, Enter, Right or '+' add one, Left or '-' take
// one off, 'a' accepts, 'c' clears the bill, Escape closes the window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/Gump.h"

class CArtButtonGump;
class CLabelGump;
class CListRowGump;
class CScrollBarGump;
class CPacketReader;
class CClientSock;

struct ShopOffer {
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint16_t hue = 0;
    uint16_t available = 0;  // the most that can be put on the bill
    uint32_t price = 0;
    std::string name;
    uint8_t kept = 0;  // sent back with a bought item: the layer of the shop container
};

// The bill of a vendor window: the chosen amount of each offer, and its lines.
class CBillGump : public CGump {
public:
    static constexpr int kRows = 4;
    CBillGump(int x, int y, CGump* parent, int width);
    bool IsBillGump() const override { return true; }
    bool AcceptsDrop() const override { return true; }
    bool HitTest(int x, int y) override { return x >= 0 && y >= 0 && x < width && y < height; }
    bool HandleWheel(int steps) override;
    std::vector<CListRowGump*> rows;
    CScrollBarGump* bar = nullptr;
    int first = 0;
};

class CShopGump : public CGump {
public:
    // The art of the window (its size), and the places of the windows the packets open.
    static constexpr int kArt = 48;
    static constexpr int kSellX = 100, kSellY = 0;
    static constexpr int kRows = 9;

    // The buy window of a vendor (the gump factory's type 48): the offers are read from the
    // vendor's shop containers.
    CShopGump(int x, int y, CDynamicObj* vendor, int width, int height);
    // The sell window of a vendor, with the entries of the sell list; null when it could not
    // be made.
    static CShopGump* OpenSell(CDynamicObj* vendor, std::vector<ShopOffer> entries);

    bool IsShopGump() const override { return true; }
    bool AcceptsDrop() const override { return true; }
    bool HitTest(int x, int y) override { return x >= 0 && y >= 0 && x < width && y < height; }
    void OnLButtonDown(int x, int y) override;
    void HandleChar(int code) override;
    bool HandleWheel(int steps) override;

    // The bill is emptied and the offers are read again.
    void Reset();
    void Select(int offer);
    // Puts `delta` more (or fewer) of an offer on the bill, within 0 and what is available.
    void Change(int offer, int delta);
    // Sends the bill; the sell window closes after it. False when the bill is empty.
    bool Accept();
    uint32_t Total() const;

    bool selling = false;
    std::vector<ShopOffer> offers;
    std::vector<uint16_t> bill;  // amount chosen, per offer
    int selected = 0;

    // The offers of a vendor's shop containers: every item that got a price or a text from a
    // buy list, container by container in layer order.
    static std::vector<ShopOffer> ReadOffers(CDynamicObj* vendor);

private:
    void Build();
    void Fill();
    // The offers on the bill, in offer order.
    std::vector<int> BillLines() const;
    CLabelGump* title_ = nullptr;
    CLabelGump* total_ = nullptr;
    std::vector<CListRowGump*> rows_;
    CScrollBarGump* bar_ = nullptr;
    CBillGump* billGump_ = nullptr;
    int first_ = 0;
};

namespace ShopPackets {
// 0x3B vendor buy state and 0x9E vendor sell list.
void BuyState(CClientSock& from, CPacketReader& packet);
void SellList(CClientSock& from, CPacketReader& packet);
}  // namespace ShopPackets

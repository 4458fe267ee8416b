// The vendor windows and the packets that open, reset and close them.
#include "ui/ShopGump.h"

#include <algorithm>
#include <new>

#include "core/ZNReport.h"
#include "net/ClientRequests.h"
#include "net/PacketReader.h"
#include "ui/GumpInput.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "ui/GumpWidgets.h"
#include "world/DrawHost.h"
#include "world/Mobile.h"
#include "world/ObjectManager.h"

namespace {

constexpr int kRowHeight = CListRowGump::kHeight;
constexpr int kListTop = 30;
// The bill list starts 22 px below the offer rows, and the "Bill" label sits 18 px above it.
constexpr int kBillTop = kListTop + CShopGump::kRows * kRowHeight + 22;
constexpr int kButtonAccept = 1, kButtonClear = 2;

// Maps a key number into the range above GumpInput::kNavigation, where HandleChar compares the
// codes it receives.
int Code(int vk) { return GumpInput::kNavigation + vk; }

// A null, non-mobile or unnamed vendor is shown as "the vendor" in the title.
std::string VendorName(CDynamicObj* vendor) {
    if (vendor && vendor->IsMobile()) {
        const std::string& name = static_cast<CMobile*>(vendor)->name;
        if (!name.empty()) return name;
    }
    return "the vendor";
}

}  // namespace

// --- the bill -------------------------------------------------------------------------------

CBillGump::CBillGump(int x_, int y_, CGump* parent_, int w) : CGump(x_, y_, parent_, nullptr, 1, w, kRows * kRowHeight) {
    name = "bill gump";
    AddGump(parent_);
    // The scroll bar takes the right 16 px and the rows are w - 20 wide, which leaves a 4 px gap;
    // rows whose allocation fails are skipped, so `rows` may hold fewer than kRows entries.
    bar = new (std::nothrow) CScrollBarGump(w - 16, 0, this, height);
    for (int i = 0; i < kRows; ++i)
        if (auto* row = new (std::nothrow) CListRowGump(0, i * kRowHeight, this, w - 20, i)) rows.push_back(row);
}

// The wheel goes to the scroll bar; without one the wheel is not handled.
bool CBillGump::HandleWheel(int steps) { return bar && bar->HandleWheel(steps); }

// --- the vendor window ------------------------------------------------------------------------

CShopGump::CShopGump(int x_, int y_, CDynamicObj* vendor, int w, int h) : CGump(x_, y_, nullptr, vendor, 1, w, h) {
    name = "shop gump";
    gumpArtId = kArt;
    // This is the buy list, read from the vendor's worn containers; OpenSell replaces it with the
    // packet's entries.
    offers = ReadOffers(vendor);
    // `bill` holds one amount per offer, at the same index, and Fill, Change and Accept all rely
    // on that.
    bill.assign(offers.size(), 0);
    Build();
    Fill();
}

CShopGump* CShopGump::OpenSell(CDynamicObj* vendor, std::vector<ShopOffer> entries) {
    int w = 0, h = 0;
    GumpArtSize(kArt, &w, &h);
    // The window's size comes from its art; without art no sell window is made.
    if (w <= 0 || h <= 0) {
        ZNReport::error("CShopGump: gump art %d is missing; the sell window is not opened.\n", kArt);
        return nullptr;
    }
    auto* g = new (std::nothrow) CShopGump(kSellX, kSellY, vendor, w, h);
    if (!g) return nullptr;
    if (!LoadArtIntoFrame(*g, 0, kArt)) {
        delete g;
        return nullptr;
    }
    g->selling = true;
    // The sell list replaces what ReadOffers found, and the bill is resized to match it before
    // Fill indexes both.
    g->offers = std::move(entries);
    g->bill.assign(g->offers.size(), 0);
    g->selected = 0;
    g->first_ = 0;
    g->Fill();
    // The window is added to the gump list only once it is fully filled.
    g->AddGump(nullptr);
    g->MarkForRedraw();
    return g;
}

std::vector<ShopOffer> CShopGump::ReadOffers(CDynamicObj* vendor) {
    std::vector<ShopOffer> out;
    if (!vendor || !vendor->IsMobile()) return out;
    auto* mobile = static_cast<CMobile*>(vendor);
    for (int layer = 0; layer < CMobile::kLayers; ++layer) {
        CDynamicObj* worn = mobile->equipment[layer];
        // Only containers worn in equipment layers are searched.
        if (!worn || !worn->IsContainer()) continue;
        auto* container = static_cast<CContainerObj*>(worn);
        for (CObj* o = container->contents.head; o; o = container->contents.Next(o)) {
            auto* item = static_cast<CDynamicObj*>(o);
            // Items with neither a price nor a description are not offered.
            if (item->shopPrice == 0 && item->shopDescription.empty()) continue;
            ShopOffer offer;
            offer.serial = item->serial;
            offer.graphic = item->graphic;
            offer.hue = item->hue;
            offer.available = item->amount;
            offer.price = item->shopPrice;
            offer.name = item->shopDescription;
            // `kept` records the layer of the holding container, which Accept sends with each
            // bought item.
            offer.kept = uint8_t(layer);
            out.push_back(std::move(offer));
        }
    }
    return out;
}

void CShopGump::Build() {
    // Laid out for the window's art; a smaller art still gets usable lists.
    const int inner = std::max(width - 24, 160);
    const int rowWidth = inner - 20;
    // The Stock and Price heads sit at rowWidth - 130 and rowWidth - 60, matching the row columns;
    // the title stops before them.
    title_ = new (std::nothrow) CLabelGump(12, 8, this, "", rowWidth - 136);
    // The column heads over the amounts and prices.
    new (std::nothrow) CLabelGump(12 + rowWidth - 130, 8, this, "Stock", 64);
    new (std::nothrow) CLabelGump(12 + rowWidth - 60, 8, this, "Price", 54);
    bar_ = new (std::nothrow) CScrollBarGump(12 + rowWidth + 4, kListTop, this, kRows * kRowHeight);
    if (bar_)
        bar_->onScroll = [this](int first) {
            first_ = first;
            Fill();
        };
    for (int i = 0; i < kRows; ++i) {
        auto* row = new (std::nothrow) CListRowGump(12, kListTop + i * kRowHeight, this, rowWidth, i);
        if (!row) continue;
        row->columnX[1] = rowWidth - 130;
        row->columnX[2] = rowWidth - 60;
        // `r` is the row's place in the visible window, so adding first_ gives the offer index.
        row->onSelect = [this](int r) {
            Select(first_ + r);
            CGumpManager::SetFocus(this);
        };
        // Choosing an offer row adds one to that offer's bill amount.
        row->onChoose = [this](int r) { Change(first_ + r, 1); };
        rows_.push_back(row);
    }
    new (std::nothrow) CLabelGump(12, kBillTop - 18, this, "Bill", inner);
    billGump_ = new (std::nothrow) CBillGump(12, kBillTop, this, inner);
    if (billGump_) {
        for (CListRowGump* row : billGump_->rows) {
            row->columnX[1] = row->width - 130;
            row->columnX[2] = row->width - 60;
            row->onSelect = [this](int) { CGumpManager::SetFocus(this); };
            // Bill rows show only offers with an amount; for example, bill {0,2,0,1} gives lines
            // {1,3}, so row 1 at first 0 removes one of offer 3.
            row->onChoose = [this](int r) {
                const std::vector<int> lines = BillLines();
                const size_t at = size_t(billGump_->first + r);
                if (at < lines.size()) Change(lines[at], -1);
            };
        }
        if (billGump_->bar)
            billGump_->bar->onScroll = [this](int first) {
                billGump_->first = first;
                Fill();
            };
    }
    const int bottom = kBillTop + CBillGump::kRows * kRowHeight + 8;
    total_ = new (std::nothrow) CLabelGump(12, bottom + 4, this, "", 150);
    if (auto* accept = new (std::nothrow) CArtButtonGump(width - 180, bottom, this, CDialogGump::kButtonArt,
                                                         CDialogGump::kButtonPressedArt, CDialogGump::kButtonLitArt,
                                                         kButtonAccept, "Accept"))
        accept->onClick = [this] { Accept(); };
    if (auto* clear = new (std::nothrow) CArtButtonGump(width - 92, bottom, this, CDialogGump::kButtonArt,
                                                        CDialogGump::kButtonPressedArt, CDialogGump::kButtonLitArt,
                                                        kButtonClear, "Clear"))
        clear->onClick = [this] {
            // Clear zeroes every amount but keeps the offers and the selection.
            std::fill(bill.begin(), bill.end(), 0);
            Fill();
        };
}

std::vector<int> CShopGump::BillLines() const {
    std::vector<int> lines;
    // The result holds the indices of offers with a nonzero amount, in offer order.
    for (size_t i = 0; i < bill.size(); ++i)
        if (bill[i] > 0) lines.push_back(int(i));
    return lines;
}

uint32_t CShopGump::Total() const {
    uint64_t total = 0;
    // The sum is kept in 64 bits (for example, 3 × 1000 = 3000) and saturates at 0xFFFFFFFF
    // instead of wrapping.
    for (size_t i = 0; i < bill.size() && i < offers.size(); ++i) total += uint64_t(bill[i]) * offers[i].price;
    return uint32_t(std::min<uint64_t>(total, 0xFFFFFFFFu));
}

void CShopGump::Fill() {
    if (title_)
        title_->SetText((selling ? "Sell to " : "Buy from ") + VendorName(object) +
                        (offers.empty() ? ": nothing on offer" : ""));
    const int count = int(offers.size());
    // With no more offers than kRows, first_ becomes 0; otherwise it is at most count - kRows, so
    // the last page is full.
    first_ = std::clamp(first_, 0, std::max(0, count - kRows));
    if (bar_) bar_->SetRange(count, kRows, first_);
    for (size_t i = 0; i < rows_.size(); ++i) {
        CListRowGump* row = rows_[i];
        const int at = first_ + int(i);
        // Rows past the last offer are hidden.
        row->visible = at < count;
        if (!row->visible) continue;
        const ShopOffer& o = offers[size_t(at)];
        row->columns[0] = o.name.empty() ? "(no name)" : o.name;
        row->columns[1] = std::to_string(o.available);
        row->columns[2] = std::to_string(o.price);
        row->selected = at == selected;
    }
    if (billGump_) {
        const std::vector<int> lines = BillLines();
        const int n = int(lines.size());
        // This uses the same clamp as the offer list, applied to the bill lines.
        billGump_->first = std::clamp(billGump_->first, 0, std::max(0, n - CBillGump::kRows));
        if (billGump_->bar) billGump_->bar->SetRange(n, CBillGump::kRows, billGump_->first);
        for (size_t i = 0; i < billGump_->rows.size(); ++i) {
            CListRowGump* row = billGump_->rows[i];
            const int at = billGump_->first + int(i);
            row->visible = at < n;
            if (!row->visible) continue;
            const size_t offer = size_t(lines[size_t(at)]);
            row->columns[0] = offers[offer].name.empty() ? "(no name)" : offers[offer].name;
            row->columns[1] = std::to_string(bill[offer]);
            // The line price is computed in 64 bits, so it never wraps.
            row->columns[2] = std::to_string(uint64_t(bill[offer]) * offers[offer].price);
        }
    }
    if (total_) total_->SetText("Total: " + std::to_string(Total()));
    MarkForRedraw();
}

void CShopGump::Reset() {
    // A buy window reads its offers again from the vendor's containers; a sell window keeps its
    // packet list. Both clear their amounts.
    if (!selling) offers = ReadOffers(object);
    bill.assign(offers.size(), 0);
    // With no offers the selection becomes 0.
    selected = std::clamp(selected, 0, std::max(0, int(offers.size()) - 1));
    Fill();
}

void CShopGump::Select(int offer) {
    if (offers.empty()) return;
    selected = std::clamp(offer, 0, int(offers.size()) - 1);
    // The list scrolls just far enough to show the selected offer.
    if (selected < first_) first_ = selected;
    if (selected >= first_ + kRows) first_ = selected - kRows + 1;
    Fill();
}

void CShopGump::Change(int offer, int delta) {
    // Offer indices outside the offers or the bill are ignored.
    if (offer < 0 || offer >= int(offers.size()) || size_t(offer) >= bill.size()) return;
    selected = offer;
    // The amount stays within 0..available; for example, with 5 available and 5 billed, +1 leaves
    // it at 5.
    const int amount = std::clamp(int(bill[size_t(offer)]) + delta, 0, int(offers[size_t(offer)].available));
    bill[size_t(offer)] = uint16_t(amount);
    Fill();
}

bool CShopGump::Accept() {
    // Without a vendor object the serial sent is 0.
    const uint32_t vendor = object ? object->serial : 0;
    if (selling) {
        std::vector<ClientRequests::SoldItem> items;
        for (size_t i = 0; i < bill.size(); ++i)
            if (bill[i] > 0) items.push_back({offers[i].serial, bill[i]});
        // With an empty bill nothing is sent, the window stays open, and the call returns false.
        if (items.empty()) return false;
        ClientRequests::SellItems(vendor, items);
        // Nothing closes a sell window from the server's side: it goes with its bill.
        delete this;
        return true;
    }
    std::vector<ClientRequests::BoughtItem> items;
    for (size_t i = 0; i < bill.size(); ++i)
        if (bill[i] > 0) items.push_back({offers[i].kept, offers[i].serial, bill[i]});
    if (items.empty()) return false;
    // The window stays until the vendor answers (0x3B resets or closes it).
    ClientRequests::BuyItems(vendor, items);
    return true;
}

void CShopGump::OnLButtonDown(int, int) {
    // A click raises the window and gives it focus, so keys reach HandleChar.
    BringToFront(false);
    CGumpManager::SetFocus(this);
}

bool CShopGump::HandleWheel(int steps) { return bar_ && bar_->HandleWheel(steps); }

void CShopGump::HandleChar(int code) {
    // 0x26 and 0x28 move the selection up and down; 0x27, Enter and '+' add one of the selected
    // offer; 0x25 and '-' remove one.
    if (code == Code(0x26)) Select(selected - 1);
    else if (code == Code(0x28)) Select(selected + 1);
    else if (code == Code(0x27) || code == GumpInput::kEnter || code == '+') Change(selected, 1);
    else if (code == Code(0x25) || code == '-') Change(selected, -1);
    else if (code == 'a' || code == 'A') Accept();
    else if (code == 'c' || code == 'C') {
        std::fill(bill.begin(), bill.end(), 0);
        Fill();
    } else if (code == GumpInput::kEscape) {
        // Escape closes the window without sending the bill.
        delete this;
    }
}

// --- packets ---------------------------------------------------------------------------------

namespace ShopPackets {

// The packet holds the vendor serial and a state byte: 0 closes each window of that vendor, 1
// resets them, and other values are ignored.
void BuyState(CClientSock&, CPacketReader& r) {  // 0x3B
    const uint32_t vendor = r.Get32();
    const int state = r.Get8();
    if (r.Failed()) {
        ZNReport::warning("ShopPackets: a vendor buy state of %zu bytes is short.\n", r.Length());
        return;
    }
    GumpCursor walk(CGumpManager::first);
    while (CGump* g = walk.next) {
        // The next gump is taken before this one may be deleted, so the walk can go on.
        walk.next = g->next;
        if (!g->IsShopGump() || !g->object || g->object->serial != vendor) continue;
        auto* shop = static_cast<CShopGump*>(g);
        if (state == 0)
            delete shop;
        else if (state == 1)
            shop->Reset();
    }
}

void SellList(CClientSock&, CPacketReader& r) {  // 0x9E
    const uint32_t vendor = r.Get32();
    const int count = r.Get16();
    std::vector<ShopOffer> entries;
    // The loop stops at the first failed read; each entry holds a serial, graphic, hue, amount,
    // price and a name with a length prefix.
    for (int i = 0; i < count && !r.Failed(); ++i) {
        ShopOffer e;
        e.serial = r.Get32();
        e.graphic = r.Get16();
        e.hue = r.Get16();
        e.available = r.Get16();
        e.price = r.Get16();
        const size_t length = r.Get16();
        const uint8_t* text = r.GetPointer(length);
        if (r.Failed()) break;
        e.name.assign(reinterpret_cast<const char*>(text), length);
        // The name is cut at its first zero byte.
        if (size_t zero = e.name.find('\0'); zero != std::string::npos) e.name.resize(zero);
        uint16_t substituteHue = 0;
        // When the draw host substitutes another graphic, its hue is used only if the entry has
        // none.
        const uint16_t drawn = GetDrawHost().DrawGraphic(e.graphic, &substituteHue);
        if (drawn != e.graphic) {
            e.graphic = drawn;
            if (e.hue == 0) e.hue = substituteHue;
        }
        entries.push_back(std::move(e));
    }
    // A short list is dropped whole, and no window opens.
    if (r.Failed()) {
        ZNReport::warning("ShopPackets: a vendor sell list of %zu bytes is short; it is dropped.\n", r.Length());
        return;
    }
    CDynamicObj* mobile = CObjectManager::FindObject(vendor);
    // Sell lists for vendors that are unknown or not mobile are ignored.
    if (!mobile || !mobile->IsMobile()) return;
    GumpCursor walk(CGumpManager::first);
    while (CGump* g = walk.next) {
        walk.next = g->next;
        // Any open shop window for this vendor, buy or sell, closes before the sell window opens.
        if (g->IsShopGump() && g->object == mobile) delete g;
    }
    // OpenSell returns null when the art is missing or allocation fails, and then no window is
    // shown.
    CShopGump::OpenSell(mobile, std::move(entries));
}

}  // namespace ShopPackets

// The windows the interface packets open, from packets and requests laid out here byte by
// byte: the vendor buy and sell windows (0x74, 0x3B, 0x9E; answered with 0x3B and 0x9F), the
// text and item-picture menus (0x7C; answered with 0x7D), the map window with its pins
// (0x90, 0x56), item properties (0xBF 16) and the skill change report in the journal.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "core/Config.h"
#include "core/FileManager.h"
#include "data/CDHDCache.h"
#include "lang/IffTestWriter.h"
#include "lang/LanguageManager.h"
#include "platform/InstanceLock.h"
#include "platform/Settings.h"
#include "data/DataFiles.h"
#include "net/ConnectionList.h"
#include "net/PacketReader.h"
#include "render/GraphicManager.h"
#include "render/RenderFixtures.h"
#include "render/TextManager.h"
#include "ui/CourseGump.h"
#include "ui/GeneralInfoUi.h"
#include "ui/GumpInput.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "ui/InterfacePackets.h"
#include "ui/MenuGump.h"
#include "ui/ShopGump.h"
#include "world/Mobile.h"
#include "world/Skills.h"
#include "world/WorldTestEnv.h"

using namespace worldtest;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kVendor = 0x00000500, kShopBox = 0x40000510, kRing = 0x40000511, kBread = 0x40000512;
constexpr uint32_t kMapItem = 0x40000520;
// SubstitutingHost draws kSubstituted as 0x1F01 with hue 33; the sell test checks that this
// substitution reaches the offers.
constexpr uint16_t kRingGraphic = 0x108A, kBreadGraphic = 0x103B, kSubstituted = 0x1F00;

// Art substitution: kSubstituted is drawn as 0x1F01 with hue 33.
struct SubstitutingHost : RecordingHost {
    // Returns the graphic to draw and writes the hue only when a pointer is given; any other
    // graphic comes back unchanged with hue 0.
    uint16_t DrawGraphic(uint16_t graphic, uint16_t* hue) override {
        if (graphic == kSubstituted) {
            if (hue) *hue = 33;
            return 0x1F01;
        }
        if (hue) *hue = 0;
        return graphic;
    }
};

// The general-information sub-commands go to the window modules, as in the client.
struct ForwardingHooks : RecordingHooks {
    // Without this forwarding, the 0xBF sub-command 16 in the properties test would open no
    // window.
    void GeneralInfo(CClientSock& from, uint16_t sub, CPacketReader& packet) override {
        UiGeneralInfo::Dispatch(from, sub, packet);
    }
};

// Big-endian: the high byte goes first. Put32 writes the high half and then the low half, so
// 0x00000500 becomes 00 00 05 00.
void Put16(Bytes& b, unsigned v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}
// A variable request: id, total length, body.
Bytes Variable(uint8_t id, const Bytes& body) {
    Bytes b = {id};
    Put16(b, unsigned(body.size() + 3));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

uint32_t g_tick = 1000;

class InterfaceWindowsTest : public WorldTest {
protected:
    // The draw host and hooks are installed before the gumps start. sock_ becomes the main socket,
    // so every reply a window sends lands in its buffer, where Sent() finds it.
    void SetUp() override {
        WorldTest::SetUp();
        SetDrawHost(&subHost_);
        SetWorldHooks(&forward_);
        SetScreenSize(640, 480);
        SetGamePlayWindowSize(640, 480);
        GumpHooks hooks;
        hooks.tickCount = [] { return g_tick; };
        CGumpManager::SetHooks(hooks);
        CGumpManager::startup();
        InstallArt();
        ConnectionList::Reset();
        ConnectionList::mainSocket = &sock_;
        sock_.plainSendFlag = 1;
        // Set to 1 for the skill report that ASkillRiseReachesTheJournal expects.
        Config::SkillReportDiff = 1;
        UiGeneralInfo::Clear();
        Skills::startup();
        InterfacePackets::RegisterPackets();
        // An install whose message 1000001 (index 1 of cliloc00) takes one argument.
        char pattern[] = "/tmp/zn-iface-XXXXXX";
        root_ = mkdtemp(pattern);
        settings_.values["ExePath"] = root_ + "/zn";
        settings_.values["InstCDPath"] = root_ + "/cd/";
        scope_.emplace(platform::Services{&clock_, &dialogs_, &settings_, &locks_});
        FileManager::startup();
        const auto cliloc =
            zntest::section(zntest::info(1, 2), {zntest::chunk("TEXT", zntest::text8({"zero", "It reads: ~1_TEXT~"}))});
        std::ofstream(root_ + "/cliloc00.enu", std::ios::binary)
            .write(reinterpret_cast<const char*>(cliloc.data()), std::streamsize(cliloc.size()));
    }
    // Reverses SetUp: the managers started under scope_ shut down before it is reset and root_ is
    // removed.
    void TearDown() override {
        LanguageManager::shutdown();
        FileManager::shutdown();
        scope_.reset();
        std::filesystem::remove_all(root_);
        Skills::shutdown();
        UiGeneralInfo::Clear();
        CGumpManager::shutdown();
        CDHDCache::shutdown();
        TextManager::shutdown();
        ConnectionList::mainSocket = nullptr;
        WorldTest::TearDown();
    }
    // The vendor window (48), the map (5021), buttons and controls as plain images.
    void InstallArt() {
        std::map<int, fixture::Image> art;
        fixture::Image panel(420, 330), button(80, 24), small(16, 16), map(200, 200);
        for (auto* img : {&panel, &button, &small, &map})
            for (auto& p : img->px) p = 0x1234;
        art.emplace(48, panel);
        for (int n : {238, 239, 240}) art.emplace(n, button);
        for (int n : {250, 252, 254, 256, 2097, 2098}) art.emplace(n, small);
        art.emplace(5021, map);
        std::vector<std::vector<uint8_t>> files(DataFile::Count);
        auto& index = files[DataFile::GumpIdx];
        auto& content = files[DataFile::GumpArt];
        for (int n = 0; n <= 5021; ++n) {
            auto it = art.find(n);
            if (it == art.end()) {
                fixture::Put32(index, 0xFFFFFFFFu), fixture::Put32(index, 0), fixture::Put32(index, 0);
                continue;
            }
            int32_t extra = 0;
            // EncodeGump fills extra, and the index keeps it as the third field of the entry.
            std::vector<uint8_t> rec = fixture::EncodeGump(it->second, &extra);
            fixture::Put32(index, uint32_t(content.size())), fixture::Put32(index, uint32_t(rec.size())),
                fixture::Put32(index, uint32_t(extra));
            content.insert(content.end(), rec.begin(), rec.end());
        }
        CDHDCache::InitInMemory(files, {});
    }
    void Receive(const Bytes& b) { PacketManager::Handle(sock_, b.data(), b.size()); }
    // Returns only the bytes sent since the previous call: taken_ remembers how far earlier calls
    // read.
    Bytes Sent() {
        Bytes out(sock_.SendBuffer() + taken_, sock_.SendBuffer() + sock_.SendLength());
        taken_ = sock_.SendLength();
        return out;
    }
    // A vendor with a shop container on layer 26 holding a ring (5 of them) and bread, with
    // the prices and texts of a buy list.
    void MakeVendor() {
        // The vendor's equipment list carries one entry, the shop container on layer 26, and the
        // u32(0) ends the list.
        Packet incoming = mobile(0x78, kVendor, 400, kPlayerX + 1, kPlayerY);
        incoming.u32(kShopBox).u16(kBox).u8(26).u32(0);
        send(incoming);
        send(contained(kBread, kBreadGraphic, kShopBox, 10, 10, 3));
        send(contained(kRing, kRingGraphic, kShopBox, 20, 10, 5));
        // The contents list the ring first (the last one put in stands at the head).
        send(std::move(Packet(0x74).u32(kShopBox).u8(2).u32(120).u8(4).text("ring", 4).u32(7).u8(5).text("bread", 5)));
        ASSERT_NE(find(kVendor), nullptr);
        Sent();  // the look at the arriving vendor
    }
    // Keeps the gumps for which the given CGump predicate is true, in list order.
    static std::vector<CGump*> Gumps(bool (CGump::*kind)() const) {
        std::vector<CGump*> out;
        for (CGump* g = CGumpManager::first; g; g = g->next)
            if ((g->*kind)()) out.push_back(g);
        return out;
    }
    // Offsets a virtual-key code into the navigation range; the tests use 0x28 for down and 0x27
    // for right.
    static int Key(int vk) { return GumpInput::kNavigation + vk; }
    SubstitutingHost subHost_;
    std::string root_;
    platform::MemorySettings settings_;
    platform::MemoryInstanceLocks locks_;
    std::optional<platform::ScopedServices> scope_;
    ForwardingHooks forward_;
    size_t taken_ = 0;
};

TEST_F(InterfaceWindowsTest, TheBuyWindowSendsItsBillAndFollowsTheVendorsState) {
    MakeVendor();
    // Art 48 opened on the vendor gives the buy window at (150, 5), with offers in the 0x74 order.
    auto* shop = static_cast<CShopGump*>(CGumpManager::OpenGump(find(kVendor), 48, nullptr, false, false));
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->x, 150);
    EXPECT_EQ(shop->y, 5);
    ASSERT_EQ(shop->offers.size(), 2u);
    EXPECT_EQ(shop->offers[0].serial, kRing);
    EXPECT_EQ(shop->offers[0].name, "ring");
    EXPECT_EQ(shop->offers[0].price, 120u);
    EXPECT_EQ(shop->offers[0].available, 5);
    EXPECT_EQ(shop->offers[1].name, "bread");
    // Nothing on the bill: Accept sends nothing.
    shop->HandleChar('a');
    EXPECT_TRUE(Sent().empty());
    // Two rings and one bread, by keyboard; the bill never exceeds what is offered.
    shop->HandleChar('+');
    shop->HandleChar(GumpInput::kEnter);
    shop->HandleChar(Key(0x28));  // down to the bread
    for (int i = 0; i < 5; ++i) shop->HandleChar(Key(0x27));
    shop->HandleChar('-');
    shop->HandleChar('-');
    EXPECT_EQ(shop->bill[0], 2);
    EXPECT_EQ(shop->bill[1], 1);
    EXPECT_EQ(shop->Total(), 247u);
    shop->HandleChar('a');
    // 0x3B: vendor, 2, then per item the layer of its shop container, serial and amount.
    Bytes body;
    Put32(body, kVendor);
    body.push_back(2);
    // Each line carries the layer of the shop container (26), the item serial and the count.
    body.push_back(26), Put32(body, kRing), Put16(body, 2);
    body.push_back(26), Put32(body, kBread), Put16(body, 1);
    EXPECT_EQ(Sent(), Variable(0x3B, body));
    // State 1 empties the bill; state 0 closes the window.
    Bytes reset = {0x3B, 0x00, 0x08, 0x00, 0x00, 0x05, 0x00, 0x01};
    Receive(reset);
    ASSERT_EQ(Gumps(&CGump::IsShopGump).size(), 1u);
    EXPECT_EQ(shop->bill[0], 0);
    EXPECT_EQ(shop->bill[1], 0);
    // Serial 0x501 is not this vendor, so its state 0 must leave the window open.
    Bytes otherVendor = {0x3B, 0x00, 0x08, 0x00, 0x00, 0x05, 0x01, 0x00};
    Receive(otherVendor);
    EXPECT_EQ(Gumps(&CGump::IsShopGump).size(), 1u);
    Bytes close = {0x3B, 0x00, 0x08, 0x00, 0x00, 0x05, 0x00, 0x00};
    Receive(close);
    EXPECT_TRUE(Gumps(&CGump::IsShopGump).empty());
}

// 0x9E: vendor, count, then per entry serial, graphic, hue, amount, price, name length, name.
Bytes SellList(uint32_t vendor, bool cut = false) {
    Bytes body;
    Put32(body, vendor);
    Put16(body, 2);
    Put32(body, 0x40000601), Put16(body, kSubstituted), Put16(body, 0), Put16(body, 4), Put16(body, 10);
    Put16(body, 5);
    for (char c : std::string("tunic")) body.push_back(uint8_t(c));
    Put32(body, 0x40000602), Put16(body, 0x0F00), Put16(body, 7), Put16(body, 1), Put16(body, 3);
    Put16(body, 4);
    for (char c : std::string("rope")) body.push_back(uint8_t(c));
    if (cut) body.pop_back();
    return Variable(0x9E, body);
}

TEST_F(InterfaceWindowsTest, TheSellWindowOpensWithSubstitutedArtAndSendsTheSale) {
    MakeVendor();
    CGump* buy = CGumpManager::OpenGump(find(kVendor), 48, nullptr, false, false);
    ASSERT_NE(buy, nullptr);
    // The serial is no known mobile, so the buy window stays.
    Receive(SellList(0x00000999));  // not a known mobile
    EXPECT_EQ(Gumps(&CGump::IsShopGump).size(), 1u);
    // The last name byte is cut, so "rope" claims 4 bytes but only 3 remain, and the list is
    // dropped.
    Receive(SellList(kVendor, true));  // short: dropped
    EXPECT_EQ(Gumps(&CGump::IsShopGump).front(), buy);
    // A good list for the same vendor closes the vendor's buy window and opens the sell window at
    // (100, 0).
    Receive(SellList(kVendor));
    const auto shops = Gumps(&CGump::IsShopGump);
    ASSERT_EQ(shops.size(), 1u) << "the vendor's buy window is closed";
    auto* sell = static_cast<CShopGump*>(shops[0]);
    EXPECT_TRUE(sell->selling);
    EXPECT_EQ(sell->x, 100);
    EXPECT_EQ(sell->y, 0);
    ASSERT_EQ(sell->offers.size(), 2u);
    EXPECT_EQ(sell->offers[0].graphic, 0x1F01);
    // The rope's own hue 7 is kept; only the hue 0 of the substituted graphic takes the
    // substitute's 33.
    EXPECT_EQ(sell->offers[0].hue, 33) << "a hue of 0 takes the substitute's";
    EXPECT_EQ(sell->offers[1].graphic, 0x0F00);
    EXPECT_EQ(sell->offers[1].hue, 7);
    // Sells 3 of the 4 tunics and the single rope.
    sell->Change(0, 3);
    sell->Change(1, 1);
    sell->HandleChar('a');
    Bytes body;
    Put32(body, kVendor);
    Put16(body, 2);
    // 0x9F carries the vendor, the count, then a serial and amount per line.
    Put32(body, 0x40000601), Put16(body, 3);
    Put32(body, 0x40000602), Put16(body, 1);
    EXPECT_EQ(Sent(), Variable(0x9F, body));
    EXPECT_TRUE(Gumps(&CGump::IsShopGump).empty()) << "the sell window goes with its bill";
}

// 0x7C: serial, menu id, question length and question, count, then per entry graphic, hue,
// text length and text.
Bytes MenuPacket(uint16_t firstGraphic) {
    Bytes body;
    Put32(body, 0x40000700);
    Put16(body, 0x0042);
    const std::string q = "Which one?";
    body.push_back(uint8_t(q.size()));
    body.insert(body.end(), q.begin(), q.end());
    body.push_back(3);
    const std::pair<uint16_t, std::string> entries[] = {{firstGraphic, "first"}, {0x0EED, "second"}, {0, "third"}};
    for (const auto& [graphic, text] : entries) {
        Put16(body, graphic);
        Put16(body, 0x0021);
        body.push_back(uint8_t(text.size()));
        body.insert(body.end(), text.begin(), text.end());
    }
    return Variable(0x7C, body);
}

// 0x7D: serial, menu id, entry (1-based, 0 cancels), graphic, hue.
Bytes MenuReply(uint16_t entry, uint16_t graphic, uint16_t hue) {
    Bytes b = {0x7D};
    Put32(b, 0x40000700);
    Put16(b, 0x0042);
    Put16(b, entry);
    Put16(b, graphic);
    Put16(b, hue);
    return b;
}

TEST_F(InterfaceWindowsTest, ATextMenuIsTheWaitingWindowAndAnswersItsChoice) {
    // The text menu becomes both the modal window and the focus, until it is answered.
    Receive(MenuPacket(0));
    auto menus = Gumps(&CGump::IsWaitingGump);
    ASSERT_EQ(menus.size(), 1u);
    auto* menu = static_cast<CTextMenuGump*>(menus[0]);
    EXPECT_EQ(CGumpManager::modal, menu);
    EXPECT_EQ(CGumpManager::focus, menu);
    ASSERT_EQ(menu->rows.size(), 3u);
    EXPECT_EQ(menu->rows[1]->columns[0], "second");
    // Down moves to entry 2 (1-based), and Enter answers with that entry's graphic 0x0EED and hue
    // 0.
    menu->HandleChar(Key(0x28));
    menu->HandleChar(GumpInput::kEnter);
    EXPECT_EQ(Sent(), MenuReply(2, 0x0EED, 0)) << "a text menu sends no hue";
    EXPECT_TRUE(Gumps(&CGump::IsWaitingGump).empty());
    EXPECT_EQ(CGumpManager::modal, nullptr);
    Receive(MenuPacket(0));
    // Escape cancels with entry 0, graphic 0 and hue 0.
    static_cast<CTextMenuGump*>(Gumps(&CGump::IsWaitingGump)[0])->HandleChar(GumpInput::kEscape);
    EXPECT_EQ(Sent(), MenuReply(0, 0, 0));
}

TEST_F(InterfaceWindowsTest, AnItemMenuAnswersWithTheEntrysGraphicAndHue) {
    Receive(MenuPacket(0x0F00));
    // An item menu is not a waiting window and takes no modal hold.
    EXPECT_TRUE(Gumps(&CGump::IsWaitingGump).empty());
    CItemMenuGump* menu = nullptr;
    for (CGump* g = CGumpManager::first; g; g = g->next)
        if (auto* m = dynamic_cast<CItemMenuGump*>(g)) menu = m;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(CGumpManager::modal, nullptr);
    EXPECT_EQ(menu->cells.size(), 3u);
    // Right moves to the second cell, so the reply carries 0x0EED and its hue 0x0021.
    menu->HandleChar(Key(0x27));
    menu->HandleChar(GumpInput::kEnter);
    EXPECT_EQ(Sent(), MenuReply(2, 0x0EED, 0x0021));
    // A cut packet opens nothing.
    Bytes cut = MenuPacket(0x0F00);
    // The packet is 52 bytes; cutting 2 leaves 50. Writing the low length byte is enough because
    // the size stays below 256, so the length is consistent while the last entry is truncated.
    cut.resize(cut.size() - 2);
    cut[2] = uint8_t(cut.size());
    Receive(cut);
    for (CGump* g = CGumpManager::first; g; g = g->next) EXPECT_EQ(dynamic_cast<CItemMenuGump*>(g), nullptr);
}

// 0x90: serial, art, four corners, width, height.
Bytes MapDisplay(uint32_t serial, uint16_t art, uint16_t w, uint16_t h) {
    Bytes b = {0x90};
    Put32(b, serial);
    Put16(b, art);
    for (uint16_t c : {100, 200, 600, 700}) Put16(b, c);
    Put16(b, w);
    Put16(b, h);
    return b;
}
// 0x56: serial, action, flag (pin), x, y.
Bytes Pins(uint32_t serial, uint8_t action, uint8_t flag, uint16_t x, uint16_t y) {
    Bytes b = {0x56};
    Put32(b, serial);
    b.push_back(action);
    b.push_back(flag);
    Put16(b, x);
    Put16(b, y);
    return b;
}

TEST_F(InterfaceWindowsTest, TheMapWindowTakesPinsAndSendsEdits) {
    send(item(kMapItem, kMap, kPlayerX, kPlayerY + 1));
    send(item(0x40000521, kBox, kPlayerX, kPlayerY + 2));
    // Three refusals: the item is not a map, the art is below 5021, and the width is zero.
    Receive(MapDisplay(0x40000521, 5021, 200, 200));  // not a map
    Receive(MapDisplay(kMapItem, 5020, 200, 200));    // art below 5021
    Receive(MapDisplay(kMapItem, 5021, 0, 200));      // no size
    EXPECT_TRUE(Gumps(&CGump::IsCourseGump).empty());
    // A width of 5000 is cut to the 640-pixel screen; the height of 300 is kept.
    Receive(MapDisplay(kMapItem, 5021, 5000, 300));
    auto maps = Gumps(&CGump::IsCourseGump);
    ASSERT_EQ(maps.size(), 1u);
    auto* map = static_cast<CCourseGump*>(maps[0]);
    EXPECT_EQ(map->width, 640) << "cut to the screen";
    EXPECT_EQ(map->height, 300);
    EXPECT_EQ(map->corners[2], 600);
    // Pins arrive at (x + 24, y + 31).
    Receive(Pins(kMapItem, 1, 0, 10, 20));
    Receive(Pins(kMapItem, 1, 0, 100, 20));
    ASSERT_EQ(map->pins.size(), 2u);
    EXPECT_EQ(map->pins[0].x, 34);
    EXPECT_EQ(map->pins[0].y, 51);
    // Action 3 with flag 1 moves the second pin (index 1) to x 50 + 24 = 74.
    Receive(Pins(kMapItem, 3, 1, 50, 60));
    EXPECT_EQ(map->pins[1].x, 74);
    // Action 4 with flag 0 removes the first pin, leaving the moved pin at index 0.
    Receive(Pins(kMapItem, 4, 0, 0, 0));
    ASSERT_EQ(map->pins.size(), 1u);
    EXPECT_EQ(map->pins[0].x, 74);
    // Editing off: a click adds nothing.
    map->OnLButtonDown(200, 100);
    map->OnLButtonUp(200, 100);
    EXPECT_TRUE(Sent().empty());
    // Action 7 with flag 1 turns editing on.
    Receive(Pins(kMapItem, 7, 1, 0, 0));
    EXPECT_TRUE(map->editing);
    map->OnLButtonDown(200, 100);
    map->OnLButtonUp(200, 100);
    Bytes add = {0x56};
    Put32(add, kMapItem);
    // The click at (200, 100) is sent back as a pin at (176, 69): the click minus 24 and 31.
    add.push_back(1), add.push_back(0), Put16(add, 176), Put16(add, 69);
    EXPECT_EQ(Sent(), add);
    EXPECT_EQ(map->pins.size(), 2u);
    // Action 5 removes every pin.
    Receive(Pins(kMapItem, 5, 0, 0, 0));
    EXPECT_TRUE(map->pins.empty());
    // Action 8 denies editing and leaves its notice in the journal.
    Receive(Pins(kMapItem, 8, 0, 0, 0));
    ASSERT_FALSE(TextManager::Entries().empty());
    EXPECT_EQ(TextManager::Entries().back().text, "Request to edit denied.");
}

TEST_F(InterfaceWindowsTest, ItemPropertiesReplaceTheObjectsWindowAndMayStay) {
    send(item(kMapItem, kMap, kPlayerX, kPlayerY + 1));
    // 0xBF 16: serial, number, then (number, value) entries; -3 carries 8-bit text.
    auto props = [](int32_t end) {
        Bytes body;
        Put16(body, 16);
        Put32(body, kMapItem);
        Put32(body, 1000001);
        Put32(body, uint32_t(-3)), Put16(body, 3);
        for (char c : {'a', char(0xE9), 'b'}) body.push_back(uint8_t(c));
        Put32(body, uint32_t(end)), Put16(body, 0);
        return Variable(0xBF, body);
    };
    Receive(props(-1));
    auto shown = Gumps(&CGump::IsItemPropGump);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(static_cast<CItemPropGump*>(shown[0])->expires);
    EXPECT_EQ(shown[0]->object, find(kMapItem));
    Receive(props(-4));
    shown = Gumps(&CGump::IsItemPropGump);
    ASSERT_EQ(shown.size(), 1u) << "the new window replaces the old";
    EXPECT_FALSE(static_cast<CItemPropGump*>(shown[0])->expires);
    // The text after -3 is read as 8-bit characters.
    Bytes body;
    Put32(body, kMapItem);
    Put32(body, 1000001);
    Put32(body, uint32_t(-3)), Put16(body, 3);
    for (char c : {'a', char(0xE9), 'b'}) body.push_back(uint8_t(c));
    Put32(body, uint32_t(-1)), Put16(body, 0);
    Bytes whole = body;
    // PropertyText reads the body without the sub-command number: serial, message number, then the
    // entries.
    CPacketReader r(whole.data(), whole.size(), 0);
    uint32_t serial = 0;
    std::u16string text;
    bool stays = true;
    ASSERT_TRUE(InterfacePackets::PropertyText(r, &serial, &text, &stays));
    EXPECT_EQ(serial, kMapItem);
    EXPECT_FALSE(stays);
    // The byte 0xE9 becomes U+00E9, and it fills ~1_TEXT~ of message 1000001.
    EXPECT_EQ(text, u"It reads: a\u00E9b");
    // A -3 entry longer than the packet is refused.
    Bytes bad;
    Put32(bad, kMapItem);
    Put32(bad, 1000001);
    // The entry claims 40 bytes but only one follows, so PropertyText returns false.
    Put32(bad, uint32_t(-3)), Put16(bad, 40);
    bad.push_back('a');
    CPacketReader rb(bad.data(), bad.size(), 0);
    EXPECT_FALSE(InterfacePackets::PropertyText(rb, &serial, &text, &stays));
}

TEST_F(InterfaceWindowsTest, ARegionDescriptionIsReadAndDropped) {
    // 0x57: 110 bytes that open nothing; the next packet is read as usual.
    Bytes region(110, 0x41);
    region[0] = 0x57;
    Receive(region);
    EXPECT_EQ(CGumpManager::first, nullptr);
    Receive(MenuPacket(0));
    EXPECT_EQ(Gumps(&CGump::IsWaitingGump).size(), 1u);
}

TEST_F(InterfaceWindowsTest, ASkillRiseReachesTheJournal) {
    // 0x3A 254 names skill 0, a full list, then 255 raises it from 50.0 to 50.3.
    Receive(Bytes{0x3A, 0x00, 0x0D, 0xFE, 0x00, 0x01, 0x01, 0x06, 'H', 'i', 'd', 'i', 'n', 'g'});
    Receive(Bytes{0x3A, 0x00, 0x0D, 0x00, 0x00, 0x01, 0x01, 0xF4, 0x01, 0xF4, 0x00, 0x00, 0x00});
    // 0x01F7 (503) is 50.3, so the report names a rise of 0.3 and is shown in hue 88.
    Receive(Bytes{0x3A, 0x00, 0x0B, 0xFF, 0x00, 0x00, 0x01, 0xF7, 0x01, 0xF4, 0x00});
    ASSERT_FALSE(TextManager::Entries().empty());
    EXPECT_EQ(TextManager::Entries().back().text, "Your skill in Hiding has increased by 0.3%.  It is now 50.3%.");
    EXPECT_EQ(TextManager::Entries().back().hue, 88);
    const size_t lines = TextManager::Entries().size();
    // Back to 500 is a fall, so no line is added.
    Receive(Bytes{0x3A, 0x00, 0x0B, 0xFF, 0x00, 0x00, 0x01, 0xF4, 0x01, 0xF4, 0x00});
    EXPECT_EQ(TextManager::Entries().size(), lines) << "a fall shows nothing";
}

}  // namespace

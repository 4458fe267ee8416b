// The container window: its image (art, items, piles, hidden worn items, hover and item
// hues, boards), hit testing, placement and drops with the exact drop requests, the click
// machine (drag threshold, look, use), closing, sounds, and the open-container and
// secure-trade packets.
#include <gtest/gtest.h>

#include <map>

#include "core/StartupLists.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "render/HueManager.h"
#include "render/RenderFixtures.h"
#include "ui/ContainerGump.h"
#include "ui/ContainerTables.h"
#include "ui/GumpKinds.h"
#include "ui/IncomingText.h"
#include "ui/MouseFixtures.h"
#include "world/Mobile.h"
#include "world/Obj.h"
#include "world/ObjectManager.h"

namespace {

using fixture::Image;
using mousetest::Bytes;
using mousetest::Be32;
using worldtest::Packet;
using worldtest::kPlayerX;
using worldtest::kPlayerY;

// Each part of the picture gets its own colour, so that a single pixel read tells which image
// covers it.
constexpr uint16_t kArt = Pix::Make(4, 4, 4);
constexpr uint16_t kPileColour = Pix::Make(10, 10, 10);
constexpr uint16_t kBagColour = Pix::Make(20, 20, 20);
constexpr uint16_t kHairColour = Pix::Make(30, 2, 2);
constexpr uint16_t kPieceColour = Pix::Make(3, 25, 3);
// Pure red, green and blue in 15-bit 5-5-5 form; they mark the hover hue and table indexes 1 and
// 4.
constexpr uint16_t kHoverColour = 0x7C00, kIndex1Colour = 0x03E0, kIndex4Colour = 0x001F;

enum : uint16_t {
    kPile = worldtest::kStack, kBag = worldtest::kBag, kBackpack = 0x0E75, kBoard = 4006, kHair = 0x203B,
    kWide = 0x0F10, kSixty = 0x0F11
};
// Serials of the backpack and of the items the tests put into it.
constexpr uint32_t kPack = 0x40000010, kPileItem = 0x40000011, kInnerBag = 0x40000012, kHairItem = 0x40000013;
// Every window is moved here, so a screen point is the window origin plus a position inside the
// gump.
constexpr int kWinX = 100, kWinY = 50;

Image Solid(int w, int h, uint16_t colour) {
    Image img(w, h);
    for (auto& p : img.px) p = colour;
    return img;
}

// The world's notices go to the container windows, as the client's hooks do.
struct ContainerHooks : mousetest::DragHooks {
    // The base hook is called before the container windows hear of the change, keeping the drag
    // fixture's bookkeeping as well.
    void ContainerChanged(CContainerObj& c, bool full) override {
        DragHooks::ContainerChanged(c, full);
        ContainerPackets::ContainerChanged(c, full);
    }
    void ItemPutInContainer(CContainerObj& c, CDynamicObj& item) override { ContainerPackets::ItemPutIn(c, item); }
    void ObjectDeleted(CDynamicObj& obj) override { ContainerPackets::ObjectDeleted(obj); }
};

class ContainerGumpTest : public mousetest::MouseTest {
protected:
    // The tile table marks which graphics are containers, stackable or wearable, before the world
    // hooks and the art are installed.
    void SetUp() override {
        MouseTest::SetUp();
        worldtest::TileImage tiles;
        tiles.item(worldtest::kPlain, 0, 0);
        tiles.item(kBag, TileFlag::Container, 2);
        tiles.item(kPile, TileFlag::Stackable, 0);
        tiles.item(kWide, 0, 0);
        tiles.item(kSixty, 0, 0);
        tiles.item(kBackpack, TileFlag::Container, 2);
        tiles.item(kBoard, TileFlag::Container, 2);
        tiles.item(0x2006, TileFlag::Container, 2);
        tiles.item(kHair, TileFlag::Wearable, 0);
        // The byte is found through the item's group of 32 records, past 4 bytes at the head of
        // the group, then at offset 5 in the item's own record.
        tiles.bytes[size_t(TileData::kItemSection) + size_t(kHair / 32) * TileData::kItemGroup + 4 +
                    size_t(kHair % 32) * TileData::kItemRecord + 5] = 11;  // the hair layer
        TileData::Load(tiles.bytes.data(), tiles.bytes.size());
        SetWorldHooks(&hooks);
        Image piece = Solid(8, 8, kPieceColour);
        // Gump art is keyed by gump number and item art by graphic. Art 2330 is the 60 × 40 board,
        // art 2331 its 8 × 8 piece, and 77 is deliberately missing.
        InstallArt({{60, Solid(230, 204, kArt)}, {61, Solid(160, 140, kArt)}, {62, Solid(180, 150, kArt)},
                    {80, Solid(40, 40, kArt)}, {2220, Solid(100, 80, kArt)}, {2330, Solid(60, 40, kArt)},
                    {2331, piece}, {5010, Solid(20, 20, kArt)}, {500, Solid(50, 50, kArt)}},
                   {{kPile, PileImage()}, {kBag, Solid(20, 20, kBagColour)}, {kHair, Solid(10, 10, kHairColour)},
                    {kWide, Solid(150, 10, kBagColour)}, {kSixty, Solid(60, 10, kBagColour)}});
        // The hue entries recorded here are written back in TearDown. Every shade of hues 53, 0, 1
        // and 4 is one colour, so any shade lookup gives a known pixel.
        for (int i : {53, 0, 3}) saved[i] = HueManager::Entry(i);
        for (int k = 0; k < 32; ++k) {
            HueManager::MutableEntry(53).ramp[k] = kHoverColour;
            HueManager::MutableEntry(0).ramp[k] = 0x4210;
            HueManager::MutableEntry(1).ramp[k] = kIndex1Colour;
            HueManager::MutableEntry(4).ramp[k] = kIndex4Colour;
        }
        // The sound hook is a capture-less lambda, so it records into the static `sounds` list.
        CContainerGump::playSound = [](int sound) { sounds.push_back(sound); };
        sounds.clear();
        ContainerPackets::RegisterPackets();
        // The backpack lies on the ground beside the player.
        send(item(kPack, kBackpack, kPlayerX + 1, kPlayerY));
    }
    void TearDown() override {
        // Windows are closed and hues and ignore lists restored before the mouse fixture is torn
        // down. The art cache is shut down last.
        CGumpManager::CloseAllForLogout();
        for (auto& [i, e] : saved) HueManager::MutableEntry(i) = e;
        CContainerGump::playSound = nullptr;
        StartupLists::Current().ignored.clear();
        IncomingText::ClearIgnored();
        MouseTest::TearDown();
        CDHDCache::shutdown();
    }

    // A 10 x 10 image whose top-left pixel is transparent.
    static Image PileImage() {
        Image img = Solid(10, 10, kPileColour);
        // The transparent corner lets tests tell the first drawing of a pile from its offset copy.
        img.at(0, 0) = 0;
        return img;
    }

    // Both index files get one 12-byte record (offset, length, extra) for every number from 0 up
    // to the highest key. Numbers without art get 0xFFFFFFFF as the offset and zeros after it.
    // Gump records keep the extra word that EncodeGump fills in, and statics are placed at
    // Art::kItemBase plus the graphic.
    static void InstallArt(const std::map<int, Image>& gumps, const std::map<int, Image>& statics) {
        std::vector<std::vector<uint8_t>> files(DataFile::Count);
        auto index = [](std::vector<uint8_t>& idx, std::vector<uint8_t>& content, int top,
                        const std::map<int, std::vector<uint8_t>>& records, const std::map<int, int32_t>& extras) {
            for (int n = 0; n <= top; ++n) {
                auto it = records.find(n);
                if (it == records.end()) {
                    fixture::Put32(idx, 0xFFFFFFFFu), fixture::Put32(idx, 0), fixture::Put32(idx, 0);
                    continue;
                }
                auto e = extras.find(n);
                fixture::Put32(idx, uint32_t(content.size())), fixture::Put32(idx, uint32_t(it->second.size()));
                fixture::Put32(idx, uint32_t(e == extras.end() ? 0 : e->second));
                content.insert(content.end(), it->second.begin(), it->second.end());
            }
        };
        std::map<int, std::vector<uint8_t>> gumpRecords, artRecords;
        std::map<int, int32_t> gumpExtras;
        for (const auto& [n, img] : gumps) gumpRecords[n] = fixture::EncodeGump(img, &gumpExtras[n]);
        for (const auto& [g, img] : statics) artRecords[Art::kItemBase + g] = fixture::EncodeStatic(img);
        index(files[DataFile::GumpIdx], files[DataFile::GumpArt], gumps.rbegin()->first, gumpRecords, gumpExtras);
        index(files[DataFile::ArtIdx], files[DataFile::Art], artRecords.rbegin()->first, artRecords, {});
        // The cache is shut down and given default options before the in-memory files replace
        // whatever an earlier call installed.
        CDHDCache::shutdown();
        CDHDCache::Options o;
        CDHDCache::setOptions(o);
        CDHDCache::InitInMemory(files, {});
    }

    CContainerGump* Open(uint32_t serial, int art) {
        // Null is returned when no window opens or the window is not a container window.
        CGump* g = CGumpManager::OpenGump(find(serial), art, nullptr, true, false);
        if (!g || !g->IsContainerGump()) return nullptr;
        g->x = kWinX;
        g->y = kWinY;
        return static_cast<CContainerGump*>(g);
    }
    void Put(uint32_t serial, uint16_t graphic, uint32_t container, int x, int y, uint16_t amount = 1) {
        send(contained(serial, graphic, container, x, y, amount));
    }
    static uint16_t PixelOf(const CGump* g, int x, int y) {
        // Rows are `rowPitch` pixels apart, which can be more than the gump's width.
        return g->FramePixels(0)[size_t(y) * g->frames[0].rowPitch + x];
    }
    // Builds the 14-byte drop request: id 0x08, the item serial, the 16-bit x and y (high byte
    // first), the z byte and the container serial, all big-endian.
    static Bytes DropBytes(uint32_t item, uint16_t x, uint16_t y, uint8_t z, uint32_t container) {
        Bytes b{0x08};
        for (uint8_t v : Be32(item)) b.push_back(v);
        b.insert(b.end(), {uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y), z});
        for (uint8_t v : Be32(container)) b.push_back(v);
        return b;
    }
    static int ContainerWindows() {
        int n = 0;
        for (CGump* g = CGumpManager::first; g; g = g->next) n += g->IsContainerGump();
        return n;
    }
    // Picks an item up through the object manager, as a drag out of a window does.
    CDragGump* Carry(uint32_t serial) {
        // The whole amount is taken. The pick-up request is cleared from the sent list, so a later
        // Sent() shows only the drop.
        CObjectManager::GetObject(find(serial), find(serial)->amount);
        Sent();
        return CDragGump::current;
    }

    ContainerHooks hooks;
    std::map<int, HueEntry> saved;
    static inline std::vector<int> sounds;
};

TEST_F(ContainerGumpTest, APileIsDrawnTwiceAndHitOnItsCopy) {
    CContainerGump* g = Open(kPack, 60);
    ASSERT_NE(g, nullptr);
    Put(kPileItem, kPile, kPack, 60, 80, 5);
    // The first copy at (60, 80) with its transparent corner, the second at (65, 85).
    EXPECT_EQ(PixelOf(g, 60, 80), kArt);
    EXPECT_EQ(PixelOf(g, 61, 80), kPileColour);
    EXPECT_EQ(PixelOf(g, 74, 94), kPileColour) << "only the copy covers this corner";
    EXPECT_EQ(PixelOf(g, 75, 95), kArt);
    EXPECT_EQ(g->ItemAt(74, 94), find(kPileItem));
    // Hit testing follows drawn pixels, so the transparent corner of the first copy finds nothing.
    EXPECT_EQ(g->ItemAt(60, 80), nullptr) << "a transparent pixel is not hit";
    EXPECT_EQ(g->ItemAt(75, 95), nullptr);
    // One coin is one image.
    Put(kPileItem, kPile, kPack, 60, 80, 1);
    // The frame is redrawn in full so that it shows the amount-1 pile.
    g->RedrawRect({0, 0, g->width, g->height});
    EXPECT_EQ(PixelOf(g, 74, 94), kArt);
    EXPECT_EQ(g->ItemAt(74, 94), nullptr);
}

TEST_F(ContainerGumpTest, WornHairIsNeitherDrawnNorHit) {
    CContainerGump* g = Open(kPack, 60);
    ASSERT_NE(g, nullptr);
    Put(kHairItem, kHair, kPack, 60, 80);
    // The hair item uses the wearable graphic whose layer byte SetUp set to 11.
    EXPECT_EQ(PixelOf(g, 65, 85), kArt);
    EXPECT_EQ(g->ItemAt(65, 85), nullptr);
}

TEST_F(ContainerGumpTest, HoverAndItemHuesUseTheirTableIndex) {
    CContainerGump* g = Open(kPack, 60);
    ASSERT_NE(g, nullptr);
    Put(kInnerBag, kBag, kPack, 100, 100);
    EXPECT_EQ(PixelOf(g, 110, 110), kBagColour);
    // Hovering sets the window's current item and draws that item with the hover hue; moving away
    // redraws it in its own colours.
    Move(kWinX + 110, kWinY + 110);
    EXPECT_EQ(g->currentItem, find(kInnerBag));
    EXPECT_EQ(PixelOf(g, 110, 110), kHoverColour);
    g->HandleMouseMoveAway();
    EXPECT_EQ(PixelOf(g, 110, 110), kBagColour);
    // Hue 5 draws with index 4; a hue past the table with index 1.
    find(kInnerBag)->drawHue = 5;
    g->RedrawRect({0, 0, g->width, g->height});
    EXPECT_EQ(PixelOf(g, 110, 110), kIndex4Colour);
    find(kInnerBag)->drawHue = 5000;
    g->RedrawRect({0, 0, g->width, g->height});
    EXPECT_EQ(PixelOf(g, 110, 110), kIndex1Colour);
}

TEST_F(ContainerGumpTest, TheFirstOfOverlappingItemsIsDrawnOnTopAndFound) {
    CContainerGump* g = Open(kPack, 60);
    ASSERT_NE(g, nullptr);
    Put(kInnerBag, kBag, kPack, 100, 100);
    Put(kPileItem, kPile, kPack, 105, 105);  // put in last: the head of the contents
    // Point (108, 108) is inside both the bag (100-119) and the pile (105-114); (102, 102) is
    // inside the bag only.
    EXPECT_EQ(PixelOf(g, 108, 108), kPileColour);
    EXPECT_EQ(g->ItemAt(108, 108), find(kPileItem));
    EXPECT_EQ(g->ItemAt(102, 102), find(kInnerBag));
}

TEST_F(ContainerGumpTest, ASecondFiveSixFiveFrameLeavesTheSameImage) {
    CContainerGump* g = Open(kPack, 60);
    ASSERT_NE(g, nullptr);
    Put(kPileItem, kPile, kPack, 60, 80, 5);
    // Whole frames, padding included, are compared, so the 5-6-5 redraw must leave every pixel as
    // the 5-5-5 one did.
    std::vector<uint16_t> plain(g->FramePixels(0), g->FramePixels(0) + size_t(g->frames[0].rowPitch) * g->height);
    SetFrame565(true);
    g->RedrawRect({0, 0, g->width, g->height});
    std::vector<uint16_t> again(g->FramePixels(0), g->FramePixels(0) + size_t(g->frames[0].rowPitch) * g->height);
    SetFrame565(false);
    EXPECT_EQ(plain, again);
}

TEST_F(ContainerGumpTest, ABoardIsTallerAndShowsPiecesAsGumpArt) {
    send(item(0x40000020, kBoard, kPlayerX, kPlayerY + 1));
    CContainerGump* g = Open(0x40000020, 2330);
    ASSERT_NE(g, nullptr);
    // The window is 60 tall, though board art 2330 is only 40 rows tall.
    EXPECT_EQ(g->width, 60);
    EXPECT_EQ(g->height, 60);
    EXPECT_TRUE(g->board);
    Put(0x40000021, 13700, 0x40000020, 10, 10);  // gump art 2331
    Put(0x40000022, 100, 0x40000020, 30, 10);    // no gump art 100 - 11369: nothing
    // 13700 − 11369 = 2331, so the piece is drawn with the 8 × 8 gump art.
    EXPECT_EQ(PixelOf(g, 12, 12), kPieceColour);
    EXPECT_EQ(g->ItemAt(12, 12), find(0x40000021));
    EXPECT_EQ(g->ItemAt(32, 12), nullptr);
    EXPECT_EQ(PixelOf(g, 32, 12), kArt);
    // A pixel value of 0 shows that nothing is drawn in rows 40-59 below the board.
    EXPECT_EQ(PixelOf(g, 30, 50), 0) << "the room under the board is empty";
}

TEST_F(ContainerGumpTest, PlacementKeepsItemsInsideTheArea) {
    CContainerGump* g = Open(kPack, 60);
    ASSERT_NE(g, nullptr);
    const Rect area = ContainerItemArea(60);  // 44, 65, 186, 159
    Put(kInnerBag, kBag, kPack, area.left, area.top);
    // An item placed on the area's edge is moved one pixel inside it.
    EXPECT_EQ(find(kInnerBag)->x, area.left + 1);
    EXPECT_EQ(find(kInnerBag)->y, area.top + 1);
    Put(kPileItem, kPile, kPack, 180, 155);
    // 180 + 10 would cross the right edge at 186, so the 10 × 10 pile moves to x = 175, with its
    // edge at 185. The same rule puts its y at 145.
    EXPECT_EQ(find(kPileItem)->x + 10, area.right - 1);
    EXPECT_EQ(find(kPileItem)->y + 10, area.bottom - 1);
    // Wider than the area: its right edge one pixel inside, sticking out at the left.
    Put(0x40000014, kWide, kPack, 50, 100);
    // The 150-pixel item is wider than the 142-pixel area. Its right edge still lands at 185, so x
    // = 35, left of 44.
    EXPECT_EQ(find(0x40000014)->x + 150, area.right - 1);
    EXPECT_LT(find(0x40000014)->x, area.left);
}

TEST_F(ContainerGumpTest, DropsGoCentredIntoTheAreaOntoStacksAndIntoBags) {
    CContainerGump* g = Open(kPack, 60);
    ASSERT_NE(g, nullptr);
    const Rect area = ContainerItemArea(60);
    send(item(0x40000030, kSixty, kPlayerX, kPlayerY));
    ASSERT_NE(Carry(0x40000030), nullptr);
    // 60 pixels wide at the very right: the right edge on the area's right.
    EXPECT_TRUE(g->DropAt(180, 100));
    // The drop is centred on the cursor: 180 − 30 = 150, but 150 + 60 passes 186, so x = 186 − 60
    // = 126. Its y is 100 − 10 / 2 = 95.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{DropBytes(0x40000030, uint16_t(area.right - 60), 95, 0, kPack)}));
    CDragGump::Close();

    Put(kPileItem, kPile, kPack, 60, 80, 5);
    send(item(0x40000031, kPile, kPlayerX, kPlayerY));
    ASSERT_NE(Carry(0x40000031), nullptr);
    EXPECT_TRUE(g->DropAt(62, 82));
    // A drop on a pile of the same graphic targets that pile, at the pile's own position (60, 80).
    EXPECT_EQ(Sent(), (std::vector<Bytes>{DropBytes(0x40000031, 60, 80, 0, kPileItem)}));
    CDragGump::Close();

    Put(kInnerBag, kBag, kPack, 120, 100);
    send(item(0x40000032, kPile, kPlayerX, kPlayerY));
    ASSERT_NE(Carry(0x40000032), nullptr);
    EXPECT_TRUE(g->DropAt(125, 105));
    // A drop on a bag uses 0xFFFF for both coordinates, which leaves the place to the receiving
    // container.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{DropBytes(0x40000032, 0xFFFF, 0xFFFF, 0, kInnerBag)}));
    CDragGump::Close();

    // Art 61's area is 108 wide: the 150-pixel item does not fit into the bag.
    send(item(0x40000033, kWide, kPlayerX, kPlayerY));
    ASSERT_NE(Carry(0x40000033), nullptr);
    // The refused drop returns false and sends no request.
    EXPECT_FALSE(g->DropAt(125, 105));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ContainerGumpTest, ADragStartsAfterMoreThanFourPixels) {
    CContainerGump* g = Open(kPack, 60);
    ASSERT_NE(g, nullptr);
    Put(kInnerBag, kBag, kPack, 100, 100);
    Sent();
    Press(kWinX + 105, kWinY + 105);
    Move(kWinX + 109, kWinY + 105);
    // Moving exactly four pixels does not start a drag; the fifth pixel sends the pick-up.
    EXPECT_TRUE(Sent().empty()) << "4 pixels to the side";
    Move(kWinX + 110, kWinY + 105);
    // The pick-up request is id 0x07, the bag's serial and the amount 1. The item leaves the world
    // at once.
    const Bytes pick{0x07, 0x40, 0x00, 0x00, 0x12, 0x00, 0x01};
    EXPECT_EQ(Sent(), (std::vector<Bytes>{pick}));
    EXPECT_NE(CDragGump::current, nullptr);
    EXPECT_EQ(find(kInnerBag), nullptr);
}

TEST_F(ContainerGumpTest, AGhostTakesNothingOutAndPressingEmptySpaceMovesTheWindow) {
    CContainerGump* g = Open(kPack, 60);
    ASSERT_NE(g, nullptr);
    Put(kInnerBag, kBag, kPack, 100, 100);
    Sent();
    // With the player's graphic set to 402, pressing and dragging the bag sends no request and
    // leaves it in place.
    CObjectManager::player->graphic = 402;
    Press(kWinX + 105, kWinY + 105);
    Move(kWinX + 120, kWinY + 105);
    Release(kWinX + 120, kWinY + 105);
    EXPECT_TRUE(Sent().empty());
    EXPECT_NE(find(kInnerBag), nullptr);
    CObjectManager::player->graphic = 400;
    // (50, 30) is above the item area, which starts at row 65, so dragging from there moves the
    // window by the mouse's 10, 7.
    Press(kWinX + 50, kWinY + 30);
    Move(kWinX + 60, kWinY + 37);
    Release(kWinX + 60, kWinY + 37);
    EXPECT_EQ(g->x, kWinX + 10);
    EXPECT_EQ(g->y, kWinY + 7);
}

TEST_F(ContainerGumpTest, AClickLooksAfterTheDoubleClickTimeAndADoubleClickUses) {
    CContainerGump* g = Open(kPack, 60);
    ASSERT_NE(g, nullptr);
    Put(kInnerBag, kBag, kPack, 100, 100);
    Sent();
    Press(kWinX + 105, kWinY + 105);
    Release(kWinX + 105, kWinY + 105);
    // A single click waits for the double-click time: nothing is sent after 100 ms, and the look
    // request 0x09 is sent after 600 ms in all.
    Frame(100);
    EXPECT_TRUE(Sent().empty());
    Frame(500);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x09, 0x40, 0x00, 0x00, 0x12}}));
    Press(kWinX + 105, kWinY + 105);
    Release(kWinX + 105, kWinY + 105);
    Frame(50);
    Press(kWinX + 105, kWinY + 105);
    Release(kWinX + 105, kWinY + 105);
    // The second click within the time sends the use request 0x06 instead, and the pending look is
    // dropped.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x06, 0x40, 0x00, 0x00, 0x12}}));
    Frame(600);
    EXPECT_TRUE(Sent().empty()) << "the double click used the click up";
}

TEST_F(ContainerGumpTest, RightClickClosesAndForgetsTheContentsButNotACorpses) {
    CContainerGump* g = Open(kPack, 60);
    ASSERT_NE(g, nullptr);
    Put(kInnerBag, kBag, kPack, 100, 100);
    MouseManager::OnRButtonDown(kWinX + 20, kWinY + 20);
    MouseManager::OnRButtonUp(kWinX + 20, kWinY + 20);
    EXPECT_EQ(ContainerWindows(), 0);
    EXPECT_EQ(find(kInnerBag), nullptr);
    // Closing plays these two sounds in this order.
    EXPECT_EQ(sounds, (std::vector<int>{72, 88}));

    send(item(0x40000040, 0x2006, kPlayerX, kPlayerY + 1));
    ASSERT_TRUE(find(0x40000040) && find(0x40000040)->IsCorpse());
    CContainerGump* corpse = Open(0x40000040, 61);
    ASSERT_NE(corpse, nullptr);
    Put(0x40000041, kBag, 0x40000040, 60, 60);
    // A corpse window closes but its contents stay in the world.
    corpse->OnRButtonUp(5, 5);
    EXPECT_NE(find(0x40000041), nullptr);
}

TEST_F(ContainerGumpTest, ClosingAContainerClosesTheWindowsOfContainersInIt) {
    CContainerGump* g = Open(kPack, 60);
    ASSERT_NE(g, nullptr);
    Put(kInnerBag, kBag, kPack, 100, 100);
    CContainerGump* inner = Open(kInnerBag, 61);
    ASSERT_NE(inner, nullptr);
    Put(0x40000015, kPile, kInnerBag, 60, 60, 3);
    EXPECT_EQ(ContainerWindows(), 2);
    // Deleting the outer window also closes the inner window and forgets the nested pile.
    delete g;
    EXPECT_EQ(ContainerWindows(), 0);
    EXPECT_EQ(find(kInnerBag), nullptr);
    EXPECT_EQ(find(0x40000015), nullptr);
}

TEST_F(ContainerGumpTest, ArtWithoutGumpArtOpensNothingAndArtSixtyMinimizes) {
    EXPECT_EQ(CGumpManager::OpenGump(find(kPack), 77, nullptr, true, false), nullptr);
    // Opening art 77 is refused and the missing art is logged.
    EXPECT_TRUE(logged("gump art 77"));
    CContainerGump* g = Open(kPack, 60);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->firstChild, nullptr);
    // The first child of a container window is the minimize control; once minimized, the window
    // reports 40 pixels wide.
    g->firstChild->OnLButtonUp(0, 0);
    EXPECT_TRUE(g->minimized);
    EXPECT_EQ(g->CurrentWidth(), 40);
}

TEST_F(ContainerGumpTest, TheBankBoxClosesWhenThePlayerWalks) {
    // The packet is 0x2E with the serial, graphic, a zero byte, layer 29, the player as owner and
    // hue 0; opening that container makes its window the bank window.
    send(Packet(0x2E).u32(0x40000050).u16(kBag).u8(0).u8(29).u32(worldtest::kPlayer).u16(0));
    ASSERT_NE(find(0x40000050), nullptr);
    CContainerGump* g = Open(0x40000050, 61);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(CContainerGump::bankWindow, g);
    CContainerGump::CloseBankWindow();
    EXPECT_EQ(ContainerWindows(), 0);
    EXPECT_EQ(CContainerGump::bankWindow, nullptr);
    EXPECT_EQ(find(0x40000050), nullptr) << "the bank box itself is forgotten";
}

// --- packets ---------------------------------------------------------------------------------

TEST_F(ContainerGumpTest, OpenContainerPacketCases) {
    // Open-container packet 0x24 carries the serial and the gump art.
    send(Packet(0x24).u32(kPack).u16(60));
    ASSERT_EQ(ContainerWindows(), 1);
    EXPECT_EQ(CGumpManager::first->object, find(kPack));
    EXPECT_EQ(CGumpManager::first->gumpArtId, 60);
    // Not a container: nothing for a container art.
    send(item(0x40000060, worldtest::kPlain, kPlayerX, kPlayerY));
    send(Packet(0x24).u32(0x40000060).u16(60));
    EXPECT_EQ(ContainerWindows(), 1);
    // A spellbook window, reused on the second packet.
    send(item(0x40000061, kBag, kPlayerX, kPlayerY));
    // Art 0xFFFF opens a spellbook window, which counts as a container window. A second packet for
    // the same book reuses that window.
    send(Packet(0x24).u32(0x40000061).u16(0xFFFF));
    ASSERT_TRUE(CGumpManager::first->IsSpellbookGump());
    CGump* book = CGumpManager::first;
    send(Packet(0x24).u32(0x40000061).u16(0xFFFF));
    EXPECT_EQ(CGumpManager::first, book);
    EXPECT_EQ(ContainerWindows(), 2);
    // The radar opens with serial 1 and closes with serial 0.
    send(Packet(0x24).u32(1).u16(5010));
    EXPECT_NE(CGumpManager::radarGump, nullptr);
    send(Packet(0x24).u32(0).u16(5010));
    EXPECT_EQ(CGumpManager::radarGump, nullptr);
    // A plain window for 500.
    send(Packet(0x24).u32(0x40000060).u16(500));
    EXPECT_EQ(CGumpManager::first->object, find(0x40000060));
    EXPECT_FALSE(CGumpManager::first->IsContainerGump());
    // Too short: reported, nothing opens.
    const uint8_t cut[] = {0x24, 0x40, 0x00};
    // The three bytes are handed straight to the packet handler, and the short packet opens
    // nothing.
    PacketManager::Handle(sock_, cut, sizeof cut);
    EXPECT_EQ(ContainerWindows(), 2);
}

TEST_F(ContainerGumpTest, ATradeFromAnIgnoredPartnerIsRefusedAtOnce) {
    PlaceMobile(0x123, kPlayerX + 1, kPlayerY + 1);
    StartupLists::Current().ignored.push_back({"Loudmouth", 0x123});
    Sent();
    // A trade start (action 0) from a partner on the ignore list is answered at once with a
    // 17-byte refusal. That refusal is action 1, naming the first container with every later field
    // zero, and no trade window is opened.
    send(Packet(0x6F).u8(0).u32(0x123).u32(0x40000070).u32(0x40000071).u8(0));
    const Bytes refusal{0x6F, 0x00, 0x11, 0x01, 0x40, 0x00, 0x00, 0x70, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Sent(), (std::vector<Bytes>{refusal}));
    for (CGump* g = CGumpManager::first; g; g = g->next) EXPECT_FALSE(g->IsTradeGump());
}

TEST_F(ContainerGumpTest, ATradeShowsBothSidesAndItsAcceptBoxes) {
    PlaceMobile(0x124, kPlayerX + 1, kPlayerY + 1);
    send(item(0x40000070, kBag, kPlayerX, kPlayerY));
    send(item(0x40000071, kBag, kPlayerX, kPlayerY));
    Put(0x40000072, kPile, 0x40000071, 60, 60, 2);
    Sent();
    // The name flag 1 is followed by a 6-byte name field.
    send(Packet(0x6F).u8(0).u32(0x124).u32(0x40000070).u32(0x40000071).u8(1).text("Tomas", 6));
    ASSERT_TRUE(CGumpManager::first && CGumpManager::first->IsTradeGump());
    auto* trade = static_cast<CTradeGump*>(CGumpManager::first);
    EXPECT_EQ(trade->partnerName, "Tomas");
    ASSERT_NE(trade->sides[0], nullptr);
    ASSERT_NE(trade->sides[1], nullptr);
    EXPECT_TRUE(trade->sides[1]->partnerSide);
    // ItemAt works in the side's own coordinates; the screen point below adds the trade window's
    // position and the right side's offset.
    EXPECT_EQ(trade->sides[1]->ItemAt(65, 65), find(0x40000072));
    // The partner's offer is not taken out.
    const int sx = trade->x + CTradeGump::kRightSideX + 65, sy = trade->y + CTradeGump::kSideTop + 65;
    Press(sx, sy);
    Move(sx + 10, sy);
    Release(sx + 10, sy);
    EXPECT_TRUE(Sent().empty());
    EXPECT_NE(find(0x40000072), nullptr);
    // The player's box: the request names the state before the click.
    const int bx = trade->x + CTradeGump::kLeftBoxX + 3, by = trade->y + CTradeGump::kBoxY + 3;
    Press(bx, by);
    Release(bx, by);
    const Bytes accept{0x6F, 0x00, 0x11, 0x02, 0x40, 0x00, 0x00, 0x70, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The request is action 2, naming the player's container with zero flags, while the local
    // accept box turns on at once.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{accept}));
    EXPECT_TRUE(trade->accepted[0]);
    // The server's action 2 carries both accept states, 0 for the player and 1 for the partner,
    // and replaces the local flags.
    send(Packet(0x6F).u8(2).u32(0x40000070).u32(0).u32(1));
    EXPECT_FALSE(trade->accepted[0]);
    EXPECT_TRUE(trade->accepted[1]);
    // The server ends it: the window closes without a request.
    send(Packet(0x6F).u8(1).u32(0x40000071));
    for (CGump* g = CGumpManager::first; g; g = g->next) EXPECT_FALSE(g->IsTradeGump());
    EXPECT_TRUE(Sent().empty());
}

}  // namespace

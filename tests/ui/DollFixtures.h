// Fixture of the paperdoll and status window tests: the mouse fixture's world with the player,
// tile data whose worn items carry animation ids, small gump art for the windows and the
// worn images, and a hue table with ramps of known colours.
#pragma once
#include <gtest/gtest.h>

#include <map>

#include "render/HueManager.h"
#include "ui/GeneralInfoUi.h"
#include "ui/MouseFixtures.h"
#include "ui/PaperdollGump.h"
#include "ui/StatusGump.h"
#include "ui/UiFixtures.h"

namespace dolltest {

using mousetest::Bytes;
using worldtest::Packet;

// Worn item tiles by their animation ids; a partial-hue shirt and a fully hued one.
enum : uint16_t {
    // These are the tile ids of the worn items. SetUp gives each one the Wearable flag and writes
    // its animation id into the tile record. kShirt and kPlainShirt share kAnimShirt and differ
    // only in the PartialHue flag.
    kShirt = 0x1517, kPlainShirt = 0x1518, kPants = 0x152E, kCloak = 0x1515, kArms = 0x1516, kRobe = 0x1F03,
    kBlade = 0x0F61, kFarAnim = 0x0F62, kBackpack = 0x0E75,
};
// SetUp installs gump art at 50000 plus each of these ids except kAnimFar, which has no art.
// kAnimCloakAlt has art, but no tile in SetUp carries it. Only kAnimShirt also has art at 60000
// plus its id.
enum : uint16_t { kAnimShirt = 500, kAnimPants = 501, kAnimCloak = 510, kAnimArms = 511, kAnimCloakAlt = 538,
                  kAnimRobe = 504, kAnimBlade = 505, kAnimFar = 0xFFF0 };

// Colours of the art, 5-5-5.
constexpr uint16_t kOwnBack = Pix::Make(2, 3, 4), kOtherBack = Pix::Make(4, 3, 2), kBody = Pix::Make(9, 9, 9);
// TwoTone paints these two colours, grey on rows 0 to 9 and red on rows 10 to 19. A test can tell
// from one row which half it is reading.
constexpr uint16_t kGreyTop = Pix::Make(16, 16, 16), kRedBottom = Pix::Make(20, 4, 4);
constexpr uint16_t kFemaleShirt = Pix::Make(3, 3, 3), kCloakGrey = Pix::Make(5, 5, 5), kArmsGrey = Pix::Make(6, 6, 6);
constexpr uint16_t kRobeGrey = Pix::Make(8, 8, 8), kBladeGrey = Pix::Make(11, 11, 11);
// These are the colours of the status bar art installed in SetUp. Each colour differs from the
// others, so a read pixel names the gump it came from.
constexpr uint16_t kBarBack = Pix::Make(6, 6, 6), kBlue = Pix::Make(4, 8, 28), kGreen = Pix::Make(4, 26, 4),
                   kYellow = Pix::Make(28, 26, 4), kPartyGrey = Pix::Make(24, 24, 24), kBarArt = Pix::Make(1, 9, 1);
// The ramp colour of hue table index `index` at grey level `level` in these tests.
constexpr uint16_t RampColour(int index, int level) {
    // Red runs 1 to 31, green is the level itself, and blue runs 0 to 30, so the levels of one
    // index never collide. For example, index 0 at level 5 gives Make((0 + 5) % 31 + 1, 5, 7),
    // which is Make(6, 5, 7).
    return uint16_t(Pix::Make((index * 3 + level) % 31 + 1, level, (index + 7) % 31));
}

// This fills every pixel of a w by h image with c.
inline fixture::Image Solid(int w, int h, uint16_t c) {
    fixture::Image img(w, h);
    for (auto& p : img.px) p = c;
    return img;
}
// Grey on the top half, red on the bottom half.
inline fixture::Image TwoTone() {
    // The image is 20 by 20. Row y is grey when y < 10 and red from row 10 on.
    fixture::Image img(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) img.at(x, y) = y < 10 ? kGreyTop : kRedBottom;
    return img;
}

// The world's hooks of the fixture with the windows' answers of the client.
struct DollHooks : mousetest::DragHooks {
    // Extended packets the world passes through are routed to the UI's sub-command table, so the
    // windows' handlers see them.
    void GeneralInfo(CClientSock& from, uint16_t sub, CPacketReader& packet) override {
        UiGeneralInfo::Dispatch(from, sub, packet);
    }
    void EquipmentChanged(CMobile& mobile) override { PaperdollWindows::EquipmentChanged(mobile); }
    // The drag fixture's handling runs first, then the status windows learn of the change.
    void StatusChanged(uint32_t serial) override {
        mousetest::DragHooks::StatusChanged(serial);
        StatusWindows::StatusChanged(serial);
    }
    // Both window lists drop what refers to the deleted object.
    void ObjectDeleted(CDynamicObj& obj) override {
        PaperdollWindows::ObjectDeleted(obj);
        StatusWindows::ObjectDeleted(obj);
    }
};

class DollTest : public mousetest::MouseTest {
protected:
    // Tile data is built and loaded before the hooks, art and packet handlers are installed. The
    // final Sent() discards whatever setup wrote to the socket.
    void SetUp() override {
        MouseTest::SetUp();
        worldtest::TileImage image;
        // The lambda writes the item's animation id into its tile record. The offset skips the
        // item section start, then whole groups of 32 records, then the group's 4-byte header,
        // then earlier records. For kShirt, 0x1517 is 5399, which gives group 168 and record 23.
        auto wear = [&](uint16_t id, uint32_t flags, uint16_t anim) {
            image.item(id, flags | TileFlag::Wearable, 1);
            const size_t at = size_t(TileData::kItemSection) + size_t(id / 32) * TileData::kItemGroup + 4 +
                              size_t(id % 32) * TileData::kItemRecord;
            // The animation id goes in little-endian, low byte first, at bytes 10 and 11 of the
            // record.
            image.bytes[at + 10] = uint8_t(anim);
            image.bytes[at + 11] = uint8_t(anim >> 8);
        };
        wear(kShirt, TileFlag::PartialHue, kAnimShirt);
        wear(kPlainShirt, 0, kAnimShirt);
        wear(kPants, 0, kAnimPants);
        wear(kCloak, 0, kAnimCloak);
        wear(kArms, 0, kAnimArms);
        wear(kRobe, 0, kAnimRobe);
        wear(kBlade, 0, kAnimBlade);
        wear(kFarAnim, 0, kAnimFar);
        // The backpack is a wearable container with no animation id written.
        image.item(kBackpack, TileFlag::Container | TileFlag::Wearable, 4);
        // Loading happens after every record is patched, so the loaded table holds the animation
        // ids.
        TileData::Load(image.bytes.data(), image.bytes.size());
        // Every hue entry gets all 32 levels from RampColour, so a test can compute the exact
        // colour a hue should produce.
        for (int index = 0; index < Hue::kEntries; ++index)
            for (int level = 0; level < 32; ++level) HueManager::MutableEntry(index).ramp[level] = RampColour(index, level);
        // TearDown puts dragHooks_ back before the base fixture tears down.
        SetWorldHooks(&dollHooks_);
        // The 50000 and 60000 sets draw the shirt in different colours. A test can therefore tell
        // which set was used for a worn item.
        uitest::InstallGumpArt({{12, Solid(20, 20, kBody)},
                                {13, Solid(20, 20, kBody)},
                                {40, Solid(109, 11, kBarBack)},
                                {41, Solid(109, 11, kPartyGrey)},
                                {2000, Solid(100, 120, kOwnBack)},
                                {2001, Solid(100, 120, kOtherBack)},
                                {2002, Solid(6, 6, kBody)},
                                {2030, Solid(30, 10, kOwnBack)},
                                {2050, Solid(150, 80, kOwnBack)},
                                {2051, Solid(150, 60, kBarArt)},
                                {2052, Solid(150, 60, kBarArt)},
                                {2053, Solid(109, 11, kBarBack)},
                                {2054, Solid(109, 11, kBlue)},
                                {2055, Solid(150, 60, kBarArt)},
                                {2056, Solid(109, 11, kGreen)},
                                {2057, Solid(109, 11, kYellow)},
                                {50000 + kAnimShirt, TwoTone()},
                                {50000 + kAnimPants, TwoTone()},
                                {50000 + kAnimCloak, Solid(20, 20, kCloakGrey)},
                                {50000 + kAnimArms, Solid(20, 20, kArmsGrey)},
                                {50000 + kAnimCloakAlt, Solid(20, 20, kCloakGrey)},
                                {50000 + kAnimRobe, Solid(20, 20, kRobeGrey)},
                                {50000 + kAnimBlade, Solid(4, 20, kBladeGrey)},
                                {60000 + kAnimShirt, Solid(20, 20, kFemaleShirt)}});
        PaperdollWindows::RegisterPackets();
        UiGeneralInfo::Clear();
        StatusWindows::RegisterPackets();
        StatusWindows::ResetParty();
        // This discards the bytes sent during setup, so a test's first Sent() sees only its own
        // traffic.
        Sent();
    }
    // The party state and the general-info table are reset on both sides of a test, so nothing
    // leaks into the next one.
    void TearDown() override {
        SetWorldHooks(&dragHooks_);
        StatusWindows::ResetParty();
        UiGeneralInfo::Clear();
        CDHDCache::shutdown();
        MouseTest::TearDown();
    }

    // Wears an item (0x2E) on a mobile.
    CDynamicObj* Wear(uint32_t serial, uint16_t graphic, int layer, uint32_t mobile, uint16_t hue = 0) {
        // The 0x2E fields are: item serial, graphic, a zero byte, layer, wearer serial and hue.
        // The item is looked up afterwards, so the result reflects what the world actually made of
        // the packet.
        send(Packet(0x2E).u32(serial).u16(graphic).u8(0).u8(uint8_t(layer)).u32(mobile).u16(hue));
        return find(serial);
    }
    // The server opens a paperdoll (0x88).
    CPaperdollGump* OpenDoll(uint32_t mobile, const std::string& title = "Wanderer") {
        // The title goes into a 60-byte field and is followed by one zero byte. The result is the
        // window registered for the mobile, which the test can check for null.
        send(Packet(0x88).u32(mobile).text(title, 60).u8(0));
        return PaperdollWindows::Find(CObjectManager::FindMobile(mobile));
    }
    static uint16_t PixelAt(const CGump& g, int frame, int x, int y) {
        // The row pitch counts pixels, not bytes, so row y starts at y * rowPitch.
        return g.FramePixels(frame)[size_t(y) * g.frames[frame].rowPitch + x];
    }
    // A figure point of the paperdoll's image.
    static uint16_t DollPixel(const CPaperdollGump& d, int x, int y) { return PixelAt(d, 0, 8 + x, 19 + y); }
    // These hooks stay installed from SetUp to TearDown.
    DollHooks dollHooks_;
};

}  // namespace dolltest

// The paperdoll window: the composed image (hue spans, layer orders, hidden layers, female
// images), the hit test by layer, the 0x88 packet, and picking worn items off it.
#include "ui/DollFixtures.h"

namespace dolltest {
namespace {

using worldtest::kPlayer;

class PaperdollTest : public DollTest {};

// The own paperdoll opens at x 640 - 100 = 540, y 0, with the own background colour at (2, 2). A
// second 0x88 for the same mobile returns the same window, restores it from minimised and takes
// the new title.
TEST_F(PaperdollTest, TheServerOpensOneWindowPerMobileWithTheTitle) {
    CPaperdollGump* doll = OpenDoll(kPlayer, "Lord Wanderer");
    ASSERT_NE(doll, nullptr);
    EXPECT_TRUE(doll->own);
    EXPECT_EQ(doll->x, 640 - 100);
    EXPECT_EQ(doll->y, 0);
    EXPECT_EQ(doll->title, "Lord Wanderer");
    EXPECT_EQ(PixelAt(*doll, 0, 2, 2), kOwnBack);
    doll->Minimize();
    // A second 0x88 restores the same window and takes the new title.
    EXPECT_EQ(OpenDoll(kPlayer, "Sir Wanderer"), doll);
    EXPECT_FALSE(doll->minimized);
    EXPECT_EQ(doll->title, "Sir Wanderer");
    // A packet cut short opens nothing; an unknown mobile neither.
    send(Packet(0x88).u32(0x999));
    Packet unknown(0x88);
    unknown.u32(0x12345).text("x", 60).u8(0);
    send(unknown);
    int dolls = 0;
    for (CGump* g = CGumpManager::first; g; g = g->next) dolls += g->IsPaperdollGump();
    EXPECT_EQ(dolls, 1);
}

// A paperdoll of another mobile uses the other background colour. Of all its button slots, only
// kStatus holds a button.
TEST_F(PaperdollTest, AnotherMobilesPaperdollHasOnlyTheStatusButton) {
    CMobile* guard = PlaceMobile(0x200, worldtest::kPlayerX + 1, worldtest::kPlayerY);
    ASSERT_NE(guard, nullptr);
    CPaperdollGump* doll = OpenDoll(0x200);
    ASSERT_NE(doll, nullptr);
    EXPECT_FALSE(doll->own);
    EXPECT_EQ(PixelAt(*doll, 0, 2, 2), kOtherBack);
    for (int i = 0; i < CPaperdollGump::kButtons; ++i)
        EXPECT_EQ(doll->buttons[i] != nullptr, i == CPaperdollGump::kStatus) << i;
}

// Hue 34 on a grey and red image: the partial-hue span recolours only the grey pixels, the
// full-hue span every pixel by its red level.
TEST_F(PaperdollTest, HuedItemsTakeThePartialOrTheFullHueSpanByTheirTileFlag) {
    // The same hue 34 is worn once on a partial-hue shirt and once on a plain one. The grey top
    // turns into ramp 33 at 16 for both. The red bottom stays as it is on the partial shirt and
    // becomes ramp 33 at 20 on the plain one.
    struct Case {
        uint16_t graphic;
        uint16_t expectedRed;
    } cases[] = {{kShirt, kRedBottom}, {kPlainShirt, RampColour(33, 20)}};
    uint32_t serial = 0x40000100;
    for (const Case& c : cases) {
        Wear(++serial, c.graphic, 5, kPlayer, 34);
        CPaperdollGump* doll = OpenDoll(kPlayer);
        ASSERT_NE(doll, nullptr);
        doll->Recompose();
        EXPECT_EQ(DollPixel(*doll, 3, 2), RampColour(33, 16)) << c.graphic;
        EXPECT_EQ(DollPixel(*doll, 3, 15), c.expectedRed) << c.graphic;
        // The window is deleted and the item removed with 0x1D before the next case, so each case
        // composes a single shirt.
        delete doll;
        send(Packet(0x1D).u32(serial));
    }
    // Without a hue the image is copied.
    Wear(++serial, kShirt, 5, kPlayer);
    CPaperdollGump* doll = OpenDoll(kPlayer);
    EXPECT_EQ(DollPixel(*doll, 3, 2), kGreyTop);
    EXPECT_EQ(DollPixel(*doll, 3, 15), kRedBottom);
    // Where no item covers the figure the body shows.
    EXPECT_EQ(DollPixel(*doll, 3, 25), kOwnBack);
}

// In the normal order, layer 19 is drawn before 13, so the cloak shows at (5, 5). Loading tile
// data that gives the cloak its alternate animation id switches the doll to the alternate order,
// and Recompose then draws the arms on top.
TEST_F(PaperdollTest, LayerNineteenGoesOverThirteenOnlyInTheAlternateOrder) {
    Wear(0x40000201, kCloak, 13, kPlayer);
    Wear(0x40000202, kArms, 19, kPlayer);
    CPaperdollGump* doll = OpenDoll(kPlayer);
    ASSERT_NE(doll, nullptr);
    EXPECT_EQ(doll->DrawOrder(), CPaperdollGump::kNormalOrder);
    EXPECT_EQ(DollPixel(*doll, 5, 5), kCloakGrey) << "normal order: 19 before 13";
    // A layer-13 item of animation 538 switches to the alternate order.
    TileData::Load(nullptr, 0);
    worldtest::TileImage image;
    image.item(kCloak, TileFlag::Wearable, 1);
    // The byte offset of an item's record: the item section start, plus one group per 32 tiles,
    // plus 4 bytes at the start of the group, plus the record index times the record size. The
    // animation id is written little-endian at bytes 10 and 11 of the record.
    const size_t at = size_t(TileData::kItemSection) + size_t(kCloak / 32) * TileData::kItemGroup + 4 +
                      size_t(kCloak % 32) * TileData::kItemRecord;
    image.bytes[at + 10] = uint8_t(kAnimCloakAlt), image.bytes[at + 11] = uint8_t(kAnimCloakAlt >> 8);
    image.item(kArms, TileFlag::Wearable, 1);
    const size_t arms = size_t(TileData::kItemSection) + size_t(kArms / 32) * TileData::kItemGroup + 4 +
                        size_t(kArms % 32) * TileData::kItemRecord;
    image.bytes[arms + 10] = uint8_t(kAnimArms), image.bytes[arms + 11] = uint8_t(kAnimArms >> 8);
    TileData::Load(image.bytes.data(), image.bytes.size());
    doll->Recompose();
    EXPECT_EQ(doll->DrawOrder(), CPaperdollGump::kAlternateOrder);
    EXPECT_EQ(DollPixel(*doll, 5, 5), kArmsGrey) << "alternate order: 19 after 15";
}

// Hit points are in window coordinates, and the figure's images start at (8, 19). A robe on layer
// 22 hides the cloak both when drawing and in LayerAt. A point left of x 8 or beyond every image
// returns -1.
TEST_F(PaperdollTest, AnItemOnLayerTwentyTwoHidesThirteenAndNineteenForDrawingAndPicking) {
    Wear(0x40000301, kCloak, 13, kPlayer);
    CPaperdollGump* doll = OpenDoll(kPlayer);
    ASSERT_NE(doll, nullptr);
    EXPECT_EQ(doll->LayerAt(8 + 5, 19 + 5, false), 13);
    Wear(0x40000302, kRobe, 22, kPlayer);
    doll->Recompose();
    EXPECT_EQ(DollPixel(*doll, 5, 5), kRobeGrey);
    EXPECT_EQ(doll->LayerAt(8 + 5, 19 + 5, false), 22);
    EXPECT_EQ(doll->LayerAt(7, 19 + 5, false), -1) << "left of the figure";
    EXPECT_EQ(doll->LayerAt(8 + 30, 19 + 5, false), -1) << "outside every image";
}

// Body 401 takes an item's female image where one exists. After the shirt is removed and pants are
// worn, the point (3, 2) shows the common image instead.
TEST_F(PaperdollTest, AFemaleBodyShowsTheFemaleImageWhereItExistsAndTheCommonOneElsewhere) {
    CMobile* lady = PlaceMobile(0x300, worldtest::kPlayerX + 1, worldtest::kPlayerY);
    ASSERT_NE(lady, nullptr);
    lady->graphic = 401;
    Wear(0x40000401, kShirt, 5, 0x300);
    CPaperdollGump* doll = OpenDoll(0x300);
    ASSERT_NE(doll, nullptr);
    EXPECT_EQ(DollPixel(*doll, 3, 2), kFemaleShirt);
    send(Packet(0x1D).u32(0x40000401));
    Wear(0x40000402, kPants, 4, 0x300);
    doll->Recompose();
    EXPECT_EQ(DollPixel(*doll, 3, 2), kGreyTop) << "no 60501 image: the 50501 one";
}

// Body 200 composes neither a figure nor the robe, so the background shows at (5, 5).
TEST_F(PaperdollTest, ABodyThatIsNoHumanShowsOnlyTheBackpack) {
    CMobile* beast = PlaceMobile(0x301, worldtest::kPlayerX + 1, worldtest::kPlayerY);
    ASSERT_NE(beast, nullptr);
    beast->graphic = 200;
    Wear(0x40000501, kRobe, 22, 0x301);
    CPaperdollGump* doll = OpenDoll(0x301);
    ASSERT_NE(doll, nullptr);
    EXPECT_EQ(DollPixel(*doll, 5, 5), kOtherBack) << "neither a body nor the robe";
}

// An item whose animation id lies past the gump index adds nothing. The body pixel stays, and
// LayerAt with true finds no layer there.
TEST_F(PaperdollTest, AnAnimationIdPastTheGumpIndexDrawsNothing) {
    Wear(0x40000601, kFarAnim, 5, kPlayer, 34);
    CPaperdollGump* doll = OpenDoll(kPlayer);
    ASSERT_NE(doll, nullptr);
    EXPECT_EQ(DollPixel(*doll, 3, 3), kBody);
    EXPECT_EQ(doll->LayerAt(8 + 3, 19 + 3, true), -1);
}

// Sent() is called first to empty the queue. The press and the 10-pixel move, followed by a frame,
// then send exactly one pick-up packet: 0x07, the big-endian item serial 0x40000701, and an amount
// of 1.
TEST_F(PaperdollTest, DraggingAWornItemOffTheOwnPaperdollPicksItUp) {
    Wear(0x40000701, kRobe, 22, kPlayer);
    CPaperdollGump* doll = OpenDoll(kPlayer);
    ASSERT_NE(doll, nullptr);
    Sent();
    const int sx = doll->x + 8 + 5, sy = doll->y + 19 + 5;
    Press(sx, sy);
    Move(sx + 10, sy + 10);
    Frame();
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{0x07, 0x40, 0x00, 0x07, 0x01, 0x00, 0x01}));
    Release(sx + 10, sy + 10);
}

// Byte 5 of the robe's tile record gives layer 22. Once the robe is picked up the layer is free,
// so hovering with it marks this doll and previews layer 22. Release sends one 0x13 packet with
// the item serial, layer 22 and four more bytes, and clears the mark.
TEST_F(PaperdollTest, AnItemDroppedOnThePaperdollIsWornOnItsFreeLayer) {
    // The robe's tile data names layer 22 (its quality byte).
    worldtest::TileImage image;
    image.item(kRobe, TileFlag::Wearable, 1);
    const size_t at = size_t(TileData::kItemSection) + size_t(kRobe / 32) * TileData::kItemGroup + 4 +
                      size_t(kRobe % 32) * TileData::kItemRecord;
    image.bytes[at + 5] = 22;
    image.bytes[at + 10] = uint8_t(kAnimRobe), image.bytes[at + 11] = uint8_t(kAnimRobe >> 8);
    TileData::Load(image.bytes.data(), image.bytes.size());
    Wear(0x40000A01, kRobe, 22, kPlayer);
    CPaperdollGump* doll = OpenDoll(kPlayer);
    ASSERT_NE(doll, nullptr);
    const int sx = doll->x + 8 + 5, sy = doll->y + 19 + 5;
    Press(sx, sy);
    Move(sx + 10, sy + 10);
    Frame();
    ASSERT_TRUE(CObjectManager::drag.active) << "picked up: the layer is free again";
    Sent();
    Move(sx + 12, sy + 12);
    Frame();
    EXPECT_EQ(PaperdollWindows::Highlighted(), doll);
    EXPECT_EQ(doll->previewLayer, 22);
    Release(sx + 12, sy + 12);
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{0x13, 0x40, 0x00, 0x0A, 0x01, 22, 0x00, 0x00, 0x01, 0x00}));
    EXPECT_EQ(PaperdollWindows::Highlighted(), nullptr);
}

// The item is removed between the press and the move. The drag that starts afterwards must find
// nothing to pick up, send nothing and leave no drag active.
TEST_F(PaperdollTest, ADragThatStartsAfterTheItemWentPicksNothingUp) {
    Wear(0x40000801, kRobe, 22, kPlayer);
    CPaperdollGump* doll = OpenDoll(kPlayer);
    ASSERT_NE(doll, nullptr);
    const int sx = doll->x + 8 + 5, sy = doll->y + 19 + 5;
    Press(sx, sy);
    send(Packet(0x1D).u32(0x40000801));
    Sent();
    Move(sx + 10, sy + 10);
    Frame();
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(CObjectManager::drag.active);
    Release(sx + 10, sy + 10);
}

// The same press, move, frame and release as on the own paperdoll, but on another mobile's window,
// and no packet goes out.
TEST_F(PaperdollTest, AnotherMobilesItemsCannotBePickedUp) {
    CMobile* guard = PlaceMobile(0x200, worldtest::kPlayerX + 1, worldtest::kPlayerY);
    ASSERT_NE(guard, nullptr);
    Wear(0x40000901, kRobe, 22, 0x200);
    CPaperdollGump* doll = OpenDoll(0x200);
    ASSERT_NE(doll, nullptr);
    Sent();
    const int sx = doll->x + 8 + 5, sy = doll->y + 19 + 5;
    Press(sx, sy);
    Move(sx + 10, sy + 10);
    Frame();
    Release(sx + 10, sy + 10);
    EXPECT_TRUE(Sent().empty());
}

// Telling the windows that the mobile was deleted closes its paperdoll, so it can no longer be
// found by that mobile.
TEST_F(PaperdollTest, TheWindowClosesWithItsMobile) {
    CMobile* guard = PlaceMobile(0x200, worldtest::kPlayerX + 1, worldtest::kPlayerY);
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(OpenDoll(0x200), nullptr);
    PaperdollWindows::ObjectDeleted(*guard);
    EXPECT_EQ(PaperdollWindows::Find(guard), nullptr);
}

}  // namespace
}  // namespace dolltest

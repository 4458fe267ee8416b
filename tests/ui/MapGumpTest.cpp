// The game area: single clicks wait for the double-click time, double clicks use, drags pick
// up past the 4-pixel threshold or after holding, the right button walks, targets are
// answered and cancelled in the target layout, and the drag gump drops by the drop rules.
#include "MouseFixtures.h"
#include "world/PathFind.h"

using namespace mousetest;

namespace {

// Tests the game-area mouse handling through the mouse fixture, which drives presses, moves,
// releases and frame time and collects each sent request. A left press on an object is held back.
// A second press within the double-click time uses the object, a lone release looks at it once
// that time has passed, and moving more than 4 pixels or holding past the time picks it up into a
// drag gump. That gump keeps the mouse capture until a drop is accepted. The tests also cover walk
// directions and cursor shapes from the cursor's offset to (320, 240), target cursors answered and
// cancelled in the 0x6C layout, and right double clicks that start pathfinding.
constexpr uint32_t kItem = 0x40000010, kBag = 0x40000020, kCoins = 0x40000030, kTableItem = 0x40000040;
constexpr uint32_t kCreature = 0x00000200;

class MapGumpTest : public MouseTest {};

// 0x6C in the target layout: id, type, cursor id, flags, serial, x, y, z, graphic.
Bytes TargetLayout(uint8_t type, uint32_t cursor, uint8_t flags, uint32_t serial, uint16_t x, uint16_t y, int16_t z,
                   uint16_t graphic) {
    // Built byte by byte in big-endian order; z is cast to 16 bits, so negative heights wrap.
    Bytes b{0x6C, type};
    for (uint8_t v : Be32(cursor)) b.push_back(v);
    b.push_back(flags);
    for (uint8_t v : Be32(serial)) b.push_back(v);
    for (uint16_t w : {x, y, uint16_t(z), graphic}) {
        b.push_back(uint8_t(w >> 8));
        b.push_back(uint8_t(w));
    }
    // 1 + 1 + 4 + 1 + 4 + 4 × 2 = 19 bytes, so a wrong size points to a slip in the helper itself.
    EXPECT_EQ(b.size(), 19u);
    return b;
}

TEST_F(MapGumpTest, TwoPressesInsideTheDoubleClickTimeUseTheObjectAndNeverLookAtIt) {
    CDynamicObj* item = PlaceItem(kItem, worldtest::kPlain, kPlayerX + 1, kPlayerY + 1);
    ASSERT_NE(item, nullptr);
    int x = 0, y = 0;
    CentreOf(item, &x, &y);
    // Confirms the object is hit at its centre before the test relies on clicks there.
    ASSERT_EQ(CObjectManager::GetObjAtScreenLoc(x, y), item);
    Press(x, y);
    Release(x, y);
    Frame(100);
    Press(x, y);
    Release(x, y);
    // A full second of frames shows that no look follows the use.
    for (int i = 0; i < 10; ++i) Frame(100);
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    // A 0x06 double click on the item's serial is the only request.
    EXPECT_EQ(sent[0], (Bytes{0x06, 0x40, 0x00, 0x00, 0x10}));
}

TEST_F(MapGumpTest, ASingleClickLooksOnlyAfterTheDoubleClickTime) {
    CDynamicObj* item = PlaceItem(kItem, worldtest::kPlain, kPlayerX + 1, kPlayerY + 1);
    int x = 0, y = 0;
    CentreOf(item, &x, &y);
    Press(x, y);
    Frame(50);
    Release(x, y);
    Frame(400);  // 450 ms after the press
    EXPECT_TRUE(Sent().empty());
    // A look needs strictly more than 500 ms and fires on the frame that passes that mark.
    Frame(50);  // 500: not more than the double-click time yet
    EXPECT_TRUE(Sent().empty());
    Frame(1);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x09, 0x40, 0x00, 0x00, 0x10}}));
    Frame(1000);
    // The look is sent only once.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MapGumpTest, MovingFivePixelsWithTheButtonHeldPicksUpWhatLayUnderThePressButFourDoNot) {
    CDynamicObj* item = PlaceItem(kItem, worldtest::kPlain, kPlayerX + 1, kPlayerY + 1);
    int x = 0, y = 0;
    CentreOf(item, &x, &y);
    Press(x, y);
    Move(x + 4, y - 4);
    Move(x - 4, y + 4);
    // Moves of 4 pixels each way, measured from the press point, stay within the threshold.
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(CDragGump::current, nullptr);
    // The object under the first press is taken even when the mouse has left it.
    Move(x + 150, y);
    // 0x07 with the serial and an amount of 1.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x07, 0x40, 0x00, 0x00, 0x10, 0x00, 0x01}}));
    ASSERT_NE(CDragGump::current, nullptr);
    EXPECT_EQ(CDragGump::current->serial, kItem);
    EXPECT_EQ(MouseManager::Capture(), CDragGump::current);
    // The release over bare space drops nothing: the item stays on the cursor.
    Release(x + 150, y);
    EXPECT_TRUE(Sent().empty());
    EXPECT_NE(CDragGump::current, nullptr);
    // The drag gump keeps the capture, so the next press can drop the item.
    EXPECT_EQ(MouseManager::Capture(), CDragGump::current);
}

TEST_F(MapGumpTest, HoldingTheButtonPastTheDoubleClickTimePicksUpWithoutAMove) {
    CDynamicObj* item = PlaceItem(kItem, worldtest::kPlain, kPlayerX + 2, kPlayerY + 2);
    int x = 0, y = 0;
    CentreOf(item, &x, &y);
    Press(x, y);
    Frame(500);
    EXPECT_TRUE(Sent().empty());
    Frame(1);
    // Picked up at 501 ms without any move.
    EXPECT_EQ(Ids(Sent()), (std::vector<uint8_t>{0x07}));
    // The release is no click but a drop on the ground two tiles from the player.
    Release(x, y);
    Frame(1000);
    // The drop gives x and y, z 0, and container 0xFFFFFFFF for the ground.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x08, 0x40, 0, 0, 0x10, 0x03, 0xEA, 0x03, 0xEA, 0, 0xFF, 0xFF, 0xFF, 0xFF}}));
    EXPECT_EQ(CDragGump::current, nullptr);
}

TEST_F(MapGumpTest, AHeavyItemHeldPastTheDoubleClickTimeIsNeitherTakenNorLookedAt) {
    CDynamicObj* item = PlaceItem(kItem, kHeavy, kPlayerX + 1, kPlayerY + 1);
    int x = 0, y = 0;
    CentreOf(item, &x, &y);
    Press(x, y);
    Frame(600);
    Release(x, y);
    Frame(600);
    // A heavy item is neither lifted by holding nor looked at by the late release.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MapGumpTest, TheDraggedItemDropsOnAMobileOrAContainerAtAnyDistanceButOnlyNearOnTheGround) {
    CDynamicObj* far = PlaceItem(kTableItem, kTable, kPlayerX + 5, kPlayerY);
    CDynamicObj* bag = PlaceItem(kBag, worldtest::kBag, kPlayerX - 5, kPlayerY);
    CMobile* creature = PlaceMobile(kCreature, kPlayerX, kPlayerY + 5);
    ASSERT_TRUE(far && bag && creature);
    int fx, fy, bx, by, cx, cy;
    CentreOf(far, &fx, &fy);
    CentreOf(bag, &bx, &by);
    CentreOf(creature, &cx, &cy);
    cy -= 20;  // inside the creature's frame, above its foot
    ASSERT_EQ(CObjectManager::GetObjAtScreenLoc(cx, cy), creature);

    auto pickUp = [&] {
        CDynamicObj* item = PlaceItem(kItem, worldtest::kPlain, kPlayerX + 1, kPlayerY + 1);
        int x = 0, y = 0;
        CentreOf(item, &x, &y);
        Press(x, y);
        Move(x + 10, y);
        // Ten pixels exceeds the 4-pixel threshold, so the pickup is sent at once.
        ASSERT_EQ(Ids(Sent()), (std::vector<uint8_t>{0x07}));
        ASSERT_NE(CDragGump::current, nullptr);
    };
    pickUp();
    Move(fx, fy);
    Release(fx, fy);  // a surface 5 tiles away: too far
    EXPECT_TRUE(Sent().empty());
    // The drop is refused and the item stays on the cursor for the next attempt.
    ASSERT_NE(CDragGump::current, nullptr);

    Move(bx, by);
    // Over the bag the drop is accepted despite the distance.
    Press(bx, by);
    Release(bx, by);  // into the bag 5 tiles away
    // Drops into a container or onto a mobile send x and y 0xFFFF, z 0 and the target's serial.
    Bytes into{0x08, 0x40, 0, 0, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    for (uint8_t v : Be32(kBag)) into.push_back(v);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{into}));
    EXPECT_EQ(CDragGump::current, nullptr);
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    // An accepted drop ends the drag, frees the capture and clears the object manager's drag
    // state.
    EXPECT_FALSE(CObjectManager::drag.active);

    pickUp();
    Move(cx, cy);
    Release(cx, cy);  // given to the creature
    Bytes give{0x08, 0x40, 0, 0, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    for (uint8_t v : Be32(kCreature)) give.push_back(v);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{give}));

    // On a surface two tiles away the item rests on its top.
    CDynamicObj* near = PlaceItem(kTableItem + 1, kTable, kPlayerX + 2, kPlayerY - 1);
    int nx, ny;
    CentreOf(near, &nx, &ny);
    pickUp();
    Move(nx, ny);
    Release(nx, ny);
    // z 6 puts the item on the surface's top rather than on the ground.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x08, 0x40, 0, 0, 0x10, 0x03, 0xEA, 0x03, 0xE7, 6, 0xFF, 0xFF, 0xFF, 0xFF}}));
}

TEST_F(MapGumpTest, DroppingAStackOnTheSameGraphicStacksIt) {
    CDynamicObj* pile = PlaceItem(kCoins, worldtest::kCoins, kPlayerX - 1, kPlayerY + 1, 0, 30);
    CDynamicObj* item = PlaceItem(kItem, worldtest::kCoins, kPlayerX + 1, kPlayerY + 1, 0, 12);
    int px, py, x, y;
    CentreOf(pile, &px, &py);
    CentreOf(item, &x, &y);
    Press(x, y);
    Move(x + 10, y);
    // Picking up a stack takes its full amount, 12.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x07, 0x40, 0, 0, 0x10, 0, 12}}));
    Move(px, py);
    Release(px, py);
    Bytes stack{0x08, 0x40, 0, 0, 0x10, 0x03, 0xE7, 0x03, 0xE9, 0};
    for (uint8_t v : Be32(kCoins)) stack.push_back(v);
    // Dropped on an item with the same graphic, the request names the pile's serial as the
    // container.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{stack}));
}

TEST_F(MapGumpTest, TheWalkDirectionIsClockwiseFromStraightUp) {
    struct Case {
        int x, y, direction;
    } cases[] = {
        {320, 100, 0}, {320, 239, 0},  // straight up
        {500, 240, 2}, {321, 240, 2},  // straight right
        {320, 400, 4}, {320, 241, 4},  // straight down
        {100, 240, 6}, {319, 240, 6},  // straight left
        {420, 140, 1}, {420, 340, 3}, {220, 340, 5}, {220, 140, 7},
    };
    // Direction 0 is up and counts clockwise in eighths, and points one pixel off the centre still
    // give a direction.
    for (const Case& c : cases) {
        MouseManager::SetPosition(c.x, c.y);
        EXPECT_EQ(MouseManager::GetWalkDirection(true), c.direction) << c.x << "," << c.y;
    }
    MouseManager::SetPosition(700, 240);
    // With true, a point this far right gives -1, while false still walks right from the same
    // point.
    EXPECT_EQ(MouseManager::GetWalkDirection(true), -1);
    EXPECT_EQ(MouseManager::GetWalkDirection(false), 2);
}

TEST_F(MapGumpTest, ACursor213PixelsRightOfTheCentreIsNearAnd214IsFar) {
    MouseManager::SetPosition(320 + 213, 240);
    // 213 pixels is the last distance counted as near.
    EXPECT_TRUE(MouseManager::IsCursorNear());
    MouseManager::SetPosition(320 + 214, 240);
    EXPECT_FALSE(MouseManager::IsCursorNear());
    // Near and far give the walking and the running arrows.
    MouseManager::SetCursorShape(MouseManager::kArrow);
    MouseManager::SetPosition(320 + 213, 240);
    MouseManager::UpdateCursorShape();
    // Near adds 8 to the arrow, and peace mode adds kPeace.
    EXPECT_EQ(MouseManager::CurrentShape(), 2 + 8 + MouseManager::kPeace);
    MouseManager::SetPosition(320 + 250, 240);
    MouseManager::UpdateCursorShape();
    EXPECT_EQ(MouseManager::CurrentShape(), 2 + MouseManager::kPeace);
    CObjectManager::player->warMode = 1;
    MouseManager::UpdateCursorShape();
    // War mode drops the kPeace part.
    EXPECT_EQ(MouseManager::CurrentShape(), 2);
}

TEST_F(MapGumpTest, ATargetRequestIsAnsweredWithTheClickedObjectInTheTargetLayout) {
    CMobile* creature = PlaceMobile(kCreature, kPlayerX + 1, kPlayerY + 1, 3);
    int x = 0, y = 0;
    CentreOf(creature, &x, &y);
    y -= 20;
    // The server's 0x6C asks for a cursor with id 0x0A0B0C0D and flags 1.
    send(worldtest::Packet(0x6C).u8(0).u32(0x0A0B0C0D).u8(1).u32(0).u16(0).u16(0).u16(0).u16(0));
    ASSERT_TRUE(Targeting::Active());
    Frame();
    Move(x, y);
    Frame();
    // Over a target object the cursor asks for the target shape.
    EXPECT_EQ(MouseManager::RequestedShape(), MouseManager::kTarget);
    Press(x, y);
    Release(x, y);  // answered at the release, without waiting
    // The answer carries the request's flags and the mobile's serial, tile, z 0 and graphic 400.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{TargetLayout(0, 0x0A0B0C0D, 1, kCreature, kPlayerX + 1, kPlayerY + 1, 0, 400)}));
    EXPECT_FALSE(Targeting::Active());
    // The answered serial becomes the last target.
    EXPECT_EQ(Targeting::Last().kind, Targeting::kSerial);
    EXPECT_EQ(Targeting::Last().serial, kCreature);
    // The press is used up: no look follows.
    Frame(1000);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MapGumpTest, CancellingATargetSendsSerialZeroAndXYFFFF) {
    Targeting::Begin(1, 0x01020304, 2);
    Targeting::Cancel();
    // Cancelling answers with serial 0, x and y 0xFFFF, and z and graphic 0.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{TargetLayout(0, 0x01020304, 2, 0, 0xFFFF, 0xFFFF, 0, 0)}));
    EXPECT_FALSE(Targeting::Active());
    EXPECT_EQ(MouseManager::RequestedShape(), MouseManager::kPointer);
}

TEST_F(MapGumpTest, ANewTargetRequestAnswersTheOldOneAsCancelledAndBadBytesCountAsZero) {
    send(worldtest::Packet(0x6C).u8(7).u32(0x11).u8(9).u32(0).u16(0).u16(0).u16(0).u16(0));
    // Type 7 and flags 9 are stored as 0.
    EXPECT_EQ(Targeting::TargetType(), 0);
    EXPECT_EQ(Targeting::TargetFlags(), 0);
    send(worldtest::Packet(0x6C).u8(1).u32(0x22).u8(1).u32(0).u16(0).u16(0).u16(0).u16(0));
    // The second request first cancels the old cursor, sending its stored flags of 0.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{TargetLayout(0, 0x11, 0, 0, 0xFFFF, 0xFFFF, 0, 0)}));
    EXPECT_TRUE(Targeting::Active());
    EXPECT_EQ(Targeting::CursorId(), 0x22u);
    EXPECT_EQ(Targeting::TargetType(), 1);
}

TEST_F(MapGumpTest, AHarmfulTargetOnAnInnocentAsksFirst) {
    CMobile* innocent = PlaceMobile(kCreature, kPlayerX + 1, kPlayerY + 1, 1);
    int x = 0, y = 0;
    CentreOf(innocent, &x, &y);
    y -= 20;
    Targeting::Begin(0, 0x33, Targeting::kHarmful);
    Press(x, y);
    Release(x, y);
    // The click sends nothing, ends the cursor and puts up a confirmation box instead.
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(Targeting::Active());
    auto* box = dynamic_cast<CYesNoGump*>(CGumpManager::modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, "This may flag you criminal!");
    box->Answer(true);
    // A yes answer sends the answer the click would have sent.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{TargetLayout(0, 0x33, 0, kCreature, kPlayerX + 1, kPlayerY + 1, 0, 400)}));
}

TEST_F(MapGumpTest, DoubleClicksOnThePlayerOpenItsPaperdollAndOnACreatureInWarModeAttack) {
    CMobile* creature = PlaceMobile(kCreature, kPlayerX + 1, kPlayerY + 1, 3);
    int cx = 0, cy = 0;
    CentreOf(creature, &cx, &cy);
    cy -= 20;
    auto doubleClick = [&](int x, int y) {
        Press(x, y);
        Release(x, y);
        Frame(50);
        Press(x, y);
        Release(x, y);
        Frame(1000);
    };
    doubleClick(cx, cy);
    // In peace mode this is a 0x06 use on the creature's serial 0x200.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x06, 0, 0, 0x02, 0x00}}));
    CObjectManager::player->warMode = 1;
    doubleClick(cx, cy);
    // In war mode the same double click sends a 0x05 attack instead.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x05, 0, 0, 0x02, 0x00}}));
    CObjectManager::player->warMode = 0;
    // The player, with its frame from the host, opens its own paperdoll (bit 31).
    CObjectManager::player->ComputeBounds();
    int px = 0, py = 0;
    CentreOf(CObjectManager::player, &px, &py);
    py -= 20;
    ASSERT_EQ(CObjectManager::GetObjAtScreenLoc(px, py), CObjectManager::player);
    doubleClick(px, py);
    // The player's serial 0x100 with bit 31 set asks for its own paperdoll.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x06, 0x80, 0, 0x01, 0x00}}));
}

TEST_F(MapGumpTest, ShiftClickOnAMobileAsksForItsVisibilityList) {
    CMobile* creature = PlaceMobile(kCreature, kPlayerX + 1, kPlayerY + 1, 3);
    int x = 0, y = 0;
    CentreOf(creature, &x, &y);
    y -= 20;
    // With shift held the click sends a request instead of a look.
    modifiers = MouseManager::kShift;
    Press(x, y);
    Release(x, y);
    Frame(501);
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string text = "vislist 512";
    // The length is 4 + 11 + 1 = 16, and the 512 in the text is kCreature, 0x200, in decimal.
    Bytes expected{0x12, 0, uint8_t(4 + text.size() + 1), 107};
    expected.insert(expected.end(), text.begin(), text.end());
    expected.push_back(0);
    EXPECT_EQ(sent[0], expected);
}

// With pathfinding on, the object under the point is the goal of a search from the player:
// here it lies next to the player, so the search's second mode finds it at once.
TEST_F(MapGumpTest, ARightDoubleClickWithoutPathfindingDoesNothingAndWithItSearches) {
    Config::AllowPathfind = false;
    MouseManager::OnRButtonDown(400, 200);
    MouseManager::OnRButtonUp(400, 200);
    MouseManager::OnRButtonDown(400, 200);
    MouseManager::OnRButtonUp(400, 200);
    // With pathfinding off the right double click shows no text.
    EXPECT_TRUE(dragHooks_.texts.empty());
    Config::AllowPathfind = true;
    MouseManager::OnRButtonDown(400, 200);
    MouseManager::OnRButtonUp(400, 200);
    MouseManager::OnRButtonDown(400, 200);
    MouseManager::OnRButtonUp(400, 200);
    // With pathfinding on the search starts and reports once.
    EXPECT_EQ(dragHooks_.texts, (std::vector<std::string>{"Pathfinding!"}));
    // Ends the walk the search began, so it does not carry into later tests.
    PathManager::EndPathWalk();
}

}  // namespace

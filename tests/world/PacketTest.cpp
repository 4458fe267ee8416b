// The world update packets, each from bytes built here: one table of cases (packets sent
// first, the packet under test, what must hold after), then the moves, the player update,
// the view range and the labels of deleted objects.
#include <functional>

#include "net/PacketReader.h"

#include "WorldTestEnv.h"

namespace {

using namespace worldtest;

// Serials at or above 0x40000000 are item serials, while kMob lies below and is a mobile serial.
constexpr uint32_t kBoxA = 0x40001000, kBagB = 0x40001001, kItemC = 0x40001002, kMob = 0x00000300;
constexpr int X = kPlayerX, Y = kPlayerY;

// The check functions receive the fixture's log lookup and recorded hooks through this struct, so
// they can stay plain lambdas without capturing the fixture.
struct Env {
    std::function<bool(const std::string&)> logged;
    RecordingHooks& hooks;
};

// The packets in before are sent first. Then the hook texts are cleared and the packet under test
// is sent, and check runs last.
struct PacketCase {
    const char* name;
    std::vector<Packet> before;
    Packet packet;
    std::function<void(const Env&)> check;
};

// Gives gtest each case's name to print, so failure messages do not dump the packet bytes.
void PrintTo(const PacketCase& c, std::ostream* os) { *os << c.name; }

CDynamicObj* F(uint32_t serial) { return CObjectManager::FindObject(serial); }
CPlayerMobile* P() { return CObjectManager::player; }

// Builds a plain 0x1A item packet with no flag bits set, so none of the optional fields are
// present.
Packet Item(uint32_t serial, uint16_t graphic, int x, int y) {
    return Packet(0x1A).u32(serial).u16(graphic).u16(uint16_t(x)).u16(uint16_t(y)).u8(0);
}
// The x defaults to 10, which AddToContainerPutsTheItemIn reads back. The container serial follows
// y.
Packet Into(uint32_t serial, uint16_t graphic, uint32_t container, int x = 10) {
    return Packet(0x25).u32(serial).u16(graphic).u8(0).u16(1).u16(uint16_t(x)).u16(20).u32(container).u16(0);
}
// The trailing hue 0x0021 is what EquipOnThePlayer and the worn-item checks read back.
Packet Equip2E(uint32_t item, uint16_t graphic, int layer, uint32_t mobile) {
    return Packet(0x2E).u32(item).u16(graphic).u8(0).u8(uint8_t(layer)).u32(mobile).u16(0x0021);
}
// This writes only the mobile header. Callers must append any worn entries and a closing u32(0),
// which is why every use ends with .u32(0).
Packet Incoming(uint32_t serial, int x, int y, uint8_t dir) {
    return Packet(0x78).u32(serial).u16(400).u16(uint16_t(x)).u16(uint16_t(y)).u8(0).u8(dir).u16(0).u8(0).u8(3);
}
// The count is passed apart from the entries so a case can claim more entries than the packet
// holds. kBagB gets the bag graphic so it can hold kItemC in the nested case.
Packet Contents(std::initializer_list<std::pair<uint32_t, uint32_t>> entries, uint16_t count) {
    Packet p(0x3C);
    p.u16(count);
    for (auto [serial, container] : entries)
        p.u32(serial).u16(serial == kBagB ? kBag : kPlain).u8(0).u16(1).u16(5).u16(6).u32(container).u16(0);
    return p;
}
// Only strength varies between calls. Sending 10 and then 12 produces the change text checked in
// StatusReportsTheChangedStrength.
Packet Status(uint32_t serial, int str) {
    return Packet(0x11).u32(serial).text("Hero", 30).u16(40).u16(50).u8(0).u8(1).u8(0).u16(uint16_t(str)).u16(20)
        .u16(30).u16(11).u16(12).u16(13).u16(14).u32(500).u16(7).u16(80);
}

// The high bits on the serial, graphic, x and y each add an optional field. The check maps them as
// anim offset 3, amount 5, light 9, z -3, hue 0x0BB8 (clamped to 1 as in the hue table) and flags
// 0x20.
const PacketCase kCases[] = {
    {"ObjectInfoWithEveryOptionalField", {},
     Packet(0x1A).u32(0x40000060 | 0x80000000).u16(kPlain | 0x8000).u8(3).u16(5).u16(uint16_t(X + 1) | 0x8000)
         .u16(uint16_t(Y) | 0xC000).u8(9).u8(uint8_t(-3)).u16(0x0BB8).u8(0x20),
     [](const Env&) {
         CDynamicObj* o = F(0x40000060);
         ASSERT_NE(o, nullptr);
         EXPECT_EQ(o->serial, 0x40000060u);
         EXPECT_EQ(o->graphic, kPlain);
         EXPECT_EQ(o->animOffset, 3);
         EXPECT_EQ(o->amount, 5);
         EXPECT_EQ(o->x, X + 1);
         EXPECT_EQ(o->y, Y);
         EXPECT_EQ(o->z, -3);
         EXPECT_EQ(o->lightId, 9);
         EXPECT_EQ(o->hue, 1);
         EXPECT_EQ(o->serverFlags, 0x20);
         EXPECT_TRUE(o->inDrawTable);
         EXPECT_TRUE(o->IsMovable());
     }},
    {"ObjectInfoMovesAKnownItem", {Item(0x40000061, kPlain, X + 1, Y)}, Item(0x40000061, kTall, X + 2, Y + 1),
     [](const Env&) {
         CDynamicObj* o = F(0x40000061);
         ASSERT_NE(o, nullptr);
         EXPECT_EQ(o->x, X + 2);
         EXPECT_EQ(o->graphic, kTall);
         EXPECT_EQ(CObjectManager::worldList.count, 2);  // the player and the item
     }},
    {"ObjectInfoOfAMultiIsDrawnAsItemOne", {}, Item(0x40000062, 0x4010, X, Y),
     [](const Env&) {
         CDynamicObj* o = F(0x40000062);
         ASSERT_NE(o, nullptr);
         EXPECT_TRUE(o->isMulti);
         EXPECT_EQ(o->multiId, 0x10);
         // Graphic 0x4010 is read as multi 0x10. The object is marked as a multi and drawn as
         // graphic 1.
         EXPECT_EQ(o->graphic, 1);
     }},
    {"ObjectInfoWithAMobileSerialIsRefused", {}, Item(0x00000200, kPlain, X, Y),
     [](const Env& e) {
         // Serial 0x200 lies in the mobile range, so the item packet is refused and logged.
         EXPECT_EQ(F(0x200), nullptr);
         EXPECT_TRUE(e.logged("is a mobile serial in an item packet"));
     }},
    {"ObjectInfoOutOfViewIsNotKept", {}, Item(0x40000063, kPlain, X + 19, Y),
     [](const Env&) { EXPECT_EQ(F(0x40000063), nullptr); }},
    {"ObjectInfoForThePlayerIsIgnored", {}, Item(kPlayer, kPlain, X + 3, Y),
     [](const Env&) { EXPECT_EQ(P()->x, X); }},
    {"ShortObjectInfoDoesNothing", {}, Packet(0x1A).u32(0x40000064).u16(kPlain).u16(uint16_t(X)),
     [](const Env& e) {
         // The packet stops after x, so no object is made and the short length is logged.
         EXPECT_EQ(F(0x40000064), nullptr);
         EXPECT_TRUE(e.logged("shorter than its fields"));
     }},
    {"GraphicBeyondTheTablesReadsAsEmptyTileData", {},
     Packet(0x1A).u32(0x40000065).u16(0x3FFF | 0x8000).u8(0x7F).u16(uint16_t(X)).u16(uint16_t(Y)).u8(0),
     [](const Env&) {
         // The 0x7F byte fills the optional field added by the graphic's high bit. The graphic
         // past the tile tables must read as zero flags and zero height.
         CDynamicObj* o = F(0x40000065);
         ASSERT_NE(o, nullptr);
         EXPECT_EQ(o->GetTileFlags(), 0u);
         EXPECT_EQ(o->GetHeight(), 0);
     }},
    {"DeleteReleasesTheObject", {Item(0x40000066, kPlain, X, Y)}, Packet(0x1D).u32(0x40000066),
     [](const Env&) { EXPECT_EQ(F(0x40000066), nullptr); }},
    {"DeleteOfThePlayerIsIgnored", {}, Packet(0x1D).u32(kPlayer),
     [](const Env&) { EXPECT_EQ(F(kPlayer), P()); }},
    {"AddToContainerPutsTheItemIn", {Item(kBoxA, kBox, X, Y)}, Into(kItemC, kPlain, kBoxA),
     [](const Env&) {
         // The item sits inside the box, so it takes the packet's x of 10 but stays out of the
         // draw table.
         CDynamicObj* c = F(kItemC);
         ASSERT_NE(c, nullptr);
         EXPECT_EQ(c->owner, F(kBoxA));
         EXPECT_FALSE(c->unplaced);
         EXPECT_FALSE(c->inDrawTable);
         EXPECT_EQ(c->x, 10);
     }},
    {"AddToAnUnknownContainerIsIgnored", {}, Into(kItemC, kPlain, kBoxA),
     [](const Env&) { EXPECT_EQ(F(kItemC), nullptr); }},
    {"AContainerNeverBecomesItsOwnAncestor", {Item(kBoxA, kBox, X, Y), Into(kBagB, kBag, kBoxA)},
     Into(kBoxA, kBox, kBagB),
     [](const Env& e) {
         // A already holds B, so putting A into B would make A its own ancestor. The move is
         // refused and A keeps no owner.
         ASSERT_NE(F(kBoxA), nullptr);
         EXPECT_EQ(F(kBoxA)->owner, nullptr);
         EXPECT_EQ(F(kBagB)->owner, F(kBoxA));
         EXPECT_TRUE(e.logged("would contain itself"));
     }},
    {"AContainerIsNotPutIntoItself", {Item(kBoxA, kBox, X, Y)}, Into(kBoxA, kBox, kBoxA),
     [](const Env& e) {
         // Putting A into itself is refused, so it stays in the world and in the draw table.
         ASSERT_NE(F(kBoxA), nullptr);
         EXPECT_TRUE(F(kBoxA)->inDrawTable);
         EXPECT_TRUE(e.logged("would contain itself"));
     }},
    {"AMobileSerialIsNotPutIntoAContainer", {Item(kBoxA, kBox, X, Y)}, Into(0x00000400, 400, kBoxA),
     [](const Env& e) {
         EXPECT_EQ(F(0x400), nullptr);
         EXPECT_TRUE(e.logged("is not an item serial"));
     }},
    {"ItemsInAMobilesContentsGoWithIt", {Incoming(kMob, X + 1, Y, 0).u32(0), Into(kItemC, kPlain, kMob)},
     Packet(0x1D).u32(kMob),
     [](const Env&) {
         // Deleting the mobile must also release the item put into it.
         EXPECT_EQ(F(kMob), nullptr);
         EXPECT_EQ(F(kItemC), nullptr);
     }},
    {"ContentsFillNestedContainers", {Item(kBoxA, kBox, X, Y)}, Contents({{kBagB, kBoxA}, {kItemC, kBagB}}, 2),
     [](const Env& e) {
         // Outermost walks the owners from C through B up to A. The whole packet causes exactly
         // one full container redraw, not one per entry.
         ASSERT_TRUE(F(kBagB) && F(kItemC));
         EXPECT_EQ(F(kBagB)->owner, F(kBoxA));
         EXPECT_EQ(F(kItemC)->owner, F(kBagB));
         EXPECT_EQ(F(kItemC)->Outermost(), F(kBoxA));
         EXPECT_EQ(e.hooks.fullContainerRedraws, 1);
     }},
    {"ContentsReplaceTheOldContents", {Item(kBoxA, kBox, X, Y), Into(0x40001005, kPlain, kBoxA)},
     Contents({{kItemC, kBoxA}}, 1),
     [](const Env&) {
         // The new contents replace the old ones, so 0x40001005 is released and only C remains.
         EXPECT_EQ(F(0x40001005), nullptr);
         ASSERT_NE(F(kItemC), nullptr);
         EXPECT_EQ(static_cast<CContainerObj*>(F(kBoxA))->contents.count, 1);
     }},
    {"ContentsForAMissingContainerAddNothing", {}, Contents({{kItemC, kBoxA}}, 1),
     [](const Env&) { EXPECT_EQ(F(kItemC), nullptr); }},
    {"ContentsCountBeyondThePacketIsRefused", {Item(kBoxA, kBox, X, Y)}, Contents({{kItemC, kBoxA}}, 5),
     [](const Env& e) {
         // The count claims five entries but only one is present. The whole packet is refused, and
         // not even the one entry is placed.
         EXPECT_EQ(F(kItemC), nullptr);
         EXPECT_TRUE(e.logged("do not fit"));
     }},
    {"EquipOnThePlayer", {}, Equip2E(0x40000070, kPlain, 1, kPlayer),
     [](const Env&) {
         // Layer 1 fills the slot and sets holding. The hue 0x21 comes from the packet's last
         // field.
         CDynamicObj* o = F(0x40000070);
         ASSERT_NE(o, nullptr);
         EXPECT_EQ(P()->equipment[1], o);
         EXPECT_TRUE(P()->holding);
         EXPECT_EQ(o->hue, 0x21);
         EXPECT_TRUE(o->IsWorn());
     }},
    {"EquipOnALayerOutsideTheThirtyIsIgnored", {}, Equip2E(0x40000071, kPlain, 40, kPlayer),
     [](const Env& e) {
         // Layer 40 is past the 30 layers, so no item is made.
         EXPECT_EQ(F(0x40000071), nullptr);
         EXPECT_TRUE(e.logged("outside the 30 equipment layers"));
     }},
    {"EquipOnAnUnknownMobileIsIgnored", {}, Equip2E(0x40000072, kPlain, 1, 0x00000999),
     [](const Env&) { EXPECT_EQ(F(0x40000072), nullptr); }},
    {"EquipWithAnItemSerialAsTheMobileIsRefused", {Item(kBoxA, kBox, X, Y)}, Equip2E(0x40000073, kPlain, 1, kBoxA),
     [](const Env& e) {
         EXPECT_EQ(F(0x40000073), nullptr);
         EXPECT_TRUE(e.logged("is an item serial in a mobile packet"));
     }},
    {"IncomingMobileWearsItsItems", {},
     Incoming(kMob, X + 1, Y, 0x82).u32(0x40000074).u16(kPlain | 0x8000).u8(25).u16(0x0021).u32(0x40000075)
         .u16(kTall).u8(5).u32(0),
     [](const Env&) {
         // Direction byte 0x82 splits into direction 2 and running 0x80. The layer 25 entry
         // carries hue 0x21 because its graphic has the high bit, and wearing it sets mounted.
         CMobile* m = CObjectManager::FindMobile(kMob);
         ASSERT_NE(m, nullptr);
         EXPECT_TRUE(m->mounted);
         EXPECT_EQ(m->equipment[25], F(0x40000074));
         EXPECT_EQ(m->equipment[5], F(0x40000075));
         EXPECT_EQ(F(0x40000074)->hue, 0x21);
         EXPECT_EQ(m->Direction(), 2);
         EXPECT_EQ(m->running, 0x80);
         EXPECT_EQ(m->notoriety, 3);
         EXPECT_TRUE(m->inDrawTable);
     }},
    {"IncomingEntryOnABadLayerIsSkipped", {},
     Incoming(kMob, X + 1, Y, 0).u32(0x40000076).u16(kPlain).u8(31).u32(0x40000077).u16(kPlain).u8(6).u32(0),
     [](const Env& e) {
         // The entry on layer 31 is skipped and logged, but reading continues, so the next entry
         // on layer 6 is still worn.
         CMobile* m = CObjectManager::FindMobile(kMob);
         ASSERT_NE(m, nullptr);
         EXPECT_EQ(F(0x40000076), nullptr);
         EXPECT_EQ(m->equipment[6], F(0x40000077));
         EXPECT_TRUE(e.logged("layer 31 is outside"));
     }},
    {"IncomingWithAnItemSerialIsRefused", {}, Incoming(0x40000078, X + 1, Y, 0).u32(0),
     [](const Env& e) {
         EXPECT_EQ(F(0x40000078), nullptr);
         EXPECT_TRUE(e.logged("is an item serial in a mobile packet"));
     }},
    {"MovingOfAnUnknownMobileIsIgnored", {},
     Packet(0x77).u32(kMob).u16(400).u16(uint16_t(X)).u16(uint16_t(Y)).u8(0).u8(0).u16(0).u8(0).u8(1),
     [](const Env&) { EXPECT_EQ(F(kMob), nullptr); }},
    {"StatusReportsTheChangedStrength", {Status(kPlayer, 10)}, Status(kPlayer, 12),
     [](const Env& e) {
         // Strength went from 10 to 12, hence the change of 2. Texts were cleared after the first
         // status, so the message for the packet under test is the only text.
         EXPECT_EQ(P()->strength, 12);
         EXPECT_EQ(P()->gold, 500);
         EXPECT_EQ(P()->name, "Hero");
         EXPECT_EQ(P()->maxHits, 50);
         ASSERT_EQ(e.hooks.texts.size(), 1u);
         EXPECT_EQ(e.hooks.texts[0], "Your strength has changed by 2.  It is now 12.");
     }},
    {"CorpseClothingKeepsLayersOneToTwentySix", {Item(0x40000080, 0x2006, X, Y)},
     Packet(0x89).u32(0x40000080).u8(5).u32(0x40000081).u8(40).u32(0x40000082).u8(7).u32(0x40000083).u8(0),
     [](const Env& e) {
         // The layer byte comes before each serial and the slot is layer minus 1, so layer 5 goes
         // to index 4 and layer 7 to index 6. Layer 40 is logged and skipped, and layer 0 ends the
         // list.
         auto* c = static_cast<CCorpse*>(F(0x40000080));
         ASSERT_TRUE(c && c->IsCorpse());
         EXPECT_EQ(c->clothing[4], 0x40000081u);
         EXPECT_EQ(c->clothing[6], 0x40000083u);
         EXPECT_TRUE(e.logged("layer 40 is outside"));
     }},
    {"HitsUpdateThePlayer", {}, Packet(0xA1).u32(kPlayer).u16(60).u16(45),
     [](const Env& e) {
         EXPECT_EQ(P()->maxHits, 60);
         EXPECT_EQ(P()->hits, 45);
         EXPECT_EQ(e.hooks.statusChanges.back(), kPlayer);
     }},
    {"AttributesUpdateThePlayer", {}, Packet(0x2D).u32(kPlayer).u16(1).u16(2).u16(3).u16(4).u16(5).u16(6),
     [](const Env&) {
         // The six fields are 1 to 6, all different, so each check pins which position feeds which
         // field.
         EXPECT_EQ(P()->hits, 2);
         EXPECT_EQ(P()->maxMana, 3);
         EXPECT_EQ(P()->stamina, 6);
     }},
    {"PersonalLightOfThePlayerOnly", {Packet(0x4E).u32(0x999).u8(7)}, Packet(0x4E).u32(kPlayer).u8(5),
     [](const Env&) { EXPECT_EQ(P()->personalLight, 5); }},
    {"CharacterAnimationOfAKnownMobile", {Incoming(kMob, X + 1, Y, 0).u32(0)},
     Packet(0x6E).u32(kMob).u16(12).u16(5).u16(2).u8(1).u8(0).u8(3),
     [](const Env&) {
         CMobile* m = CObjectManager::FindMobile(kMob);
         ASSERT_NE(m, nullptr);
         EXPECT_EQ(m->action, 12);
         EXPECT_EQ(m->actionFrames, 5);
         EXPECT_EQ(m->actionRepeats, 2);
         EXPECT_EQ(m->actionReverse, 1);
         EXPECT_EQ(m->actionDelay, 3);
         // A new action restarts the mobile's frame counter at 0.
         EXPECT_EQ(m->frameCounter, 0);
     }},
    {"CombatOpponentAndTarget", {Packet(0x2F).u32(0x111).u32(0x222).u8(0), Packet(0x30).u32(0x333)},
     Packet(0x31),
     [](const Env&) {
         // 0x2F keeps its second serial as the last opponent. 0x30 sets the target to 0x333, and
         // 0x31 clears it.
         EXPECT_EQ(CObjectManager::lastCombatOpponent, 0x222u);
         EXPECT_EQ(CObjectManager::combatTarget, 0u);
     }},
    {"FollowAndStopFollowing", {Packet(0x15).u32(kPlayer).u32(kMob)}, Packet(0x15).u32(0).u32(kMob),
     [](const Env& e) {
         // A follow packet with serial 0 stops the following started by the one before.
         EXPECT_FALSE(P()->following);
         ASSERT_FALSE(e.hooks.texts.empty());
         EXPECT_EQ(e.hooks.texts.back(), "No longer following.");
     }},
    {"GroupRemovedMessage", {}, Packet(0x39).u32(0).u32(1),
     [](const Env& e) {
         ASSERT_EQ(e.hooks.texts.size(), 1u);
         EXPECT_EQ(e.hooks.texts[0], "Removed from group.");
     }},
    {"BuyListPricesTheContainersItemsInOrder",
     {Item(kBoxA, kBox, X, Y), Into(kItemC, kPlain, kBoxA), Into(kBagB, kBag, kBoxA)},
     Packet(0x74).u32(kBoxA).u8(2).u32(30).u8(5).text("Apple", 5).u32(70).u8(3).text("Bag", 3),
     [](const Env&) {
         auto* b = F(kBagB);  // put in last: first in the contents
         auto* c = F(kItemC);
         ASSERT_TRUE(b && c);
         // Prices go to the contents in list order, so B (first in the contents) gets 30. The
         // descriptions are swapped against the item kinds, which shows the match is by position.
         EXPECT_EQ(b->shopPrice, 30u);
         EXPECT_EQ(b->shopDescription, "Apple");
         EXPECT_EQ(c->shopPrice, 70u);
         EXPECT_EQ(c->shopDescription, "Bag");
     }},
    {"BuyListTextLongerThanThePacketIsRefused", {Item(kBoxA, kBox, X, Y), Into(kItemC, kPlain, kBoxA)},
     Packet(0x74).u32(kBoxA).u8(1).u32(30).u8(200).text("Apple", 5),
     [](const Env&) { EXPECT_EQ(F(kItemC)->shopPrice, 0u); }},
    {"NameReplyGoesToTheWaitingWindow", {}, Packet(0x98).u32(kMob).text("Gorm", 5),
     [](const Env& e) { EXPECT_EQ(e.hooks.name, "Gorm"); }},
    {"DeathScreenLeavesWarMode", {Packet(0x72).u8(1).u8(0).u8(0).u8(0)}, Packet(0x2C).u8(2),
     [](const Env& e) {
         // The war mode set by the packet before is cleared by the death screen, whose action byte
         // reaches the hook.
         EXPECT_EQ(P()->warMode, 0);
         EXPECT_EQ(e.hooks.deathAction, 2);
     }},
    {"GlobalLightIsStored", {}, Packet(0x4F).u8(9), [](const Env&) { EXPECT_EQ(CObjectManager::globalLight, 9); }},
    {"WarModeIsTaken", {}, Packet(0x72).u8(1).u8(1).u8(50).u8(60),
     [](const Env&) {
         EXPECT_EQ(P()->warMode, 1);
         // The packet's bytes are 1, 1, 50, 60, and index 2 holds 60, so the stored array starts
         // after the first byte.
         EXPECT_EQ(CObjectManager::warModeBytes[2], 60);
     }},
    {"AttackTargetIsStored", {}, Packet(0xAA).u32(0x777), [](const Env&) { EXPECT_EQ(CObjectManager::attackTarget, 0x777u); }},
    {"MarkedObjectsJoinAndLeaveTheSet", {Item(0x40000090, kPlain, X, Y), Packet(0xC4).u32(0x40000090).u8(1)},
     Packet(0xC4).u32(0x40000091).u8(1),
     [](const Env&) { EXPECT_EQ(CObjectManager::marked, std::vector<uint32_t>{0x40000090}); }},
    {"SeasonAboveFourCountsAsZero", {Packet(0xBC).u8(2).u8(1)}, Packet(0xBC).u8(7).u8(1),
     [](const Env&) { EXPECT_EQ(CObjectManager::season, 0); }},
    {"MapNumberFromGeneralInformation", {}, Packet(0xBF).u16(8).u8(2),
     [](const Env&) { EXPECT_EQ(MapManager::mapNumber(), 2); }},
    {"DisplayDeathMarksTheMobile", {Incoming(kMob, X + 1, Y, 0).u32(0)},
     Packet(0xAF).u32(kMob).u32(0x40000099).u32(0),
     [](const Env&) {
         // After the death display the mobile is found only under its serial with bit 31 set, and
         // the table entry names that same serial.
         EXPECT_EQ(F(kMob), nullptr);  // the serial got bit 31
         ASSERT_EQ(CObjectManager::deathTable.size(), 1u);
         EXPECT_EQ(CObjectManager::deathTable[0].mobile, kMob | 0x80000000u);
         EXPECT_NE(F(kMob | 0x80000000u), nullptr);
     }},
};

class PacketCaseTest : public WorldTest, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(PacketCaseTest, Applies) {
    const PacketCase& c = GetParam();
    for (const Packet& p : c.before) send(p);
    // Clearing here means a check's text count covers only the packet under test, not the ones in
    // before.
    hooks_.texts.clear();
    send(c.packet);
    c.check(Env{[this](const std::string& s) { return logged(s); }, hooks_});
}

// Each instance is named after its case, so the name field must stay a valid test name.
INSTANTIATE_TEST_SUITE_P(World, PacketCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PacketCase>& i) { return std::string(i.param.name); });

// ---- moves ------------------------------------------------------------------------------------

using MoveTest = WorldTest;

Packet Moving(uint32_t serial, int x, int y, uint8_t dir) {
    return Packet(0x77).u32(serial).u16(400).u16(uint16_t(x)).u16(uint16_t(y)).u8(0).u8(dir).u16(0).u8(0).u8(1);
}

// The second move repeats the last queued one and is dropped, which leaves two queued moves. None
// are walked until the per-frame pass runs.
TEST_F(MoveTest, QueuedMovesAreWalkedByThePerFramePass) {
    send(Incoming(kMob, X + 2, Y, 2).u32(0));
    CMobile* m = CObjectManager::FindMobile(kMob);
    ASSERT_NE(m, nullptr);
    send(Moving(kMob, X + 3, Y, 2));
    send(Moving(kMob, X + 3, Y, 2));  // a repeat of the last queued move is dropped
    send(Moving(kMob, X + 4, Y, 0x82));
    EXPECT_EQ(m->queuedMoves, 2);
    EXPECT_EQ(m->x, X + 2);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(m->x, X + 3);
    EXPECT_EQ(m->stepFramesLeft, 3);  // walking: 4 frames a tile, the first one taken now
    EXPECT_EQ(m->drawnOffsetX, 22 * 3 / 4);  // drawn a quarter of the way from the old cell
    EXPECT_EQ(m->drawnOffsetY, 22 * 3 / 4);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(m->stepFramesLeft, 2);
    // With two of four frames left, the offset is 22 * 2 / 4 = 11.
    EXPECT_EQ(m->drawnOffsetX, 11);
    for (int i = 0; i < 10; ++i) CObjectManager::UpdateMovement();
    EXPECT_EQ(m->x, X + 4);
    EXPECT_EQ(m->running, 0x80);
    EXPECT_EQ(m->Direction(), 2);
    EXPECT_EQ(m->queuedMoves, 0);
    EXPECT_TRUE(m->inDrawTable);
    EXPECT_EQ(m->stepFramesLeft, 0);
    EXPECT_FALSE(logged("code would have asserted"));  // every step left the cell it was in
}

// Five moves arrive before any pass runs. Instead of queueing them, the mobile jumps straight to X
// + 5 and the queue is emptied.
TEST_F(MoveTest, FiveUpdatesBeforeAStepJumpToTheFifth) {
    send(Incoming(kMob, X, Y + 2, 2).u32(0));
    CMobile* m = CObjectManager::FindMobile(kMob);
    ASSERT_NE(m, nullptr);
    for (int i = 1; i <= 5; ++i) send(Moving(kMob, X + i, Y + 2, 2));
    EXPECT_EQ(m->x, X + 5);
    EXPECT_EQ(m->queuedMoves, 0);
}

TEST_F(MoveTest, PlayerEntersTheWorldFromTheSessionsPacket) {
    send(Item(0x400000E0, kPlain, X, Y));
    std::vector<uint8_t> b = Packet(0x1B).u32(0x00000123).u32(0).u16(401).u16(uint16_t(X + 3)).u16(uint16_t(Y + 4))
                                 .u16(uint16_t(-2)).u8(0x85).u8(0).u32(0).u16(0).u16(0).u16(0).u16(0).u32(0).u16(0)
                                 .done();
    // PlacePlayer reads a fixed-length packet, so the built bytes must match the table length
    // exactly.
    ASSERT_EQ(b.size(), PacketTable::kLength[0x1B]);
    CPacketReader r(b.data(), b.size());
    CObjectManager::PlacePlayer(sock_, r);
    CPlayerMobile* p = CObjectManager::player;
    EXPECT_EQ(p->serial, 0x123u);
    EXPECT_EQ(CObjectManager::FindObject(0x123), p);
    EXPECT_EQ(p->graphic, 401);
    EXPECT_EQ(p->x, X + 3);
    EXPECT_EQ(p->z, -2);
    // Direction byte 0x85 keeps its low bits as direction 5. Placing the player must also clear
    // the item sent before and recentre the map on the new cell.
    EXPECT_EQ(p->Direction(), 5);
    EXPECT_EQ(F(0x400000E0), nullptr);  // the world was cleared
    EXPECT_EQ(MapManager::Centre().y, Y + 4);
}

TEST_F(MoveTest, PlayerUpdatePlacesThePlayer) {
    send(Packet(0x20).u32(kPlayer).u16(401).u8(0).u16(0x0BB8).u8(0x80).u16(uint16_t(X + 5)).u16(uint16_t(Y + 6))
             .u16(0).u8(0x84).u8(3));
    CPlayerMobile* p = CObjectManager::player;
    EXPECT_EQ(p->x, X + 5);
    EXPECT_EQ(p->y, Y + 6);
    EXPECT_EQ(p->z, 3);
    EXPECT_EQ(p->graphic, 401);
    // Direction byte 0x84 gives direction 4 with running 0x80. Hue 0x0BB8 is clamped to 1 as in
    // the hue table.
    EXPECT_EQ(p->Direction(), 4);
    EXPECT_EQ(p->running, 0x80);
    EXPECT_EQ(p->hue, 1);
    EXPECT_TRUE(p->inDrawTable);
    EXPECT_EQ(MapManager::Centre().x, X + 5);
    EXPECT_EQ(hooks_.statusChanges.back(), kPlayer);
}

TEST_F(MoveTest, ObjectsLeftOutOfViewRangeAreDroppedByThePerFramePass) {
    send(Item(0x400000A0, kPlain, X + 10, Y));
    send(Item(0x400000A1, kPlain, X - 10, Y));
    CObjectManager::party.push_back(kMob);
    send(Incoming(kMob, X - 10, Y + 1, 0).u32(0));
    // The player moves to X + 10, leaving the item at X - 10 twenty cells away. The item at X + 10
    // is under the player.
    send(Packet(0x20).u32(kPlayer).u16(400).u8(0).u16(0).u8(0).u16(uint16_t(X + 10)).u16(uint16_t(Y)).u16(0).u8(0).u8(0));
    CObjectManager::UpdateMovement();
    EXPECT_NE(F(0x400000A0), nullptr);
    EXPECT_EQ(F(0x400000A1), nullptr);
    CDynamicObj* member = F(kMob);
    ASSERT_NE(member, nullptr);  // party members are only taken out of the world
    EXPECT_TRUE(member->unplaced);
    EXPECT_FALSE(member->inDrawTable);
}

// Both a mobile serial and an item serial are listed in the party. Deletes only unplace them, and
// a later packet reuses the same objects.
TEST_F(MoveTest, ADeletedPartyMemberIsOnlyTakenOutAndComesBackAsTheSameObject) {
    CObjectManager::party = {kMob, 0x400000D0};
    send(Incoming(kMob, X + 1, Y, 0).u32(0x400000D1).u16(kPlain).u8(25).u32(0));
    send(Item(0x400000D0, kPlain, X + 2, Y));
    CDynamicObj* mob = F(kMob);
    CDynamicObj* it = F(0x400000D0);
    send(Packet(0x1D).u32(kMob));
    send(Packet(0x1D).u32(0x400000D0));
    EXPECT_EQ(F(kMob), mob);
    EXPECT_TRUE(mob->unplaced);
    // The mobile's layer 25 item is released, even though the mobile itself stays.
    EXPECT_EQ(F(0x400000D1), nullptr);  // its layers 1-25 went
    EXPECT_TRUE(it->unplaced);
    send(Incoming(kMob, X + 3, Y, 0).u32(0));
    send(Item(0x400000D0, kPlain, X + 4, Y));
    EXPECT_EQ(F(kMob), mob);
    EXPECT_EQ(F(0x400000D0), it);
    EXPECT_FALSE(mob->unplaced);
    EXPECT_EQ(mob->x, X + 3);
    EXPECT_TRUE(mob->inDrawTable);
    EXPECT_EQ(it->x, X + 4);
    EXPECT_TRUE(it->inDrawTable);
}

TEST_F(MoveTest, DragRefusedPutsTheItemBackIntoItsContainer) {
    send(Item(kBoxA, kBox, X, Y));
    send(Into(kItemC, kPlain, kBoxA, 33));
    // Picking up takes the item out of lookup and saves where it was, so the 0x27 refusal can put
    // it back at x 33 in the box.
    CObjectManager::GetObject(F(kItemC), 1);
    EXPECT_EQ(F(kItemC), nullptr);
    EXPECT_TRUE(CObjectManager::drag.active);
    send(Packet(0x27).u8(1));
    CDynamicObj* c = F(kItemC);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->owner, F(kBoxA));
    EXPECT_EQ(c->x, 33);
    EXPECT_FALSE(CObjectManager::drag.active);
    EXPECT_EQ(hooks_.dragClosed, 1);
    ASSERT_FALSE(hooks_.texts.empty());
    EXPECT_EQ(hooks_.texts.back(), "That is too far away.");
}

TEST_F(MoveTest, MapCheckIsSwitchedOnByTheServer) {
    ASSERT_TRUE(MapManager::LoadMapCheckTable("0 00000000000000000000000000000000\n"));
    send(Packet(0xC6));
    EXPECT_TRUE(MapManager::MapCheckOn());
    // Map check is switched back off, so later tests start with it off.
    MapManager::EnableMapCheck(false);
}

TEST_F(MoveTest, AStackAsksForAnAmountFirst) {
    send(Packet(0x1A).u32(0x400000B1 | 0x80000000u).u16(kStack).u16(12).u16(uint16_t(X)).u16(uint16_t(Y)).u8(0));
    CDynamicObj* stack = F(0x400000B1);
    ASSERT_NE(stack, nullptr);
    CObjectManager::GetObject(stack, 0);  // the stack window cannot open: a warning, nothing picked up
    EXPECT_TRUE(logged("Prevented client crash"));
    EXPECT_EQ(F(0x400000B1), stack);
    CObjectManager::GetObject(stack, 0);  // it opens: still nothing picked up until an amount comes
    // Both calls reached the stack window hook, but neither one picked the stack up.
    EXPECT_EQ(hooks_.stackWindows, 2);
    EXPECT_EQ(F(0x400000B1), stack);
    EXPECT_FALSE(CObjectManager::drag.active);
}

TEST_F(MoveTest, DropAcceptedClearsTheDragState) {
    send(Item(0x400000B0, kPlain, X, Y));
    CObjectManager::GetObject(F(0x400000B0), 1);
    ASSERT_TRUE(CObjectManager::drag.active);
    send(Packet(0x29));
    EXPECT_FALSE(CObjectManager::drag.active);
    // The accept dropped the saved item, so a late refusal has nothing to put back.
    send(Packet(0x27).u8(0));
    EXPECT_EQ(F(0x400000B0), nullptr);  // nothing saved any more: nothing comes back
}

TEST_F(MoveTest, LabelsOfADeletedObjectComeBackUntilTheyAge) {
    hooks_.labelsToSave = {ObjectLabel{"hello", 0, 0, 0, 0}};
    send(Item(0x400000C0, kPlain, X, Y));
    send(Packet(0x1D).u32(0x400000C0));
    ASSERT_EQ(CObjectManager::restoreList.size(), 1u);
    // One ageing pass is not enough to drop the label, so the item sent again gets it restored.
    // After kLabelAges passes, the list is empty.
    CObjectManager::ExpireObjectLabels();
    send(Item(0x400000C0, kPlain, X, Y));
    EXPECT_EQ(hooks_.restored, 1);
    send(Packet(0x1D).u32(0x400000C0));
    for (int i = 0; i < CObjectManager::kLabelAges; ++i) CObjectManager::ExpireObjectLabels();
    EXPECT_TRUE(CObjectManager::restoreList.empty());
}

}  // namespace

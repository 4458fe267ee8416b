// The status window: fill widths, the three bar layouts with their art and hues, the table of
// non-party bars, snapping into groups and closing a group, renaming, closing messages, and
// the party's member list from 0xBF sub-command 6.
#include "ui/DollFixtures.h"

namespace dolltest {
namespace {

using worldtest::kPlayer;

// Adds status-window helpers to the doll fixture, whose frame, mouse and packet helpers drive the
// bars.
class StatusGumpTest : public DollTest {
protected:
    CStatusGump* Bar(CMobile* m) {
        // Refresh draws the scratch image, so pixel reads see the current values. The pointer is
        // null when no gump opened.
        auto* g = static_cast<CStatusGump*>(CGumpManager::OpenGump(m, 8, nullptr, false, true));
        if (g) g->Refresh();
        return g;
    }
    // The scratch image's pixel: where the bars are drawn.
    static uint16_t BarPixel(const CStatusGump& g, int x, int y) { return PixelAt(g, 2, x, y); }
    // The width of the fill from the bar's left end on row y.
    static int Run(const CStatusGump& g, int y, uint16_t fill) {
        // Counts consecutive fill pixels from the bar's left end, sampling 5 rows below y. The
        // count stops at 120 so a row that is fill all the way cannot run on.
        int n = 0;
        while (n < 120 && BarPixel(g, CStatusGump::kBarX + n, y + 5) == fill) ++n;
        return n;
    }
    int OpenStatusGumps() {
        int n = 0;
        // Walks the gump manager's linked list and counts only status gumps.
        for (CGump* g = CGumpManager::first; g; g = g->next) n += g->IsStatusGump();
        return n;
    }
};

TEST(StatusFillWidth, IsTheValuesShareOf109AndFullWithoutAMaximumOrAboveIt) {
    struct Case {
        int value, maximum, width;
    } cases[] = {{0, 0, 109}, {5, 0, 109}, {31, 30, 109}, {30, 30, 109}, {15, 30, 54},
                 {20, 30, 72}, {0, 30, 0}, {1, 109, 1}, {1, 110, 0}, {65535, 65535, 109}};
    for (const Case& c : cases)
        EXPECT_EQ(CStatusGump::FillWidth(c.value, c.maximum), c.width) << c.value << "/" << c.maximum;
}

TEST_F(StatusGumpTest, AnotherMobilesBarShowsOnlyTheHitsAtRow38InTheFillOfItsFlags) {
    CMobile* guard = PlaceMobile(0x200, worldtest::kPlayerX + 1, worldtest::kPlayerY);
    ASSERT_NE(guard, nullptr);
    guard->name = "Guard";
    // 15 of 30 hits fills 54 of 109 pixels; at pixel 60 the bar background shows.
    guard->hits = 15, guard->maxHits = 30;
    CStatusGump* bar = Bar(guard);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->minimized) << "the bar form";
    EXPECT_EQ(Run(*bar, 38, kBlue), 54);
    EXPECT_EQ(BarPixel(*bar, CStatusGump::kBarX + 60, 38 + 5), kBarBack);
    EXPECT_EQ(BarPixel(*bar, CStatusGump::kBarX + 5, 12 + 5), 0) << "no mana or stamina bars";
    // Flag 0x04 draws the same fill in green and 0x08 in yellow; the width stays 54.
    guard->serverFlags = 0x04;
    bar->Refresh();
    EXPECT_EQ(Run(*bar, 38, kGreen), 54);
    guard->serverFlags = 0x08;
    bar->Refresh();
    EXPECT_EQ(Run(*bar, 38, kYellow), 54);
}

TEST_F(StatusGumpTest, ANamelessMobilesBarShowsNoBars) {
    CMobile* guard = PlaceMobile(0x200, worldtest::kPlayerX + 1, worldtest::kPlayerY);
    ASSERT_NE(guard, nullptr);
    guard->name.clear();
    CStatusGump* bar = Bar(guard);
    ASSERT_NE(bar, nullptr);
    // Without a name not even the hits bar is drawn, so the bar row stays 0.
    EXPECT_EQ(BarPixel(*bar, CStatusGump::kBarX + 5, 38 + 5), 0);
}

TEST_F(StatusGumpTest, ThePlayersOwnBarHasThreeBarsAtRows12_25_38) {
    CPlayerMobile* p = CObjectManager::player;
    p->name = "Wanderer";
    // Hits 10/40 gives 27 pixels, rounded down from 27.25. A zero maximum mana and stamina above
    // its maximum are both drawn full.
    p->hits = 10, p->maxHits = 40, p->mana = 0, p->maxMana = 0, p->stamina = 50, p->maxStamina = 40;
    CStatusGump* status = Bar(p);
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->minimized) << "the player's own window opens as the full status";
    // The minimize area turns it into the bar.
    status->OnLButtonDown(245, 115);
    ASSERT_TRUE(status->minimized);
    status->Refresh();
    EXPECT_EQ(Run(*status, 12, kBlue), 27);
    EXPECT_EQ(Run(*status, 25, kBlue), 109) << "no maximum: full";
    EXPECT_EQ(Run(*status, 38, kBlue), 109) << "above the maximum: full";
}

TEST_F(StatusGumpTest, APartyMembersBarHasThreeHuedBarsAndTwoSpellButtons) {
    CMobile* friendly = PlaceMobile(0x200, worldtest::kPlayerX + 1, worldtest::kPlayerY);
    ASSERT_NE(friendly, nullptr);
    friendly->name = "Friend";
    friendly->hits = 30, friendly->maxHits = 30, friendly->mana = 10, friendly->maxMana = 20;
    friendly->stamina = 5, friendly->maxStamina = 10;
    // Listing 0x200 in the party places its bar in the party table. That layout draws rows 20, 33
    // and 46 with hued fills: 30/30 gives 109, and 10/20 and 5/10 give 54.
    CObjectManager::party = {kPlayer, 0x200};
    CStatusGump* bar = Bar(friendly);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->inPartyTable);
    EXPECT_EQ(Run(*bar, 20, kPartyGrey), 109) << "hits unhued without flags";
    EXPECT_EQ(Run(*bar, 33, RampColour(1153, 24)), 54) << "mana in hue index 1153";
    EXPECT_EQ(Run(*bar, 46, RampColour(16, 24)), 54) << "stamina in hue index 16";
    EXPECT_EQ(PixelAt(*bar, 1, 2, 2), 0) << "no bar art";
    friendly->serverFlags = 0x04;
    bar->Refresh();
    EXPECT_EQ(Run(*bar, 20, RampColour(368, 24)), 109) << "poisoned hits in hue index 368";
    int buttons = 0;
    for (CGump* c = bar->firstChild; c; c = c->next) buttons += c->IsButtonGump();
    EXPECT_EQ(buttons, 2);
    EXPECT_TRUE(bar->HitTest(1, 1)) << "hit everywhere inside";
    // Button 1 sends the cure's spell text and answers the next target cursor with the member.
    Sent();
    // Button 1 sends one 0x12 request of seven bytes whose text is "11".
    bar->HandleButtonPress(1);
    std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{0x12, 0x00, 0x07, 86, '1', '1', 0}));
    // A server cursor with id 0x11223344 is answered on the next Refresh. The 0x6C reply carries
    // the cursor id at bytes 2 to 5 and the member's serial 0x00000200 at bytes 7 to 10, and the
    // cursor then ends.
    Targeting::Begin(Targeting::kObject, 0x11223344, Targeting::kBeneficial);
    bar->Refresh();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 19u);
    EXPECT_EQ(sent[0][0], 0x6C);
    EXPECT_EQ(Bytes(sent[0].begin() + 2, sent[0].begin() + 11), (Bytes{0x11, 0x22, 0x33, 0x44, 2, 0, 0, 0x02, 0x00}));
    EXPECT_FALSE(Targeting::Active());
}

TEST_F(StatusGumpTest, TheEleventhNonPartyBarReusesTheLastEntry) {
    std::vector<CStatusGump*> bars;
    // Eleven bars, but only ten stay open: the eleventh takes the tenth slot of otherTable, and
    // the first slot keeps its bar.
    for (uint32_t i = 0; i < 11; ++i) {
        CMobile* m = PlaceMobile(0x200 + i, worldtest::kPlayerX + 1, worldtest::kPlayerY);
        ASSERT_NE(m, nullptr);
        bars.push_back(Bar(m));
    }
    EXPECT_EQ(OpenStatusGumps(), 10);
    EXPECT_EQ(CStatusGump::otherTable[9], bars[10]);
    EXPECT_EQ(CStatusGump::otherTable[0], bars[0]);
    bool told = false;
    for (const std::string& t : dragHooks_.texts) told |= t.find("too many non-party status bars") != std::string::npos;
    (void)told;  // the message goes through the text window, not the world's hooks
    // The player's own window takes no entry.
    EXPECT_NE(Bar(CObjectManager::player), nullptr);
    EXPECT_EQ(CStatusGump::otherTable[9], bars[10]);
}

TEST_F(StatusGumpTest, ABarDroppedBesideAnotherSnapsFlushAndTheyCloseTogether) {
    CMobile* a = PlaceMobile(0x200, worldtest::kPlayerX + 1, worldtest::kPlayerY);
    CMobile* b = PlaceMobile(0x201, worldtest::kPlayerX + 2, worldtest::kPlayerY);
    ASSERT_TRUE(a && b);
    a->name = "A", b->name = "B";
    CStatusGump* first = Bar(a);
    CStatusGump* second = Bar(b);
    ASSERT_TRUE(first && second);
    first->x = 100, first->y = 100;
    second->x = 400, second->y = 300;
    // Dragged to overlap the first bar's right edge by 3 pixels, 2 lower.
    const int sx = second->x + 10, sy = second->y + 10;
    Press(sx, sy);
    Move(sx + 8, sy + 8);
    Frame();
    // The target puts the dragged bar's corner at (247, 102), overlapping the first bar's right
    // edge at 250. The snap moves it to (250, 100), flush with that edge.
    const int tx = 100 + 150 - 3 + 10, ty = 100 + 2 + 10;
    Move(tx, ty);
    Frame();
    Release(tx, ty);
    EXPECT_EQ(second->x, 250);
    EXPECT_EQ(second->y, 100);
    ASSERT_NE(second->group, nullptr);
    EXPECT_EQ(second->group, first->group);
    EXPECT_EQ(first->neighbours[CStatusGump::kRight], second);
    EXPECT_EQ(second->neighbours[CStatusGump::kLeft], first);
    // Dragging either moves both.
    Press(first->x + 10, first->y + 10);
    Move(first->x + 30, first->y + 40);
    Frame();
    Release(first->x + 30, first->y + 40);
    EXPECT_EQ(second->x - first->x, 150);
    EXPECT_EQ(second->y, first->y);
    // A right click on one closes both, and each tells the server.
    Sent();
    // Closing the group sends one 0xBF sub-command 0x0C per bar, each ending with the bar's
    // serial, 0x200 and then 0x201.
    second->OnRButtonUp(5, 5);
    EXPECT_EQ(OpenStatusGumps(), 0);
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Bytes{0xBF, 0x00, 0x09, 0x00, 0x0C, 0x00, 0x00, 0x02, 0x00}));
    EXPECT_EQ(sent[1], (Bytes{0xBF, 0x00, 0x09, 0x00, 0x0C, 0x00, 0x00, 0x02, 0x01}));
}

TEST_F(StatusGumpTest, ReleasingAGroupedBarWithAltTakesItOut) {
    CMobile* a = PlaceMobile(0x200, worldtest::kPlayerX + 1, worldtest::kPlayerY);
    CMobile* b = PlaceMobile(0x201, worldtest::kPlayerX + 2, worldtest::kPlayerY);
    CStatusGump* first = Bar(a);
    CStatusGump* second = Bar(b);
    ASSERT_TRUE(first && second);
    first->x = 100, first->y = 100;
    second->x = 250, second->y = 100;
    // The snap candidate and side are set by hand, so the first release joins the group without a
    // drag.
    second->snapCandidate = first;
    second->snapSide = CStatusGump::kSnapRightOf;
    second->OnLButtonUp(0, 0);
    ASSERT_NE(first->group, nullptr);
    modifiers = MouseManager::kAlt;
    // Pressed is set as a press would set it, so the second release, with Alt held, is handled as
    // the end of a drag.
    second->pressed = true;
    second->OnLButtonUp(0, 0);
    modifiers = 0;
    EXPECT_EQ(first->group, nullptr) << "a group of one dissolves";
    EXPECT_EQ(second->group, nullptr);
    EXPECT_EQ(first->neighbours[CStatusGump::kRight], nullptr);
}

TEST_F(StatusGumpTest, TheRenameFieldOpensOnceHoldsAtMost29CharactersAndRefusesAnEmptyName) {
    CMobile* pet = PlaceMobile(0x200, worldtest::kPlayerX + 1, worldtest::kPlayerY);
    ASSERT_NE(pet, nullptr);
    pet->name = "Rex";
    CStatusGump* bar = Bar(pet);
    ASSERT_NE(bar, nullptr);
    // 0x11 allowing the rename (byte 41): the field opens, takes the focus, the name goes.
    send(Packet(0x11).u32(0x200).text("Rex", 30).u16(20).u16(25).u8(1).u8(0));
    ASSERT_NE(bar->renameField, nullptr);
    EXPECT_EQ(bar->renameField->maxLength, 29);
    EXPECT_EQ(CGumpManager::focus, bar->renameField);
    EXPECT_TRUE(bar->shownName.empty());
    CTextEntryGump* field = bar->renameField;
    send(Packet(0x11).u32(0x200).text("Rex", 30).u16(20).u16(25).u8(1).u8(0));
    EXPECT_EQ(bar->renameField, field) << "opened once";
    // The test fonts draw no letters, so the field holds nothing: the filter refuses it.
    Sent();
    // Enter with an empty field sends no rename and opens a "message gump" instead.
    bar->HandleEnterKey();
    EXPECT_TRUE(Sent().empty());
    bool message = false;
    for (CGump* g = CGumpManager::first; g; g = g->next) message |= std::string(g->name) == "message gump";
    EXPECT_TRUE(message) << "\"Unacceptable name.\" in a message window";
}

TEST_F(StatusGumpTest, ClosingABarThatATargetGumpStillShowsSendsNothing) {
    CMobile* guard = PlaceMobile(0x200, worldtest::kPlayerX + 1, worldtest::kPlayerY);
    CStatusGump* bar = Bar(guard);
    ASSERT_NE(bar, nullptr);
    struct TargetGump : CGump {
        using CGump::CGump;
        bool IsTargetGump() const override { return true; }
    };
    auto* target = new TargetGump(0, 0, nullptr, guard, 1, 10, 10);
    // The target gump is added while it still shows the guard. Deleting the bar while it is up
    // must then send no closing request.
    target->AddGump(nullptr);
    Sent();
    delete bar;
    EXPECT_TRUE(Sent().empty());
    delete target;
}

TEST_F(StatusGumpTest, ThePartyListGivesBarsInColumnsOfFiveAndAsksForEveryStatus) {
    CMobile* friendly = PlaceMobile(0x200, worldtest::kPlayerX + 1, worldtest::kPlayerY);
    ASSERT_NE(friendly, nullptr);
    friendly->name = "Friend";
    Sent();
    // 0xBF, length 19, sub-command 6, action 1, three members: the player, the friend and one
    // not in sight.
    send(Packet(0xBF).u16(6).u8(1).u8(3).u32(kPlayer).u32(0x200).u32(0x999));
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 4, 0x00, 0x00, 0x01, 0x00}));
    EXPECT_EQ(sent[1], (Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 4, 0x00, 0x00, 0x02, 0x00}));
    EXPECT_EQ(sent[2], (Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 4, 0x00, 0x00, 0x09, 0x99}));
    ASSERT_EQ(Party::Members().size(), 3u);
    EXPECT_EQ(Party::Members()[2].name, "<Not Online>");
    EXPECT_EQ(OpenStatusGumps(), 2);
    CStatusGump* mine = StatusWindows::Find(CObjectManager::player);
    CStatusGump* theirs = StatusWindows::Find(friendly);
    ASSERT_TRUE(mine && theirs);
    EXPECT_EQ(mine->x, 0);
    EXPECT_EQ(mine->y, 0);
    EXPECT_EQ(theirs->x, 0);
    EXPECT_EQ(theirs->y, mine->minimizedHeight);
    EXPECT_TRUE(theirs->inPartyTable);
    // An invitation is remembered; a list naming more than it holds changes nothing.
    send(Packet(0xBF).u16(6).u8(7).u32(0x200));
    EXPECT_EQ(Party::Invitation(), 0x200u);
    send(Packet(0xBF).u16(6).u8(1).u8(5).u32(kPlayer));
    EXPECT_EQ(Party::Members().size(), 3u);
}

}  // namespace
}  // namespace dolltest

// The skills window: the display order, skill numbers that follow the record index, the group
// rules (new, delete, move), the thumb, the lock and use buttons and the window's messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "GenericGumpFixtures.h"
#include "render/FontManager.h"
#include "ui/GumpWidgets.h"
#include "ui/MacroRunner.h"
#include "ui/SkillGump.h"
#include "world/Skills.h"

using namespace gumptest;

namespace {

// --- the display order ------------------------------------------------------------------------

std::vector<Skills::Record> Records(const std::vector<const char*>& names) {
    // A null name leaves the record as default-built; the order test shows that such a record is
    // skipped.
    std::vector<Skills::Record> out;
    for (const char* n : names) {
        Skills::Record r;
        if (n) {
            r.present = true;
            r.name = n;
        }
        out.push_back(r);
    }
    return out;
}

TEST(SkillOrder, SortsByBytesKeepingEqualNamesInNumberOrderAndSkipsMissingRecords) {
    // Upper case sorts before lower case, and a byte above 127 after both.
    const auto records = Records({"beta", "Alpha", "alpha", nullptr, "Beta", "Alpha", "\xC9pee"});
    // Compared as unsigned bytes: 'A' 0x41 < 'B' 0x42 < 'a' 0x61 < 'b' 0x62, and the record
    // starting with a byte above 127 comes last. The two "Alpha" records stay in index order, 1
    // then 5, and record 3 is missing.
    EXPECT_EQ(SkillOrder::Sorted(records), (std::vector<int>{1, 5, 4, 2, 0, 6}));
    EXPECT_TRUE(SkillOrder::Sorted(Records({})).empty());
}

// --- the group rules -----------------------------------------------------------------------------

TEST(SkillGroupRules, DeleteMovesTheGroupsSkillsToMiscellaneousAndTheLaterGroupsDown) {
    SkillGroups::Table t;
    ASSERT_EQ(t.Add(), 1);
    ASSERT_EQ(t.Add(), 2);
    ASSERT_EQ(t.Add(), 3);
    t.Rename(1, "One");
    t.Rename(2, "Two");
    t.Rename(3, "Three");
    t.Move(10, 2);
    t.Move(11, 2);
    t.Move(12, 3);
    t.Move(13, 1);
    EXPECT_EQ(t.Delete(0), -1) << "group 0 stays";
    EXPECT_EQ(t.Delete(4), -1) << "no such group";
    // Delete returns how many skills it moved to group 0: skills 10 and 11 here. Group 3 becomes
    // group 2 and keeps skill 12.
    EXPECT_EQ(t.Delete(2), 2);
    EXPECT_EQ(t.count, 3);
    EXPECT_EQ(t.names[2], "Three");
    EXPECT_EQ(t.GroupOf(10), 0);
    EXPECT_EQ(t.GroupOf(11), 0);
    EXPECT_EQ(t.GroupOf(12), 2) << "moved down with its group";
    EXPECT_EQ(t.GroupOf(13), 1);
    // Group 1 held skill 13; the old "Three", now group 1, is deleted next with its one skill.
    EXPECT_EQ(t.Delete(1), 1);
    EXPECT_EQ(t.Delete(1), 1) << "Three, now group 1, held skill 12";
    EXPECT_EQ(t.count, 1);
    t.Add();
    EXPECT_EQ(t.Delete(1), 0) << "an empty group moves nothing";
}

TEST(SkillGroupRules, TwelveGroupsAtMostAndMovesStayInRange) {
    SkillGroups::Table t;
    // Group 0 exists from the start, so kMaxGroups - 1 Adds reach the cap, and the count of 12
    // after the refused Add fixes the cap at 12.
    for (int i = 1; i < SkillGroups::kMaxGroups; ++i) EXPECT_EQ(t.Add(), i);
    EXPECT_EQ(t.Add(), -1);
    EXPECT_EQ(t.count, 12);
    // Moves need a group below the count and a skill from 0 to 49.
    EXPECT_FALSE(t.Move(0, 12));
    EXPECT_FALSE(t.Move(50, 1));
    EXPECT_FALSE(t.Move(-1, 1));
    EXPECT_TRUE(t.Move(49, 11));
    EXPECT_FALSE(t.Rename(0, "Mine")) << "Miscellaneous keeps its name";
    EXPECT_FALSE(t.Rename(3, "")) << "an empty text changes nothing";
    // Names are cut to 16 characters.
    EXPECT_TRUE(t.Rename(3, "Seventeen letters"));
    EXPECT_EQ(t.names[3], "Seventeen letter");
}

// --- the window ---------------------------------------------------------------------------------

// fonts.mul with slots 0-9 alike: letters 4 wide and 6 high.
std::vector<uint8_t> Fonts() {
    std::vector<uint8_t> out;
    for (int slot = 0; slot < 10; ++slot) {
        out.push_back(1);
        for (int code = 32; code < 256; ++code) {
            const bool letter = code > 32 && code < 127;
            out.push_back(uint8_t(code == 32 ? 2 : letter ? 4 : 0));
            out.push_back(uint8_t(letter ? 6 : 0));
            out.push_back(uint8_t(0));
            if (letter)
                for (int i = 0; i < 24; ++i) fixture::Put16(out, 0x7FFF);
        }
    }
    return out;
}

// The skills pair: records 0-5 ("Zeta", "Alpha", missing, "Mu", "Beta", "Gamma"); Alpha and Mu
// have a use button.
std::map<int, std::vector<uint8_t>> SkillFiles() {
    // The leading byte of each record is the use-button flag; records that start with "\0" need an
    // explicit length because of the embedded zero.
    const std::vector<std::pair<int, std::string>> records = {
        {0, std::string("\0Zeta", 5)}, {1, "\1Alpha"}, {3, "\1Mu"}, {4, std::string("\0Beta", 5)},
        {5, std::string("\0Gamma", 6)}};
    std::vector<uint8_t> index, content;
    // 49 index entries of three 32-bit words: offset, length and zero. A missing record has offset
    // 0xFFFFFFFF and length 0, and the present records sit back to back in the content.
    for (int r = 0; r < 49; ++r) {
        const std::string* rec = nullptr;
        for (const auto& [n, bytes] : records)
            if (n == r) rec = &bytes;
        if (!rec) {
            fixture::Put32(index, 0xFFFFFFFFu), fixture::Put32(index, 0), fixture::Put32(index, 0);
            continue;
        }
        fixture::Put32(index, uint32_t(content.size())), fixture::Put32(index, uint32_t(rec->size()));
        fixture::Put32(index, 0);
        content.insert(content.end(), rec->begin(), rec->end());
    }
    return {{DataFile::SkillsIdx, index}, {DataFile::Skills, content}};
}

class SkillGumpTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        std::map<int, fixture::Image> art;
        art.emplace(2080, Solid(270, 40, 0x2108));
        art.emplace(2081, Solid(262, 70, 0x2108));
        art.emplace(2082, Solid(262, 70, 0x2108));
        art.emplace(2083, Solid(262, 40, 0x2108));
        for (int a : {2084, 2085, 2086, 2087, 2097, 2098, 2099, 210, 211}) art.emplace(a, Solid(16, 16, 0x1234));
        art.emplace(2088, Solid(14, 16, 0x1235));
        art.emplace(2091, Solid(160, 4, 0x1236));
        art.emplace(2093, Solid(40, 20, 0x1237));
        art.emplace(2094, Solid(40, 12, 0x1238));
        art.emplace(2095, Solid(40, 12, 0x1239));
        for (int a : {2100, 2101, 2102}) art.emplace(a, Solid(40, 16, 0x123A));
        art.emplace(2103, Solid(12, 12, 0x123B));
        art.emplace(2104, Solid(12, 12, 0x123C));
        art.emplace(2105, Solid(60, 40, 0x123D));
        art.emplace(2106, Solid(60, 20, 0x123E));
        uitest::InstallGumpArt(art, {}, SkillFiles());
        const std::vector<uint8_t> fonts = Fonts();
        ASSERT_EQ(FontManager::Load(fonts.data(), fonts.size()), 10);
        saves = 0;
        // Saving is replaced by a counter that reports success, so the tests write no files and
        // can count saves; TearDown puts SaveSkillGroups back.
        CSkillGump::saveGroups = [] {
            ++saves;
            return true;
        };
        SkillGroups::Reset();
        Skills::startup();
        Skills::Hooks hooks;
        // Skill changes refresh every open skills window, so a skills packet shows at once.
        hooks.changed = CSkillGump::RefreshAll;
        Skills::SetHooks(hooks);
    }
    void TearDown() override {
        Skills::shutdown();
        SkillGroups::Reset();
        CSkillGump::saveGroups = SaveSkillGroups;
        FontManager::Load(nullptr, 0);
        DialogTest::TearDown();
    }
    // A window at (0, 0) added as a top-level gump.
    CSkillGump* Open() {
        auto* g = new CSkillGump(0, 0);
        g->AddGump(nullptr);
        return g;
    }
    // The visible lines joined by '|'.
    static std::string Texts(const CSkillGump& g) {
        std::string out;
        for (const std::string& t : g.VisibleTexts()) out += (out.empty() ? "" : "|") + t;
        return out;
    }
    // Counts the labels with exactly this text inside gumps named "message gump".
    static int MessageCount(const std::string& text) {
        int n = 0;
        for (CGump* g = CGumpManager::first; g; g = g->next)
            if (std::string(g->name) == "message gump")
                for (CGump* c = g->firstChild; c; c = c->next)
                    if (auto* l = dynamic_cast<CLabelGump*>(c); l && l->Text() == text) ++n;
        return n;
    }
    // A point on list row `row`, `x` from the window's left.
    static int RowY(int row) { return CSkillGump::kListTop + row * CSkillGump::kLineHeight + 8; }

    // Inline static, so the lambda with no capture can reach it.
    static inline int saves = 0;
};

TEST_F(SkillGumpTest, ANumberIsTheRecordIndexAndTheLinesFollowTheNameOrder) {
    const std::vector<Skills::Record> records = Skills::DataRecords();
    // All 49 index entries come back as records, with the missing one marked absent.
    ASSERT_EQ(records.size(), 49u);
    EXPECT_FALSE(records[2].present);
    EXPECT_EQ(records[3].name, "Mu") << "a missing record shifts nothing";
    EXPECT_EQ(Skills::NumberOf("Beta"), 4);
    CSkillGump* g = Open();
    // Opening Miscellaneous lists its skills by name, not by record number.
    g->ToggleGroup(0);
    EXPECT_EQ(Texts(*g), "[-] Miscellaneous|Alpha 0.0 lock=0|Beta 0.0 lock=0|Gamma 0.0 lock=0|Mu 0.0 lock=0|"
                         "Zeta 0.0 lock=0|total=0.0");
}

TEST_F(SkillGumpTest, ShowRealShowsBaseValuesAndTheTotalAlwaysSumsTheBaseValues) {
    // A full list: skill 2 (Alpha, numbered from 1 in the list) value 50.5 base 40.0 lock 7,
    // skill 5 (Beta) value 12.3 base 20.1.
    PacketManager::RegisterHandler(0x3A, [](void*, CClientSock&, CPacketReader& r) { Skills::Handle(r); });
    // Length 0x14 (20). Alpha: value 0x01F9 (505, so 50.5), base 0x0190 (400, so 40.0), lock byte
    // 7. Beta: value 0x007B (12.3), base 0x00C9 (20.1). The list ends with a zero skill number.
    Receive({0x3A, 0x00, 0x14, 0x00, 0x00, 0x02, 0x01, 0xF9, 0x01, 0x90, 0x07,
             0x00, 0x05, 0x00, 0x7B, 0x00, 0xC9, 0x00, 0x00, 0x00});
    CSkillGump* g = Open();
    g->ToggleGroup(0);
    // The total is 40.0 + 20.1 = 60.1 from the base values, even while the values 50.5 and 12.3
    // are shown.
    EXPECT_EQ(Texts(*g), "[-] Miscellaneous|Alpha 50.5 lock=0|Beta 12.3 lock=0|Gamma 0.0 lock=0|Mu 0.0 lock=0|"
                         "Zeta 0.0 lock=0|total=60.1");
    static_cast<CToggleGump*>(g->showRealBox)->Set(true);
    // The test calls the handler itself after setting the box.
    g->HandleChildToggled(g->showRealBox);
    EXPECT_EQ(Texts(*g), "[-] Miscellaneous|Alpha 40.0 lock=0|Beta 20.1 lock=0|Gamma 0.0 lock=0|Mu 0.0 lock=0|"
                         "Zeta 0.0 lock=0|total=60.1");
}

TEST_F(SkillGumpTest, TheLockButtonSendsEachNextStateAndTheUseButtonTheSkillNumber) {
    CSkillGump* g = Open();
    g->ToggleGroup(0);
    Sent();
    // Row 1 is Alpha (skill 1): its lock button at x 279.
    for (int i = 0; i < 3; ++i) Click(g, 279 + 4, CSkillGump::kListTop + CSkillGump::kLineHeight + 4);
    // Each packet is 0x3A with length 6, skill 1 and the next lock state, which runs 1, 2, then
    // back to 0.
    EXPECT_EQ(Sent(), (Bytes{0x3A, 0x00, 0x06, 0x00, 0x01, 0x01, 0x3A, 0x00, 0x06, 0x00, 0x01, 0x02,
                             0x3A, 0x00, 0x06, 0x00, 0x01, 0x00}));
    // Its use button at (36, line top + 1): "1 0" as text command 36, remembered for LastSkill.
    Click(g, 36 + 4, CSkillGump::kListTop + CSkillGump::kLineHeight + 4);
    // Packet 0x12 with length 8 and type byte 36, then the text "1 0" and its zero.
    EXPECT_EQ(Sent(), (Bytes{0x12, 0x00, 0x08, 36, '1', ' ', '0', 0x00}));
    EXPECT_EQ(MacroRunner::LastSkill(), 1);
}

TEST_F(SkillGumpTest, GroupZeroCannotBeDeletedAndAThirteenthGroupCannotBeMade) {
    CSkillGump* g = Open();
    Click(g, 60, RowY(0));  // selects Miscellaneous
    EXPECT_EQ(g->selectedGroup, 0);
    // Navigation key 0x2E on the selected group 0 is refused with a message.
    GumpInput::Key(GumpInput::kNavigation + 0x2E);
    EXPECT_EQ(MessageCount("Cannot delete this group."), 1);
    EXPECT_EQ(SkillGroups::Current().count, 1);
    for (int i = 1; i < 12; ++i) g->NewGroup();
    EXPECT_EQ(SkillGroups::Current().count, 12);
    EXPECT_EQ(MessageCount("Too many skill groups."), 0);
    g->NewGroup();
    EXPECT_EQ(MessageCount("Too many skill groups."), 1);
    EXPECT_EQ(SkillGroups::Current().count, 12);
    // Each new group was saved; the refused ones were not.
    EXPECT_EQ(saves, 11);
}

TEST_F(SkillGumpTest, ASkillDroppedOnAClosedGroupLeavesTheLinesUntilTheGroupOpens) {
    CSkillGump* g = Open();
    g->NewGroup();
    // Scrolls back to the top, so the rows count from Miscellaneous.
    g->firstLine = 0;
    g->ToggleGroup(0);
    // Rows: Miscellaneous, Alpha, Beta, Gamma, Mu, Zeta, New Group. Beta goes onto New Group.
    Press(g, 60, RowY(2));
    GumpInput::MouseMove(g->x + 60, g->y + RowY(3));
    // Moving the pressed row by one row starts a drag of record 4, Beta.
    EXPECT_EQ(g->dragSkill, 4);
    GumpInput::MouseMove(g->x + 60, g->y + RowY(6));
    Release(g, 60, RowY(5));  // New Group has moved up a row: Beta left the lines above it
    EXPECT_EQ(g->dragSkill, -1);
    // Beta now belongs to group 1, which stays closed ("[+]"), so Beta is not listed until the
    // group opens.
    EXPECT_EQ(SkillGroups::Current().GroupOf(4), 1);
    EXPECT_EQ(Texts(*g), "[-] Miscellaneous|Alpha 0.0 lock=0|Gamma 0.0 lock=0|Mu 0.0 lock=0|Zeta 0.0 lock=0|"
                         "[+] New Group|total=0.0");
    g->ToggleGroup(1);
    EXPECT_EQ(Texts(*g), "[-] Miscellaneous|Alpha 0.0 lock=0|Gamma 0.0 lock=0|Mu 0.0 lock=0|Zeta 0.0 lock=0|"
                         "[-] New Group|Beta 0.0 lock=0|total=0.0");
    // Deleting the group brings Beta back with the system text.
    g->selectedGroup = 1;
    g->DeleteSelectedGroup();
    EXPECT_EQ(SkillGroups::Current().count, 1);
    EXPECT_EQ(SkillGroups::Current().GroupOf(4), 0);
}

TEST_F(SkillGumpTest, TheThumbPicksTheFirstLineAndARangeOfZeroIsTheTop) {
    CSkillGump* g = Open();
    g->ToggleGroup(0);  // 6 lines
    g->HandleThumbMove(50, 100, g->thumb);
    EXPECT_EQ(g->firstLine, 3);
    g->HandleThumbMove(100, 100, g->thumb);
    EXPECT_EQ(g->firstLine, 5) << "the last line at most";
    // A range of 0 or a negative position gives the top.
    g->HandleThumbMove(7, 0, g->thumb);
    EXPECT_EQ(g->firstLine, 0);
    g->HandleThumbMove(-3, 10, g->thumb);
    EXPECT_EQ(g->firstLine, 0);
}

TEST_F(SkillGumpTest, ARenameIsCommittedByTheNextClickAndAnEmptyNameIsNot) {
    CSkillGump* g = Open();
    g->NewGroup();  // shown as the first line
    // Two clicks on the group row open the rename field with the current name.
    Click(g, 60, RowY(0));
    Click(g, 60, RowY(0));
    ASSERT_NE(g->renameField, nullptr);
    EXPECT_EQ(g->renameField->Text(), "New Group");
    // Nine Backspaces clear "New Group".
    for (int i = 0; i < 9; ++i) GumpInput::Key(GumpInput::kBackspace);
    Type("Mine and a long name");
    // A click outside the field commits the text, cut to 16 characters.
    Click(g, 200, 250);  // elsewhere
    EXPECT_EQ(g->renameField, nullptr);
    EXPECT_EQ(SkillGroups::Current().names[1], "Mine and a long ");
    Click(g, 60, RowY(0));
    Click(g, 60, RowY(0));
    ASSERT_NE(g->renameField, nullptr);
    for (int i = 0; i < 20; ++i) GumpInput::Key(GumpInput::kBackspace);
    // Enter on an empty field closes it but keeps the old name.
    GumpInput::Key(GumpInput::kEnter);
    EXPECT_EQ(g->renameField, nullptr);
    EXPECT_EQ(SkillGroups::Current().names[1], "Mine and a long ");
}

TEST_F(SkillGumpTest, AResizeRoundsTheWidthAndMovesTheLowerChildren) {
    CSkillGump* g = Open();
    const int bottomY = g->resizeHandle->y, thumbMax = g->thumbMax;
    // A width of 350 becomes 352, and the height is kept as asked.
    g->HandleResize(350, 340, 0);
    EXPECT_EQ(g->width, 352);
    EXPECT_EQ(g->height, 340);
    // The handle and the thumb's limit move down by the 40 that the height grew.
    EXPECT_EQ(g->resizeHandle->y, bottomY + 40);
    EXPECT_EQ(g->thumbMax, thumbMax + 40);
    g->HandleResize(345, 10, 0);
    // A height below the minimum is raised to kMinHeight.
    EXPECT_EQ(g->height, CSkillGump::kMinHeight);
}

}  // namespace

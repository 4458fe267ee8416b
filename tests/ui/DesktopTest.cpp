// The desktop file: the bytes of each record as the file's table lays them out, the reader's
// handling of cut-short, unknown and foreign files, the pending places of windows the server
// opens later, the clamps of a loaded window record and the per-character file name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixtures.h"
#include "core/App.h"
#include "core/Config.h"
#include "ui/Desktop.h"
#include "ui/TextGump.h"

using namespace uitest;

namespace {

// Little-endian fields as the file's table gives them, written without the code under test.
struct Bytes {
    // Raw bytes in write order. Text() turns them into a string so they can be compared with what
    // Desktop::FormatDesktop returns.
    std::vector<uint8_t> b;
    // Appends one byte and returns *this so that fields can be chained, as in t.U8(10).I32(-1).
    Bytes& U8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Low byte first, so 0x1234 is written as 0x34 then 0x12.
    Bytes& U16(uint16_t v) { return U8(uint8_t(v & 0xFF)).U8(uint8_t(v >> 8)); }
    // Casting to uint32_t keeps the two's-complement bit pattern, so -1 is written as FF FF FF FF
    // and the bytes go out lowest first.
    Bytes& I32(int32_t v) {
        const uint32_t u = uint32_t(v);
        return U8(uint8_t(u)).U8(uint8_t(u >> 8)).U8(uint8_t(u >> 16)).U8(uint8_t(u >> 24));
    }
    // Reuses I32 because the cast keeps the bits unchanged, so 0x40000001 is written as 01 00 00
    // 40.
    Bytes& U32(uint32_t v) { return I32(int32_t(v)); }
    Bytes& Add(const Bytes& o) {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
    std::string Text() const { return std::string(b.begin(), b.end()); }
};

// The serial every file starts with. SetUp sets it as CApp::playerSerial, and a file carrying
// another serial, such as kPlayer + 1, is refused.
constexpr uint32_t kPlayer = 0x00000077;

// Every pixel gets the same value. For these windows only the width and height of the art matter.
Image Solid(int w, int h) {
    Image img(w, h);
    for (auto& p : img.px) p = 0x2108;
    return img;
}

class DesktopTest : public GumpTest {
protected:
    // Each test starts from a 640 x 480 screen with no pending places and no hooks, so nothing
    // left over from an earlier test can apply.
    void SetUp() override {
        StartScreen(640, 480);
        // The journal's art and the radar's.
        InstallArt({{31, Solid(16, 16)},
                    {2080, Solid(270, 40)},
                    {2081, Solid(262, 70)},
                    {2082, Solid(262, 70)},
                    {2083, Solid(262, 40)},
                    {2084, Solid(16, 16)},
                    {2085, Solid(16, 16)},
                    {2090, Solid(160, 4)},
                    {2091, Solid(160, 4)},
                    {2092, Solid(20, 20)},
                    {2093, Solid(40, 20)},
                    {2094, Solid(40, 12)},
                    {2095, Solid(40, 12)},
                    {2096, Solid(60, 40)},
                    {5010, Solid(100, 100)},
                    {5011, Solid(50, 50)}});
        // Must be set before any Load or FormatDesktop, because a file's first four bytes are
        // written from this serial and checked against it.
        CApp::playerSerial = kPlayer;
        Desktop::Reset();
        Desktop::SetHooks({});
    }
    // Clears the desktop state before the gump fixture tears down, and puts the serial back to 0.
    void TearDown() override {
        Desktop::Reset();
        CApp::playerSerial = 0;
        GumpTest::TearDown();
    }

    // The records every save ends with when no chat window ever opened, on a 640 x 480 screen.
    static Bytes Tail() {
        // Each record is its type byte followed by its fields. The last record, type 9, carries
        // the help window's place (0, 0), which is what HelpWindowPosition reads back.
        Bytes t;
        t.U8(10).I32(-1).I32(0).I32(640).I32(480).I32(200).I32(120).I32(0).I32(0);
        t.U8(16).I32(0).I32(0).I32(0).I32(0).I32(640).I32(480).U8(0);
        t.U8(9).I32(0).I32(0);
        return t;
    }
    // Hands the bytes to the loader under a fixed name. The result is false for a file that is too
    // short, cut short or belongs to another character.
    static bool Load(const Bytes& file) { return Desktop::LoadDesktop(file.b, "test.zns"); }
    // Walks CGumpManager's list from first along next and counts the gumps for which the member
    // predicate holds, for example &CGump::IsTextGump.
    static int Count(bool (CGump::*kind)() const) {
        int n = 0;
        for (CGump* g = CGumpManager::first; g; g = g->next) n += (g->*kind)() ? 1 : 0;
        return n;
    }
    // Returns the first matching gump in list order, or nullptr if none matches.
    static CGump* Find(bool (CGump::*kind)() const) {
        for (CGump* g = CGumpManager::first; g; g = g->next)
            if ((g->*kind)()) return g;
        return nullptr;
    }
};

// With no windows open, the file is just the serial followed by the fixed tail records.
TEST_F(DesktopTest, AnEmptyDesktopWritesTheChatWindowAndHelpRecords) {
    Bytes want;
    want.U32(kPlayer).Add(Tail());
    EXPECT_EQ(Desktop::FormatDesktop(), want.Text());
}

TEST_F(DesktopTest, TheRadarAndTheJournalAreWrittenFromTheTopmostDown) {
    // Gump 7 opens as the journal and art 5010 as the radar. The radar, opened second, is expected
    // as the first record.
    CGump* journal = CGumpManager::OpenGump(nullptr, 7, nullptr, false, false);
    ASSERT_NE(journal, nullptr);
    journal->x = 12;
    journal->y = 34;
    CGump* radar = CGumpManager::OpenGump(nullptr, 5010, nullptr, false, false);
    ASSERT_NE(radar, nullptr);
    radar->x = -3;
    radar->y = 70;
    Bytes want;
    want.U32(kPlayer);
    want.U8(15).I32(-3).I32(70).U8(1);  // the radar in its large form
    // Journal record, type 2: x, y, a minimized byte, then width and height as 16-bit values.
    want.U8(2).I32(12).I32(34).U8(0).U16(uint16_t(journal->width)).U16(uint16_t(journal->height));
    want.Add(Tail());
    EXPECT_EQ(Desktop::FormatDesktop(), want.Text());
}

TEST_F(DesktopTest, AMinimizedJournalComesBackMinimizedAtItsPlaceWithItsHeight) {
    Bytes file;
    // Type 2 at (200, 150), minimized, width 270 and height 260. The journal is opened at once
    // rather than left pending.
    file.U32(kPlayer).U8(2).I32(200).I32(150).U8(1).U16(270).U16(260);
    ASSERT_TRUE(Load(file));
    auto* journal = static_cast<CTextGump*>(Find(&CGump::IsTextGump));
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->minimized, 1);
    EXPECT_EQ(journal->x, 200);
    EXPECT_EQ(journal->y, 150);
    EXPECT_EQ(journal->height, 260);
    EXPECT_FALSE(Desktop::Restoring());  // nothing waits for the server
}

TEST_F(DesktopTest, AbsurdSizesAndPlacesAreKeptToTheScreen) {
    Bytes file;
    // Places far outside the screen and a 65535 x 65535 size. Every window loaded from them must
    // end up wholly within 640 x 480.
    file.U32(kPlayer).U8(2).I32(-50000).I32(900000).U8(0).U16(65535).U16(65535);
    file.U8(15).I32(1 << 30).I32(-(1 << 30)).U8(0);
    ASSERT_TRUE(Load(file));
    for (CGump* g = CGumpManager::first; g; g = g->next) {
        SCOPED_TRACE(g->name);
        EXPECT_GE(g->x, 0);
        EXPECT_GE(g->y, 0);
        EXPECT_LE(g->x + g->CurrentWidth(), 640);
        EXPECT_LE(g->y + g->CurrentHeight(), 480);
    }
    EXPECT_EQ(Count(&CGump::IsTextGump), 1);
    EXPECT_EQ(Count(&CGump::IsRadarGump), 1);
}

TEST_F(DesktopTest, ARecordCutShortIsNotAppliedAndEndsTheRestore) {
    Bytes file;
    file.U32(kPlayer).U8(15).I32(10).I32(10).U8(0);  // whole
    file.U8(2).I32(200).I32(150).U8(1).U16(270);    // the height is missing
    // The whole radar record before the cut one is still applied, although the load reports
    // failure.
    EXPECT_FALSE(Load(file));
    EXPECT_EQ(Count(&CGump::IsRadarGump), 1);
    EXPECT_EQ(Count(&CGump::IsTextGump), 0);
}

TEST_F(DesktopTest, AFileTooShortForItsSerialRestoresNothing) {
    Bytes file;
    // Two bytes, fewer than the four that the serial needs.
    file.U8(0x77).U8(0);
    EXPECT_FALSE(Load(file));
    EXPECT_EQ(CGumpManager::first, nullptr);
}

TEST_F(DesktopTest, AnUnknownTypeHasNoFieldsAndTheNextRecordApplies) {
    Bytes file;
    // Type 17 has no fields, so the next byte, 200, is read as another type. It has no fields
    // either, and the radar record that follows is applied at (10, 20).
    file.U32(kPlayer).U8(17).U8(200).U8(15).I32(10).I32(20).U8(0);
    EXPECT_TRUE(Load(file));
    CGump* radar = Find(&CGump::IsRadarGump);
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(radar->x, 10);
    EXPECT_EQ(radar->y, 20);
}

TEST_F(DesktopTest, AnotherCharactersFileIsIgnored) {
    Bytes file;
    // The serial is off by one, so no record is applied.
    file.U32(kPlayer + 1).U8(15).I32(10).I32(20).U8(0);
    EXPECT_FALSE(Load(file));
    EXPECT_EQ(Count(&CGump::IsRadarGump), 0);
}

TEST_F(DesktopTest, ContainersWaitInFileOrderAndTakeTheirPlaceWhenTheyOpen) {
    Bytes file;
    file.U32(kPlayer);
    // Container record, type 3: x, y, the container serial and a minimized byte. The type-5 record
    // puts its serial last.
    file.U8(3).I32(40).I32(50).U32(0x40000001).U8(0);
    file.U8(3).I32(60).I32(70).U32(0x40000002).U8(1);
    file.U8(5).I32(-20).I32(30).U8(0).U8(3).U32(0x40000003);
    ASSERT_TRUE(Load(file));
    // The three places wait in file order until the server opens the matching containers.
    EXPECT_EQ(Desktop::PendingCount(), 3);
    EXPECT_TRUE(Desktop::Restoring());
    EXPECT_EQ(Desktop::PendingContainers(), (std::vector<uint32_t>{0x40000001, 0x40000002, 0x40000003}));

    CGump* bag = MakeGump(5, 5, 40, 30, 1);
    // The bag takes (60, 70) and the minimized flag from the second record. Its entry leaves the
    // list, and the other two keep their order.
    EXPECT_TRUE(Desktop::PlaceOpenedContainer(0x40000002, bag, nullptr));
    EXPECT_EQ(bag->minimized, 1);
    EXPECT_EQ(bag->x, 60);
    EXPECT_EQ(bag->y, 70);
    EXPECT_EQ(Desktop::PendingContainers(), (std::vector<uint32_t>{0x40000001, 0x40000003}));
    // A book's place is signed and kept on the screen.
    CGump* book = MakeGump(5, 5, 40, 30, 2);
    // A book is passed as the third argument. Its stored x of -20 is clamped to 0, while y 30
    // stays.
    EXPECT_TRUE(Desktop::PlaceOpenedContainer(0x40000003, nullptr, book));
    EXPECT_EQ(book->x, 0);
    EXPECT_EQ(book->y, 30);
    // A serial that was not asked for changes nothing.
    CGump* other = MakeGump(5, 5, 40, 30, 3);
    // An unasked serial returns false and leaves the gump at its own place.
    EXPECT_FALSE(Desktop::PlaceOpenedContainer(0x40000009, other, nullptr));
    EXPECT_EQ(other->x, 5);
}

TEST_F(DesktopTest, TheTakenPlaceLeavesTheTableAndTheLastOneEndsTheRestore) {
    Bytes file;
    file.U32(kPlayer);
    // A type-0 record at (300, 20), then type 4 at (100, 110), minimized, with 300 x 250. These
    // are taken back as DSK_PAPERDOLL and DSK_SKILLS.
    file.U8(0).I32(300).I32(20).U8(0);
    file.U8(4).I32(100).I32(110).U8(1).U16(300).U16(250);
    ASSERT_TRUE(Load(file));
    // The file has no container record, so there is nothing to take for this kind.
    EXPECT_FALSE(Desktop::TakePendingPlacement(Desktop::DSK_CONTAINER));
    auto skills = Desktop::TakePendingPlacement(Desktop::DSK_SKILLS);
    ASSERT_TRUE(skills);
    EXPECT_EQ(skills->x, 100);
    EXPECT_EQ(skills->minimized, 1);
    EXPECT_EQ(skills->width, 300);
    EXPECT_EQ(skills->height, 250);
    // The paperdoll place is still waiting, so the restore goes on until it is taken.
    EXPECT_TRUE(Desktop::Restoring());
    auto doll = Desktop::TakePendingPlacement(Desktop::DSK_PAPERDOLL);
    ASSERT_TRUE(doll);
    EXPECT_EQ(doll->x, 300);
    EXPECT_FALSE(Desktop::Restoring());
    // A place can be taken only once.
    EXPECT_FALSE(Desktop::TakePendingPlacement(Desktop::DSK_PAPERDOLL));
}

TEST_F(DesktopTest, OnlyThePlacesInUseAreScannedWhenAContainerOpens) {
    Bytes file;
    file.U32(kPlayer);
    file.U8(0).I32(300).I32(20).U8(0);
    file.U8(3).I32(40).I32(50).U32(0x40000001).U8(0);
    ASSERT_TRUE(Load(file));
    // The container's entry is taken (by a window of its type): the place behind the count
    // still holds its old bytes, which must not be applied.
    ASSERT_TRUE(Desktop::TakePendingPlacement(Desktop::DSK_CONTAINER));
    // Because the entry was already taken, the bag keeps its own (5, 6).
    CGump* bag = MakeGump(5, 6, 40, 30, 1);
    EXPECT_TRUE(Desktop::PlaceOpenedContainer(0x40000001, bag, nullptr));
    EXPECT_EQ(bag->x, 5);
    EXPECT_EQ(bag->y, 6);
}

TEST_F(DesktopTest, AFullTableTakesNoMorePlaces) {
    Bytes file;
    file.U32(kPlayer);
    // Five more records than the table holds. The extras are dropped, yet the load still succeeds.
    for (int i = 0; i < Desktop::kPendingPlaces + 5; ++i) file.U8(3).I32(i).I32(i).U32(0x40000100 + i).U8(0);
    ASSERT_TRUE(Load(file));
    EXPECT_EQ(Desktop::PendingCount(), Desktop::kPendingPlaces);
}

TEST_F(DesktopTest, TheWindowRecordsReadAsTheTableSays) {
    Desktop::WindowRecord seen;
    int calls = 0;
    Desktop::Hooks hooks;
    // Captures the window record the loader hands over and counts how often it does so.
    hooks.placeWindow = [&](const Desktop::WindowRecord& r) {
        seen = r;
        ++calls;
    };
    Desktop::SetHooks(hooks);
    // With resizing allowed, the stored 800 x 600 is not forced to the game window's size. The
    // setting is turned off again before the checks, since Config is global.
    Config::AllowWindowResize = true;
    Bytes file;
    file.U32(kPlayer);
    file.U8(11).I32(8).I32(12).I32(100).I32(50).I32(800).I32(600);  // the old form: no maximized byte
    file.U8(9).I32(77).I32(88);
    ASSERT_TRUE(Load(file));
    Config::AllowWindowResize = false;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.areaX, 8);
    EXPECT_EQ(seen.areaY, 12);
    EXPECT_EQ(seen.left, 100);
    EXPECT_EQ(seen.top, 50);
    EXPECT_EQ(seen.screenWidth, 800);
    EXPECT_EQ(seen.screenHeight, 600);
    // The older record has no maximized byte, so the value reads as 0.
    EXPECT_EQ(seen.maximized, 0);
    int32_t hx = 0, hy = 0;
    Desktop::HelpWindowPosition(&hx, &hy);
    EXPECT_EQ(hx, 77);
    EXPECT_EQ(hy, 88);
}

TEST_F(DesktopTest, MoveBesideGameAreaGoesBelowOrRightOfTheGameWindow) {
    SetScreenSize(1024, 768);
    RecreateFrameBuffer();
    // Farther from the game window's right edge than from its bottom edge: below it.
    CGump* low = MakeGump(20, 400, 100, 50, 1);
    Desktop::MoveBesideGameArea(*low);
    EXPECT_EQ(low->x, 20);
    EXPECT_EQ(low->y, 485);
    CGump* right = MakeGump(600, 10, 100, 50, 2);
    Desktop::MoveBesideGameArea(*right);
    EXPECT_EQ(right->x, 645);
    EXPECT_EQ(right->y, 10);
}

// One input size, with the resizable flag, and the size ClampScreenSize is expected to leave.
struct ScreenCase {
    bool resizable;
    int32_t width, height;
    int32_t wantWidth, wantHeight;
};

TEST(DesktopClamp, LoadedScreenSizesKeepToTheAllowedOnes) {
    const ScreenCase cases[] = {
        {false, 1600, 1200, 640, 480},        // a fixed window keeps the game window's size
        {true, 1001, 701, 1004, 704},         // a multiple of 4
        {true, 100, -5, 640, 480},            // never below the game window
        {true, 1 << 30, 1 << 30, 1920, 1080}, // never beyond the desktop
        {true, 1917, 1077, 1920, 1080},       // rounded up within the desktop
    };
    // The minimum is the game window's 640 x 480 and the maximum the 1920 x 1080 desktop. For
    // example, 1001 rounds up to 1004, the next multiple of 4, and 1917 rounds to 1920.
    Desktop::ScreenLimits limits;
    limits.minWidth = 640;
    limits.minHeight = 480;
    limits.maxWidth = 1920;
    limits.maxHeight = 1080;
    for (const ScreenCase& c : cases) {
        limits.resizable = c.resizable;
        int32_t w = c.width, h = c.height;
        // Clamps in place through the references.
        Desktop::ClampScreenSize(limits, w, h);
        EXPECT_EQ(w, c.wantWidth) << c.width;
        EXPECT_EQ(h, c.wantHeight) << c.height;
    }
}

TEST(DesktopClamp, TheGameAreaAndTheWindowCornerStayInReach) {
    Desktop::ScreenLimits limits;
    limits.resizable = true;
    limits.maxWidth = 1920;
    limits.maxHeight = 1080;
    Desktop::WindowRecord r;
    r.areaX = 5000;
    r.areaY = -7;
    r.left = -400000;
    r.top = 99999;
    r.screenWidth = 800;
    r.screenHeight = 600;
    r.maximized = 7;
    // areaX 5000 comes down to 160, which equals the record's 800 width less the 640 game width. A
    // negative areaY becomes 0, the left edge is raised to 0, and top is held 64 pixels above the
    // 1080 desktop bottom. A maximized value of 7 becomes 0.
    Desktop::ClampWindowRecord(r, limits, 640, 480, 1920, 1080);
    EXPECT_EQ(r.areaX, 160);
    EXPECT_EQ(r.areaY, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 1080 - 64);
    EXPECT_EQ(r.maximized, 0);
}

TEST(DesktopFiles, EveryPartOfThePerCharacterPathIsSanitised) {
    // The globals are saved here and restored at the end, because other tests read them.
    const std::string account = Config::AcctID, shard = CApp::shardName, name = CApp::name;
    Config::AcctID = "demo";
    CApp::shardName = "../Test:Shard";
    CApp::name = "Bob/..";
    // Path separators, the colon and the dot run do not survive into the folder names. The
    // expected string gives the exact result.
    EXPECT_EQ(Desktop::CharacterFile(), "Desktop/demo/Test_Shard_/Bob_/desktop.zns");
    // A part with a control character names no folder; an empty one means no per-character file.
    CApp::shardName = "Shard\n";
    // A trailing newline in any one part gives an empty name, so no file is used.
    EXPECT_EQ(Desktop::CharacterFile(), "");
    CApp::shardName = "";
    EXPECT_EQ(Desktop::CharacterFile(), "");
    Config::AcctID = account;
    CApp::shardName = shard;
    CApp::name = name;
}

TEST(DesktopFiles, SlotFilesExistForTheFiveSlotsOnly) {
    // Slots 0 to 4 map to desktop.zn1 to desktop.zn5, and any other slot gives an empty name.
    EXPECT_EQ(Desktop::SlotFile(0), "desktop.zn1");
    EXPECT_EQ(Desktop::SlotFile(4), "desktop.zn5");
    EXPECT_EQ(Desktop::SlotFile(5), "");
    EXPECT_EQ(Desktop::SlotFile(-1), "");
}

}  // namespace

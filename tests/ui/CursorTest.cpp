// The software cursor: hot spots come from the green marks of the cursor art, the war-mode
// shapes take the combat hue, the shape drawn is the one the position asks for, and the
// cursor is composited into the presented picture over what lies under it and taken out of
// the frame again; a missing image leaves the system cursor.
#include <gtest/gtest.h>

#include <vector>

#include "MouseFixtures.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "render/HueManager.h"
#include "render/RenderFixtures.h"

using namespace mousetest;

namespace {

constexpr uint16_t kBackground = 0x1234;
// Every cursor image n: 12 x 10, filled with a colour of its own, hot spot at (3 + n % 5, 2 + n % 4).
uint16_t CursorColour(int n) { return uint16_t(0x0400 + n * 8 + 1); }
int HotX(int n) { return 3 + n % 5; }
int HotY(int n) { return 2 + n % 4; }

class CursorTest : public MouseTest {
protected:
    void SetUp() override {
        MouseTest::SetUp();
        Config::CombatHueColor = 0;
    }
    void TearDown() override {
        SetDisplayHooks({});
        CDHDCache::shutdown();
        MouseTest::TearDown();
    }
    // Serves the cursor art (all but `skip`) as static art records.
    static void InstallCursors(int skip = -1) {
        std::vector<std::vector<uint8_t>> files(DataFile::Count);
        auto& index = files[DataFile::ArtIdx];
        auto& content = files[DataFile::Art];
        for (int record = 0; record < 0x4000 + MouseManager::kFirstCursorArt + MouseManager::kCursorImages; ++record) {
            const int n = record - 0x4000 - MouseManager::kFirstCursorArt;
            if (n < 0 || n == skip) {
                fixture::Put32(index, 0xFFFFFFFFu), fixture::Put32(index, 0), fixture::Put32(index, 0);
                continue;
            }
            fixture::Image img(12, 10);
            for (int y = 1; y < 10; ++y)
                for (int x = 1; x < 12; ++x) img.at(x, y) = CursorColour(n);
            img.at(HotX(n), 0) = MouseManager::kMarker;
            img.at(0, HotY(n)) = MouseManager::kMarker;
            const std::vector<uint8_t> rec = fixture::EncodeStatic(img);
            fixture::Put32(index, uint32_t(content.size())), fixture::Put32(index, uint32_t(rec.size()));
            fixture::Put32(index, 0);
            content.insert(content.end(), rec.begin(), rec.end());
        }
        CDHDCache::shutdown();
        CDHDCache::setOptions(CDHDCache::Options());
        CDHDCache::InitInMemory(files, {});
    }
    static void FillFrame(uint16_t v) {
        uint16_t* f = FramePixels();
        for (int i = 0; i < ScreenWidth() * ScreenHeight(); ++i) f[i] = v;
    }
};

TEST_F(CursorTest, HotSpotsComeFromTheMarksAndEveryShapeHasAnImage) {
    InstallCursors();
    ASSERT_TRUE(MouseManager::LoadCursors());
    struct Case {
        int shape, image;
    } cases[] = {{0, 0}, {15, 15}, {17, 17}, {19, 19}, {20, 20}, {23, 23}, {23 + 15, 38}, {23 + 17, 17}, {23 + 20, 20}};
    for (const Case& c : cases) {
        int x = -1, y = -1;
        ASSERT_TRUE(MouseManager::ShapeHotSpot(c.shape, &x, &y)) << c.shape;
        EXPECT_EQ(x, HotX(c.image)) << c.shape;
        EXPECT_EQ(y, HotY(c.image)) << c.shape;
    }
}

TEST_F(CursorTest, TheCursorIsCompositedIntoThePresentedPictureAndTakenOutOfTheFrame) {
    InstallCursors();
    ASSERT_TRUE(MouseManager::LoadCursors());
    DisplayHooks display;
    display.preCopy = [] { MouseManager::DrawCursorIntoFrame(); };
    display.postCopy = [] { MouseManager::RestoreUnderCursor(); };
    SetDisplayHooks(display);
    FillFrame(kBackground);
    MouseManager::SetCursorShape(MouseManager::kPointer);
    MouseManager::SetPosition(100, 50);
    MouseManager::UpdateCursorShape();
    const int image = MouseManager::kPointer;  // the peace pointer shows the pointer art
    ASSERT_EQ(MouseManager::CurrentShape(), MouseManager::kPointer + MouseManager::kPeace);
    int w = 0, h = 0;
    MouseManager::GetCursorSize(&w, &h);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 10);
    EXPECT_TRUE(MouseManager::TakeCursorChanged());
    PresentFrame();
    ASSERT_EQ(presenter_.width, 640);
    const int left = 100 - HotX(image), top = 50 - HotY(image);
    for (int y = top - 2; y < top + 12; ++y)
        for (int x = left - 2; x < left + 14; ++x) {
            // The mark row and column are not drawn: the picture starts one pixel in.
            const bool cursor = x > left && x < left + 12 && y > top && y < top + 10;
            ASSERT_EQ(presenter_.At(x, y), cursor ? CursorColour(image) : kBackground) << x << "," << y;
        }
    for (int i = 0; i < 640 * 480; ++i) ASSERT_EQ(FramePixels()[i], kBackground) << i;
    EXPECT_FALSE(MouseManager::TakeCursorChanged());
    // Moving changes nothing in the frame until the next picture, which shows it moved.
    MouseManager::SetPosition(0, 0);
    EXPECT_TRUE(MouseManager::TakeCursorChanged());
    PresentFrame();
    EXPECT_EQ(presenter_.At(100, 50), kBackground);
    EXPECT_EQ(presenter_.At(12 - HotX(image) - 1, 10 - HotY(image) - 1), CursorColour(image));
}

TEST_F(CursorTest, TheWarShapesTakeTheCombatHue) {
    // Hue 7: every grey level maps to one colour.
    HueEntry& entry = HueManager::MutableEntry(6);
    for (uint16_t& c : entry.ramp) c = 0x7C00;
    Config::CombatHueColor = -7;
    InstallCursors();
    ASSERT_TRUE(MouseManager::LoadCursors());
    CObjectManager::player->warMode = 1;
    MouseManager::SetCursorShape(MouseManager::kPointer);
    MouseManager::SetPosition(200, 200);
    MouseManager::UpdateCursorShape();
    ASSERT_EQ(MouseManager::CurrentShape(), MouseManager::kPointer);
    FillFrame(kBackground);
    MouseManager::DrawCursorIntoFrame();
    EXPECT_EQ(FramePixels()[200 * 640 + 200], 0x7C00);
    MouseManager::RestoreUnderCursor();
    EXPECT_EQ(FramePixels()[200 * 640 + 200], kBackground);
    CObjectManager::player->warMode = 0;
    MouseManager::UpdateCursorShape();
    MouseManager::DrawCursorIntoFrame();
    EXPECT_EQ(FramePixels()[200 * 640 + 200], CursorColour(MouseManager::kPointer));
    MouseManager::RestoreUnderCursor();
    Config::CombatHueColor = 0;
}

TEST_F(CursorTest, AMissingImageLeavesTheSystemCursorWithOneReportLine) {
    InstallCursors(38);
    EXPECT_FALSE(MouseManager::LoadCursors());
    EXPECT_FALSE(MouseManager::HasCursorImages());
    int lines = 0;
    for (const std::string& line : dialogs_.trace) lines += line.find("cursor art 0x2079 is missing") != std::string::npos;
    EXPECT_EQ(lines, 1);
    FillFrame(kBackground);
    MouseManager::UpdateCursorShape();
    MouseManager::DrawCursorIntoFrame();
    for (int i = 0; i < 640 * 480; ++i) ASSERT_EQ(FramePixels()[i], kBackground);
}

TEST_F(CursorTest, TheTimerMovesTheCursorOnlyWhenThePointerItselfMoved) {
    int x = 0, y = 0;
    EXPECT_TRUE(MouseManager::TimerMove(10, 10));
    MouseManager::GetPosition(&x, &y);
    EXPECT_EQ(x * 1000 + y, 10 * 1000 + 10);
    MouseManager::TakeCursorChanged();
    // An event puts the cursor elsewhere; the pointer that stands still does not take it back.
    MouseManager::OnMouseMove(200, 150);
    MouseManager::UpdateCursorShape();
    EXPECT_TRUE(MouseManager::TakeCursorChanged());
    EXPECT_FALSE(MouseManager::TimerMove(10, 10));
    MouseManager::GetPosition(&x, &y);
    EXPECT_EQ(x * 1000 + y, 200 * 1000 + 150);
    EXPECT_TRUE(MouseManager::TimerMove(12, 10));
    MouseManager::GetPosition(&x, &y);
    EXPECT_EQ(x * 1000 + y, 12 * 1000 + 10);
}

TEST_F(CursorTest, WaitingForcesTheWaitShapeUntilEveryWaitHasEnded) {
    MouseManager::BeginWait();
    MouseManager::BeginWait();
    MouseManager::SetCursorShape(MouseManager::kTarget);
    EXPECT_EQ(MouseManager::RequestedShape(), MouseManager::kWait);
    MouseManager::EndWait();
    EXPECT_EQ(MouseManager::RequestedShape(), MouseManager::kWait);
    MouseManager::EndWait();
    MouseManager::EndWait();  // never below zero
    MouseManager::SetCursorShape(MouseManager::kTarget);
    EXPECT_EQ(MouseManager::RequestedShape(), MouseManager::kTarget);
    MouseManager::BeginWait();
    EXPECT_EQ(MouseManager::RequestedShape(), MouseManager::kWait);
    MouseManager::EndWait();
}

}  // namespace

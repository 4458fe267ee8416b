// Routing and popup help: the one capture ends with the release even when the captured
// class forgets to let go (except for the drag gump), popup help is asked once per rest on
// an object after the delay, and the help window closes on a right release inside it or
// when the mouse leaves it unless sticky.
#include "MouseFixtures.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "render/RenderFixtures.h"

using namespace mousetest;

namespace {

constexpr uint32_t kItem = 0x40000010;

class MouseRoutingTest : public MouseTest {};

// A window that takes the mouse on a press and never lets it go.
struct Grabber : CGump {
    Grabber(int x, int y) : CGump(x, y, nullptr, nullptr, 0, 100, 100) { AddGump(nullptr); }
    bool HitTest(int x, int y) override { return x >= 0 && y >= 0 && x < width && y < height; }
    void OnLButtonDown(int, int) override {
        ++presses;
        MouseManager::SetCapture(this);
    }
    int presses = 0;
};

TEST_F(MouseRoutingTest, AReleaseEndsTheCaptureOfAGumpThatForgetsToLetGo) {
    auto* a = new Grabber(10, 10);
    auto* b = new Grabber(300, 10);
    Press(20, 20);
    EXPECT_EQ(MouseManager::Capture(), a);
    Release(20, 20);
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    Press(320, 20);
    Release(320, 20);
    EXPECT_EQ(a->presses, 1);
    EXPECT_EQ(b->presses, 1);
    // While a button is held the capture takes every press, wherever it is.
    Press(20, 20);
    MouseManager::OnRButtonDown(320, 20);
    EXPECT_EQ(MouseManager::Capture(), a);
    MouseManager::OnRButtonUp(320, 20);
    EXPECT_EQ(MouseManager::Capture(), a);
    Release(20, 20);
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    delete a;
    delete b;
}

TEST_F(MouseRoutingTest, TheDragGumpKeepsTheCaptureUntilItsItemIsDropped) {
    auto* drag = new CDragGump(kItem, worldtest::kPlain, 0, 1);
    EXPECT_EQ(MouseManager::Capture(), drag);
    Press(600, 20);
    Release(600, 20);  // over nothing that takes a drop
    EXPECT_EQ(MouseManager::Capture(), drag);
    EXPECT_TRUE(Sent().empty());
    delete drag;
    EXPECT_EQ(MouseManager::Capture(), nullptr);
}

TEST_F(MouseRoutingTest, PopupHelpIsAskedOnceAfterTheMouseRestedOnAnObject) {
    Config::PopupHelpEnabled = true;
    Config::PopupHelpPreDelay = 100;
    CDynamicObj* item = PlaceItem(kItem, worldtest::kPlain, kPlayerX + 1, kPlayerY + 1);
    int x = 0, y = 0;
    CentreOf(item, &x, &y);
    Move(x, y);
    Frame();
    EXPECT_EQ(MouseManager::HelpState(), 1);
    Frame(60);
    Move(x + 1, y);  // no rest while the mouse moves
    Frame(60);
    Frame(30);
    EXPECT_TRUE(Sent().empty());
    Frame(20);
    Frame();
    Bytes request{0xB6};
    for (uint8_t v : Be32(kItem)) request.push_back(v);
    for (uint8_t v : Bytes{0, 'E', 'N', 'U'}) request.push_back(v);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{request}));
    for (int i = 0; i < 30; ++i) Frame(100);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(MouseManager::HelpState(), 0);
    // After leaving the object, a new rest asks again.
    Move(600, 20);
    Frame();
    Move(x, y);
    for (int i = 0; i < 5; ++i) Frame(50);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{request}));
}

TEST_F(MouseRoutingTest, TheHelpWindowClosesOnARightReleaseInsideAndWhenTheMouseLeavesUnlessSticky) {
    Config::PopupHelpEnabled = true;
    Config::PopupHelpPersistant = true;
    CDynamicObj* item = PlaceItem(kItem, worldtest::kPlain, kPlayerX + 1, kPlayerY + 1);
    int x = 0, y = 0;
    CentreOf(item, &x, &y);
    auto help = [&] {
        send(worldtest::Packet(0xB7).u32(kItem).u16('H').u16('i').u16(0));
        return CGumpManager::helpTextGump;
    };
    CGump* g = help();
    ASSERT_NE(g, nullptr);
    const Rect r = g->ScreenRect();
    const int ix = (r.left + r.right) / 2, iy = (r.top + r.bottom) / 2;
    Move(ix, iy);
    Frame();
    EXPECT_EQ(CGumpManager::helpTextGump, g);
    MouseManager::OnRButtonDown(ix, iy);
    MouseManager::OnRButtonUp(ix, iy);
    EXPECT_EQ(CGumpManager::helpTextGump, nullptr);

    ASSERT_NE(help(), nullptr);
    Move(r.right + 50, r.bottom + 50);
    Frame();
    EXPECT_EQ(CGumpManager::helpTextGump, nullptr);

    Config::PopupHelpSticky = true;
    ASSERT_NE(help(), nullptr);
    Move(r.right + 50, r.bottom + 50);
    Frame();
    EXPECT_NE(CGumpManager::helpTextGump, nullptr);
    Config::PopupHelpSticky = false;
}

TEST_F(MouseRoutingTest, TheEdgeStripsFrameTheGameWindowAndDragItInsideTheScreen) {
    // Gump art 2700 (64 x 8) and 2701 (8 x 64), solid.
    std::vector<std::vector<uint8_t>> files(DataFile::Count);
    for (int n = 0; n <= 2701; ++n) {
        auto& index = files[DataFile::GumpIdx];
        if (n < 2700) {
            fixture::Put32(index, 0xFFFFFFFFu), fixture::Put32(index, 0), fixture::Put32(index, 0);
            continue;
        }
        fixture::Image img(n == 2700 ? 64 : 8, n == 2700 ? 8 : 64);
        for (auto& p : img.px) p = 0x1111;
        int32_t extra = 0;
        const std::vector<uint8_t> rec = fixture::EncodeGump(img, &extra);
        auto& content = files[DataFile::GumpArt];
        fixture::Put32(index, uint32_t(content.size())), fixture::Put32(index, uint32_t(rec.size()));
        fixture::Put32(index, uint32_t(extra));
        content.insert(content.end(), rec.begin(), rec.end());
    }
    CDHDCache::shutdown();
    CDHDCache::setOptions(CDHDCache::Options());
    CDHDCache::InitInMemory(files, {});

    CMapGump::Destroy();
    SetScreenSize(800, 600);
    RecreateFrameBuffer();
    SetGameAreaOffset(50, 40);
    Config::AllowWindowResize = true;
    map = CMapGump::Create();
    const Rect expected[4] = {{50, 32, 690, 40}, {50, 520, 690, 528}, {42, 32, 50, 528}, {690, 32, 698, 528}};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(map->edges[i], nullptr) << i;
        EXPECT_TRUE(map->edges[i]->ScreenRect() == expected[i]) << i;
    }
    // Dragging the top strip moves the game window with the mouse, kept inside the screen.
    Press(300, 35);
    Move(330, 45);
    EXPECT_EQ(GameAreaX(), 80);
    EXPECT_EQ(GameAreaY(), 50);
    Move(900, 900);
    EXPECT_EQ(GameAreaX(), 160);
    EXPECT_EQ(GameAreaY(), 120);
    Release(900, 900);
    CMapGump::Destroy();
    for (CGump* g = CGumpManager::first; g; g = g->next) EXPECT_FALSE(g->IsGameAreaEdgeGump());
    CDHDCache::shutdown();
}

}  // namespace

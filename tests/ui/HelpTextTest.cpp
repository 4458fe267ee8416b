// Help and tooltip texts: the section each number is looked up in, and the tooltip that a
// resting mouse brings up for one frame.
#include <stdlib.h>

#include "core/CoreTestEnv.h"
#include "lang/IffTestWriter.h"
#include "lang/LanguageManager.h"
#include "platform/MemoryFramePresenter.h"
#include "render/GraphicManager.h"
#include "render/Spans.h"
#include "ui/Gump.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"

namespace {

using namespace zntest;

// This clock is returned by the tickCount hook, and tests advance it by hand to cross the tooltip
// delay.
uint32_t g_now = 0;
// This is the position reported by the mousePosition hook.
int g_mx = 0, g_my = 0;
// Every text passed to measureTooltip is recorded in order, so a test sees whether a tooltip was
// built and for which text.
std::vector<std::u16string> g_measured;

class HelpTextTest : public CoreEnv {
protected:
    void SetUp() override {
        CoreEnv::SetUp();
        // The locale is fixed before LanguageManager::startup reads the files written below, and
        // it is unset again in TearDown.
        setenv("LC_ALL", "C", 1);
        // Each file holds one section whose TEXT chunk lists the strings in order, so entry n is
        // the n-th string.
        auto put = [&](const char* name, std::initializer_list<std::string> strings) {
            const Bytes image = section(info(1, int(strings.size())), {chunk("TEXT", text8(strings))});
            writeFile(hd + name, std::string(image.begin(), image.end()));
        };
        // The sections cover 5400-5401, 5000-5002, 0-9 and, for tooltips, 100000-100005.
        put("gt_5400.enu", {"a5400", "a5401"});
        put("gt_5000.enu", {"b5000", "b5001", "b5002"});
        put("gt_0000.enu", {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"});
        put("tooltips.enu", {"t0", "t1", "t2", "t3", "t4", "t5"});
        LanguageManager::startup();

        platform::Services s = platform::Current();
        s.presenter = &presenter;
        frameScope.emplace(s);
        // The frame is 555 at 640 x 480, matching the screen rectangle the tests pass to
        // DrawAllGumps.
        Config::use565 = false;
        SetFrame565(false);
        SetScreenSize(640, 480);
        RecreateFrameBuffer();
        GumpHooks hooks;
        hooks.tickCount = [] { return g_now; };
        hooks.mousePosition = [](int* x, int* y) { *x = g_mx, *y = g_my; };
        // Every tooltip measures 40 x 12, whatever its text; the placement test relies on this.
        hooks.measureTooltip = [](const std::u16string& text, int* w, int* h) {
            g_measured.push_back(text);
            *w = 40, *h = 12;
        };
        CGumpManager::SetHooks(hooks);
        CGumpManager::startup();
        // Cleared after startup, so nothing measured during startup counts toward the tests'
        // expectations.
        g_measured.clear();
    }
    // The steps undo SetUp in reverse order: the gump manager and its hooks first, then the frame
    // services, the languages and the locale.
    void TearDown() override {
        CGumpManager::shutdown();
        CGumpManager::SetHooks({});
        frameScope.reset();
        LanguageManager::shutdown();
        unsetenv("LC_ALL");
        CoreEnv::TearDown();
    }
    platform::MemoryFramePresenter presenter;
    // It is optional so it can be built after CoreEnv::SetUp and dropped before LanguageManager
    // shutdown.
    std::optional<platform::ScopedServices> frameScope;
};

TEST_F(HelpTextTest, EachNumberIsLookedUpInTheFirstSectionThatHoldsIt) {
    struct Case {
        int number;
        const char16_t* text;  // null: no text
    } cases[] = {
        {-5, nullptr},     {5401, u"a5401"}, {5402, nullptr},  // past gt_5400; gt_5000 has no entry 402
        {5002, u"b5002"},  {5003, nullptr},  {3, u"c3"},       {10, nullptr},
        {1500, nullptr},   {100005, u"t5"},  {100006, nullptr}, {100000, u"t0"},
    };
    // For example, 5401 is entry 1 of gt_5400, 5002 is entry 2 of gt_5000, and 100005 is entry 5
    // of tooltips. The numbers 10, 1500 and 100006 fall past or between the sections' entries, so
    // they give null.
    for (const auto& c : cases) {
        const std::u16string* text = CGumpManager::LookupHelpText(c.number);
        if (!c.text) {
            EXPECT_EQ(text, nullptr) << c.number;
            continue;
        }
        ASSERT_NE(text, nullptr) << c.number;
        EXPECT_EQ(*text, c.text) << c.number;
    }
}

TEST_F(HelpTextTest, TooltipAppearsAfterTheDelayForOneFrameOnly) {
    Config::UseToolTips = true;
    Config::ToolTipPreDelay = 500;
    auto* g = new CGump(10, 10, nullptr, nullptr, 1, 50, 50);
    ASSERT_TRUE(g->AllocFrame(0, 50, 50));
    // Every frame pixel is 1, so any other value inside the gump was drawn over it.
    for (int i = 0; i < g->frames[0].rowPitch * 50; ++i) g->FramePixels(0)[i] = 0x0001;
    // Number 5001 is entry 1 of gt_5000, so the tooltip text is b5001.
    g->helpId = 5001;
    g->AddGump(nullptr);
    const Rect screen{0, 0, 640, 480};
    g_mx = 20, g_my = 20;
    g_now = 1000;
    CGumpManager::DrawAllGumps(screen, false);  // hovering begins
    g_now += 500;
    // Hovering began at 1000, so 1500 is exactly 500 ms, which is not past the 500 ms delay; 1501
    // is.
    CGumpManager::DrawAllGumps(screen, false);
    EXPECT_TRUE(g_measured.empty()) << "not more than the delay yet";
    g_now += 1;
    CGumpManager::DrawAllGumps(screen, false);
    ASSERT_EQ(g_measured.size(), 1u);
    EXPECT_EQ(g_measured[0], u"b5001");
    EXPECT_EQ(CGumpManager::tooltipGump, nullptr) << "destroyed in the same frame";
    EXPECT_EQ(CGumpManager::first, g);
    EXPECT_EQ(FramePixels()[20 * 640 + 20], Pix::Make(16, 16, 16)) << "drawn at the mouse, over the gump";
    CGumpManager::RestoreSavedUnder();

    struct Case {
        const char* name;
        int helpId;
        const char* gumpName;
    } silent[] = {{"help id -1", -1, "normal gump"}, {"tutorial", 5001, "tutorial gump"}};
    // Neither help id -1 nor a gump named "tutorial gump" brings up a tooltip, even 5000 ms later.
    for (const auto& c : silent) {
        g_measured.clear();
        g->helpId = c.helpId;
        g->name = c.gumpName;
        g_now += 5000;
        CGumpManager::DrawAllGumps(screen, false);
        CGumpManager::RestoreSavedUnder();
        EXPECT_TRUE(g_measured.empty()) << c.name;
    }
    Config::UseToolTips = false;
}

TEST_F(HelpTextTest, TooltipSitsLeftOfAndAboveTheMouseInTheLowerRight) {
    Config::UseToolTips = true;
    Config::ToolTipPreDelay = 100;
    auto* g = new CGump(300, 200, nullptr, nullptr, 1, 100, 100);
    ASSERT_TRUE(g->AllocFrame(0, 100, 100));
    for (int i = 0; i < g->frames[0].rowPitch * 100; ++i) g->FramePixels(0)[i] = 0x0001;
    g->helpId = 3;
    g->AddGump(nullptr);
    g_mx = 350, g_my = 250;
    g_now = 1000;
    CGumpManager::DrawAllGumps({0, 0, 640, 480}, false);
    // 101 ms is one past the 100 ms delay.
    g_now += 101;
    CGumpManager::DrawAllGumps({0, 0, 640, 480}, false);
    ASSERT_EQ(g_measured.size(), 1u);
    // 40 x 12: from (310, 238) to (350, 250) exclusive.
    EXPECT_EQ(FramePixels()[238 * 640 + 310], Pix::Make(16, 16, 16));
    // The tooltip is placed at 350 - 40 and 250 - 12, so (349, 249) is its last pixel. The mouse
    // point (350, 250) already shows the gump.
    EXPECT_EQ(FramePixels()[249 * 640 + 349], Pix::Make(16, 16, 16));
    EXPECT_EQ(FramePixels()[250 * 640 + 350], 0x0001) << "the gump below";
    CGumpManager::RestoreSavedUnder();
    Config::UseToolTips = false;
}

}  // namespace

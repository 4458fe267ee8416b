// Macro actions on named gumps: Minimize, Maximize and Close find the open journal window.
#include <gtest/gtest.h>

#include "UiFixtures.h"
#include "platform/VirtualKeys.h"
#include "ui/MacroRunner.h"
#include "ui/MapGump.h"
#include "ui/TextGump.h"

using namespace uitest;

namespace {

// Drives the macro actions that name gumps through MacroRunner against real gumps on a 640 by 480
// screen, and checks QuitGame's confirmation box. SetUp installs solid art for the gump graphics,
// starts the runner, and gives it hooks in which the game is always running and quitting only
// bumps a counter. Run binds F1 to the given action lines and pumps updates until the macro ends,
// so each call has finished its actions before the checks run. TearDown shuts the runner down and
// empties the table before the gump fixture tears down.
Image Solid(int w, int h) {
    Image img(w, h);
    for (auto& p : img.px) p = 0x2108;
    return img;
}

class MacroGumpTest : public GumpTest {
protected:
    void SetUp() override {
        StartScreen(640, 480);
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
                    {2096, Solid(60, 40)}});
        MacroRunner::startup();
        MacroHooks h;
        h.inGame = [] { return true; };
        h.quit = [this] { ++quits; };
        MacroRunner::SetHooks(h);
    }
    void TearDown() override {
        MacroRunner::shutdown();
        Macros::SetTable({});
        GumpTest::TearDown();
    }
    void Run(const std::string& actions) {
        std::string names;
        for (int i = 0; i < 59; ++i) names += "\n";
        names += "F1\n";
        Macros::SetTable(Macros::ParseMacros("F1 0 0 0\n" + actions + "########\n", Macros::ParseKeyNames(names)));
        // An ASSERT inside a void helper only returns from Run, and the test itself goes on.
        ASSERT_TRUE(MacroRunner::StartForKey(platform::vk::FunctionKey(1), false, false, false));
        // Twelve updates cover the few actions each test binds, and the loop stops early once the
        // macro ends.
        for (int i = 0; i < 12 && MacroRunner::Running(); ++i) MacroRunner::Update();
    }
    int quits = 0;
    // Returns the first text gump in the manager's list, or null once it is closed.
    static CGump* Journal() {
        for (CGump* g = CGumpManager::first; g; g = g->next)
            if (g->IsTextGump()) return g;
        return nullptr;
    }
};

TEST_F(MacroGumpTest, MinimizeMaximizeAndCloseTheJournal) {
    // Type 7 opens the journal that the macro's "Journal" parameter has to find.
    CGump* journal = CGumpManager::OpenGump(nullptr, 7, nullptr, false, false);
    ASSERT_NE(journal, nullptr);
    Run("Minimize Journal\n");
    EXPECT_TRUE(Journal()->minimized);
    Run("Maximize Journal\n");
    EXPECT_FALSE(Journal()->minimized);
    // A name that is no gump and a gump that is not open change nothing.
    Run("Close Bogus\nClose Skills\n");
    // The same pointer shows that neither action closed or replaced the journal.
    EXPECT_EQ(Journal(), journal);
    Run("Close Journal\n");
    EXPECT_EQ(Journal(), nullptr);
}

TEST_F(MacroGumpTest, QuitGameAsksFirst) {
    Run("QuitGame\n");
    auto* box = dynamic_cast<CYesNoGump*>(CGumpManager::modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, "Quit         Velmar Online?");
    // With the question up, another QuitGame asks nothing more.
    Run("QuitGame\n");
    EXPECT_EQ(CGumpManager::modal, box);
    EXPECT_EQ(quits, 0);
    // The quit hook runs only on a yes answer, not when the box appears.
    box->Answer(true);
    EXPECT_EQ(quits, 1);
}

}  // namespace

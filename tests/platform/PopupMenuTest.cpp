// Pop-up menus: without a display the SDL menu answers "no choice" at once instead of
// blocking; the scripted menu answers only with an item that can be chosen.
#include <gtest/gtest.h>

#include "platform/PopupMenu.h"
#include "platform/Services.h"
#include "platform/Video.h"
#include "TestEnv.h"

namespace platform {
namespace {

const std::vector<MenuItem> kShards = {{"Main (connecting)", 11, true}, {"Test shard", 12, false}};

TEST(PopupMenuTest, WithoutADisplayNothingIsChosen) {
    test::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    EXPECT_EQ(SystemPopupMenus().Show(kShards), 0);  // before the video system starts
    ASSERT_TRUE(StartVideo(false));
    EXPECT_EQ(SystemPopupMenus().Show(kShards), 0);
    StopVideo();
}

TEST(PopupMenuTest, ScriptedChoiceMustBeAnItemThatCanBeChosen) {
    ScriptedPopupMenus menus;
    Services services = Current();
    services.menus = &menus;
    ScopedServices scope(services);
    menus.choice = 12;
    EXPECT_EQ(GetPopupMenus().Show(kShards), 12);
    menus.choice = 11;  // greyed
    EXPECT_EQ(GetPopupMenus().Show(kShards), 0);
    menus.choice = 99;
    EXPECT_EQ(GetPopupMenus().Show(kShards), 0);
    ASSERT_EQ(menus.shown.size(), 3u);
    EXPECT_EQ(menus.shown[0][0].text, "Main (connecting)");
}

}  // namespace
}  // namespace platform

// A return to login puts the window back at (0, 0) with a 640 x 480 client area (not in full
// screen) and clears the frame.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "AppTestSupport.h"
#include "app/ClientHooks.h"
#include "app/StartupSequence.h"
#include "net/login/LoginSession.h"
#include "platform/MemoryFramePresenter.h"
#include "platform/MemoryWindow.h"
#include "render/DirtyRects.h"
#include "support/ZnProcess.h"

namespace {

// Starts the managers on a generated data set, with an in-memory window and presenter so position,
// size and frame can be read back.
TEST(ReturnToLogin, TheWindowGoesBackToTheLoginSizeAndTheFrameIsCleared) {
    TempInstall install;
    ASSERT_TRUE(zntest::MakeDataSet(install.folder));
    platform::MemoryWindow window;
    platform::MemoryFramePresenter presenter;
    platform::Services services = install.services;
    services.window = &window;
    services.presenter = &presenter;
    platform::ScopedServices scoped(services);
    Startup::SetDesktopBitsPerPixel(32);
    StopStack stops;
    ASSERT_TRUE(Startup::StartManagers(stops).proceed);
    // Set before the login starts; it is removed at the end so other tests do not see it.
    setenv("ZN_AUTOLOGIN", "0", 1);
    // Each pass re-creates the window at 800x600, moved to (120, 90), so any change can only come
    // from ReturnToLogin.
    for (bool fullScreen : {false, true}) {
        window.Create("Velmar Online", 800, 600, true);
        window.SetPosition(120, 90);
        window.SetFullScreen(fullScreen);
        {
            ClientHooks hooks(window);
            hooks.LayoutGameArea(800, 600);
            hooks.StartLogin();
            ASSERT_NE(CLoginSession::Current(), nullptr);
            // Clearing the flag first proves that ReturnToLogin itself asked for the full redraw.
            ClearFullRedrawPending();
            CLoginSession::Current()->ReturnToLogin();
            EXPECT_TRUE(FullRedrawPending()) << fullScreen;
            if (fullScreen) {
                EXPECT_EQ(window.GetPosition().x, 120);
                EXPECT_EQ(window.GetClientSize().width, 800);
            } else {
                EXPECT_EQ(window.GetPosition().x, 0);
                EXPECT_EQ(window.GetPosition().y, 0);
                EXPECT_EQ(window.GetClientSize().width, 640);
                EXPECT_EQ(window.GetClientSize().height, 480);
            }
            // The network is released while the hooks still exist, before they go out of scope.
            hooks.ReleaseNetwork();
        }
        window.Destroy();
    }
    unsetenv("ZN_AUTOLOGIN");
    stops.RunAll();
}

}  // namespace

// The client's frame step: a frame with nothing dirty is neither painted nor presented; a
// full redraw, a dirty rectangle or a change of the open gumps is. The gumps are shown over
// the world and leave no pixel in the frame buffer.
#include "app/ClientHooks.h"

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "platform/MemoryFramePresenter.h"
#include "platform/MemoryWindow.h"
#include "render/DirtyRects.h"
#include "render/GraphicManager.h"
#include "ui/Gump.h"
#include "ui/GumpManager.h"

namespace {

// A scratch install with an in-memory 640 x 480 window and presenter installed.
struct FrameStage {
    TempInstall install;
    platform::MemoryWindow window;
    platform::MemoryFramePresenter presenter;
    platform::ScopedServices scoped{Services(install, window, presenter)};
    FrameStage() { window.Create("Velmar Online", 640, 480, false); }

    static platform::Services Services(TempInstall& install, platform::MemoryWindow& window,
                                       platform::MemoryFramePresenter& presenter) {
        platform::Services s = install.services;
        s.window = &window;
        s.presenter = &presenter;
        return s;
    }
};

TEST(ClientHooksFrame, PresentsOnlyWhatChanged) {
    FrameStage stage;
    platform::MemoryWindow& window = stage.window;
    platform::MemoryFramePresenter& presenter = stage.presenter;
    // The frame step draws only while a main client socket exists.
    ConnectionList::mainSocket = ConnectionList::CreateSocket();

    ClientHooks hooks(window);
    hooks.LayoutGameArea(640, 480);  // a new frame buffer asks for a full redraw
    struct Step {
        const char* what;
        bool dirtyFirst;
        int presents;
    } steps[] = {
        {"the full redraw of the new frame", false, 1},
        {"nothing changed", false, 1},
        {"nothing changed again", false, 1},
        {"a dirty rectangle", true, 2},
        {"nothing changed after it", false, 2},
    };
    for (const Step& s : steps) {
        if (s.dirtyFirst) DirtyRect(Rect{100, 100, 144, 144});
        hooks.DrawFrame();
        EXPECT_EQ(presenter.presents, s.presents) << s.what;
    }
    ConnectionList::Reset();
}

TEST(ClientHooksFrame, GumpChangesArePresentedAndLeaveTheFrameClean) {
    FrameStage stage;
    platform::MemoryWindow& window = stage.window;
    platform::MemoryFramePresenter& presenter = stage.presenter;
    ConnectionList::mainSocket = ConnectionList::CreateSocket();
    CGumpManager::startup();
    {
        ClientHooks hooks(window);
        hooks.LayoutGameArea(640, 480);
        hooks.DrawFrame();
        const int first = presenter.presents;

        // A 16 x 16 gump of one colour at (40, 50).
        constexpr uint16_t kColour = 0x1234;
        auto* g = new CGump(40, 50, nullptr, nullptr, 1, 16, 16);
        ASSERT_TRUE(g->AllocFrame(0, 16, 16));
        std::fill(g->FramePixels(0), g->FramePixels(0) + 16 * g->pitch, kColour);
        g->AddGump(nullptr);
        struct Step {
            const char* what;
            int dx;
            bool close;
            int presents;
            int shownX;  // where the gump shows; -1 for nowhere
        } steps[] = {
            {"a gump opened", 0, false, 1, 40},
            {"nothing changed", 0, false, 1, 40},
            {"the gump moved", 20, false, 2, 60},
            {"nothing changed after it", 0, false, 2, 60},
            {"the gump closed", 0, true, 3, -1},
        };
        for (const Step& s : steps) {
            if (s.dx) g->x += s.dx;
            if (s.close) delete g;
            hooks.DrawFrame();
            EXPECT_EQ(presenter.presents, first + s.presents) << s.what;
            for (int x : {40, 60})
                EXPECT_EQ(presenter.At(x + 4, 54) == kColour, x == s.shownX) << s.what << " at " << x;
            // What the gump covered came back once the frame was shown.
            const uint16_t* frame = FramePixels();
            for (int i = 0; i < 640 * 480; ++i)
                if (frame[i] == kColour) {
                    ADD_FAILURE() << s.what << ": gump pixel left in the frame at " << i;
                    break;
                }
        }
    }
    CGumpManager::shutdown();
    ConnectionList::Reset();
}

}  // namespace

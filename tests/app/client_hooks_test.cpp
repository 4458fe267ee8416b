// The client's frame step: a frame with nothing dirty is neither painted nor presented; a
// full redraw or a dirty rectangle is.
#include "app/ClientHooks.h"

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "platform/MemoryFramePresenter.h"
#include "platform/MemoryWindow.h"
#include "render/DirtyRects.h"

namespace {

TEST(ClientHooksFrame, PresentsOnlyWhatChanged) {
    TempInstall install;
    platform::MemoryWindow window;
    platform::MemoryFramePresenter presenter;
    platform::Services services = install.services;
    services.window = &window;
    services.presenter = &presenter;
    platform::ScopedServices scoped(services);
    window.Create("Velmar Online", 640, 480, false);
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

}  // namespace

// Drawing the gumps of a frame (the login windows among them), and restoring the scene under
// them, allocates nothing.
// Replacing the global allocation functions pairs malloc with free by design.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <atomic>
#include <cstdlib>
#include <new>

#include "UiFixtures.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
}  // namespace

// Counts the allocations of this test executable while counting is on.
void* operator new(std::size_t size) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_counting) ++g_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace uitest;

namespace {

TEST_F(GumpTest, DrawingAndRestoringAllocateNothing) {
    SetRingOffset(160 * 33 + 71);  // the update rectangle is split at the wrap
    PaintWorld();
    for (int i = 0; i < 30; ++i) MakeGump((i * 13) % 120 - 10, (i * 7) % 90 - 5, 60, 40, i);
    // The first frame may size what is sized once; every frame after it must not allocate.
    CGumpManager::DrawAllGumps({0, 0, ScreenWidth(), ScreenHeight()}, false);
    CGumpManager::RestoreSavedUnder();
    g_allocations = 0;
    g_counting = true;
    for (int frame = 0; frame < 3; ++frame) {
        CGumpManager::DrawAllGumps({0, 0, ScreenWidth(), ScreenHeight()}, false);
        CGumpManager::RestoreSavedUnder();
    }
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ(FirstDifference(Screen(), World()), "");
}

}  // namespace

#include "LoginUiFixtures.h"

namespace {

using LoginDrawing = LoginUiTest;

TEST_F(LoginDrawing, DrawingTheLoginWindowsAllocatesNothing) {
    FakeCommands commands;
    GumpLoginWindows windows(commands);
    SetRingOffset(640 * 201 + 333);  // the update rectangle is split at the wrap
    windows.OpenLogin("account", true);
    GumpInput::Text("password");
    std::vector<ServerListRow> rows = {{1, "Aldermoor", 0, 10, 0}, {2, "Brightwater", 995, 90, 0}};
    windows.OpenServerList(rows, 1, "A heading");
    windows.OpenCharacterList();
    windows.AddCharacter("Ayla", 0, false);
    windows.ShowCharacterList();
    windows.ShowMessage(LoginWindowKind::Login, "A message that wraps over more than one line of the box.", {});
    PaintWorld();
    CGumpManager::DrawAllGumps({0, 0, ScreenWidth(), ScreenHeight()}, false);
    CGumpManager::RestoreSavedUnder();
    g_allocations = 0;
    g_counting = true;
    for (int frame = 0; frame < 3; ++frame) {
        CGumpManager::DrawAllGumps({0, 0, ScreenWidth(), ScreenHeight()}, false);
        CGumpManager::RestoreSavedUnder();
    }
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace

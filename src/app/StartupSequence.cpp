// The start-up sequence of the managers and the single-instance and colour-depth checks.
#include "app/StartupSequence.h"

#include "app/core/App.h"
#include "app/core/Config.h"
#include "app/core/FileManager.h"
#include "app/core/MemoryManager.h"
#include "app/core/StartupLists.h"
#include "app/core/ZNReport.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Services.h"

namespace Startup {
namespace {

int desktopBits = 32;

// Lock names: the main window's class, the client's and the patcher's instance marks.
constexpr const char* kWindowClassLock = "Velmar Online";
constexpr const char* kClientLock = "ZnClientApp";
constexpr const char* kPatcherLock = "ZnPatchApp";

Outcome Refuse(const char* text, const char* caption, platform::BoxIcon icon, int code) {
    platform::GetDialogs().MessageBox(text, caption, icon);
    return {false, code};
}

}  // namespace

void SetDesktopBitsPerPixel(int bits) { desktopBits = bits; }

Outcome StartManagers(StopStack& stops) {
    ZNReport::start();
    stops.Push("ZNReport", [] { ZNReport::stop(); });
    ZNReport::message("reached winmain!\n");

    auto& locks = platform::GetInstanceLocks();
    if (locks.HeldElsewhere(kWindowClassLock))
        return Refuse("Another copy of ZN is already running!", "", platform::BoxIcon::Information, 0);

    MemoryManager::startup();
    stops.Push("MemoryManager", [] { MemoryManager::shutdown(); });

    FileManager::startup();
    stops.Push("FileManager", [] { FileManager::shutdown(); });

    // Managers of the later subsystems take their places here, in this order: mouse,
    // graphics, draw list, text, map, skip-draw, version, hues, fonts, objects, gumps,
    // packets, then the data cache.

    CApp::startup();
    stops.Push("CApp", [] { CApp::shutdown(); });

    // Then music, sound, paths, multis, regions, weather, animation data, light and the body
    // class table.

    if (!locks.Acquire(kClientLock))
        return Refuse("Another instance of ZN is already running.", "ERROR", platform::BoxIcon::Error, 1);
    stops.Push("instance mapping", [] { platform::GetInstanceLocks().Release(kClientLock); });
    if (locks.HeldElsewhere(kPatcherLock))
        return Refuse("An instance of ZN Patch is already running.", "ERROR", platform::BoxIcon::Error, 1);
    if (desktopBits < 16)
        return Refuse(
            "ERROR: Velmar Online requires that Windows be in 16-bit color mode in order to run.\n\nPlease go to "
            "the Windows Display Settings in the Control Panel and change the color setting before attempting to "
            "run ZN.",
            "Error: Color Mode", platform::BoxIcon::Error, 1);

    StartupLists::LoadObsceneAndIgnore();
    return {};
}

}  // namespace Startup

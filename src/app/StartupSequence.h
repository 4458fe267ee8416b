// The fixed start-up order of the managers. Each stop is registered at once after its start,
// so that the stop stack runs them in exactly the reverse order at exit.
#pragma once
#include "app/StopStack.h"

namespace Startup {

// Result of the start-up checks: continue, or end the process with this code.
struct Outcome {
    bool proceed = true;
    int exitCode = 0;
};

// Steps before the main window: the managers, the application state and the instance and
// colour-depth checks. On a failed check the caller runs the stops and exits with the code.
Outcome StartManagers(StopStack& stops);

// Opens the data cache's files and applies the version patches, after the window-size
// rules and before the player object.
void OpenDataFiles();

// The desktop colour depth the checks read; the window service supplies it.
void SetDesktopBitsPerPixel(int bits);

}  // namespace Startup

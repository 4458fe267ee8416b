// The process entry: start-up sequence, main loop and exit.
#include "app/WinMain.h"

#include "app/core/ZNReport.h"

int ZnMain() {
    ZNReport::start();
    ZNReport::message("reached winmain!\n");
    ZNReport::stop();
    return 0;
}

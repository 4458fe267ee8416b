// The application state's start-up, shut-down and game clock.
#include "core/App.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "core/Config.h"
#include "core/FileManager.h"
#include "core/StartupLists.h"
#include "core/ZNReport.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Services.h"
#include "platform/Settings.h"

namespace {

// Installed as the new-handler: after the message box the process ends with status 1 through
// _Exit, which runs no destructors or atexit handlers.
void OutOfMemory() {
    platform::GetDialogs().MessageBox("There is not enough memory to continue execution.", "Out of memory",
                                      platform::BoxIcon::Error);
    std::_Exit(1);
}

}  // namespace

std::string CApp::InstallDirectoryFrom(const std::string& exePath) {
    // For example "C:\Game\client.exe" gives "C:\Game\", keeping the separator; a path with no '/'
    // or '\' gives an empty string.
    size_t cut = exePath.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : exePath.substr(0, cut + 1);
}

// Tests maps 0 to 15 in order. mapExists is never asked about map 1: at that point mask can hold
// only bit 0, so a nonzero mask means map 0 exists and bit 1 is added.
uint32_t CApp::ComputeMapMask(const std::function<bool(unsigned)>& mapExists) {
    uint32_t mask = 0;
    for (unsigned n = 0; n < 16; ++n) {
        // Map 1 shares the files of map 0: it is usable exactly when map 0 is.
        if (n == 1) {
            if (mask != 0) mask += 2;
            continue;
        }
        if (mapExists(n)) mask |= 1u << n;
    }
    return mask;
}

void CApp::startup() {
    // A repeated call does nothing once start-up has completed.
    if (started) return;
    std::set_new_handler(OutOfMemory);

    accountName.clear();
    name = "ZN Player";
    speechHue = emoteHue = 995;
    speechFont = emoteFont = 3;
    clockHour = clockMinute = clockSubMinute = 0;
    playerSerial = 0;
    framePeriod = 50;

    // Without "ExePath" start-up returns after the message, before any configuration is read, and
    // started stays false, so a later call tries again.
    auto exePath = platform::GetSettings().Get("ExePath");
    if (!exePath) {
        platform::GetDialogs().MessageBox(
            "Velmar Online does not appear to be installed correctly on your system.\n\nPlease re-install ZN by "
            "running the setup.exe program located on your ZN CD-ROM",
            "ERROR", platform::BoxIcon::Error);
        return;
    }
    installDirectory = InstallDirectoryFrom(*exePath);

    readConfig("zn.cfg", true);
    readConfig(LoginConfigFileName().c_str(), false);

    LoadCharData();
    StartupLists::LoadSpeech();

    pendingServerSwitchCounter = 4;
    spamAllowance = 0;
    spamDrainTimestamp = platform::GetClock().TickCount();

    // The lambda captures nothing; it reads the static installDirectory set above and checks
    // map0.mul through map15.mul.
    mapAvailabilityMask = ComputeMapMask([](unsigned n) {
        char file[32];
        std::snprintf(file, sizeof file, "map%u.mul", n);
        const std::optional<std::string> path = FileManager::findInFolder(installDirectory, file);
        return path && platform::IsReadable(*path);
    });
    started = true;
}

void CApp::shutdown() {
    ZNReport::message("CApp::shutdown: begin.\n");
    // The begin message is logged even when start-up never completed.
    if (!started) return;
    StartupLists::Clear();
    started = false;
}

void CApp::AdvanceClock() {
    // Twenty calls make a game minute; after 23:59 the hour wraps to 0.
    if (++clockSubMinute < 20) return;
    clockSubMinute = 0;
    if (++clockMinute < 60) return;
    clockMinute = 0;
    if (++clockHour >= 24) clockHour = 0;
}

void CApp::SetClock(int hour, int minute, int subMinute) {
    // Values from the server are kept inside the clock's ranges.
    clockHour = (hour >= 0 && hour < 24) ? hour : 0;
    clockMinute = (minute >= 0 && minute < 60) ? minute : 0;
    clockSubMinute = (subMinute >= 0 && subMinute < 20) ? subMinute : 0;
}

std::string CApp::LoginConfigFileName() {
    return Config::LoginServerFile.empty() ? std::string("login.cfg") : Config::LoginServerFile;
}

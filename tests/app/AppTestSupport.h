// A temporary install folder with in-memory platform services, for tests of the
// application core.
#pragma once
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/Config.h"
#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Services.h"
#include "platform/Settings.h"

// Holds a scratch folder plus in-memory clock, dialogs, settings and instance locks, and installs
// them as the current platform services for its own lifetime.
class TempInstall {
public:
    TempInstall() {
        char tmpl[] = "/tmp/zn-app-XXXXXX";
        // mkdtemp replaces the X's in tmpl with a unique name and creates that directory; folder
        // keeps its own copy of the path.
        folder = mkdtemp(tmpl);
        settings.values["ExePath"] = folder + "/zn";
        // Starting from the current services leaves every field not overridden below unchanged.
        services = platform::Current();
        services.clock = &clock;
        services.dialogs = &dialogs;
        services.settings = &settings;
        services.locks = &locks;
        scoped = std::make_unique<platform::ScopedServices>(services);
        ZNReport::resetForTest();
        ZNReport::setLogFolder(folder);
        Config::ResetToDefaults();
        // The final argument 1 replaces any existing XDG_CONFIG_HOME, so configuration lookups
        // land inside the scratch folder.
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    }
    ~TempInstall() {
        FileManager::shutdown();
        ZNReport::resetForTest();
        ZNReport::setLogFolder("");
        // The path is wrapped in single quotes so the shell takes it as one argument.
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    // The temporary stream creates or truncates the file and closes it at the end of the
    // statement.
    void Write(const std::string& name, const std::string& text) { std::ofstream(folder + "/" + name) << text; }
    // Index of the first trace line that contains the text, or -1.
    int TraceIndex(const std::string& text) const {
        for (size_t i = 0; i < dialogs.trace.size(); ++i)
            if (dialogs.trace[i].find(text) != std::string::npos) return int(i);
        return -1;
    }

    std::string folder;
    platform::ManualClock clock{1000, 1700000000};
    platform::CapturedDialogs dialogs;
    platform::MemorySettings settings;
    platform::MemoryInstanceLocks locks;
    platform::Services services{};
    // Declared last, so it is destroyed first, before the clock, dialogs, settings and locks it
    // refers to.
    std::unique_ptr<platform::ScopedServices> scoped;
};

// The process-wide network settings.
#include "net/NetSettings.h"

#include "core/Config.h"

NetSettings& GetNetSettings() {
    // Constructed on the first call; every caller shares this one instance.
    static NetSettings settings;
    return settings;
}

bool NetSettings::EditServerConfigured() { return Config::EditServer.set; }

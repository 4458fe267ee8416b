// The registry of installed platform services.
#include "platform/Services.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Settings.h"

namespace platform {

Services& Current() {
    static Services services{&SystemClock(), &SystemDialogs(), &SystemSettings(), &SystemInstanceLocks()};
    return services;
}

Clock& GetClock() { return *Current().clock; }
Dialogs& GetDialogs() { return *Current().dialogs; }
Settings& GetSettings() { return *Current().settings; }
InstanceLocks& GetInstanceLocks() { return *Current().locks; }

ScopedServices::ScopedServices(const Services& services) : saved_(Current()) { Current() = services; }
ScopedServices::~ScopedServices() { Current() = saved_; }

}  // namespace platform

// The registry of installed platform services.
#include "platform/Services.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Settings.h"
#include "platform/AudioOutput.h"
#include "platform/FramePresenter.h"
#include "platform/MusicPlayer.h"
#include "platform/PopupMenu.h"
#include "platform/SystemInfo.h"
#include "platform/Timers.h"
#include "platform/Window.h"

namespace platform {

// The installed set lives in a function-local static, so it is built on the first call from any
// getter, and every later caller, ScopedServices included, reads or overwrites that one object.
Services& Current() {
    // Every field starts filled with its system backend, so until a ScopedServices replaces the
    // set no getter takes its fallback path.
    static Services services{&SystemClock(),       &SystemDialogs(),         &SystemSettings(),
                             &SystemInstanceLocks(), &SystemWindow(),         &SystemFramePresenter(),
                             &SystemTimers(),        &SystemAudioOutput(),    &SystemMusicPlayer(),
                             &PosixSystemInfo(),     &SystemPopupMenus()};
    return services;
}

// Clock, dialogs, settings and locks are dereferenced with no null check, so any installed set
// must fill those four; the getters below fall back to the system backend for a null field
// instead.
Clock& GetClock() { return *Current().clock; }
Dialogs& GetDialogs() { return *Current().dialogs; }
Settings& GetSettings() { return *Current().settings; }
InstanceLocks& GetInstanceLocks() { return *Current().locks; }
Window& GetWindow() { return Current().window ? *Current().window : SystemWindow(); }
FramePresenter& GetFramePresenter() {
    return Current().presenter ? *Current().presenter : SystemFramePresenter();
}
Timers& GetTimers() { return Current().timers ? *Current().timers : SystemTimers(); }
AudioOutput& GetAudioOutput() { return Current().audio ? *Current().audio : SystemAudioOutput(); }
MusicPlayer& GetMusicPlayer() { return Current().music ? *Current().music : SystemMusicPlayer(); }
SystemInfo& GetSystemInfo() { return Current().system ? *Current().system : PosixSystemInfo(); }
PopupMenus& GetPopupMenus() { return Current().menus ? *Current().menus : SystemPopupMenus(); }

// saved_ copies the current set before it is overwritten and the destructor copies it back, so
// nested scopes unwind in reverse order.
ScopedServices::ScopedServices(const Services& services) : saved_(Current()) { Current() = services; }
ScopedServices::~ScopedServices() { Current() = saved_; }

}  // namespace platform

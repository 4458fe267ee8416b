// The set of platform services the client runs on. The process entry installs the real
// backends; tests install in-memory ones. Engine code asks for a service here and never
// learns which backend it got.
#pragma once

namespace platform {

class Clock;
class Dialogs;
class Settings;
class InstanceLocks;
class Window;
class FramePresenter;
class Timers;
class AudioOutput;
class MusicPlayer;
class SystemInfo;
class PopupMenus;

// A field left null (a test that installs only the services it cares about) stands for
// the system backend of that service.
struct Services {
    Clock* clock;
    Dialogs* dialogs;
    Settings* settings;
    InstanceLocks* locks;
    Window* window = nullptr;
    FramePresenter* presenter = nullptr;
    Timers* timers = nullptr;
    AudioOutput* audio = nullptr;
    MusicPlayer* music = nullptr;
    SystemInfo* system = nullptr;
    PopupMenus* menus = nullptr;
};

// The installed services; the system backends until something else is installed.
Services& Current();
Clock& GetClock();
Dialogs& GetDialogs();
Settings& GetSettings();
InstanceLocks& GetInstanceLocks();
Window& GetWindow();
FramePresenter& GetFramePresenter();
Timers& GetTimers();
AudioOutput& GetAudioOutput();
MusicPlayer& GetMusicPlayer();
SystemInfo& GetSystemInfo();
PopupMenus& GetPopupMenus();

// Installs a set of services for the life of the object and restores the previous set.
class ScopedServices {
public:
    explicit ScopedServices(const Services& services);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    Services saved_;
};

}  // namespace platform

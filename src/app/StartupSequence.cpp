// The start-up sequence of the managers and the single-instance and colour-depth checks.
#include "app/StartupSequence.h"

#include "core/App.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/MemoryManager.h"
#include "core/StartupLists.h"
#include "core/ZNReport.h"
#include "data/AnimData.h"
#include "data/CDHDCache.h"
#include "data/DataPackets.h"
#include "data/MapManager.h"
#include "net/PacketManager.h"
#include "render/DefFiles.h"
#include "render/DrawList.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/Light.h"
#include "render/TextManager.h"
#include "ui/ContainerGump.h"
#include "ui/GenericGump.h"
#include "ui/GumpInput.h"
#include "ui/IncomingText.h"
#include "ui/InterfacePackets.h"
#include "ui/PaperdollGump.h"
#include "ui/ServerWindows.h"
#include "ui/MouseManager.h"
#include "ui/StatusGump.h"
#include "ui/Targeting.h"
#include "ui/SpeechLine.h"
#include "ui/GumpManager.h"
#include "ui/WeatherManager.h"
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "platform/MusicPlayer.h"
#include "world/PathFind.h"
#include "world/MultiManager.h"
#include "world/ObjectManager.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Services.h"

namespace Startup {
namespace {

// Stays 32 unless SetDesktopBitsPerPixel is called, so the colour-depth check passes when no depth
// was supplied.
int desktopBits = 32;

// Lock names: the main window's class, the client's and the patcher's instance marks.
constexpr const char* kWindowClassLock = "Velmar Online";
// Each is checked with HeldElsewhere or taken with Acquire below; the client lock is the only one
// this file takes and releases.
constexpr const char* kClientLock = "ZnClientApp";
constexpr const char* kPatcherLock = "ZnPatchApp";

// Shows the message box and returns an outcome that stops start-up with the given code; the caller
// then runs the stops pushed so far.
Outcome Refuse(const char* text, const char* caption, platform::BoxIcon icon, int code) {
    platform::GetDialogs().MessageBox(text, caption, icon);
    return {false, code};
}

}  // namespace

void SetDesktopBitsPerPixel(int bits) { desktopBits = bits; }

Outcome StartManagers(StopStack& stops) {
    ZNReport::start();
    // Reporting starts first, so its stop runs last and every other stop can still report.
    stops.Push("ZNReport", [] { ZNReport::stop(); });
    ZNReport::message("reached winmain!\n");

    auto& locks = platform::GetInstanceLocks();
    // This refusal comes before any other manager starts, so only the report stop is on the stack,
    // and it ends with code 0 where the later refusals use 1.
    if (locks.HeldElsewhere(kWindowClassLock))
        return Refuse("Another copy of ZN is already running!", "", platform::BoxIcon::Information, 0);

    // Memory and file managers come before the definition files, whose stop is pushed after theirs
    // so it runs before them.
    MemoryManager::startup();
    stops.Push("MemoryManager", [] { MemoryManager::shutdown(); });

    // The remapping files are read through the file manager, so they follow its start.
    FileManager::startup();
    stops.Push("FileManager", [] { FileManager::shutdown(); });
    LoadDefFiles();
    stops.Push("definition files", [] { FreeDefFiles(); });

    // Not yet here: the mouse manager.
    GraphicManager::startup();
    stops.Push("GraphicManager", [] { GraphicManager::shutdown(); });
    DrawManager::startup();
    TextManager::startup();
    stops.Push("TextManager", [] { TextManager::shutdown(); });
    MapManager::startup();
    // Not yet here: the skip-draw handler and the version manager.
    HueManager::startup();
    FontManager::startup();
    stops.Push("FontManager", [] { FontManager::shutdown(); });
    CObjectManager::startup();
    stops.Push("CObjectManager", [] { CObjectManager::shutdown(); });
    CGumpManager::startup();
    stops.Push("CGumpManager", [] { CGumpManager::shutdown(); });
    GumpInput::startup();
    stops.Push("GumpInput", [] { GumpInput::shutdown(); });
    MouseManager::startup();
    // Targeting shares the mouse manager's stop entry, which shuts targeting down before the mouse
    // manager, the reverse of their starts.
    Targeting::startup();
    stops.Push("MouseManager", [] {
        Targeting::shutdown();
        MouseManager::shutdown();
    });
    // The packet registrations of the managers started above all come after this start.
    PacketManager::startup();
    stops.Push("PacketManager", [] { PacketManager::shutdown(); });
    CObjectManager::RegisterPackets();
    MouseManager::RegisterPackets();
    CInputWindow::startup();
    stops.Push("CInputWindow", [] { CInputWindow::shutdown(); });
    CInputWindow::RegisterPackets();
    IncomingText::RegisterPackets();
    ServerWindows::RegisterPackets();
    InterfacePackets::RegisterPackets();
    GenericGump::RegisterPackets();
    ContainerPackets::RegisterPackets();
    PaperdollWindows::RegisterPackets();
    StatusWindows::RegisterPackets();
    DataPackets::Register();
    ZNReport::message("CWinApp::startup(): begin.\n");

    CDHDCache::startup();
    stops.Push("CDHDCache", [] { CDHDCache::shutdown(); });

    // The application state starts once the data cache has; the speech keywords come from the
    // start-up lists right after it.
    CApp::startup();
    stops.Push("CApp", [] { CApp::shutdown(); });
    Speech::SetKeywords(StartupLists::Current().speechKeywords);

    MusicManager::startup(platform::GetMusicPlayer());
    MusicManager::RegisterPackets();
    // One entry shuts the music manager down and then releases the system music player.
    stops.Push("MusicManager", [] {
        MusicManager::shutdown();
        platform::ReleaseSystemMusicPlayer();
    });
    SoundManager::startup();
    SoundManager::RegisterPackets();
    stops.Push("SoundManager", [] { SoundManager::shutdown(); });
    // Interface sounds of the container windows, thunder, wind and the first snow.
    CContainerGump::playSound = [](int sound) { SoundManager::PlaySound(sound); };
    WeatherManager::SetSoundHooks(
        [](int sound, int x, int y) { SoundManager::PlaySoundAt(sound, x, y, 0, 1.0, false, 0, false); },
        [](int sound) { SoundManager::PlayOnChannel(sound, 0, 0, false, 0, false); });
    PathManager::startup();
    PathManager::RegisterPackets();
    stops.Push("PathManager", [] { PathManager::shutdown(); });
    // Not yet here: regions.
    MultiManager::startup();
    stops.Push("MultiManager", [] { MultiManager::shutdown(); });
    WeatherManager::startup();
    WeatherManager::RegisterPackets();
    stops.Push("WeatherManager", [] { WeatherManager::shutdown(); });
    AnimData::LoadFile();
    LightManager::LoadLightShapes();
    stops.Push("light shapes", [] { LightManager::FreeLightShapes(); });

    // The client lock is taken only after every manager is up; its release is pushed only when
    // Acquire succeeds, so a failed attempt never releases a lock it did not take.
    if (!locks.Acquire(kClientLock))
        return Refuse("Another instance of ZN is already running.", "ERROR", platform::BoxIcon::Error, 1);
    stops.Push("instance mapping", [] { platform::GetInstanceLocks().Release(kClientLock); });
    // The patcher's lock is only checked, never taken; on this refusal the client lock just taken
    // is released by the stop stack.
    if (locks.HeldElsewhere(kPatcherLock))
        return Refuse("An instance of ZN Patch is already running.", "ERROR", platform::BoxIcon::Error, 1);
    // A depth of 8 is refused with code 1; 16, 24 or the default 32 pass.
    if (desktopBits < 16)
        return Refuse(
            "ERROR: Velmar Online requires that Windows be in 16-bit color mode in order to run.\n\nPlease go to "
            "the Windows Display Settings in the Control Panel and change the color setting before attempting to "
            "run ZN.",
            "Error: Color Mode", platform::BoxIcon::Error, 1);

    // Read only after every check has passed.
    StartupLists::LoadObsceneAndIgnore();
    // The default outcome: proceed, exit code 0.
    return {};
}

void OpenDataFiles() {
    CDHDCache::Init();
    // Hue groups replaced by the version file go straight into the hue table.
    CDHDCache::SetHuePatchSink([](int group, const uint8_t* data, size_t length) {
        HueManager::ApplyPatch(group, data, length);
    });
    LoadVersionFile();
}

}  // namespace Startup

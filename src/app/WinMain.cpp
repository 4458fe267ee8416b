// The process entry: the start-up sequence, the main window, the main loop and the exit.
#include "app/WinMain.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "app/AppHooks.h"
#include "app/ClientHooks.h"
#include "app/ClientVersion.h"
#include "app/CursorTimer.h"
#include "app/InputScript.h"
#include "app/MainLoop.h"
#include "app/StaffEditReactions.h"
#include "app/StartupSequence.h"
#include "app/StopStack.h"
#include "app/WorldView.h"
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "core/App.h"
#include "core/Config.h"
#include "core/ZNReport.h"
#include "lang/LanguageManager.h"
#include "platform/AudioOutput.h"
#include "platform/Clock.h"
#include "platform/FramePresenter.h"
#include "platform/InstanceLock.h"
#include "platform/Services.h"
#include "platform/Timers.h"
#include "platform/Video.h"
#include "platform/Window.h"
#include "render/GraphicManager.h"

namespace {

constexpr const char* kWindowTitle = "Velmar Online";
// Each handler only sets a flag or asks the loop to quit; the loop does the work.
void RequestQuit(int) { MainLoop::RequestQuit(); }
void RequestScreenshot(int) {
    MainLoop::screenshotRequested = true;
    // Wakes the loop through wakeTarget, which is set before these handlers are installed.
    MainLoop::WakeFromSignal();
}
void RequestWorldDump(int) {
    MainLoop::worldDumpRequested = true;
    MainLoop::WakeFromSignal();
}

std::string WindowTitle() {
    // Both account fields must be set for them to join the title; otherwise the plain title is
    // used.
    if (!Config::AcctID.empty() && !Config::AcctLastName.empty())
        return std::string(kWindowTitle) + " - " + Config::AcctID + " " + Config::AcctLastName;
    return kWindowTitle;
}

// The size rules of the screen: a 640 by 480 screen (or an 800 by 600 one running the
// 800 by 600 game area) leaves no room to resize.
void ApplyScreenSizeRules(platform::WindowSize screen) {
    if (screen.width == 640 && screen.height == 480) Config::AllowWindowResize = false;
    int w = 0, h = 0;
    // Reads "WxH"; on a malformed value w and h stay 0, so only the 640 by 480 rule can turn
    // resizing off.
    std::sscanf(Config::GamePlayWindowSize.c_str(), "%dx%d", &w, &h);
    if (screen.width == 800 && screen.height == 600 && w == 800 && h == 600) Config::AllowWindowResize = false;
}

}  // namespace

int ZnMain() {
    // With an input script, the report lines pass a tap that the script's `until` reads.
    const char* scriptPath = std::getenv("ZN_INPUT_SCRIPT");
    std::unique_ptr<InputScript::ReportTap> tap;
    std::unique_ptr<platform::ScopedServices> tapped;
    // An empty variable counts as unset: no tap and no script.
    if (scriptPath && *scriptPath) {
        tap = std::make_unique<InputScript::ReportTap>(platform::GetDialogs());
        platform::Services services = platform::Current();
        // A copy of the current services with the dialogs swapped for the tap is installed, so the
        // report lines pass through the tap.
        services.dialogs = tap.get();
        tapped = std::make_unique<platform::ScopedServices>(services);
    }
    platform::Window& window = platform::GetWindow();
    // Set before the signal handlers so that a signal arriving at once can already wake the
    // window.
    MainLoop::wakeTarget = &window;
    std::signal(SIGTERM, RequestQuit);
    std::signal(SIGINT, RequestQuit);
    std::signal(SIGHUP, RequestQuit);
    std::signal(SIGUSR1, RequestScreenshot);
    std::signal(SIGUSR2, RequestWorldDump);

    StopStack stops;
    // Video starts before the managers so the colour-depth check reads the desktop depth; without
    // video the default depth stands and the window below is not created.
    bool video = platform::StartVideo(false);
    if (video) Startup::SetDesktopBitsPerPixel(window.GetDesktopBitsPerPixel());

    Startup::Outcome outcome = Startup::StartManagers(stops);
    // A refused start runs only the stops pushed so far, then stops video.
    if (!outcome.proceed) {
        stops.RunAll();
        platform::StopVideo();
        return outcome.exitCode;
    }
    // Pushed after the managers' stops, so the cursor timer is killed before any of them run.
    stops.Push("cursor timer", [] { KillCursorTimer(); });
    const std::string version = ClientVersion::Current();
    ZNReport::message("WinMain: client version %s (build %s).\n", version.c_str(), ClientVersion::Build());

    // The size rules, the data files and the player object follow in this order.
    ApplyScreenSizeRules(window.GetScreenSize());
    Startup::OpenDataFiles();
    CApp::LoadPlayerFile();

    // The main window: 640 by 480 or the screen, whichever is smaller.
    auto screen = window.GetScreenSize();
    // A 1024 by 768 screen gives 640 by 480 and a 600-wide one gives 600 wide; a size of 0 counts
    // as unknown and gives 640 or 480.
    int width = screen.width > 0 ? std::min(640, screen.width) : 640;
    int height = screen.height > 0 ? std::min(480, screen.height) : 480;
    // The frame can be dragged only once a character is played (ClientHooks::StartLogin).
    if (!video || !window.Create(WindowTitle(), width, height, false)) {
        // Reached also without video, as Create is not called then; either failure runs every stop
        // and exits with 1.
        ZNReport::error("WinMain: cannot create the main window.\n");
        stops.RunAll();
        platform::StopVideo();
        return 1;
    }
    // Taken only once the window exists; its release is pushed after the earlier stops and so runs
    // before them at exit.
    platform::GetInstanceLocks().Acquire(kWindowTitle);
    stops.Push("window class", [] { platform::GetInstanceLocks().Release(kWindowTitle); });

    ApplyGamePlayWindowSize();
    auto client = window.GetClientSize();
    ClientWorldHooks worldHooks;
    SetWorldHooks(&worldHooks);
    StaffEditReactions::Register();
    ClientHooks hooks(window);
    hooks.LayoutGameArea(client.width, client.height);
    MainLoop loop(window, hooks);
    StartCursorTimer(window, hooks);
    // ZN_AUDIO_CAPTURE names a WAV file that takes the mixed sound instead of the device.
    const char* capture = std::getenv("ZN_AUDIO_CAPTURE");
    // An empty path means the audio device.
    SoundManager::InitDevice(platform::GetAudioOutput(), capture ? capture : "");
    window.Show();
    if (Config::FullScreen) window.PostCommand(Command::FullScreenToggle);

    hooks.CreateNetInfo();
    LanguageManager::startup();
    ZNReport::message("WinMain: there is no intro movie to play.\n");
    if (Config::ClientFirstLaunch) {
        Config::ClientFirstLaunch = false;
        saveConfigDirective(Directive::ClientFirstLaunch, "no");
    }
    hooks.CreateMessengerSocket();
    hooks.CreateMainSocket();
    // These callbacks hold hooks by reference; hooks lives until ZnMain returns, past the loop.
    loop.socketPass = [&hooks] { return hooks.SocketPass(); };
    loop.waitSources = [&hooks](std::vector<platform::WaitSource>& out) { hooks.WaitSources(out); };
    hooks.clientVersion = version;
    hooks.StartLogin();

    std::unique_ptr<InputScript> script;
    if (tap) {
        InputScript::Actions actions;
        actions.post = [&window](const platform::WindowEvent& e) { window.Post(e); };
        actions.requestFrame = [&hooks] { hooks.ResumeDisplay(); };
        actions.framesDrawn = [&hooks] { return hooks.FramesDrawn(); };
        actions.screenshot = [&hooks] { hooks.Screenshot(); };
        actions.dump = [] { MainLoop::worldDumpRequested = true; };
        script = std::make_unique<InputScript>(std::move(actions), tap.get());
        // When Load fails the script is kept but never stepped.
        if (script->Load(scriptPath))
            loop.beforeEvents = [&script] { script->Step(platform::GetClock().TickCount()); };
    }

    MusicManager::PlaySong(MusicManager::kStartupSong, true, false);
    // Pushed last, so RunAll sets the shutdown flag before any other stop runs.
    stops.Push("shutdownSequenceStarted", [] { CApp::shutdownSequenceStarted = true; });
    ZNReport::message("WinMain: just before main program loop.\n");
    int code = loop.Run();

    ZNReport::message("WinMain: main program loop ended with code %d.\n", code);
    // Language, cursor timer, network and window go down before the stop stack runs.
    LanguageManager::shutdown();
    KillCursorTimer();
    hooks.ReleaseNetwork();
    window.Destroy();
    stops.RunAll();
    // The reactions and world hooks are cleared only after the stops have run.
    StaffEditReactions::Unregister();
    SetWorldHooks(nullptr);
    // The step callback is cleared before the script it captures is destroyed.
    loop.beforeEvents = nullptr;
    script.reset();
    MainLoop::wakeTarget = nullptr;
    platform::StopVideo();
    return code;
}

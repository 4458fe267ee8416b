// The start-up sequence: the managers' order, the exact reverse stop order, and the
// instance and colour-depth refusals.
#include "app/StartupSequence.h"

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "support/ZnProcess.h"
#include "core/App.h"
#include "core/FileManager.h"

namespace {

// Runs the whole start-up on a temporary install with a generated data set. It then checks the
// order in which stops were registered, the CApp state, and the order of the start and stop lines
// in the trace.
TEST(StartupSequence, StopsRunInExactlyTheReverseOrder) {
    TempInstall install;
    ASSERT_TRUE(zntest::MakeDataSet(install.folder));
    // At 32 bits the colour-depth check passes. The refusal test shows that 8 bits fails it.
    Startup::SetDesktopBitsPerPixel(32);
    StopStack stops;
    Startup::Outcome outcome = Startup::StartManagers(stops);
    ASSERT_TRUE(outcome.proceed);
    // Names() lists the stops in registration order. RunAll runs them from the last one back, so
    // "instance mapping" stops first and "ZNReport" last.
    EXPECT_EQ(stops.Names(),
              (std::vector<std::string>{"ZNReport", "MemoryManager", "FileManager", "definition files",
                                        "GraphicManager", "TextManager", "FontManager", "CObjectManager", "CGumpManager", "GumpInput", "MouseManager", "PacketManager", "CInputWindow",
                                        "CDHDCache", "CApp", "MusicManager", "SoundManager", "PathManager", "MultiManager", "WeatherManager", "light shapes",
                                        "instance mapping"}));
    EXPECT_TRUE(CApp::started);
    EXPECT_EQ(CApp::installDirectory, install.folder + "/");
    EXPECT_EQ(CApp::mapAvailabilityMask, 3u);

    // TraceIndex gives the position of a line in the install's trace, so comparing two positions
    // shows which line was written first.
    int memoryStart = install.TraceIndex("MemoryManager::start\n");
    int filesStart = install.TraceIndex("FileManager::startup: starting...");
    int objectsStart = install.TraceIndex("CObjectManager::startup: begin.");
    int winApp = install.TraceIndex("CWinApp::startup(): begin.");
    ASSERT_LT(install.TraceIndex("reached winmain!"), memoryStart);
    ASSERT_LT(memoryStart, filesStart);
    ASSERT_LT(filesStart, objectsStart);
    ASSERT_LT(objectsStart, winApp);

    // Running the stops must clear CApp::started and release the "ZnClientApp" lock that the
    // start-up took.
    stops.RunAll();
    int appStop = install.TraceIndex("CApp::shutdown: begin.");
    int filesStop = install.TraceIndex("FileManager::shutdown: stopping...");
    int memoryStop = install.TraceIndex("MemoryManager::shutdown: stopping...");
    int reportStop = install.TraceIndex("ZNReport: stopping...");
    EXPECT_LT(filesStart, appStop);
    EXPECT_LT(appStop, filesStop);
    EXPECT_LT(filesStop, memoryStop);
    EXPECT_LT(memoryStop, reportStop);
    EXPECT_FALSE(CApp::started);
    EXPECT_TRUE(install.locks.held.count("ZnClientApp") == 0);
}

// One refusal: a lock name already held by another process (empty for none), the desktop depth,
// the start of the expected message text, its caption and the exit code.
struct RefusalCase {
    const char* heldElsewhere;
    int bits;
    const char* text;
    const char* caption;
    int exitCode;
};

TEST(StartupSequence, RefusesASecondInstanceThePatcherAndFewColours) {
    // The first case is refused with exit code 0 and an empty caption. The others exit with 1 and
    // an error caption.
    const RefusalCase cases[] = {
        {"Velmar Online", 32, "Another copy of ZN is already running!", "", 0},
        {"ZnClientApp", 32, "Another instance of ZN is already running.", "ERROR", 1},
        {"ZnPatchApp", 32, "An instance of ZN Patch is already running.", "ERROR", 1},
        {"", 8, "ERROR: Velmar Online requires that Windows be in 16-bit color mode", "Error: Color Mode", 1},
    };
    for (const auto& c : cases) {
        TempInstall install;
        ASSERT_TRUE(zntest::MakeDataSet(install.folder));
        if (*c.heldElsewhere) install.locks.elsewhere.insert(c.heldElsewhere);
        Startup::SetDesktopBitsPerPixel(c.bits);
        StopStack stops;
        Startup::Outcome outcome = Startup::StartManagers(stops);
        EXPECT_FALSE(outcome.proceed) << c.text;
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.text;
        ASSERT_EQ(install.dialogs.boxes.size(), 1u) << c.text;
        // rfind with position 0 only matches at the start, so this checks that the box text begins
        // with the expected message.
        EXPECT_EQ(install.dialogs.boxes[0].text.rfind(c.text, 0), 0u);
        EXPECT_EQ(install.dialogs.boxes[0].caption, c.caption);
        // Whatever was registered before the refusal is stopped, so the next case starts from a
        // clean install.
        stops.RunAll();
    }
    // Puts the depth back to 32 so that tests run later in the same process do not start at 8
    // bits.
    Startup::SetDesktopBitsPerPixel(32);
}

// Without "ExePath" the file manager cannot lay out its paths: the start-up ends with the
// installation message as a fatal report and the failing exit code.
TEST(StartupSequence, MissingInstallSettingEndsTheStartUpWithAFatalReport) {
    // The dying child's report lines go to its standard error, where the death test reads them.
    class StderrDialogs final : public platform::Dialogs {
    public:
        // Message boxes are dropped. Debug output goes to stderr, where EXPECT_EXIT matches the
        // fatal report line.
        void MessageBox(const std::string&, const std::string&, platform::BoxIcon) override {}
        void DebugOutput(const std::string& text) override { std::fputs(text.c_str(), stderr); }
    };
    TempInstall install;
    // Clearing every setting removes "ExePath".
    install.settings.values.clear();
    // The block runs in a child process. It must end with code 1, and its stderr must contain the
    // fatal report.
    EXPECT_EXIT(
        {
            StderrDialogs dialogs;
            platform::Services services = install.services;
            services.dialogs = &dialogs;
            platform::ScopedServices scoped(services);
            StopStack stops;
            Startup::StartManagers(stops);
        },
        ::testing::ExitedWithCode(1), "ZNReport::fatal: Velmar Online does not appear to be installed correctly");
    // This is checked in the parent, whose CApp state the child's start-up does not touch.
    EXPECT_FALSE(CApp::started);
}

}  // namespace

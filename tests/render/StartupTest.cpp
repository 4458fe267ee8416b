// Start-up of the rendering managers on a scratch install: the hue table and its missing-file
// report, configured highlight hues, "animinfo.mul", the nine remapping files (a missing one
// ends the program) and the draw host.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "RenderFixtures.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "platform/Settings.h"
#include "render/AnimDecode.h"
#include "render/DefFiles.h"
#include "render/DrawList.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "world/DrawHost.h"

using namespace fixture;

namespace {

// Each test runs against a fresh scratch directory that in-memory settings expose as ExePath. It
// also gets scoped platform services and a started FileManager, and all of this is undone in
// TearDown.
class StartupTest : public RenderTest {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in this buffer in place, so the buffer must be writable;
        // root keeps a copy of the created path.
        char pattern[] = "/tmp/zn-render-start-XXXXXX";
        root = mkdtemp(pattern);
        settings.values["ExePath"] = root + "/zn";
        platform::Services s = platform::Current();
        s.settings = &settings;
        // The scoped services are installed before FileManager::startup, so the scratch settings
        // are in place when it runs.
        scope.emplace(s);
        FileManager::startup();
    }
    // Teardown runs in reverse order of SetUp, then resets Config because several tests assign its
    // statics.
    void TearDown() override {
        FileManager::shutdown();
        scope.reset();
        std::filesystem::remove_all(root);
        Config::ResetToDefaults();
    }
    void Write(const std::string& name, const std::string& text) {
        // Binary mode writes embedded '\0' bytes verbatim. The temporary stream is closed at the
        // end of the statement, before any manager reads the file.
        std::ofstream(root + "/" + name, std::ios::binary) << text;
    }
    std::string root;
    platform::MemorySettings settings;
    std::optional<platform::ScopedServices> scope;
};

// No hue file is written, so startup must report it once. Every colour falls back to 1, which is
// checked at both corners of the table, hue 1 slot 0 and hue 3000 slot 31.
TEST_F(StartupTest, MissingHueFileIsReportedAndLeavesRampsAtOne) {
    HueManager::startup();
    EXPECT_EQ(TraceCount("HueManager::startup: begin."), 1);
    EXPECT_EQ(TraceCount("File:client/src/shared/base/hue, Function:HueManager::CHueManager(): cannot open file ''. "
                         "in-game colours may no be correct.\n"),
              1);
    EXPECT_EQ(HueColour(1, 0), 1);
    EXPECT_EQ(HueColour(3000, 31), 1);
    HueManager::shutdown();
}

// A negative setting lands as its magnitude (-70 gives 70), and zero leaves the built-in value,
// 144 in slot 5. Slot 1 is not configured and keeps 89.
TEST_F(StartupTest, ConfiguredHighlightHuesReplaceTheirSlots) {
    Config::HighlightColorFriend = -70;
    Config::HighlightColorMurderer = 300;
    Config::HighlightColorEnemy = 0;  // keeps the built-in slot
    HueManager::startup();
    EXPECT_EQ(NotorietyHue(2), 70);
    EXPECT_EQ(NotorietyHue(6), 300);
    EXPECT_EQ(NotorietyHue(5), 144);
    EXPECT_EQ(NotorietyHue(1), 89);
    SetNotorietyHue(2, 63);
    SetNotorietyHue(6, 34);
    HueManager::shutdown();
}

TEST_F(StartupTest, GraphicManagerReadsAnimInfo) {
    std::string info(2000, '\0');
    // Entries are two bytes, walk then run, so entry 7 starts at byte 14.
    info[2 * 7] = 9, info[2 * 7 + 1] = 3;
    Write("animinfo.mul", info);
    GraphicManager::startup();
    EXPECT_EQ(TraceCount("GraphicManager::startup: begin.\n"), 1);
    int walk = 0, run = 0;
    AnimInfo(7, &walk, &run);
    EXPECT_EQ(walk, 9);
    EXPECT_EQ(run, 3);
    std::filesystem::remove(root + "/animinfo.mul");
    // Without the file, a second startup gives entry 7 a walk of 4 and a run of 2.
    GraphicManager::startup();
    AnimInfo(7, &walk, &run);
    EXPECT_EQ(walk, 4);
    EXPECT_EQ(run, 2);
}

TEST_F(StartupTest, RemappingFilesAreReadInOrder) {
    // File i maps 100+i to 200+i after a comment line. Sound, Body and Corpse are checked at
    // indices 0, 7 and 8.
    for (int i = 0; i < int(DefFile::Count); ++i)
        Write(DefFileName(DefFile(i)), "# file " + std::to_string(i) + "\n" + std::to_string(100 + i) + " {" +
                                           std::to_string(200 + i) + "} 0\n");
    LoadDefFiles();
    EXPECT_EQ(DefLookup(GetDefMap(DefFile::Sound), 100, 0), 200);
    EXPECT_EQ(DefLookup(GetDefMap(DefFile::Corpse), 108, 0), 208);
    EXPECT_EQ(DefLookup(GetDefMap(DefFile::Body), 107, 0), 207);
    FreeDefFiles();
    // Once the maps are freed, a lookup returns the id unchanged.
    EXPECT_EQ(DefLookup(GetDefMap(DefFile::Body), 107, 0), 107);
}

TEST_F(StartupTest, MissingRemappingFileEndsTheProgram) {
    for (int i = 0; i < int(DefFile::Count); ++i)
        if (DefFile(i) != DefFile::Body) Write(DefFileName(DefFile(i)), "1 {2} 0\n");
    // Only Body is missing. EXPECT_EXIT runs the load in a child process, so the fatal exit does
    // not end the test run.
    EXPECT_EXIT(LoadDefFiles(), ::testing::ExitedWithCode(ZNReport::kFatalExitCode), "");
}

TEST_F(StartupTest, DrawManagerInstallsTheRendererAsDrawHost) {
    DrawHost* before = &GetDrawHost();
    DrawManager::startup();
    EXPECT_EQ(TraceCount("DrawManager::startup: begin.\n"), 1);
    EXPECT_NE(&GetDrawHost(), before);
    DrawManager::shutdown();
    // Shutdown puts back the host that was active before startup.
    EXPECT_EQ(&GetDrawHost(), before);
}

}  // namespace

namespace {

TEST_F(StartupTest, CircleOfTransparencyFromTheConfiguration) {
    SetGamePlayWindowSize(640, 480);
    Config::CircleTransRadius = 500;  // clamped to 256
    Config::CircleTransPos = {700, 100, true};  // x clamped into the game window
    DrawManager::startup();
    // A radius of 500 clamps to 256, and the box extends radius+1 = 257 on each side. x = 700
    // clamps to 639 in a 640-wide window.
    EXPECT_EQ(CircleBox(), (Rect{639 - 257, 100 - 257, 639 + 257, 100 + 257}));
    Config::CircleTransRadius = 1;  // clamped to 2
    Config::CircleTransPos = {};
    DrawManager::startup();
    // With no position configured, the centre is the window middle (320, 240). The radius clamps
    // up to 2, giving a half-size of 3.
    EXPECT_EQ(CircleBox(), (Rect{320 - 3, 240 - 3, 320 + 3, 240 + 3}));
    ResetCirclePosition();  // entering the world
    EXPECT_EQ(CircleBox(), (Rect{320 - 3, 235 - 3, 320 + 3, 235 + 3}));
    DrawManager::shutdown();
}

}  // namespace

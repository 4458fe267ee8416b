// The real zn binary: starts headless with SDL's dummy drivers, runs its loop, quits
// cleanly on a termination request with its stops in reverse order, and refuses a second
// instance.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/WorldSnapshot.h"
#include "support/ZnProcess.h"

namespace {

using zntest::ZnProcess;

class ZnProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zn-e2e-XXXXXX";
        folder_ = mkdtemp(tmpl);
        ASSERT_TRUE(zntest::MakeDataSet(folder_ + "/data"));
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
    std::string folder_;
};

size_t Find(const std::string& text, const std::string& what) {
    size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return at;
}

TEST_F(ZnProcessTest, RunsItsLoopAndQuitsCleanlyInReverseOrder) {
    const std::string dump = folder_ + "/world.snapshot";
    ZnProcess zn(folder_, "first", {{"ZN_WORLD_DUMP", dump}});
    ASSERT_TRUE(zn.WaitForOutput("WinMain: just before main program loop.")) << zn.Output();
    // The loop runs its ticks: the snapshot's tick count reaches a few.
    zntest::WorldSnapshot s;
    ASSERT_TRUE(zntest::PollWorldSnapshot(zn, dump, s, [](const zntest::WorldSnapshot& w) { return w.header["ticks"] >= 3; }))
        << s.text << zn.Output();
    zn.Signal(SIGTERM);
    EXPECT_EQ(zn.Wait(), 0) << zn.Output();
    std::string out = zn.Output();
    size_t memoryStart = Find(out, "MemoryManager::start\n");
    size_t filesStart = Find(out, "FileManager::startup: starting...");
    size_t loopEnd = Find(out, "WinMain: main program loop ended with code 0.");
    size_t appStop = Find(out, "CApp::shutdown: begin.");
    size_t filesStop = Find(out, "FileManager::shutdown: stopping...");
    size_t memoryStop = Find(out, "MemoryManager::shutdown: stopping...");
    size_t reportStop = Find(out, "ZNReport: stopping...");
    EXPECT_LT(memoryStart, filesStart);
    EXPECT_LT(filesStart, loopEnd);
    EXPECT_LT(loopEnd, appStop);
    EXPECT_LT(appStop, filesStop);
    EXPECT_LT(filesStop, memoryStop);
    EXPECT_LT(memoryStop, reportStop);
    // The report file is created and stays empty.
    std::ifstream report(folder_ + "/log/ZNReport0.log");
    EXPECT_TRUE(report.good());
    EXPECT_EQ(report.peek(), EOF);
}

TEST_F(ZnProcessTest, SecondInstanceIsRefused) {
    ZnProcess first(folder_, "first");
    ASSERT_TRUE(first.WaitForOutput("WinMain: just before main program loop.")) << first.Output();
    ZnProcess second(folder_, "second");
    EXPECT_EQ(second.Wait(), 0) << second.Output();
    EXPECT_NE(second.Output().find("Another copy of ZN is already running!"), std::string::npos) << second.Output();
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0);
    // With the first one gone, a new one starts.
    ZnProcess third(folder_, "third");
    EXPECT_TRUE(third.WaitForOutput("WinMain: just before main program loop.")) << third.Output();
    third.Signal(SIGTERM);
    EXPECT_EQ(third.Wait(), 0);
}

}  // namespace

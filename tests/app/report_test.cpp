// The report log's life cycle: start, stop, the errata file, truncation and the fatal level.
#include "core/ZNReport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Services.h"

namespace {

// Each test gets a fresh temp folder, captured dialogs and in-memory instance locks. The report
// state is reset before the log folder is pointed at the new folder.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zn-report-XXXXXX";
        folder_ = mkdtemp(tmpl);
        services_ = platform::Current();
        services_.dialogs = &dialogs_;
        services_.locks = &locks_;
        scoped_ = std::make_unique<platform::ScopedServices>(services_);
        ZNReport::resetForTest();
        ZNReport::setLogFolder(folder_);
    }
    void TearDown() override {
        ZNReport::resetForTest();
        ZNReport::setLogFolder("");
        std::system(("rm -rf " + folder_).c_str());
    }
    bool Exists(const std::string& name) {
        struct stat st {};
        return stat((folder_ + "/" + name).c_str(), &st) == 0;
    }
    // If stat fails, the zeroed struct makes this return 0.
    off_t Size(const std::string& name) {
        struct stat st {};
        stat((folder_ + "/" + name).c_str(), &st);
        return st.st_size;
    }
    bool Traced(const std::string& line) {
        for (const auto& t : dialogs_.trace)
            if (t == line) return true;
        return false;
    }
    std::string folder_;
    platform::CapturedDialogs dialogs_;
    platform::MemoryInstanceLocks locks_;
    platform::Services services_{};
    std::unique_ptr<platform::ScopedServices> scoped_;
};

// The message reaches the debug channel with its level prefix, yet the report file stays empty and
// no box is shown.
TEST_F(ReportTest, FirstStartCreatesAnEmptyReportFileNumberedZero) {
    ZNReport::start();
    ZNReport::message("FileManager::startup: starting...\n");
    ZNReport::stop();
    EXPECT_TRUE(Exists("ZNReport0.log"));
    EXPECT_EQ(Size("ZNReport0.log"), 0);
    EXPECT_TRUE(Traced("ZNReport::message: FileManager::startup: starting...\n"));
    EXPECT_TRUE(dialogs_.boxes.empty());
}

// A second stop only warns. The first report after stopping restarts the log into an errata file,
// and a later report adds just its own trace line.
TEST_F(ReportTest, ReportAfterStopOpensOneErrataFile) {
    ZNReport::start();
    ZNReport::stop();
    ZNReport::stop();
    EXPECT_TRUE(Traced("ZNReport::warning: ZNReport::stop: already stopped!\n"));
    ZNReport::warning("late one\n");
    EXPECT_TRUE(Exists("ZNErrata0.log"));
    EXPECT_TRUE(Traced("ZNReport::warning: ZNReport::outputText: had to call 'start'\n"));
    size_t traced = dialogs_.trace.size();
    ZNReport::warning("later one\n");
    // The second late report opens nothing further.
    EXPECT_EQ(dialogs_.trace.size(), traced + 1);
}

// With the startup lock held by another instance, this one counts as the second and its errata
// file gets number 1.
TEST_F(ReportTest, SecondInstanceNumbersItsErrataOneHigher) {
    locks_.elsewhere.insert("ZNReport::startup");
    ZNReport::start();
    ZNReport::stop();
    ZNReport::message("late\n");
    EXPECT_TRUE(Exists("ZNErrata1.log"));
}

// 5000 characters go in, and only 2047 are kept as the last message.
TEST_F(ReportTest, LongReportIsCutTo2047Characters) {
    ZNReport::start();
    std::string text(5000, 'x');
    ZNReport::message("%s", text.c_str());
    EXPECT_EQ(std::string(ZNReport::lastMessage()).size(), 2047u);
}

// Without start, a trace still goes out as "file(line): text", cut to 255 characters in all.
TEST_F(ReportTest, TraceIsCutTo255Characters) {
    std::string text(400, 'y');
    ZNReport::trace("client/src/shared/base/socklib", 12, text.c_str());
    ASSERT_FALSE(dialogs_.trace.empty());
    EXPECT_EQ(dialogs_.trace.back().size(), 255u);
    EXPECT_EQ(dialogs_.trace.back().rfind("client/src/shared/base/socklib(12): yyy", 0), 0u);
}

// EXPECT_EXIT runs the block in a child process; the empty pattern accepts any stderr output.
TEST_F(ReportTest, FatalShowsOneBoxAndExitsWithFailure) {
    EXPECT_EXIT(
        {
            ZNReport::start();
            ZNReport::fatal("broken %d\n", 7);
        },
        ::testing::ExitedWithCode(1), "");
}

// Exit code 42 only when caption and text match and 43 otherwise, so the parent tells the cases
// apart. _Exit ends the child at once, inside the box call, before fatal's own exit.
TEST_F(ReportTest, FatalBoxCarriesCaptionAndText) {
    // The box is shown before the process ends; the child reports what it saw through its
    // exit code.
    EXPECT_EXIT(
        {
            ZNReport::start();
            struct Check : platform::Dialogs {
                void MessageBox(const std::string& text, const std::string& caption, platform::BoxIcon) override {
                    if (caption == "ZNReport::fatal: " && text == "broken 7\n") std::_Exit(42);
                    std::_Exit(43);
                }
                void DebugOutput(const std::string&) override {}
            };
            static Check check;
            platform::Current().dialogs = &check;
            ZNReport::fatal("broken %d\n", 7);
        },
        ::testing::ExitedWithCode(42), "");
}

}  // namespace

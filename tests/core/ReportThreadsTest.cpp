// The report log from several threads at once: every line reaches the output whole, none
// is lost or mixed with another, and the last message is always one complete report.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/ZNReport.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Services.h"

namespace {

// Writes each trace line into a file one character at a time with no lock of its own,
// giving way to other threads between characters, as a slow output channel would: lines
// from two reports made at once would interleave.
class CharByCharDialogs final : public platform::Dialogs {
public:
    explicit CharByCharDialogs(std::FILE* file) : file_(file) {}
    void MessageBox(const std::string&, const std::string&, platform::BoxIcon) override {}
    void DebugOutput(const std::string& text) override {
        for (char c : text) {
            std::fputc(c, file_);
            std::this_thread::yield();
        }
    }

private:
    std::FILE* file_;
};

TEST(ReportThreads, LinesFromManyThreadsArriveWhole) {
    char pattern[] = "/tmp/zn-report-threads-XXXXXX";
    const std::string root = mkdtemp(pattern);
    const std::string outPath = root + "/trace.txt";
    std::FILE* out = std::fopen(outPath.c_str(), "w");
    ASSERT_NE(out, nullptr);
    CharByCharDialogs dialogs(out);
    platform::MemoryInstanceLocks locks;
    platform::Services services = platform::Current();
    services.dialogs = &dialogs;
    services.locks = &locks;
    platform::ScopedServices scope(services);
    ZNReport::resetForTest();
    ZNReport::setLogFolder(root);
    ZNReport::start();

    constexpr int kThreads = 6, kLines = 200;
    // Long lines, so that a report takes long enough for another thread to cut into it.
    const std::string padding(120, '.');
    std::atomic<int> ready{0};
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();  // start together
            for (int i = 0; i < kLines; ++i) {
                if (t % 2) ZNReport::warning("thread %d line %d %s end\n", t, i, padding.c_str());
                else ZNReport::message("thread %d line %d %s end\n", t, i, padding.c_str());
                std::string last = ZNReport::lastMessage();
                if (last.rfind("thread ", 0) != 0 || last.size() < 5 || last.compare(last.size() - 5, 5, " end\n") != 0)
                    torn = true;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    ZNReport::resetForTest();
    ZNReport::setLogFolder("");
    std::fclose(out);
    EXPECT_FALSE(torn.load());

    std::map<std::string, int> seen;
    std::ifstream in(outPath);
    std::string line;
    while (std::getline(in, line)) seen[line] += 1;
    for (int t = 0; t < kThreads; ++t) {
        const char* caption = t % 2 ? "ZNReport::warning: " : "ZNReport::message: ";
        for (int i = 0; i < kLines; ++i) {
            std::string expected = caption + ("thread " + std::to_string(t) + " line " + std::to_string(i) + " ") +
                                   padding + " end";
            ASSERT_EQ(seen[expected], 1) << expected;
            seen.erase(expected);
        }
    }
    // Only the log's own start-up lines are left: nothing torn off another line.
    for (auto& [text, count] : seen) EXPECT_EQ(text.rfind("ZNReport::message: ZNReport", 0), 0u) << text;
    std::filesystem::remove_all(root);
}

}  // namespace

// The URL opener is started with the address as exactly one argument and no shell: a
// stand-in "xdg-open" on a private PATH records what it was given.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Shell.h"
#include "TestEnv.h"

namespace platform {
namespace {

// Writes the stand-in opener: it records its argument count and first argument, and moves
// the record into place only when it is complete.
void PutFakeOpener(const std::string& dir, int mode) {
    std::string path = dir + "/xdg-open";
    std::ofstream(path) << "#!/bin/sh\n"
                           "printf '%s\\n%s\\n' \"$#\" \"$1\" > \"$0.part\" && exec /bin/mv \"$0.part\" \"$0.args\"\n";
    ::chmod(path.c_str(), mode_t(mode));
}

std::string WaitForRecord(const std::string& path) {
    if (!test::WaitFor([&] { return std::ifstream(path).good(); }, std::chrono::seconds(10))) return "(no record)";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ShellTest, TheAddressArrivesAsOneArgumentUntouched) {
    test::TempFolder bin;
    PutFakeOpener(bin.path(), 0755);
    test::ScopedEnv path("PATH", ("relative:" + bin.path()).c_str());
    const std::string address = "http://example.org/a b \"c\" 'd' $(touch x) ;|*";
    ASSERT_TRUE(OpenWebAddress(address));
    EXPECT_EQ(WaitForRecord(bin.path() + "/xdg-open.args"), "1\n" + address + "\n");
}

TEST(ShellTest, NoOpenerOnThePathIsAFailure) {
    test::TempFolder bin, empty;
    PutFakeOpener(bin.path(), 0644);  // not executable
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"empty folder", empty.path()},
        {"not executable", bin.path()},
        {"relative entries only", "bin:.:"},
    };
    for (auto& c : cases) {
        test::ScopedEnv path("PATH", c.path.c_str());
        EXPECT_FALSE(OpenWebAddress("http://example.org/")) << c.name;
    }
}

}  // namespace
}  // namespace platform

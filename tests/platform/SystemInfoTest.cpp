// System information: the launcher is the parent process's program, and the locale name
// follows the precedence LC_ALL, LC_MESSAGES, LANG.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/SystemInfo.h"
#include "TestEnv.h"

namespace platform {
namespace {

TEST(SystemInfoTest, TheLauncherOfAChildProcessIsThisProgram) {
    // /proc/self names this program, the same name the child must report for its parent.
    EXPECT_EQ(ProgramNameFromProc("/proc/self"), "zn_platform_tests");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string name = PosixSystemInfo().LauncherName();
        (void)!write(fds[1], name.data(), name.size());
        _exit(0);
    }
    // With its own write end closed, the parent's read ends at 0 if the child wrote nothing, and
    // the assertion fails instead of hanging.
    close(fds[1]);
    char buf[256];
    ssize_t n = read(fds[0], buf, sizeof buf);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, size_t(n)), "zn_platform_tests");
}

TEST(SystemInfoTest, AProcessThatCannotBeReadHasNoName) {
    EXPECT_EQ(ProgramNameFromProc("/proc/no-such-process"), "");
}

TEST(SystemInfoTest, LocaleNameTakesTheFirstSetVariable) {
    struct Case {
        const char *all, *messages, *lang, *expected;
    } cases[] = {
        {"de_DE.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"},
        {nullptr, "fr_FR.UTF-8", "en_US.UTF-8", "fr_FR.UTF-8"},
        {"", "", "ja_JP.UTF-8", "ja_JP.UTF-8"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // A null value unsets the variable; the third case shows that an empty one is skipped like
        // an unset one.
        test::ScopedEnv all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
        EXPECT_EQ(PosixSystemInfo().LocaleName(), c.expected);
    }
}

}  // namespace
}  // namespace platform

// Instance locks between two real processes: a lock that a child holds is seen from the
// parent and cannot be taken there, and is free again once the child has exited.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/InstanceLock.h"
#include "platform/PlatformReport.h"
#include "TestEnv.h"

namespace platform {
namespace {

std::vector<std::string> gReported;
void CaptureLine(ReportLevel, const std::string& line) { gReported.push_back(line); }

// Catches the platform's report lines for the life of the object.
struct CapturedReports {
    CapturedReports() {
        gReported.clear();
        saved = SetReportSink(CaptureLine);
    }
    ~CapturedReports() { SetReportSink(saved); }
    bool Contains(const std::string& text) const {
        for (auto& line : gReported)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    ReportSink saved;
};

TEST(InstanceLocks, OnlyAPrivateFolderOfThisUserIsTrusted) {
    test::TempFolder root;
    const std::string base = root.path() + "/";
    const unsigned me = getuid();
    ASSERT_TRUE(MakeDirectory(base + "good", 0700));
    ASSERT_TRUE(MakeDirectory(base + "open", 0700));
    ASSERT_EQ(chmod((base + "open").c_str(), 0755), 0);
    ASSERT_TRUE(MakeDirectory(base + "shared", 0700));
    ASSERT_EQ(chmod((base + "shared").c_str(), 01777), 0);
    ASSERT_EQ(symlink((base + "good").c_str(), (base + "link").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomically(base + "file", "", false) == FileResult::Ok);
    struct Case {
        const char* name;
        unsigned owner;
        bool trusted;
        const char* why;
    } cases[] = {
        {"good", me, true, ""},
        {"good", me + 1, false, "belongs to another user"},
        {"open", me, false, "has mode 755 instead of 0700"},
        {"shared", me, false, "instead of 0700"},
        {"link", me, false, "is a symbolic link"},
        {"file", me, false, "is not a folder"},
        {"none", me, false, "cannot be made"},
    };
    for (auto& c : cases) {
        std::string why = "unchanged";
        EXPECT_EQ(IsPrivateFolder(base + c.name, c.owner, why), c.trusted) << c.name;
        if (c.trusted) {
            EXPECT_EQ(why, "") << c.name;
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        }
    }
}

// Someone else's lock in a folder that anyone may write cannot keep the client out: the
// folder is refused with an error line and the lock counts as free.
TEST(InstanceLocks, AFolderOthersCanWriteIsNotUsed) {
    test::TempFolder runtime;
    test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
    const std::string folder = runtime.path() + "/zn";
    ASSERT_TRUE(MakeDirectory(folder, 0700));
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    int planted = open((folder + "/ZnClientApp.lock").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(planted, 0);
    ASSERT_EQ(flock(planted, LOCK_EX | LOCK_NB), 0);

    CapturedReports reports;
    EXPECT_FALSE(SystemInstanceLocks().HeldElsewhere("ZnClientApp"));
    EXPECT_TRUE(SystemInstanceLocks().Acquire("ZnClientApp"));
    EXPECT_TRUE(reports.Contains("'" + folder + "' has mode 777 instead of 0700"));
    SystemInstanceLocks().Release("ZnClientApp");
    close(planted);
}

// A link planted at a lock file's name is not followed: nothing is created where it leads.
TEST(InstanceLocks, ALockFileIsNeverOpenedThroughALink) {
    test::TempFolder runtime;
    test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
    const std::string folder = runtime.path() + "/zn";
    ASSERT_TRUE(MakeDirectory(folder, 0700));
    const std::string target = runtime.path() + "/made-through-link";
    ASSERT_EQ(symlink(target.c_str(), (folder + "/ZnPatchApp.lock").c_str()), 0);

    CapturedReports reports;
    EXPECT_FALSE(SystemInstanceLocks().HeldElsewhere("ZnPatchApp"));
    EXPECT_TRUE(SystemInstanceLocks().Acquire("ZnPatchApp"));
    SystemInstanceLocks().Release("ZnPatchApp");
    EXPECT_FALSE(PathExists(target));
    EXPECT_TRUE(reports.Contains("cannot open the lock file"));
}

TEST(InstanceLocks, ALockHeldByAnotherProcessIsSeenAndRefusedUntilItExits) {
    test::TempFolder runtime;
    test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool got = SystemInstanceLocks().Acquire("ZnClientApp");
        char c = got ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);  // hold the lock until the parent has looked
        _exit(got ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    InstanceLocks& locks = SystemInstanceLocks();
    EXPECT_TRUE(locks.HeldElsewhere("ZnClientApp"));
    EXPECT_FALSE(locks.Acquire("ZnClientApp"));
    EXPECT_FALSE(locks.HeldElsewhere("ZnPatchApp"));  // other names are independent

    (void)!write(done[1], "x", 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_FALSE(locks.HeldElsewhere("ZnClientApp"));
    EXPECT_TRUE(locks.Acquire("ZnClientApp"));
    EXPECT_FALSE(locks.HeldElsewhere("ZnClientApp"));  // our own lock is not "elsewhere"
    locks.Release("ZnClientApp");
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

}  // namespace
}  // namespace platform

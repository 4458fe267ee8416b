// Instance locks between two real processes: a lock that a child holds is seen from the
// parent and cannot be taken there, and is free again once the child has exited.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/InstanceLock.h"
#include "TestEnv.h"

namespace platform {
namespace {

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

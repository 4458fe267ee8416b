// The stop stack runs the stops in exactly the reverse order of registration.
#include "app/StopStack.h"

#include <gtest/gtest.h>

TEST(StopStack, RunsInReverseOrderOnce) {
    StopStack stack;
    std::vector<std::string> ran;
    for (const char* n : {"report", "memory", "files", "app"}) stack.Push(n, [&ran, n] { ran.push_back(n); });
    EXPECT_EQ(stack.Names(), (std::vector<std::string>{"report", "memory", "files", "app"}));
    stack.RunAll();
    EXPECT_EQ(ran, (std::vector<std::string>{"app", "files", "memory", "report"}));
    stack.RunAll();
    EXPECT_EQ(ran.size(), 4u);
    EXPECT_TRUE(stack.Empty());
}

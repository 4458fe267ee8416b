// Host lookup: a numeric name gives its own address, an empty name none; the full list
// for the rotation holds what the de-duplicated one holds, in the same order.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Socket.h"

namespace platform {
namespace {

TEST(SocketLookupTest, NumericAndEmptyNames) {
    EXPECT_EQ(SocketLookupAllAddresses("127.0.0.2"), (std::vector<uint32_t>{0x7F000002}));
    EXPECT_EQ(SocketLookupHost("127.0.0.2"), (std::vector<uint32_t>{0x7F000002}));
    EXPECT_TRUE(SocketLookupAllAddresses("").empty());
    EXPECT_TRUE(SocketLookupAllAddresses(nullptr).empty());
}

TEST(SocketLookupTest, TheFullListKeepsTheResolversOrder) {
    std::vector<uint32_t> all = SocketLookupAllAddresses("localhost");
    std::vector<uint32_t> unique = SocketLookupHost("localhost");
    ASSERT_FALSE(unique.empty());
    std::vector<uint32_t> firstSeen;
    for (uint32_t a : all)
        if (std::find(firstSeen.begin(), firstSeen.end(), a) == firstSeen.end()) firstSeen.push_back(a);
    EXPECT_EQ(firstSeen, unique);
}

}  // namespace
}  // namespace platform

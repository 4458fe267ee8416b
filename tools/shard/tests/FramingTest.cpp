// Request framing by the packet-length table.
#include "PacketTable.h"
#include "ShardTestSupport.h"

#include <gtest/gtest.h>

namespace shardtest {
namespace {

TEST(PacketTable, LengthsOfTheSessionRequests) {
    struct Entry { uint8_t id; uint16_t length; };
    const Entry entries[] = {{0x00, 104}, {0x01, 5},  {0x02, 7},   {0x5D, 73},  {0x73, 2},   {0x80, 62},
                             {0x83, 39},  {0x91, 65}, {0xA0, 3},   {0xA4, 149}, {0xA7, 4},   {0x1B, 37},
                             {0x2E, 15},  {0xC5, 203}, {0xCB, 7},  {0x35, 653}, {0x03, shard::kVariableLength},
                             {0xBD, shard::kVariableLength}, {0xBF, shard::kVariableLength},
                             {0xCC, shard::kVariableLength}};
    // Fixed ids map to their full length including the id byte, and variable ones map to
    // kVariableLength.
    for (const Entry& e : entries) EXPECT_EQ(shard::PacketLength(e.id), e.length) << int(e.id);
    // An id past the end of the table gives 0.
    EXPECT_EQ(shard::PacketLength(0xCD), 0);
}

TEST(PacketTable, FramesRequests) {
    struct Case {
        const char* what;
        Bytes bytes;
        shard::FrameStatus status;
        size_t length;
    };
    // A fixed request is complete once its table length has arrived: 0x73 is 2 bytes, so the
    // trailing 0x99 is left over. For a variable id, bytes 1 and 2 hold the big-endian total
    // length, header included, so 0x0005 covers all five bytes. A length under 3 cannot cover the
    // id and the length word, and 0x4001 (16385) is refused as too large. 0x1B has a table length
    // yet is refused as a request, and no bytes at all means waiting for more rather than failing.
    const Case cases[] = {
        {"fixed, whole", {0x73, 0x00, 0x99}, shard::FrameStatus::Complete, 2},
        {"fixed, short", {0xA0, 0x00}, shard::FrameStatus::Incomplete, 0},
        {"variable, whole", {0xBD, 0x00, 0x05, 'a', 0x00}, shard::FrameStatus::Complete, 5},
        {"variable, length word cut", {0xBD, 0x00}, shard::FrameStatus::Incomplete, 0},
        {"variable, body cut", {0xBD, 0x00, 0x06, 'a'}, shard::FrameStatus::Incomplete, 0},
        {"variable, length below header", {0xBD, 0x00, 0x02}, shard::FrameStatus::Malformed, 0},
        {"variable, length too large", {0xBD, 0x40, 0x01}, shard::FrameStatus::Malformed, 0},
        {"id past the table", {0xCD, 0x00}, shard::FrameStatus::Malformed, 0},
        {"id only servers send", {0x1B, 0x00}, shard::FrameStatus::Malformed, 0},
        {"id never used", {0x04, 0x00}, shard::FrameStatus::Malformed, 0},
        {"empty", {}, shard::FrameStatus::Incomplete, 0},
    };
    for (const Case& c : cases) {
        shard::FrameResult r = shard::FrameRequest(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.status == shard::FrameStatus::Complete) {
            EXPECT_EQ(r.length, c.length) << c.what;
        }
        // Every Malformed result must carry a reason text.
        if (c.status == shard::FrameStatus::Malformed) {
            EXPECT_NE(r.reason, nullptr) << c.what;
        }
    }
}

}  // namespace
}  // namespace shardtest

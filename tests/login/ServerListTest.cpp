// The shard list: time-zone distance, the sort rule of the list window, the rows shown and
// the entries read from a 0xA8.
#include <gtest/gtest.h>

#include "net/PacketReader.h"
#include "net/PacketWriter.h"
#include "net/login/ServerList.h"

namespace {

// Checks ServerList on ServerEntry vectors built by Entry. It covers time-zone distance, the local
// zone derived from a bias, sorting by distance, fullness and ping, the display rows and
// preselected row, and reading entries from a 0xA8 packet assembled with CPacketWriter. The
// distance sort is preceded by ComputeDistances with local zone 0, and entries in zone 50 sort
// after all others under every key tested.
ServerEntry Entry(uint16_t index, const char* name, int8_t zone, uint8_t full = 0) {
    ServerEntry e;
    e.index = index;
    e.name = name;
    e.timeZone = zone;
    e.percentFull = full;
    return e;
}

std::vector<uint16_t> Indexes(const std::vector<ServerEntry>& list) {
    std::vector<uint16_t> out;
    for (auto& e : list) out.push_back(e.index);
    return out;
}

TEST(ServerListTest, TimeZoneDistanceWrapsRoundTheDay) {
    struct Case {
        int m, n, distance;
    } cases[] = {
        {-8, 5, 11}, {8, 5, 3}, {-5, 5, 10}, {5, 5, 0}, {12, -12, 0}, {0, 0, 0}, {-12, 12, 0}, {1, -1, 2},
    };
    // The distance is the shorter way round a 24-hour day. -8 to 5 is 13 hours one way and 24 - 13
    // = 11 the other. 12 and -12 are 24 apart, which wraps to 0.
    for (auto& c : cases) EXPECT_EQ(ServerList::TimeZoneDistance(c.m, c.n), c.distance) << c.m << " " << c.n;
}

TEST(ServerListTest, LocalZoneIsTheNegatedBiasInHours) {
    EXPECT_EQ(ServerList::LocalZoneFromBias(-60), 1);   // one hour east of UTC
    EXPECT_EQ(ServerList::LocalZoneFromBias(300), -5);  // five hours west
    // -330 minutes is -5.5 hours, which negated and cut gives 5.
    EXPECT_EQ(ServerList::LocalZoneFromBias(-330), 5);  // half hours are cut
}

TEST(ServerListTest, SortPutsTimeZone50LastAndKeepsTheFirstOnTies) {
    std::vector<ServerEntry> list = {Entry(1, "a", 50), Entry(2, "b", 3), Entry(3, "c", 1), Entry(4, "d", 50),
                                     Entry(5, "e", 1), Entry(6, "f", 2)};
    ServerList::ComputeDistances(list, 0);
    ServerList::Sort(list, ServerList::SortKey::Distance);
    // 3 and 5 tie on distance 1: the first found stays first. The selection swaps, so the
    // zone-50 entries end up after every other one, in the order the swaps left them.
    EXPECT_EQ(Indexes(list), (std::vector<uint16_t>{3, 5, 6, 2, 4, 1}));
    for (size_t i = 4; i < list.size(); ++i) EXPECT_EQ(list[i].timeZone, 50);
}

TEST(ServerListTest, SortByPercentFullAndByPing) {
    std::vector<ServerEntry> list = {Entry(1, "a", 0, 90), Entry(2, "b", 0, 10), Entry(3, "c", 50, 0),
                                     Entry(4, "d", 0, 50)};
    ServerList::Sort(list, ServerList::SortKey::PercentFull);
    // Lowest fullness first. Entry 3 shows 0 percent but ends last because its zone is 50.
    EXPECT_EQ(Indexes(list), (std::vector<uint16_t>{2, 4, 1, 3}));
    list[0].pingTotal = 4000;
    list[1].pingTotal = 300;
    list[2].pingTotal = 200;
    ServerList::Sort(list, ServerList::SortKey::Ping);
    // From the order 2, 4, 1, 3, the pings are 4000, 300, 200 and none. So 1 (200) comes before 4
    // (300) and 2 (4000), and 3 stays last in zone 50.
    EXPECT_EQ(Indexes(list), (std::vector<uint16_t>{1, 4, 2, 3}));
}

TEST(ServerListTest, RowsShowNegativeIndexesInHue995UntilResorted) {
    std::vector<ServerEntry> list = {Entry(0x00FF, "Neg", 0), Entry(7, "", 0), Entry(0x0180, "Big", 0)};
    // Unsorted, an index whose low byte is negative as a signed byte shows that byte's magnitude
    // in hue 995. 0x00FF is -1, shown as 1.
    auto rows = ServerList::DisplayRows(list, false);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].number, 1);
    EXPECT_EQ(rows[0].hue, 995);
    // An empty name shows as the placeholder, in the normal hue.
    EXPECT_EQ(rows[1].name, "Unknown Server");
    EXPECT_EQ(rows[1].hue, 0);
    EXPECT_EQ(rows[2].number, 128);  // low byte 0x80 is -128
    EXPECT_EQ(rows[2].hue, 995);
    auto resorted = ServerList::DisplayRows(list, true);
    // Once resorted, rows show the full index in the normal hue.
    EXPECT_EQ(resorted[0].number, 0x00FF);
    EXPECT_EQ(resorted[0].hue, 0);
    EXPECT_EQ(resorted[2].number, 0x0180);
}

TEST(ServerListTest, PreselectionNeedsANamedEntryWithTheLastServerId) {
    std::vector<ServerEntry> list = {Entry(3, "a", 0), Entry(9, "", 0), Entry(9, "b", 0)};
    // The unnamed entry at position 1 is passed over for the named one at position 2. With no
    // match the result is 0.
    EXPECT_EQ(ServerList::PreselectedRow(list, 9), 2);
    EXPECT_EQ(ServerList::PreselectedRow(list, 4), 0);
}

TEST(ServerListTest, EntriesLoseControlsAndAreCutTo15Characters) {
    CPacketWriter w(0xA8);
    w.Put8(7);
    w.Put16(3);
    w.Put16(1);
    w.PutText("A very long shard name", 32);
    w.Put8(40);
    w.Put8(uint8_t(-5));
    w.Put32(0x7F000001);
    w.Put16(2);
    w.PutText("Bad\x1b[2Jname\x7f", 32);
    w.Put8(0);
    w.Put8(50);
    w.Put32(0);
    w.Put16(3);
    w.PutText("", 32);
    w.Put8(99);
    w.Put8(4);
    w.Put32(0x01020304);
    ASSERT_TRUE(w.Finish());
    CPacketReader r(w.Data(), w.Length());
    // Passes the id and the two-byte length.
    r.Skip(3);
    std::vector<ServerEntry> list;
    ASSERT_TRUE(ServerList::ReadEntries(r, 3, list));
    ASSERT_EQ(list.size(), 3u);
    // The name is cut to 15 characters, and the zone byte is read as signed, so 0xFB is -5.
    EXPECT_EQ(list[0].name, "A very long sha");
    EXPECT_EQ(list[0].timeZone, -5);
    EXPECT_EQ(list[0].percentFull, 40);
    EXPECT_EQ(list[0].address, 0x7F000001u);
    // The escape and delete bytes are dropped, while the printable characters after them stay.
    EXPECT_EQ(list[1].name, "Bad[2Jname");
    // An unnamed entry keeps only its index.
    EXPECT_EQ(list[2].index, 3);
    // Its fullness 99 and address 0x01020304 are discarded.
    EXPECT_EQ(list[2].percentFull, 0);
    EXPECT_EQ(list[2].address, 0u);

    // 50 bytes cannot hold all three entries, so reading reports failure.
    CPacketReader shortOne(w.Data(), 50);
    shortOne.Skip(3);
    EXPECT_FALSE(ServerList::ReadEntries(shortOne, 3, list));
}

}  // namespace

// The shard list of a login server (0xA8): its entries, the time-zone distance, the sort
// rule shared by the three "Sort by:" buttons, and the rows the server list window shows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/login/LoginWindows.h"

class CPacketReader;

struct ServerEntry {
    uint16_t index = 0;
    std::string name;  // at most 15 characters, control characters removed; empty: unnamed
    uint8_t percentFull = 0;
    int8_t timeZone = 0;
    uint32_t address = 0;
    uint8_t distance = 0;
    uint32_t pingTotal = 0;
};

namespace ServerList {

constexpr size_t kMaxNameLength = 15;
constexpr int kNoTimeZone = 50;  // listed after every other entry
constexpr uint16_t kNegativeIndexHue = 995;

// Time-zone distance between a server's zone m and the local zone n (hours, wrapping
// round the day).
uint8_t TimeZoneDistance(int m, int n);
// The local time zone in hours from a bias in minutes (UTC minus local time).
int LocalZoneFromBias(int biasMinutes);

// Reads the entries of a 0xA8 after the key and the count; count is the low byte of the
// count field. False when the packet is shorter than its entries.
bool ReadEntries(CPacketReader& packet, int count, std::vector<ServerEntry>& out);

// Computes every entry's distance to the local zone.
void ComputeDistances(std::vector<ServerEntry>& entries, int localZone);

enum class SortKey { Distance, PercentFull, Ping };
// The selection sort of the list window: for each position the entry with the smallest key
// among the rest, entries in time zone 50 never chosen (so they end last), the first one
// on equal keys.
void Sort(std::vector<ServerEntry>& entries, SortKey key);

// The rows of the window in list order. As first received: a negative low byte of the
// index is shown as its negation in hue 995; after a re-sort every entry shows its index
// in hue 0. An entry without a name is "Unknown Server".
std::vector<ServerListRow> DisplayRows(const std::vector<ServerEntry>& entries, bool resorted);
// The row preselected: the first named entry whose index is lastServerId, else row 0.
int PreselectedRow(const std::vector<ServerEntry>& entries, int lastServerId);

// A text from a server with its control characters (below 0x20, and 0x7F) removed.
std::string WithoutControls(const std::string& text);

}  // namespace ServerList

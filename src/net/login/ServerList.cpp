// The shard list: distances, sort and display rows.
#include "net/login/ServerList.h"

#include <cstdlib>

#include "net/PacketReader.h"

namespace ServerList {

// The shorter way round a 24-hour day: d is the direct difference and w the distance the other
// way, its form picked by the sign of m. Example: m = 10, n = -8 gives d = 18, w = 6, so 6; m =
// -5, n = 3 gives d = -8, w = 16, so 8.
uint8_t TimeZoneDistance(int m, int n) {
    int d = m - n;
    int w = m > 0 ? 24 - d : 24 + d;
    int distance = std::abs(d) < w ? std::abs(d) : w;
    return uint8_t(distance);
}

// The bias counts west of UTC as positive while server zones count east as positive, so
// the local zone is the negated bias in hours.
int LocalZoneFromBias(int biasMinutes) { return -(biasMinutes / 60); }

// The cast to uint8_t lets bytes 0x80 and above compare as large values, so they are kept;
// compared as a plain signed char they would be negative and dropped.
std::string WithoutControls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (uint8_t(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

bool ReadEntries(CPacketReader& packet, int count, std::vector<ServerEntry>& out) {
    out.clear();
    for (int i = 0; i < count; ++i) {
        ServerEntry e;
        e.index = packet.Get16();
        std::string name = WithoutControls(packet.GetText(32));
        uint8_t full = packet.Get8();
        int8_t zone = int8_t(packet.Get8());
        uint32_t address = packet.Get32();
        // Checked once after all five reads, so a truncated entry is never appended; entries read
        // before it stay in out when false is returned.
        if (packet.Failed()) return false;
        // An entry without a name keeps only its index.
        if (!name.empty()) {
            e.name = name.substr(0, kMaxNameLength);
            e.percentFull = full;
            e.timeZone = zone;
            e.address = address;
        }
        out.push_back(e);
    }
    return true;
}

void ComputeDistances(std::vector<ServerEntry>& entries, int localZone) {
    for (ServerEntry& e : entries) e.distance = TimeZoneDistance(e.timeZone, localZone);
}

namespace {
// Widens every key to uint32_t so Sort compares them alike; the last return covers a value outside
// the enum.
uint32_t keyOf(const ServerEntry& e, SortKey key) {
    switch (key) {
        case SortKey::Distance: return e.distance;
        case SortKey::PercentFull: return e.percentFull;
        case SortKey::Ping: return e.pingTotal;
    }
    return 0;
}
}  // namespace

void Sort(std::vector<ServerEntry>& entries, SortKey key) {
    const size_t n = entries.size();
    for (size_t k = 0; k + 1 < n; ++k) {
        // n means no candidate found yet; when only time-zone-50 entries remain it stays n and
        // nothing moves.
        size_t best = n;
        for (size_t i = k; i < n; ++i) {
            if (entries[i].timeZone == kNoTimeZone) continue;
            // Strict less-than keeps the earliest of equal keys at this step.
            if (best == n || keyOf(entries[i], key) < keyOf(entries[best], key)) best = i;
        }
        if (best != n && best != k) std::swap(entries[k], entries[best]);
    }
}

std::vector<ServerListRow> DisplayRows(const std::vector<ServerEntry>& entries, bool resorted) {
    std::vector<ServerListRow> rows;
    rows.reserve(entries.size());
    for (const ServerEntry& e : entries) {
        ServerListRow row;
        int8_t low = int8_t(e.index & 0xFF);
        // Only before a re-sort: index 0x00FE has low byte -2 and shows as 2 in hue 995, while
        // 0x0105 has low byte 5 and shows as 261.
        if (!resorted && low < 0) {
            row.number = -int(low);
            row.hue = kNegativeIndexHue;
        } else {
            row.number = e.index;
        }
        row.name = e.name.empty() ? "Unknown Server" : e.name;
        row.percentFull = e.percentFull;
        row.timeZone = e.timeZone;
        rows.push_back(row);
    }
    return rows;
}

int PreselectedRow(const std::vector<ServerEntry>& entries, int lastServerId) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].name.empty() && entries[i].index == lastServerId) return int(i);
    // Also 0 for an empty list, so callers get row 0 even when no row exists.
    return 0;
}

}  // namespace ServerList

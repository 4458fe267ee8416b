// The skill tables (value, base value, lock, accumulated change, name and use button of each
// of the 50 skills), the skills packet (0x3A) that fills them with its change report, the
// skills-window request flag, and the skill and spell numbers of names (for the macros).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CPacketReader;

namespace Skills {

constexpr int kCount = 50;
constexpr size_t kMaxName = 79;
// The hue of the change report.
constexpr uint16_t kReportHue = 88;

struct Entry {
    uint16_t value = 0;  // tenths of a percent
    uint16_t base = 0;
    uint8_t lock = 0;    // 0 up, 1 down, 2 locked
};
using List = std::array<Entry, kCount>;

// What the skills packet asks of the windows; an unset hook does nothing.
struct Hooks {
    // A full list arrived while the skills window was asked for: the window is raised
    // (restored, kept on screen) or made at (100, 100).
    std::function<void()> openOrRaiseWindow;
    // A separate list: a new skills window that shows only these entries.
    std::function<void(const List& list)> openSeparateWindow;
    // The tables changed (one skill, or -1 for all): the open skills window shows them again.
    std::function<void(int skill)> changed;
    // The change report, a system text.
    std::function<void(const std::string& text, uint16_t hue)> report;
};

void startup();
void shutdown();
void SetHooks(Hooks hooks);
// Forgets every value, lock, accumulated change and name, and the request flag.
void Reset();

const Entry& Get(int skill);
int32_t Accumulated(int skill);
// The name the server gave (0x3A type 254); empty when none.
const std::string& Name(int skill);
bool HasUseButton(int skill);

// The skills window was asked for (by the user, a macro or the desktop); the next full list
// opens or raises it and clears the flag.
void RequestWindow();
bool WindowRequested();

// The lock button of a skill line: the lock advances 0 -> 1 -> 2 -> 0 and is sent (0x3A with
// the skill's 0-based number). False for a skill out of range.
bool CycleLock(int skill);

// Handles a skills packet; the reader stands at byte 3 (the type). False for a bad packet.
bool Handle(CPacketReader& packet);

// The report text of a change of d tenths to `now` tenths.
std::string ChangeText(std::string_view name, int d, int now);

// The 0-based number of a skill by name: the skill records of the data files when they name
// it, else the names from the server; -1 when unknown. Case and outer blanks do not matter.
int NumberOf(std::string_view name);
// One skill record of the data files: byte 0 is its flags (bit 0 the use button, bit 1 a
// wider hit area for its line), the rest the name.
struct Record {
    bool present = false;
    uint8_t flags = 0;
    std::string name;
};
constexpr int kRecords = kCount - 1;
// The skill records 0 .. 48, read anew each time (staff updates may replace records). The
// skill number is the record's index: a missing record leaves its place empty, so it cannot
// shift the numbers of the skills after it.
std::vector<Record> DataRecords();
// The names of those records by skill number ("" for a missing record).
std::vector<std::string> DataNames();
// The 0-based number of a spell by name; -1 when unknown.
int SpellNumber(std::string_view name);

}  // namespace Skills

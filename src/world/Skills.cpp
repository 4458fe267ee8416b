// The skill tables and the skills packet.
#include "world/Skills.h"

#include <cctype>
#include <cstdio>
#include <iterator>

#include "core/Config.h"
#include "core/ZNReport.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "net/ClientRequests.h"
#include "net/PacketReader.h"

namespace Skills {
namespace {

// The single store of skill state, reached only through S(); Reset clears all of it except the
// hooks.
struct State {
    Hooks hooks;
    // Indexed by skill number from 0; a full list's numbers, which count from 1, are stored one
    // lower.
    List entries{};
    // The change since the last report, in tenths. It is kept in full (not as a byte, whose
    // wrap would turn a long fall into a rise).
    std::array<int32_t, kCount> accumulated{};
    std::array<std::string, kCount> names;
    std::array<bool, kCount> useButton{};
    // Set by RequestWindow and cleared by the next skills packet of any type other than 254 and
    // 255.
    bool windowRequested = false;
    // No change is reported before the first full list: until then the stored values are
    // not the player's, and the first one-skill update would report its whole value.
    bool listReceived = false;
};

// A function-local static, so the state is built on first use, whatever the order of static
// initialisation.
State& S() {
    static State state;
    return state;
}

bool Valid(int skill) { return skill >= 0 && skill < kCount; }

// A lock state the window does not know counts as 0 (up).
uint8_t CleanLock(uint8_t lock) { return lock > 2 ? 0 : lock; }

// Trims whitespace at both ends and lowercases, so "  Magery " and "magery" compare equal; an
// all-space text folds to empty.
std::string Folded(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(uint8_t(text[b]))) ++b;
    while (e > b && std::isspace(uint8_t(text[e - 1]))) --e;
    std::string out;
    out.reserve(e - b);
    for (size_t i = b; i < e; ++i) out.push_back(char(std::tolower(uint8_t(text[i]))));
    return out;
}

void Changed(int skill) {
    if (S().hooks.changed) S().hooks.changed(skill);
}

// Must run before One stores the new entry, since the change is taken against the stored value.
// The running sum is reported and reset once it reaches Config::SkillReportDiff. With a threshold
// of 10, gains of 4 then 7 tenths give sums 4 and 11, and the second update reports its own change
// of 7, not the sum.
void Report(int skill, uint16_t newValue) {
    State& s = S();
    const int d = int(newValue) - int(s.entries[skill].value);
    if (d == 0 || !s.listReceived) return;
    s.accumulated[skill] += d;
    if (s.accumulated[skill] < Config::SkillReportDiff) return;
    s.accumulated[skill] = 0;
    if (!s.hooks.report) return;
    // The server's name, else the skill record's.
    std::string name = s.names[skill];
    if (name.empty()) {
        const std::vector<std::string> data = DataNames();
        if (size_t(skill) < data.size()) name = data[size_t(skill)];
    }
    s.hooks.report(ChangeText(name, d, newValue), kReportHue);
}

// Each entry is a use-button byte, a length byte and that many bytes of text. Entries past kCount
// are still read, so the reader stays aligned. On a short packet the names stored so far are kept.
bool Names(CPacketReader& r) {
    State& s = S();
    const int count = r.Get16();
    for (int i = 0; i < count; ++i) {
        const uint8_t button = r.Get8();
        const size_t length = r.Get8();
        const uint8_t* text = r.GetPointer(length);
        if (r.Failed()) return false;
        if (i >= kCount) continue;
        std::string name(reinterpret_cast<const char*>(text), length);
        if (size_t zero = name.find('\0'); zero != std::string::npos) name.resize(zero);
        if (name.size() > kMaxName) name.resize(kMaxName);
        s.names[i] = std::move(name);
        s.useButton[i] = button != 0;
    }
    return true;
}

// The skill number counts from 0; an out-of-range number is read in full and ignored, which is not
// a failure.
bool One(CPacketReader& r) {
    State& s = S();
    const int skill = r.Get16();
    Entry e;
    e.value = r.Get16();
    e.base = r.Get16();
    e.lock = CleanLock(r.Get8());
    if (r.Failed()) return false;
    if (!Valid(skill)) return true;
    Report(skill, e.value);
    s.entries[skill] = e;
    Changed(skill);
    return true;
}

// Answers a pending window request before the type check, so types other than 0 and 1 also answer
// it and are then ignored. Type 1 goes only to a separate window; type 0 replaces the player's
// entries.
bool Lists(CPacketReader& r, int type) {
    State& s = S();
    if (s.windowRequested) {
        s.windowRequested = false;
        if (s.hooks.openOrRaiseWindow) s.hooks.openOrRaiseWindow();
    }
    if (type != 0 && type != 1) return true;
    // Zeroed, so skills a list leaves out read as value 0, base 0, lock up.
    List list{};
    // Entries run until a skill number of 0; a packet that ends first ends the list.
    while (r.Remaining() >= 2) {
        const int number = r.Get16();
        if (number == 0) break;
        Entry e;
        e.value = r.Get16();
        e.base = r.Get16();
        e.lock = CleanLock(r.Get8());
        if (r.Failed()) return false;
        // Number 1 lands in slot 0, so the largest accepted number is kCount.
        if (number > kCount) continue;
        list[number - 1] = e;
    }
    if (type == 1) {
        if (s.hooks.openSeparateWindow) s.hooks.openSeparateWindow(list);
        return true;
    }
    // Only a full list enables change reports and tells the hooks that every skill changed (-1).
    s.entries = list;
    s.listReceived = true;
    Changed(-1);
    return true;
}

}  // namespace

void startup() { Reset(); }
// Hooks are dropped after Reset, so no hook is called from here on.
void shutdown() {
    Reset();
    S().hooks = {};
}
void SetHooks(Hooks hooks) { S().hooks = std::move(hooks); }

void Reset() {
    State& s = S();
    s.entries = {};
    s.accumulated = {};
    for (std::string& n : s.names) n.clear();
    s.useButton = {};
    s.windowRequested = false;
    s.listReceived = false;
}

// An out-of-range skill gets a shared default entry rather than an index outside the array.
const Entry& Get(int skill) {
    static const Entry none;
    return Valid(skill) ? S().entries[skill] : none;
}
int32_t Accumulated(int skill) { return Valid(skill) ? S().accumulated[skill] : 0; }
const std::string& Name(int skill) {
    static const std::string none;
    return Valid(skill) ? S().names[skill] : none;
}
bool HasUseButton(int skill) { return Valid(skill) && S().useButton[skill]; }

void RequestWindow() { S().windowRequested = true; }
bool WindowRequested() { return S().windowRequested; }

// Cycles the lock 0, 1, 2, 0 locally, sends the new state to the server and notifies the hooks
// without waiting for a reply.
bool CycleLock(int skill) {
    if (!Valid(skill)) return false;
    Entry& e = S().entries[skill];
    e.lock = uint8_t((e.lock + 1) % 3);
    // The request counts skills from 0, as the one-skill update does (lists count from 1).
    ClientRequests::SkillLock(uint16_t(skill), e.lock);
    Changed(skill);
    return true;
}

// 254 is the name list, 255 a one-skill update, and every other type is handled as a list.
bool Handle(CPacketReader& r) {
    const int type = r.Get8();
    if (r.Failed()) return false;
    bool ok = true;
    switch (type) {
        case 254: ok = Names(r); break;
        case 255: ok = One(r); break;
        default: ok = Lists(r, type); break;
    }
    if (!ok) ZNReport::warning("Skills: a skills packet of type %d and %zu bytes is short.\n", type, r.Length());
    return ok;
}

// Both values are in tenths: d = -5 and now = 873 give "decreased by 0.5%.  It is now 87.3%.".
std::string ChangeText(std::string_view name, int d, int now) {
    char text[256];
    const std::string n(name.substr(0, kMaxName));
    std::snprintf(text, sizeof text,
                  d > 0 ? "Your skill in %s has increased by %.1f%%.  It is now %.1f%%."
                        : "Your skill in %s has decreased by %.1f%%.  It is now %.1f%%.",
                  n.c_str(), (d > 0 ? d : -d) / 10.0, now / 10.0);
    return text;
}

// Always returns kRecords slots; a missing or empty record stays not present. Byte 0 is the flags,
// the rest the name, cut at its first zero byte and at kMaxName.
std::vector<Record> DataRecords() {
    std::vector<Record> records(kRecords);
    for (int record = 0; record < kRecords; ++record) {
        int32_t length = 0;
        const uint8_t* bytes = CDHDCache::GetCacheItem(DataFile::SkillsIdx, DataFile::Skills, record, &length);
        if (!bytes || length < 1) continue;
        Record& r = records[size_t(record)];
        r.present = true;
        r.flags = bytes[0];
        r.name.assign(reinterpret_cast<const char*>(bytes + 1), size_t(length - 1));
        if (size_t zero = r.name.find('\0'); zero != std::string::npos) r.name.resize(zero);
        if (r.name.size() > kMaxName) r.name.resize(kMaxName);
    }
    return records;
}

// One name per record slot, empty for missing records, so a name's index is its record number.
std::vector<std::string> DataNames() {
    std::vector<std::string> names;
    for (Record& r : DataRecords()) names.push_back(std::move(r.name));
    return names;
}

// The data file's names are searched before the server's, so a name in both gets the data file's
// number; -1 when neither matches or the name folds to empty.
int NumberOf(std::string_view name) {
    const std::string wanted = Folded(name);
    if (wanted.empty()) return -1;
    const std::vector<std::string> data = DataNames();
    for (size_t i = 0; i < data.size(); ++i)
        if (Folded(data[i]) == wanted) return int(i);
    for (int i = 0; i < kCount; ++i)
        if (!S().names[i].empty() && Folded(S().names[i]) == wanted) return i;
    return -1;
}

namespace {
// The spell list, eight circles of eight; the text command carries the position from 1.
constexpr const char* kSpellNames[] = {
    "Stumble",      "Conjure Bread", "Dull Mind",     "Mend",          "Spark",        "Light",
    "Ward",         "Sap",           "Swiftness",     "Insight",       "Cure",         "Wound",
    "Trap",         "Untrap",        "Shield",        "Might",         "Blessing",     "Fire Orb",
    "Seal",         "Venom",         "Reach",         "Blink",         "Unseal",       "Stone Wall",
    "Mass Cure",    "Mass Shield",   "Hex",           "Flame Field",   "Greater Heal", "Lightning",
    "Drain",        "Recall",        "Blade Ring",    "Cloud of Sleep", "Dispel Field", "Ember Ward",
    "Mind Blast",   "Mirror",        "Poison Field",  "Spirit Beacon", "Summon Beast", "Cloak",
    "Quake Shard",  "Mass Hex",      "Dispel",        "Frost Field",   "Arc Field",    "Gate Mark",
    "Chain Bolt",   "Storm Field",   "Fire Wall",     "Gate",          "Mana Burn",    "Meteor",
    "Banish",       "Calm Beast",    "Veil",          "Wrath",         "Nova",         "Restore Life",
    "Spirit",       "Golem",         "Flame Spirit",  "Tide Spirit",
};
}  // namespace

// The index counts from 0; -1 when no spell matches, which includes an empty name.
int SpellNumber(std::string_view name) {
    const std::string wanted = Folded(name);
    for (size_t i = 0; i < std::size(kSpellNames); ++i)
        if (Folded(kSpellNames[i]) == wanted) return int(i);
    return -1;
}

}  // namespace Skills

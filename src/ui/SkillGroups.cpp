// The skill groups, their rules and their file.
#include "ui/SkillGroups.h"

#include <vector>

#include "core/Config.h"
#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "platform/FileSystem.h"

namespace SkillGroups {

// Counts the skills whose group equals g; a g that no skill holds gives 0.
int Table::SkillsIn(int g) const {
    int n = 0;
    for (uint8_t s : group) n += s == g ? 1 : 0;
    return n;
}

// The new group takes the number count, and count grows by one.
int Table::Add() {
    if (count >= kMaxGroups) return -1;
    names[size_t(count)] = kNewGroupName;
    return count++;
}

// Example: count 4, Delete(2): skills in group 2 go to 0, skills in group 3 become group 2,
// names[3] moves to names[2] and is cleared, count becomes 3, and the result is the number of
// skills that were in group 2.
int Table::Delete(int g) {
    if (g <= 0 || g >= count) return -1;
    int moved = 0;
    for (uint8_t& s : group) {
        if (s == g) {
            s = 0;
            ++moved;
        } else if (s > g) {
            --s;
        }
    }
    for (int i = g; i + 1 < count; ++i) names[size_t(i)] = names[size_t(i + 1)];
    names[size_t(--count)].clear();
    return moved;
}

bool Table::Move(int skill, int g) {
    // Unlike Delete and Rename, group 0 is a valid target here.
    if (skill < 0 || skill >= kSkills || g < 0 || g >= count) return false;
    group[size_t(skill)] = uint8_t(g);
    return true;
}

bool Table::Rename(int g, std::string_view name) {
    if (g <= 0 || g >= count || name.empty()) return false;
    // The cut counts bytes, not characters.
    names[size_t(g)] = std::string(name.substr(0, kMaxNameLength));
    return true;
}

// A function-local static: one table shared by every caller, made on first use.
Table& Current() {
    static Table table;
    return table;
}

void Reset() { Current() = Table{}; }

namespace {
// Writes the four bytes low byte first, matching Get32.
void Put32(std::string& out, int32_t v) {
    const auto u = uint32_t(v);
    for (int i = 0; i < 4; ++i) out.push_back(char(uint8_t(u >> (8 * i))));
}
int32_t Get32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
}  // namespace

std::string Encode(const Table& table) {
    std::string out;
    // The count is held to 1 .. 12 so a written file always passes Decode's count check. Group 0's
    // name is not written; a decoded table keeps its default name.
    const int count = table.count < 1 ? 1 : table.count > kMaxGroups ? kMaxGroups : table.count;
    Put32(out, count);
    for (int g = 1; g < count; ++g) {
        std::string name = table.names[size_t(g)].substr(0, kMaxNameLength);
        // Pads each name to 17 bytes, so at least one zero follows a 16-character name and every
        // name has a fixed place.
        name.resize(kNameBytes, '\0');
        out += name;
    }
    // A skill whose group is not below the written count is stored as group 0, as Decode would
    // read it.
    for (uint8_t g : table.group) Put32(out, g < count ? g : 0);
    return out;
}

bool Decode(const uint8_t* bytes, size_t size, Table* out, std::string* problem) {
    if (!bytes || size < 4) {
        *problem = "it is too short to hold the group count";
        return false;
    }
    const int32_t count = Get32(bytes);
    if (count < 1 || count > kMaxGroups) {
        *problem = "its group count " + std::to_string(count) + " is outside 1 to 12";
        return false;
    }
    // Example: count 3 needs 4 + 2 * 17 + 50 * 4 = 238 bytes; larger files are read up to that
    // size.
    const size_t needed = 4 + size_t(count - 1) * kNameBytes + size_t(kSkills) * 4;
    if (size < needed) {
        *problem = "it holds " + std::to_string(size) + " bytes, " + std::to_string(needed) + " are needed";
        return false;
    }
    // The table is built apart and copied to out only at the end, so a refused file leaves out
    // unchanged.
    Table t;
    t.count = count;
    const uint8_t* p = bytes + 4;
    for (int g = 1; g < count; ++g, p += kNameBytes) {
        size_t n = 0;
        while (n < kMaxNameLength && p[n] != 0) ++n;
        t.names[size_t(g)].assign(reinterpret_cast<const char*>(p), n);
    }
    for (int s = 0; s < kSkills; ++s, p += 4) {
        const int32_t g = Get32(p);
        t.group[size_t(s)] = uint8_t(g >= 0 && g < count ? g : 0);
    }
    *out = t;
    return true;
}

}  // namespace SkillGroups

void LoadSkillGroups() {
    // Reset first, so a missing or refused file leaves the one-group default in use.
    SkillGroups::Reset();
    std::vector<uint8_t> bytes;
    std::string path = CharacterFilePath(SkillGroups::kFileName);
    // The per-character file is tried first; an empty path or a load that gives no bytes falls
    // back to the shared file.
    if (path.empty() || FileManager::load(path, bytes) <= 0) {
        bytes.clear();
        path = SkillGroups::kFileName;
        if (FileManager::load(path, bytes) <= 0) return;
    }
    std::string problem;
    SkillGroups::Table table;
    if (!SkillGroups::Decode(bytes.data(), bytes.size(), &table, &problem)) {
        ZNReport::warning("LoadSkillGroups: the file '%s' is refused: %s.\n", path.c_str(), problem.c_str());
        return;
    }
    // Current changes only after the whole file decoded.
    SkillGroups::Current() = table;
}

bool SaveSkillGroups() {
    std::string relative = CharacterFilePath(SkillGroups::kFileName);
    // With no per-character path or no folder for it, the shared file name is written instead.
    if (relative.empty() || !CreateCharacterFolder()) relative = SkillGroups::kFileName;
    const std::string path = FileManager::getHDPath() + relative;
    if (platform::WriteFileAtomically(path, SkillGroups::Encode(SkillGroups::Current()), false) !=
        platform::FileResult::Ok) {
        ZNReport::warning("SaveSkillGroups: cannot open file '%s' for writing.\n", path.c_str());
        return false;
    }
    return true;
}

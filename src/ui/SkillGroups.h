// The player's skill groups: up to 12 named groups (group 0 is "Miscellaneous"), the group of
// each of the 50 skills, the rules that add, delete and fill groups, and the per-character
// skill groups file that keeps them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace SkillGroups {

constexpr int kMaxGroups = 12;
constexpr int kSkills = 50;
constexpr size_t kNameBytes = 17;       // a stored name, zero-terminated within
constexpr size_t kMaxNameLength = 16;
constexpr const char* kFileName = "skillgrp.mul";
constexpr const char* kFirstGroupName = "Miscellaneous";
constexpr const char* kNewGroupName = "New Group";

struct Table {
    int count = 1;
    std::array<std::string, kMaxGroups> names{kFirstGroupName};
    std::array<uint8_t, kSkills> group{};

    // The group of a skill (0 for a skill out of range).
    int GroupOf(int skill) const { return skill >= 0 && skill < kSkills ? group[size_t(skill)] : 0; }
    int SkillsIn(int g) const;
    // Adds "New Group" at the end; its number, or -1 when 12 groups exist.
    int Add();
    // Deletes group g: its skills go to group 0, the later groups (with their skills) move
    // down one place. The number of skills moved, or -1 for group 0 or a group that does
    // not exist.
    int Delete(int g);
    // Puts a skill into group g; false when either is out of range.
    bool Move(int skill, int g);
    // A new name for group g (cut to 16 characters); an empty text or group 0 changes nothing.
    bool Rename(int g, std::string_view name);
};

// The groups in use; "Miscellaneous" alone until a file is loaded.
Table& Current();
// Back to one group and every skill in it.
void Reset();

// The file's bytes: the count (int32), the names of groups 1 .. count - 1 (17 bytes each),
// then the group of each of the 50 skills (int32 each), little-endian.
std::string Encode(const Table& table);
// Reads a file. A count outside 1 .. 12 or a file too short for its count is refused (false,
// with the reason); a name runs to its first zero and at most 16 characters; a skill's group
// outside the count reads as group 0.
bool Decode(const uint8_t* bytes, size_t size, Table* out, std::string* problem);

}  // namespace SkillGroups

// Loads the groups: the per-character file, else the shared "skillgrp.mul"; a missing or
// refused file leaves "Miscellaneous" alone (a refused one is a report line).
void LoadSkillGroups();
// Saves the groups to the per-character file (the shared one when the character is not
// known), through a temporary file and a rename. False when nothing could be written.
bool SaveSkillGroups();

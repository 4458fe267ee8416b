// Writes the skills pair ("skills.idx"/"skills.mul") and the skill group file "skillgrp.mul".
#include "ByteWriter.h"
#include "DataSet.h"
#include "Skills.h"

#include <string>

namespace datagen {

// Entry i is the name of skill number i, and WriteSkills reads entry i for record i.
const char* const kSkillNames[kSkillCount] = {
    "Alchemy",       "Anatomy",        "Animal Care",   "Appraising",   "Archery",
    "Armoury",       "Begging",        "Blacksmithing", "Bowcraft",     "Calming",
    "Camping",       "Carpentry",      "Cartography",   "Cooking",      "Detection",
    "Discord",       "Evaluating",     "Healing",       "Fishing",      "Forensics",
    "Herding",       "Hiding",         "Provoking",     "Inscription",  "Lockpicking",
    "Magic",         "Resisting",      "Tactics",       "Snooping",     "Music",
    "Poisoning",     "Marksmanship",   "Spirit Lore",   "Stealing",     "Tailoring",
    "Taming",        "Tasting",        "Tinkering",     "Tracking",     "Veterinary",
    "Swordsmanship", "Mace Fighting",  "Fencing",       "Wrestling",    "Lumberjacking",
    "Mining",        "Meditation",     "Stealth",       "Trap Removal",
};

// Searches a fixed list of 22 skill numbers one by one. For example, 21 gives true and 0 gives
// false.
bool SkillHasUseButton(int skill) {
    static const int used[] = {1, 2, 3, 6, 9, 14, 15, 16, 17, 19, 21, 22, 24, 28, 32, 33, 35, 36, 38, 46, 47, 48};
    for (int s : used)
        if (s == skill) return true;
    return false;
}

void WriteSkills(DataSet& set) {
    IndexedWriter skills(kSkillCount);
    for (int i = 0; i < kSkillCount; ++i) {
        // Flag byte, then the rest of the record is the name, no terminator.
        std::string record = std::string(1, SkillHasUseButton(i) ? '\1' : '\0') + kSkillNames[i];
        skills.Put(i, std::vector<uint8_t>(record.begin(), record.end()));
    }
    set.Add("skills.idx", std::move(skills.Index()));
    set.Add("skills.mul", std::move(skills.Content()));
    set.Set("skills", std::to_string(kSkillCount) + " records; byte 0 flags (bit 0 use button), then the name without terminator");
}

}  // namespace datagen

namespace datagen {

void WriteSkillGroups(DataSet& set) {
    static const char* const groups[] = {"Combat", "Crafting", "Lore"};
    ByteWriter w;
    // The count is four groups, but only three names follow, each in a 17-byte field. Group 0 has
    // no name written.
    w.I32(1 + 3);
    for (const char* g : groups) w.Text(g, 17);
    // Next comes one 32-bit group number for each skill from 0 to 49. Skills not listed stay in
    // group 0, so skill 4 is in group 1, 7 in group 2, 32 in group 3 and 0 in group 0.
    for (int s = 0; s < 50; ++s) {
        int group = 0;
        if (s == 4 || s == 27 || s == 31 || (s >= 40 && s <= 43)) group = 1;
        else if (s == 7 || s == 8 || s == 11 || s == 34 || s == 37) group = 2;
        else if (s == 1 || s == 2 || s == 32) group = 3;
        w.I32(group);
    }
    set.Add("skillgrp.mul", std::move(w.Bytes()));
}

}  // namespace datagen

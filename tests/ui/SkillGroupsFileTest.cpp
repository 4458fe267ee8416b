// The skill groups file: its byte layout, a save and load through the character's folder, the
// shared file as fallback, and damaged files that are refused or mended.
#include <filesystem>

#include "core/CoreTestEnv.h"
#include "ui/SkillGroups.h"

namespace {

using zntest::readFile;
using zntest::writeFile;

// Little-endian 32-bit value, low byte first: 1 becomes 01 00 00 00.
void Le32(std::string& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(uint8_t(uint32_t(v) >> (8 * i))));
}

// A file written by hand from the layout: count, (count - 1) names of 17 bytes, 50 groups.
std::string File(int32_t count, const std::vector<std::string>& names, const std::vector<int32_t>& groups) {
    // The count is written as given and not taken from names.size(), so the damaged cases can make
    // the two disagree. Each name is padded or cut to 17 bytes, and the 50 groups that are not
    // given are written as 0.
    std::string out;
    Le32(out, count);
    for (std::string n : names) {
        n.resize(17, '\0');
        out += n;
    }
    for (int s = 0; s < 50; ++s) Le32(out, s < int(groups.size()) ? groups[size_t(s)] : 0);
    return out;
}

// Returns whatever table Decode filled even when it refused the bytes; ok reports the result and
// problem the reason.
SkillGroups::Table Decoded(const std::string& bytes, bool* ok, std::string* problem) {
    SkillGroups::Table t;
    *ok = SkillGroups::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &t, problem);
    return t;
}

// One Add makes group 1, so the count is 2. Group 0's name is not written, since only count - 1
// names are stored.
TEST(SkillGroupsFile, EncodeWritesTheLayout) {
    SkillGroups::Table t;
    ASSERT_EQ(t.Add(), 1);
    ASSERT_TRUE(t.Rename(1, "Combat"));
    ASSERT_TRUE(t.Move(4, 1));
    ASSERT_TRUE(t.Move(49, 1));
    std::vector<int32_t> groups(50, 0);
    groups[4] = groups[49] = 1;
    EXPECT_EQ(SkillGroups::Encode(t), File(2, {"Combat"}, groups));
}

TEST(SkillGroupsFile, DecodeReadsWhatEncodeWrote) {
    SkillGroups::Table t;
    t.Add();
    t.Add();
    // 16 letters plus the zero padding fill the 17-byte slot exactly.
    t.Rename(1, "Sixteen letters!");
    t.Rename(2, "Lore");
    t.Move(0, 2);
    t.Move(7, 1);
    bool ok = false;
    std::string problem;
    const SkillGroups::Table back = Decoded(SkillGroups::Encode(t), &ok, &problem);
    ASSERT_TRUE(ok) << problem;
    EXPECT_EQ(back.count, 3);
    // Group 0's name is not in the file, yet it comes back as "Miscellaneous".
    EXPECT_EQ(back.names[0], "Miscellaneous");
    EXPECT_EQ(back.names[1], "Sixteen letters!");
    EXPECT_EQ(back.names[2], "Lore");
    EXPECT_EQ(back.group, t.group);
}

// One damaged input, named for the failure message, and whether Decode must accept it.
struct Damaged {
    const char* what;
    std::string bytes;
    bool accepted;
};

TEST(SkillGroupsFile, DamagedFilesAreRefusedOrMended) {
    // Groups that Decode must mend: 7 and -1 do not name a group that exists, 1 does.
    std::vector<int32_t> wild(50, 0);
    wild[3] = 7;    // beyond the count of 2
    wild[4] = -1;   // negative
    wild[5] = 1;
    // 17 letters fill the name slot and leave it with no zero.
    std::string longName = File(2, {std::string(17, 'x')}, {});
    // Count 13 is past the twelve-group cap. The cut case keeps 4 + 17 + 49*4 = 217 bytes, one
    // group short of 221. Count 3 needs 4 + 2*17 + 200 = 238 bytes but gets 221.
    const Damaged cases[] = {
        {"empty", "", false},
        {"count 0", File(0, {}, {}), false},
        {"count 13", File(13, std::vector<std::string>(12, "g"), {}), false},
        {"negative count", File(-5, {}, {}), false},
        {"cut in the groups", File(2, {"A"}, {}).substr(0, 4 + 17 + 49 * 4), false},
        {"count larger than the names", File(3, {"A"}, {}), false},
        {"groups out of range", File(2, {"A"}, wild), true},
        {"a name without its zero", longName, true},
    };
    for (const Damaged& c : cases) {
        bool ok = false;
        std::string problem;
        const SkillGroups::Table t = Decoded(c.bytes, &ok, &problem);
        EXPECT_EQ(ok, c.accepted) << c.what;
        // A refusal must also say why.
        if (!c.accepted) EXPECT_FALSE(problem.empty()) << c.what;
    }
    bool ok = false;
    std::string problem;
    // The mended values: out-of-range groups fall back to 0, and a valid group stays.
    SkillGroups::Table t = Decoded(File(2, {"A"}, wild), &ok, &problem);
    EXPECT_EQ(t.group[3], 0);
    EXPECT_EQ(t.group[4], 0);
    EXPECT_EQ(t.group[5], 1);
    t = Decoded(longName, &ok, &problem);
    // The name without a zero keeps 16 of its 17 letters.
    EXPECT_EQ(t.names[1], std::string(16, 'x'));
}

class SkillGroupsSaveTest : public zntest::CoreEnv {
protected:
    // Sets the account, character and shard that make up the character folder, and empties the
    // current table; TearDown puts both back.
    void SetUp() override {
        CoreEnv::SetUp();
        savedAccount = Config::AcctID;
        savedName = CApp::name;
        savedShard = CApp::shardName;
        Config::AcctID = "demo";
        CApp::name = "Wanderer";
        CApp::shardName = "Velmar";
        SkillGroups::Reset();
    }
    void TearDown() override {
        SkillGroups::Reset();
        Config::AcctID = savedAccount;
        CApp::name = savedName;
        CApp::shardName = savedShard;
        CoreEnv::TearDown();
    }
    // The per-character file, below the account and shard folders under the home folder.
    std::string characterFile() const { return hd + "Desktop/demo/Velmar/Wanderer/skillgrp.mul"; }
    std::string savedAccount, savedName, savedShard;
};

TEST_F(SkillGroupsSaveTest, TheCharacterFileComesBackAndLeavesNoTemporary) {
    writeFile(hd + "skillgrp.mul", File(2, {"Shared"}, {}));
    SkillGroups::Current().Add();
    SkillGroups::Current().Rename(1, "Mine");
    SkillGroups::Current().Move(21, 1);
    // The character file must hold exactly the layout written by hand.
    ASSERT_TRUE(SaveSkillGroups());
    std::vector<int32_t> groups(50, 0);
    groups[21] = 1;
    EXPECT_EQ(readFile(characterFile()), File(2, {"Mine"}, groups));
    // Only one entry in the character folder means the save left no temporary file behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(hd + "Desktop/demo/Velmar/Wanderer/")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
    // Emptying the table first shows that the names and groups come from the file.
    SkillGroups::Reset();
    LoadSkillGroups();
    EXPECT_EQ(SkillGroups::Current().names[1], "Mine");
    EXPECT_EQ(SkillGroups::Current().GroupOf(21), 1);
    // The shared file was not touched.
    EXPECT_EQ(readFile(hd + "skillgrp.mul"), File(2, {"Shared"}, {}));
}

TEST_F(SkillGroupsSaveTest, WithoutTheCharacterFileTheSharedOneIsRead) {
    writeFile(hd + "skillgrp.mul", File(2, {"Shared"}, {}));
    // No character file exists here, so the shared file in the home folder is read.
    LoadSkillGroups();
    EXPECT_EQ(SkillGroups::Current().count, 2);
    EXPECT_EQ(SkillGroups::Current().names[1], "Shared");
}

TEST_F(SkillGroupsSaveTest, ARefusedFileLeavesMiscellaneousAlone) {
    // Count 40 is refused.
    writeFile(characterFile(), File(40, {}, {}));
    SkillGroups::Current().Add();
    // Even the group added before loading is gone: after the refused file the table holds only
    // group 0.
    LoadSkillGroups();
    EXPECT_EQ(SkillGroups::Current().count, 1);
    EXPECT_EQ(SkillGroups::Current().names[0], "Miscellaneous");
}

}  // namespace

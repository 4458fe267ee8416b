// Reading macros.txt and keynames.txt from the data folder (the per-character file first,
// only through a sanitised path) and writing macros.txt back whole.
#include <filesystem>

#include "core/CoreTestEnv.h"
#include "platform/VirtualKeys.h"
#include "ui/Macros.h"

namespace {

using zntest::readFile;
using zntest::writeFile;

// Checks that LoadMacros prefers a macros.txt in the character folder under hd and otherwise reads
// the common hd file, and that SaveMacros writes the whole table back. SetUp writes a key-name
// list and a common file binding F1, then installs a known account, character and shard. TearDown
// empties the table and restores those globals, so later tests see neither. Each test arranges
// files and the shard name before calling LoadMacros.
class MacroFileTest : public zntest::CoreEnv {
protected:
    void SetUp() override {
        CoreEnv::SetUp();
        std::string names;
        // Of the 89 lines only 59 (F1) and 60 (F2) carry names, so these are the only keys a
        // header can name.
        for (int i = 0; i < 89; ++i) names += i == 59 ? "F1\n" : i == 60 ? "F2\n" : "\n";
        writeFile(hd + "keynames.txt", names);
        writeFile(hd + "macros.txt", "F1 0 0 0\nSay common\n########\n");
        savedAccount = Config::AcctID;
        savedName = CApp::name;
        savedShard = CApp::shardName;
        Config::AcctID = "demo";
        CApp::name = "Wanderer";
        CApp::shardName = "Velmar";
    }
    void TearDown() override {
        Macros::SetTable({});
        Config::AcctID = savedAccount;
        CApp::name = savedName;
        CApp::shardName = savedShard;
        CoreEnv::TearDown();
    }
    std::string FirstSay() {
        const auto& t = Macros::Table();
        // Returns a marker instead of indexing when nothing loaded, so a failed load shows up as a
        // text mismatch rather than an out-of-range access.
        if (t.empty() || t[0].actions.empty()) return "<none>";
        return t[0].actions[0].text;
    }
    // Account, shard and character folders in that order, built from the values SetUp installs.
    std::string characterFolder() const { return hd + "Desktop/demo/Velmar/Wanderer/"; }

    std::string savedAccount, savedName, savedShard;
};

TEST_F(MacroFileTest, CommonFileWithoutACharacterFile) {
    Macros::LoadMacros();
    EXPECT_EQ(FirstSay(), "common");
    EXPECT_EQ(Macros::Table()[0].vk, platform::vk::FunctionKey(1));
}

TEST_F(MacroFileTest, CharacterFileComesFirst) {
    writeFile(characterFolder() + "macros.txt", "F2 0 0 0\nSay mine\n########\n");
    Macros::LoadMacros();
    EXPECT_EQ(FirstSay(), "mine");
}

TEST_F(MacroFileTest, ShardNameThatLeavesTheFolderIsNotFollowed) {
    // Joined into the path unchecked, ".." would climb out of the account folder.
    CApp::shardName = "..";
    // Where "Desktop/demo/../Wanderer/" would lead.
    writeFile(hd + "Desktop/Wanderer/macros.txt", "F2 0 0 0\nSay escaped\n########\n");
    Macros::LoadMacros();
    // The escaped file is ignored and the common file is read instead.
    EXPECT_EQ(FirstSay(), "common");
}

TEST_F(MacroFileTest, SaveReplacesTheCharacterFileWhole) {
    // The old text is longer than the new one, so any bytes left over from writing in place would
    // show in the comparison below.
    writeFile(characterFolder() + "macros.txt", "F2 0 0 0\nSay an older and much longer line\n########\n");
    Macros::LoadMacros();
    auto table = Macros::Table();
    table[0].actions[0].text = "newer";
    Macros::SetTable(table);
    ASSERT_TRUE(Macros::SaveMacros());
    EXPECT_EQ(readFile(characterFolder() + "macros.txt"), "F2 0 0 0\nSay newer\n########\n");
    // Nothing but the file is left in the folder (the temporary was renamed over it).
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(characterFolder())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
    // The common file is untouched.
    EXPECT_EQ(readFile(hd + "macros.txt"), "F1 0 0 0\nSay common\n########\n");
}

TEST_F(MacroFileTest, SaveWithoutACharacterWritesTheCommonFile) {
    // With no shard there is no character folder, so the load and the save use the common file.
    CApp::shardName.clear();
    Macros::LoadMacros();
    ASSERT_TRUE(Macros::SaveMacros());
    EXPECT_EQ(readFile(hd + "macros.txt"), "F1 0 0 0\nSay common\n########\n");
    // The save must not create the character folder tree either.
    EXPECT_FALSE(std::filesystem::exists(hd + "Desktop"));
}

}  // namespace

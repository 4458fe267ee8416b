// Same bytes on every run, and each fault kind produces its fault.
#include "DatagenFixture.h"
#include "DataSet.h"
#include "World.h"

#include <filesystem>
#include <fstream>

using namespace datagen_test;

namespace {

TEST(DatagenDeterminism, TwoRunsWriteTheSameBytes) {
    std::string dir = TempFolder("again");
    std::string error;
    // Builds a second default set from scratch into its own folder, so its bytes can be compared
    // with the shared folder that GeneratedFolder() wrote earlier in the run.
    ASSERT_TRUE(datagen::WriteDataSet(datagen::BuildDataSet(datagen::Damage::None), dir, error)) << error;
    size_t files = 0;
    // Each regular file of the shared folder is compared byte for byte with the file at the same
    // relative path in the fresh folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(GeneratedFolder())) {
        if (!entry.is_regular_file()) continue;
        auto rel = std::filesystem::relative(entry.path(), GeneratedFolder());
        EXPECT_EQ(ReadFile(entry.path()), ReadFile((std::filesystem::path(dir) / rel).string())) << rel;
        ++files;
    }
    // Requires more than ten files, so an empty or almost empty folder cannot pass by comparing
    // nothing.
    EXPECT_GT(files, 10u);
    std::filesystem::remove_all(dir);
}

TEST(DatagenDeterminism, ManifestListsEveryFileWithItsSize) {
    const std::string& dir = GeneratedFolder();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::string rel = std::filesystem::relative(entry.path(), dir).string();
        if (rel == "manifest.txt") continue;
        // Each file other than the manifest itself must appear under the key "file <relative
        // path>", with its size in bytes as decimal text; a 196-byte file, for example, must read
        // "196".
        EXPECT_EQ(ManifestValue(dir, "file " + rel), std::to_string(entry.file_size())) << rel;
    }
    // The start position is stored as three integers separated by spaces.
    EXPECT_EQ(ManifestValue(dir, "start_position"), "128 132 0");
}

TEST(DatagenDamage, UnknownKindIsRefused) {
    datagen::Damage d;
    // ParseDamage returns false for a name it does not know; the lowercase name "badindex" maps to
    // Damage::BadIndex.
    EXPECT_FALSE(datagen::ParseDamage("broken", d));
    EXPECT_TRUE(datagen::ParseDamage("badindex", d));
    EXPECT_EQ(d, datagen::Damage::BadIndex);
}

class DatagenDamageKind : public ::testing::TestWithParam<const char*> {};

TEST_P(DatagenDamageKind, ProducesItsFault) {
    datagen::Damage kind;
    ASSERT_TRUE(datagen::ParseDamage(GetParam(), kind));
    std::string dir = TempFolder(GetParam());
    std::string error;
    // WriteDataSet reports failure through its return value and fills error, which is streamed
    // into the assertion message.
    ASSERT_TRUE(datagen::WriteDataSet(datagen::BuildDataSet(kind), dir, error)) << error;
    // The manifest records the kind under "damaged" in the same text it was parsed from.
    EXPECT_EQ(ManifestValue(dir, "damaged"), GetParam());
    auto file = [&](const char* name) { return ReadFile(dir + "/" + name); };
    std::string k = GetParam();
    if (k == "truncated") {
        // CellAt in MapTest reads the map in 196-byte blocks, so a size that is not a multiple of
        // 196 ends inside a block.
        EXPECT_NE(file("map0.mul").size() % 196, 0u);
        EXPECT_NE(file("statics0.mul").size(), File("statics0.mul").size());
        EXPECT_LT(file("hues.mul").size(), File("hues.mul").size());
        // verdata.mul opens with a 32-bit count followed by 20 bytes per entry; a file shorter
        // than 4 + 20 * count cannot hold the entries it announces. A count of 3, for example,
        // needs 64 bytes.
        EXPECT_LT(file("verdata.mul").size(), 4 + 20 * U32(file("verdata.mul"), 0));
    } else if (k == "badindex") {
        auto idx = file("artidx.mul");
        auto art = file("art.mul");
        // Index records are 12 bytes (offset, length, extra), so record n starts at n * 12; the
        // grass tile's offset must point past the end of art.mul.
        EXPECT_GT(static_cast<size_t>(I32(idx, datagen::kLandGrass * 12)), art.size());
        // Static art records follow the 0x4000 land records, so the wall's record sits at (0x4000
        // + id) * 12; here its offset plus its length must run past art.mul.
        size_t wall = (0x4000 + datagen::kItemWallSouth) * 12;
        EXPECT_GT(static_cast<size_t>(I32(idx, wall)) + I32(idx, wall + 4), art.size());
        EXPECT_FALSE(ManifestValue(dir, "damaged_badindex").empty());
        // Skill record 5 is missing; record 6 keeps its place.
        auto skills = file("skills.idx");
        // An offset of 0xFFFFFFFF reads as -1 when signed, which is the absent mark that the
        // offset < 0 checks elsewhere rely on.
        EXPECT_EQ(U32(skills, 5 * 12), 0xFFFFFFFFu);
        // Record 6 equals record 6 of the default set, so blanking record 5 did not shift the
        // records after it.
        EXPECT_EQ(U32(skills, 6 * 12), U32(File("skills.idx"), 6 * 12));
        EXPECT_NE(ManifestValue(dir, "damaged_badindex").find(":missing"), std::string::npos);
    } else if (k == "absurd") {
        // The absurd kind is expected to write fixed values into verdata's count and into the
        // extra word of gump record 2000, at 2000 * 12 + 8.
        EXPECT_EQ(U32(file("verdata.mul"), 0), 0x7FFFFFFFu);
        EXPECT_EQ(U32(file("gumpidx.mul"), 2000 * 12 + 8), 0xEA60EA60u);
        EXPECT_NE(ManifestValue(dir, "damaged_absurd").find("first id=0x4001"), std::string::npos);
    } else {
        // The last kind, "missing", deletes whole files: hues.mul and tiledata.mul are gone while
        // map0.mul remains.
        EXPECT_FALSE(std::filesystem::exists(dir + "/hues.mul"));
        EXPECT_FALSE(std::filesystem::exists(dir + "/tiledata.mul"));
        EXPECT_TRUE(std::filesystem::exists(dir + "/map0.mul"));
        EXPECT_NE(ManifestValue(dir, "damaged_removed").find("hues.mul"), std::string::npos);
    }
    // Every damaged set carries the options section with an empty slider range and a tab
    // header without its digit.
    const std::vector<uint8_t> options = file("options.enu");
    const std::string text(options.begin(), options.end());
    // The explicit length 31 keeps the trailing NUL in the pattern, so only a complete string
    // matches and not the prefix of a longer one.
    EXPECT_NE(text.find(std::string("#SLIDER[5-5]%PopupHelpPreDelay\0", 31)), std::string::npos);
    // Length 6 keeps both NULs, so "#TAB" must stand as a whole string with no digit after it.
    EXPECT_NE(text.find(std::string("\0#TAB\0", 6)), std::string::npos);
    EXPECT_FALSE(ManifestValue(dir, "damaged_options").empty());
    std::filesystem::remove_all(dir);
}

// Runs ProducesItsFault once per name; "missing" reaches the final else branch.
INSTANTIATE_TEST_SUITE_P(Kinds, DatagenDamageKind, ::testing::Values("truncated", "badindex", "absurd", "missing"));

}  // namespace

namespace {

TEST(DatagenOutput, AFolderThatCannotBeMadeIsReported) {
    std::string blocker = TempFolder("blocker");
    // A plain file at this path makes creating any folder beneath it fail.
    std::ofstream(blocker) << "a file where the folder should be";
    std::string error;
    EXPECT_FALSE(datagen::WriteDataSet(datagen::BuildDataSet(datagen::Damage::None), blocker + "/out", error));
    // The error text must name the path that could not be made.
    EXPECT_NE(error.find(blocker), std::string::npos) << error;
    std::filesystem::remove(blocker);
}

}  // namespace

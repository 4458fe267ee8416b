// File sizes of the fixed-layout files, index-record sanity of every pair, and the patch file.
#include "DatagenFixture.h"
#include "World.h"

using namespace datagen_test;

namespace {

struct SizeCase {
    const char* file;
    size_t size;
};

TEST(DatagenLayout, FixedSizeFilesHaveTheirExactSize) {
    const SizeCase cases[] = {
        {"map0.mul", static_cast<size_t>(datagen::kFileBlocks) * 196},
        {"staidx0.mul", static_cast<size_t>(datagen::kFileBlocks) * 12},
        {"tiledata.mul", 512 * 836 + 512 * 1188},
        {"hues.mul", 375 * (4 + 8 * 88)},
        {"artidx.mul", 0x8000 * 12},
        {"gumpidx.mul", 0x10000 * 12},
        {"texidx.mul", 0x1000 * 12},
    };
    for (const SizeCase& c : cases) EXPECT_EQ(File(c.file).size(), c.size) << c.file;
}

struct PairCase {
    const char* index;
    const char* content;
};

TEST(DatagenLayout, EveryIndexRecordIsAbsentOrInsideItsContent) {
    const PairCase pairs[] = {{"staidx0.mul", "statics0.mul"}, {"artidx.mul", "art.mul"},
                              {"gumpidx.mul", "gumpart.mul"}, {"texidx.mul", "texmaps.mul"}};
    for (const PairCase& p : pairs) {
        const auto& idx = File(p.index);
        const auto& mul = File(p.content);
        ASSERT_EQ(idx.size() % 12, 0u) << p.index;
        size_t present = 0;
        for (size_t n = 0; n < idx.size() / 12; ++n) {
            IndexRecord r = Index(idx, n);
            if (r.offset < 0) {
                EXPECT_EQ(r.offset, -1);
                continue;
            }
            ++present;
            ASSERT_GT(r.length, 0) << p.index << " " << n;
            ASSERT_LE(static_cast<size_t>(r.offset) + r.length, mul.size()) << p.index << " " << n;
        }
        EXPECT_GT(present, 0u) << p.index;
    }
}

TEST(DatagenLayout, VersionPatchFileEntriesPointIntoTheFile) {
    const auto& v = File("verdata.mul");
    uint32_t count = U32(v, 0);
    ASSERT_EQ(v.size() >= 4 + 20 * count, true);
    int artEntries = 0, hidden = 0, hueGroups = 0, animGroups = 0, fonts = 0;
    for (uint32_t i = 0; i < count; ++i) {
        size_t e = 4 + 20 * i;
        int32_t file = I32(v, e), block = I32(v, e + 4);
        uint32_t offset = U32(v, e + 8), length = U32(v, e + 12);
        EXPECT_LE(offset + length, v.size());
        if (file == 4 && block == 0x4000 + datagen::kItemPatched) ++artEntries;
        if (file == 12 && block == 9999 && length == 0) ++hidden;
        if (file == 32) {
            ++hueGroups;
            EXPECT_EQ(length, 4u + 8 * 88);
            // The first patched entry is named after its number in the table.
            std::string name(reinterpret_cast<const char*>(&v[offset + 4 + 68]));
            EXPECT_EQ(name, "Patched " + std::to_string(block * 8 + 1));
        }
        if (file == 33) {
            ++fonts;
            // 224 characters of width, height, one byte and width x height pixels fill the entry.
            size_t p = offset;
            for (int c = 0; c < 224; ++c) p += 3 + 2 * static_cast<size_t>(v.at(p)) * v.at(p + 1);
            EXPECT_EQ(p, offset + length);
        }
        if (file == 31) {
            ++animGroups;
            EXPECT_EQ(length, 4u + 8 * 68);
            EXPECT_EQ(block, datagen::kItemFire / 8);
        }
    }
    EXPECT_EQ(artEntries, 2);  // the later of the two is the one served
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(hueGroups, 1);
    EXPECT_EQ(animGroups, 1);
    EXPECT_EQ(fonts, 1);
    // The hidden gump does exist in the gump files, so the patch is what hides it.
    EXPECT_FALSE(Record("gumpidx.mul", "gumpart.mul", 9999).empty());
    // The patched sign's art is only in the patch file.
    EXPECT_LT(Index(File("artidx.mul"), 0x4000 + datagen::kItemPatched).offset, 0);
}

}  // namespace

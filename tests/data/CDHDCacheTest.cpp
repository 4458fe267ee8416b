// The data cache: records of every file pair on the HD and through the CD cache, absent and
// bad records, version patches, the block heap's eviction and coalescing, staff writes.
#include "data/AnimData.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "DataTestEnv.h"

namespace {

using namespace zntest;

const int kPairs[][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {15, 16}};

class CacheTest : public CoreEnv {
protected:
    void TearDown() override {
        CDHDCache::shutdown();
        CoreEnv::TearDown();
    }
    // Every file of the table in `folder`: three records per pair (record 1 absent, record 3
    // pointing outside its content file), two map blocks.
    void writeStandardFiles(const std::string& folder) {
        for (auto& p : kPairs) {
            IndexedFiles files;
            files.add(pattern(p[1], 0, size_t(10 + p[1])), 100 + p[1]);
            files.addAbsent();
            files.add(pattern(p[1], 2, 5), 7);
            files.addRaw(int32_t(files.content.size()) - 2, 10, 0);
            writeBytes(folder + kDataFiles[p[0]].name, files.index);
            writeBytes(folder + kDataFiles[p[1]].name, files.content);
        }
        Bytes map = pattern(0, 0, 196);
        Bytes second = pattern(0, 1, 196);
        map.insert(map.end(), second.begin(), second.end());
        writeBytes(folder + "map0.mul", map);
    }
    void start(bool onCD, int cacheSize = 1, bool useVerData = true) {
        CDHDCache::Options o;
        o.hdPath = hd;
        o.cdPath = cd + "client/";
        o.cacheSize = cacheSize;
        o.maxInstall = !onCD;
        o.useVerData = useVerData;
        CDHDCache::setOptions(o);
        CDHDCache::startup();
        ASSERT_TRUE(CDHDCache::Init());
        LoadVersionFile();
    }
    Bytes item(int i, int c, int n, int32_t* extra = nullptr) {
        int32_t len = -1;
        const uint8_t* p = CDHDCache::GetCacheItem(i, c, n, &len, extra);
        if (!p) {
            EXPECT_EQ(len, 0);
            return {};
        }
        return Bytes(p, p + len);
    }
};

class CacheMediumTest : public CacheTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CacheMediumTest, RecordsOfEveryPairAndAbsentOrBadRecords) {
    bool onCD = GetParam();
    writeStandardFiles(onCD ? cd + "client/" : hd);
    start(onCD);
    for (auto& p : kPairs) {
        SCOPED_TRACE(p[1]);
        EXPECT_EQ(CDHDCache::IsOnHD(p[1]), !onCD);
        int32_t extra = 0;
        EXPECT_EQ(item(p[0], p[1], 0, &extra), pattern(p[1], 0, size_t(10 + p[1])));
        EXPECT_EQ(extra, 100 + p[1]);
        EXPECT_EQ(item(p[0], p[1], 2, &extra), pattern(p[1], 2, 5));
        EXPECT_EQ(extra, 7);
        EXPECT_TRUE(item(p[0], p[1], 1).empty());   // offset -1
        EXPECT_TRUE(item(p[0], p[1], 3).empty());   // runs past the content file
        EXPECT_TRUE(item(p[0], p[1], 4).empty());   // beyond the index file
        EXPECT_TRUE(item(p[0], p[1], -1).empty());
    }
    EXPECT_TRUE(logged("lies outside the file. treated as absent."));
    const uint8_t* block = CDHDCache::GetItem(DataFile::Map, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + 196), pattern(0, 1, 196));
    EXPECT_EQ(CDHDCache::GetItem(DataFile::Map, 2), nullptr);
    EXPECT_EQ(CDHDCache::GetItem(DataFile::Art, 0), nullptr);  // not a fixed-size file
    // The scratch file exists only for a cache on the CD path.
    EXPECT_EQ(std::filesystem::exists(hd + "cache0.zn"), onCD);
    CDHDCache::shutdown();
    EXPECT_FALSE(std::filesystem::exists(hd + "cache0.zn"));
}

INSTANTIATE_TEST_SUITE_P(Medium, CacheMediumTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CD" : "HD"; });

// Renames every file of the folder to its name in upper case, as an install copied from a
// medium that ignores case leaves it.
void upperCaseNames(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file()) files.push_back(e.path());
    for (auto& path : files) {
        std::string name = path.filename().string();
        for (char& c : name) c = char(std::toupper(uint8_t(c)));
        std::filesystem::rename(path, folder + name);
    }
}

TEST_P(CacheMediumTest, DataFilesAndTheVersionFileNamedInUpperCaseAreFound) {
    bool onCD = GetParam();
    writeStandardFiles(onCD ? cd + "client/" : hd);
    Bytes v;  // one patch: record 0 of art.mul becomes "PAT" with extra 55
    put32(v, 1);
    put32(v, 4), put32(v, 0), put32(v, 24), put32(v, 3), put32(v, 55);
    v.insert(v.end(), {'P', 'A', 'T'});
    writeBytes(hd + "verdata.mul", v);
    upperCaseNames(hd);
    upperCaseNames(cd + "client/");
    ASSERT_TRUE(std::filesystem::exists(hd + "VERDATA.MUL"));
    start(onCD);
    for (auto& p : kPairs) {
        SCOPED_TRACE(p[1]);
        EXPECT_EQ(CDHDCache::IsOnHD(p[1]), !onCD);
        EXPECT_EQ(item(p[0], p[1], 2), pattern(p[1], 2, 5));
    }
    const uint8_t* block = CDHDCache::GetItem(DataFile::Map, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + 196), pattern(0, 1, 196));
    int32_t extra = 0;
    EXPECT_EQ(item(3, 4, 0, &extra), (Bytes{'P', 'A', 'T'})) << "the version file's patches apply";
    EXPECT_EQ(extra, 55);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text;
}

int hueBlock = -1;
size_t hueLength = 0;

TEST_F(CacheTest, VersionPatchesOverrideHideAndReplaceTables) {
    writeStandardFiles(hd);
    struct Entry {
        int32_t file, block;
        Bytes data;
        int32_t extra;
        int32_t badOffset = 0;  // nonzero: an offset outside the file
    };
    Bytes anim(4 + 8 * 68, 0);
    anim[4 + 65] = 200;  // first entry's frame count
    anim[4 + 68 + 65] = 3;
    Bytes hues(4 + 8 * 88, 1);
    std::vector<Entry> entries = {
        {4, 0, {'P', 'A', 'T'}, 55},
        {4, 2, {'o', 'l', 'd'}, 1},
        {4, 2, {'n', 'e', 'w'}, 2},  // the later entry wins
        {4, 1, {'a', 'd', 'd'}, 3},  // a record the index lacks
        {12, 0, {}, 0},              // zero length hides the record
        {6, 0, {'x'}, 0, 1 << 30},   // outside the patch file: ignored
        {0, 1, pattern(9, 9, 196), 0},
        {0, 0, {'s', 'h', 'o', 'r', 't'}, 0},  // shorter than a map block
        {31, 2, anim, 0},
        {31, 2048, anim, 0},  // 8 × 2048 + 7 is outside the table
        {32, 3, hues, 0},
        {32, 375, hues, 0},  // 8 × 375 + 7 >= 3000
        {77, 0, {'z'}, 0},   // unknown id: skipped silently
    };
    Bytes head, body;
    put32(head, uint32_t(entries.size()));
    size_t dataStart = 4 + 20 * entries.size();
    for (auto& e : entries) {
        put32(head, uint32_t(e.file));
        put32(head, uint32_t(e.block));
        put32(head, e.badOffset ? uint32_t(e.badOffset) : uint32_t(dataStart + body.size()));
        put32(head, uint32_t(e.data.size()));
        put32(head, uint32_t(e.extra));
        body.insert(body.end(), e.data.begin(), e.data.end());
    }
    head.insert(head.end(), body.begin(), body.end());
    writeBytes(hd + "verdata.mul", head);

    hueBlock = -1;
    CDHDCache::SetHuePatchSink([](int block, const uint8_t*, size_t length) {
        EXPECT_EQ(hueBlock, -1) << "only one hue patch is in range";
        hueBlock = block;
        hueLength = length;
    });
    AnimData::Load(nullptr, 0);
    start(false);
    CDHDCache::SetHuePatchSink(nullptr);

    int32_t extra = 0;
    EXPECT_EQ(item(3, 4, 0, &extra), (Bytes{'P', 'A', 'T'}));
    EXPECT_EQ(extra, 55);
    EXPECT_EQ(item(3, 4, 2), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(item(3, 4, 1), (Bytes{'a', 'd', 'd'}));
    EXPECT_TRUE(item(11, 12, 0).empty());
    EXPECT_EQ(item(5, 6, 0), pattern(6, 0, 16));
    EXPECT_TRUE(logged("lies outside 'verdata.mul'. ignored."));
    const uint8_t* block = CDHDCache::GetItem(0, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + 196), pattern(9, 9, 196));
    EXPECT_EQ(CDHDCache::GetItem(0, 0), nullptr);

    EXPECT_EQ(AnimData::Get(16).frameCount, 64);
    EXPECT_EQ(AnimData::Get(17).frameCount, 3);
    EXPECT_EQ(AnimData::Get(15).interval, 8);  // untouched by the patch
    EXPECT_EQ(hueBlock, 3);
    EXPECT_EQ(hueLength, size_t(4 + 8 * 88));
}

TEST_F(CacheTest, PatchesAreIgnoredWhenVersionDataIsOff) {
    writeStandardFiles(hd);
    Bytes v;
    put32(v, 1);
    put32(v, 4), put32(v, 0), put32(v, 24), put32(v, 1), put32(v, 0);
    v.push_back('Q');
    writeBytes(hd + "verdata.mul", v);
    start(false, 1, false);
    EXPECT_EQ(item(3, 4, 0), pattern(4, 0, 14));
}

// Content records for the heap tests: gump art on the CD path.
class HeapTest : public CacheTest {
protected:
    void SetUp() override {
        CacheTest::SetUp();
        writeStandardFiles(cd + "client/");
        IndexedFiles gumps;
        gumps.add(pattern(12, 0, 903976), 0);
        gumps.add(pattern(12, 1, 100), 0);
        for (int n = 2; n <= 6; ++n) gumps.add(pattern(12, n, 250000), 0);
        for (int n = 7; n <= 12; ++n) gumps.add(pattern(12, n, 1000), 0);
        writeBytes(cd + "client/gumpidx.mul", gumps.index);
        writeBytes(cd + "client/gumpart.mul", gumps.content);
        start(true, 1);
    }
};

TEST_F(HeapTest, ARecordAsLargeAsTheDataAreaTakesItAllAndTheNextRequestEvictsIt) {
    EXPECT_EQ(CDHDCache::heapStats().dataArea, 903976);
    EXPECT_EQ(item(11, 12, 0), pattern(12, 0, 903976));
    auto st = CDHDCache::heapStats();
    EXPECT_EQ(st.usedBlocks, 1);  // the index chunk was evicted for it
    EXPECT_EQ(st.freeBytes, 0);
    EXPECT_EQ(item(11, 12, 1), pattern(12, 1, 100));
    st = CDHDCache::heapStats();
    EXPECT_EQ(st.usedBlocks, 2);
    EXPECT_EQ(st.usedBytes, 4096 * 12 + 100);
    EXPECT_EQ(st.usedBytes + st.freeBytes, 903976);
}

TEST_F(HeapTest, TheLeastRecentlyUsedBlockIsEvictedFirst) {
    for (int n : {2, 3, 4}) item(11, 12, n);
    item(11, 12, 2);  // 3 is now the least recently used record
    EXPECT_EQ(CDHDCache::heapStats().evictions, 0);
    EXPECT_EQ(item(11, 12, 5), pattern(12, 5, 250000));
    EXPECT_EQ(CDHDCache::heapStats().evictions, 1);
    item(11, 12, 2);
    item(11, 12, 4);
    EXPECT_EQ(CDHDCache::heapStats().evictions, 1) << "2 and 4 are still cached";
    EXPECT_EQ(item(11, 12, 3), pattern(12, 3, 250000));
    EXPECT_GT(CDHDCache::heapStats().evictions, 1);
}

TEST_F(HeapTest, FreeingABlockBetweenTwoFreeNeighboursMergesAllThree) {
    for (int n : {7, 8, 9}) item(11, 12, n);  // cut one below the other from the high end
    CDHDCache::Evict(12, 7);
    CDHDCache::Evict(12, 9);  // merges with the free remainder below it
    auto before = CDHDCache::heapStats();
    EXPECT_EQ(before.freeBlocks, 2);
    CDHDCache::Evict(12, 8);
    auto after = CDHDCache::heapStats();
    EXPECT_EQ(after.freeBlocks, 1);
    EXPECT_EQ(after.spareHeaders, before.spareHeaders + 2);
    EXPECT_EQ(after.freeBytes, 903976 - 4096 * 12);
    EXPECT_EQ(item(11, 12, 8), pattern(12, 8, 1000));  // read again from the CD file
}

TEST_F(CacheTest, IndexRecordsOfTheCdAreCachedInChunksKeyedByTheirFirstRecord) {
    writeStandardFiles(cd + "client/");
    IndexedFiles art;
    for (int n = 0; n < 8192; ++n) art.add({uint8_t(n), uint8_t(n >> 8)}, n);
    writeBytes(cd + "client/artidx.mul", art.index);
    writeBytes(cd + "client/art.mul", art.content);
    start(true, 1);
    int32_t extra = 0;
    EXPECT_EQ(item(3, 4, 4096, &extra), (Bytes{0x00, 0x10}));
    EXPECT_EQ(extra, 4096);
    EXPECT_EQ(item(3, 4, 8191), (Bytes{0xFF, 0x1F}));
    EXPECT_EQ(CDHDCache::heapStats().usedBlocks, 3) << "one index chunk, two records";
    EXPECT_EQ(CDHDCache::heapStats().usedBytes, 4096 * 12 + 4);
    item(3, 4, 10);
    EXPECT_EQ(CDHDCache::heapStats().usedBlocks, 5);
}

TEST_F(CacheTest, CacheSizeBelowOneIsTakenAsOne) {
    writeStandardFiles(cd + "client/");
    start(true, 0);
    EXPECT_EQ(CDHDCache::heapStats().dataArea, 903976);
    EXPECT_EQ(std::filesystem::file_size(hd + "cache0.zn"), 1000000u);
}

// A scratch file that cannot be filled (a full disk: /dev/full) or filled but not mapped
// (/dev/zero cannot be sized) is refused: the CD records are read from their own mappings,
// a report line says so, and nothing is left where the scratch file was to be. A folder in
// its place cannot be opened at all, and is left as it is.
TEST_F(CacheTest, AScratchFileThatCannotBeFilledOrMappedIsRefusedAndRemoved) {
    struct Case {
        const char* device;  // null: a folder named like the scratch file
        const char* line;
    } cases[] = {{"/dev/full", "cannot write the cache file"},
                 {"/dev/zero", "cannot map the cache file"},
                 {nullptr, "cannot write the cache file"}};
    writeStandardFiles(cd + "client/");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device ? c.device : "folder");
        if (c.device) {
            ASSERT_TRUE(std::filesystem::exists(c.device));
            std::filesystem::create_symlink(c.device, hd + "cache0.zn");
        } else {
            std::filesystem::create_directory(hd + "cache0.zn");
        }
        dialogs.trace.clear();
        start(true, 1);
        EXPECT_TRUE(logged(c.line));
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(hd + "cache0.zn")), !c.device)
            << "a refused scratch file is removed at once";
        for (auto& p : kPairs) {
            SCOPED_TRACE(p[1]);
            EXPECT_FALSE(CDHDCache::IsOnHD(p[1]));
            int32_t extra = 0;
            EXPECT_EQ(item(p[0], p[1], 0, &extra), pattern(p[1], 0, size_t(10 + p[1])));
            EXPECT_EQ(extra, 100 + p[1]);
            EXPECT_TRUE(item(p[0], p[1], 1).empty());
            EXPECT_TRUE(item(p[0], p[1], 3).empty());
        }
        const uint8_t* block = CDHDCache::GetItem(DataFile::Map, 1);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Bytes(block, block + 196), pattern(0, 1, 196));
        EXPECT_EQ(CDHDCache::heapStats().usedBlocks, 0);
        CDHDCache::shutdown();
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(hd + "cache0.zn")), !c.device);
    }
}

TEST_F(CacheTest, AddVersionedItemGrowsShrinksAndRemovesRecordsOnTheHd) {
    writeStandardFiles(hd);
    start(false);
    size_t contentBefore = std::filesystem::file_size(hd + "art.mul");
    Bytes longer = pattern(1, 1, 40), shorter = {1, 2};
    ASSERT_TRUE(CDHDCache::AddVersionedItem(3, 4, 0, 9, longer.data(), int32_t(longer.size())));
    int32_t extra = 0;
    EXPECT_EQ(item(3, 4, 0, &extra), longer);
    EXPECT_EQ(extra, 9);
    EXPECT_EQ(std::filesystem::file_size(hd + "art.mul"), contentBefore + 40) << "appended";
    ASSERT_TRUE(CDHDCache::AddVersionedItem(3, 4, 2, 4, shorter.data(), 2));
    EXPECT_EQ(item(3, 4, 2), shorter);
    EXPECT_EQ(std::filesystem::file_size(hd + "art.mul"), contentBefore + 40) << "written in place";
    ASSERT_TRUE(CDHDCache::AddVersionedItem(3, 4, 2, 4, nullptr, 0));
    EXPECT_TRUE(item(3, 4, 2).empty());
    ASSERT_TRUE(CDHDCache::AddVersionedItem(3, 4, 6, 1, shorter.data(), 2));  // past the index end
    EXPECT_EQ(item(3, 4, 6), shorter);
    EXPECT_TRUE(item(3, 4, 5).empty());
    EXPECT_FALSE(CDHDCache::AddVersionedItem(3, 4, 0x10000, 0, shorter.data(), 2));
    EXPECT_FALSE(CDHDCache::AddVersionedItem(3, 3, 0, 0, shorter.data(), 2));
}

TEST_F(CacheTest, MissingFileOfAMaximumInstallIsFatal) {
    writeStandardFiles(hd);
    std::filesystem::remove(hd + "multi.mul");
    CDHDCache::Options o;
    o.hdPath = hd;
    CDHDCache::setOptions(o);
    CDHDCache::startup();
    EXPECT_EXIT(CDHDCache::Init(), ::testing::ExitedWithCode(1), "");
}

}  // namespace

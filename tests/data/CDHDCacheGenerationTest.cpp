// The data cache's generation count: it moves for a file whenever bytes once served for it may
// have been replaced (a cached block dropped, a file remapped, the patches reloaded) and stays
// put while records are only read.
#include <functional>

#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "DataTestEnv.h"

namespace {

using namespace zntest;

const int kPairs[][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {15, 16}};

const uint8_t* art(int n) {
    int32_t length = 0;
    return CDHDCache::GetCacheItem(DataFile::ArtIdx, DataFile::Art, n, &length);
}

class GenerationTest : public CoreEnv {
protected:
    void TearDown() override {
        CDHDCache::shutdown();
        CoreEnv::TearDown();
    }
    // Every pair with three records of 1000 bytes (the first gump record `gumpSize` bytes),
    // and one map block, on the HD or the CD.
    void start(bool onCD, size_t gumpSize = 1000) {
        const std::string folder = onCD ? cd + "client/" : hd;
        for (auto& p : kPairs) {
            IndexedFiles files;
            for (int n = 0; n < 3; ++n)
                files.add(pattern(p[1], n, p[1] == DataFile::GumpArt && n == 0 ? gumpSize : 1000), n);
            writeBytes(folder + kDataFiles[p[0]].name, files.index);
            writeBytes(folder + kDataFiles[p[1]].name, files.content);
        }
        writeBytes(folder + "map0.mul", pattern(0, 0, 196));
        CDHDCache::Options o;
        o.hdPath = hd;
        o.cdPath = cd + "client/";
        o.cacheSize = 1;
        o.maxInstall = !onCD;
        CDHDCache::setOptions(o);
        CDHDCache::startup();
        ASSERT_TRUE(CDHDCache::Init());
        LoadVersionFile();
    }
};

struct Event {
    const char* name;
    bool onCD;
    std::function<void()> act;
    bool artMoves, gumpMoves;
};

const Event kEvents[] = {
    {"ReadingOnTheHd", false, [] { art(0), art(1), art(0); }, false,
     false},
    {"ReadingThroughTheCdCache", true, [] { art(0), art(1), art(0); },
     false, false},
    {"DroppingACachedRecord", true, [] { CDHDCache::Evict(DataFile::Art, 0); }, true, false},
    {"DroppingARecordThatIsNotCached", true, [] { CDHDCache::Evict(DataFile::Art, 2); }, false, false},
    {"StaffWriterOnTheHd", false,
     [] {
         const Bytes data = pattern(9, 9, 1000);
         ASSERT_TRUE(CDHDCache::AddVersionedItem(DataFile::ArtIdx, DataFile::Art, 1, 0, data.data(), 1000));
     },
     true, true},
    {"ReloadingTheVersionFile", false, [] { LoadVersionFile(); }, true, true},
    {"Shutdown", false, [] { CDHDCache::shutdown(); }, true, true},
};

class GenerationEvents : public GenerationTest, public ::testing::WithParamInterface<Event> {};

TEST_P(GenerationEvents, MovesOnlyWhenServedBytesMayBeReplaced) {
    const Event& e = GetParam();
    start(e.onCD);
    ASSERT_NE(art(0), nullptr);
    const uint64_t artBefore = CDHDCache::Generation(DataFile::Art);
    const uint64_t gumpBefore = CDHDCache::Generation(DataFile::GumpArt);
    e.act();
    EXPECT_EQ(CDHDCache::Generation(DataFile::Art) != artBefore, e.artMoves);
    EXPECT_EQ(CDHDCache::Generation(DataFile::GumpArt) != gumpBefore, e.gumpMoves);
}

INSTANTIATE_TEST_SUITE_P(Events, GenerationEvents, ::testing::ValuesIn(kEvents),
                         [](const auto& info) { return std::string(info.param.name); });

// A full cache evicts the least recently used record to make room: its memory goes to the new
// record, so the evicted record's file moves and the reader of the new one is not fooled.
TEST_F(GenerationTest, EvictionByAFullCacheMovesTheEvictedFile) {
    // With the art record and two index chunks cached, the gump record fits only when the
    // art record's block is given up.
    start(true, 903976 - 4096 * 12);
    ASSERT_NE(art(0), nullptr);
    const uint64_t artBefore = CDHDCache::Generation(DataFile::Art);
    int32_t length = 0;
    ASSERT_NE(CDHDCache::GetCacheItem(DataFile::GumpIdx, DataFile::GumpArt, 0, &length), nullptr);
    EXPECT_GT(CDHDCache::heapStats().evictions, 0);
    EXPECT_NE(CDHDCache::Generation(DataFile::Art), artBefore);
}

}  // namespace

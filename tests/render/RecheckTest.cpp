// Static and gump art served by the data cache are checked once, and checked again when the
// cache has rewritten or replaced the bytes: a damaged replacement of a good record, even one
// of the same length at the same place, draws nothing and is reported.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "RenderFixtures.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "render/ArtDecode.h"
#include "render/Spans.h"

using namespace fixture;

namespace {

constexpr int kGraphic = 7, kGump = 2;
constexpr int kArtNumber = Art::kItemBase + kGraphic;

// Records `number` of an index/content pair, every earlier record absent.
void AddPair(std::vector<std::vector<uint8_t>>& files, int idx, int content, int number,
             const std::vector<uint8_t>& record, int32_t extra) {
    for (int n = 0; n < number; ++n) Put32(files[size_t(idx)], 0xFFFFFFFFu), Put32(files[size_t(idx)], 0), Put32(files[size_t(idx)], 0);
    Put32(files[size_t(idx)], 0), Put32(files[size_t(idx)], uint32_t(record.size())), Put32(files[size_t(idx)], uint32_t(extra));
    files[size_t(content)] = record;
}

struct Replacement {
    const char* name;
    bool gump;
    bool staffWriter;  // rewritten on the HD by the staff writer, else the cache is reinstalled
};

class RecheckTest : public RenderTest, public ::testing::WithParamInterface<Replacement> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zn-render-recheck-XXXXXX";
        root = mkdtemp(pattern);
        SetFrame565(false);
        ResetBadRecordReports();
        good = GetParam().gump ? EncodeGump(Pattern(8, 2, 1), &extra) : EncodeStatic(Pattern(12, 10, 4));
        damaged = good;
        if (GetParam().gump) damaged[8 + 2] = 0x40;  // the first run of row 0 counts 64
        else damaged[4] = 3, damaged[5] = 0;          // width 3: the runs lie past it
    }
    void TearDown() override {
        CDHDCache::shutdown();
        std::filesystem::remove_all(root);
    }
    std::vector<std::vector<uint8_t>> Files(const std::vector<uint8_t>& record) const {
        std::vector<std::vector<uint8_t>> files(DataFile::Count);
        if (GetParam().gump) AddPair(files, DataFile::GumpIdx, DataFile::GumpArt, kGump, record, extra);
        else AddPair(files, DataFile::ArtIdx, DataFile::Art, kArtNumber, record, 0);
        return files;
    }
    // The files written into the install folder and mapped from there.
    void Install(const std::vector<uint8_t>& record) {
        const auto files = Files(record);
        for (int f = 0; f < DataFile::Count; ++f) {
            std::ofstream out(root + "/" + kDataFiles[f].name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(files[size_t(f)].data()), std::streamsize(files[size_t(f)].size()));
        }
        CDHDCache::Options o;
        o.hdPath = root + "/";
        CDHDCache::setOptions(o);
        CDHDCache::startup();
        ASSERT_TRUE(CDHDCache::Init());
    }
    bool Draw(Canvas& canvas) const {
        const Rect clip{0, 0, canvas.width, canvas.height};
        const SpanFn copy = GetSpan(SpanKind::Copy);
        if (GetParam().gump) return DrawGumpRecord(copy, GetGumpArt(kGump), clip, 1, 1, canvas.surface());
        return DrawStaticRecord(copy, GetStaticArt(kGraphic), clip, 1, 1, canvas.surface());
    }

    std::string root;
    int32_t extra = 0;
    std::vector<uint8_t> good, damaged;
};

TEST_P(RecheckTest, ADamagedReplacementDrawsNothingAndIsReported) {
    const Replacement& r = GetParam();
    if (r.staffWriter) Install(good);
    else CDHDCache::InitInMemory(Files(good), {});
    const std::string report = "record " + std::to_string(r.gump ? kGump : kArtNumber) + " is damaged";

    Canvas first(24, 24);
    ASSERT_TRUE(Draw(first));
    Canvas again(24, 24);
    ASSERT_TRUE(Draw(again)) << "a record checked once draws again";
    EXPECT_EQ(again.px, first.px);
    EXPECT_EQ(TraceCount(report), 0);

    if (r.staffWriter) {
        const int idx = r.gump ? DataFile::GumpIdx : DataFile::ArtIdx, content = r.gump ? DataFile::GumpArt : DataFile::Art;
        ASSERT_TRUE(CDHDCache::AddVersionedItem(idx, content, r.gump ? kGump : kArtNumber, extra, damaged.data(),
                                                int32_t(damaged.size())));
    } else {
        CDHDCache::InitInMemory(Files(damaged), {});
    }
    for (int round = 0; round < 2; ++round) {
        Canvas after(24, 24);
        const std::vector<uint16_t> before = after.px;
        EXPECT_FALSE(Draw(after));
        EXPECT_EQ(after.px, before);
    }
    EXPECT_EQ(TraceCount(report), 1);
}

const Replacement kReplacements[] = {
    {"StaticByTheStaffWriter", false, true},
    {"StaticByANewCache", false, false},
    {"GumpByTheStaffWriter", true, true},
    {"GumpByANewCache", true, false},
};

INSTANTIATE_TEST_SUITE_P(Records, RecheckTest, ::testing::ValuesIn(kReplacements),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

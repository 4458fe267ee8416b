// Gump art the data cache serves is drawn from one shared decoded image and its hued copies:
// the pixels are those of the record and of the hue asked for, and an image or a hued copy is
// never used again once its record, its ramp or its target format changed.
#include <string>
#include <vector>

#include "RenderFixtures.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "render/GumpImages.h"
#include "render/HueManager.h"
#include "render/Spans.h"

using namespace fixture;

namespace {

constexpr int kArt = 3;
constexpr int kHueA = 40, kHueB = 41;  // table indexes

// Gump records 0 .. n-1 in the data cache, `records[i]` (empty: absent) of size `sizes[i]`.
void InstallGumps(const std::vector<std::vector<uint8_t>>& records, const std::vector<int32_t>& extras) {
    std::vector<std::vector<uint8_t>> files(DataFile::Count);
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].empty()) {
            Put32(files[DataFile::GumpIdx], 0xFFFFFFFFu), Put32(files[DataFile::GumpIdx], 0),
                Put32(files[DataFile::GumpIdx], 0);
            continue;
        }
        Put32(files[DataFile::GumpIdx], uint32_t(files[DataFile::GumpArt].size()));
        Put32(files[DataFile::GumpIdx], uint32_t(records[i].size()));
        Put32(files[DataFile::GumpIdx], uint32_t(extras[i]));
        files[DataFile::GumpArt].insert(files[DataFile::GumpArt].end(), records[i].begin(), records[i].end());
    }
    CDHDCache::Options o;
    CDHDCache::setOptions(o);
    CDHDCache::InitInMemory(files, {});
}

// Grey pixels (the hue's target) mixed with coloured ones, with holes.
Image GreyAndColour(int w, int h, int seed) {
    Image img = Pattern(w, h, uint16_t(seed));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int level = (x + 2 * y + seed) % 32;
            if (img.at(x, y) && (x + y) % 3) img.at(x, y) = Pix::Make(level, level, level) | (level ? 0 : 0x0421);
        }
    return img;
}

// What a transparent span of the kind writes over `before` for source pixel p: the oracle.
uint16_t Expected(SpanKind kind, uint16_t p, uint16_t before, const uint16_t* ramp) {
    if (!p) return before;
    switch (kind) {
        case SpanKind::HueTransparent: return ramp[(p >> 10) & 31];
        case SpanKind::PartialHueTransparent: return Pix::IsGrey(p) ? ramp[(p >> 10) & 31] : p;
        default: return p;
    }
}

class GumpImagesTest : public RenderTest {
protected:
    void SetUp() override {
        SetFrame565(false);
        ResetBadRecordReports();
        GumpImages::shutdown();
        savedA = HueManager::Entry(kHueA);
        savedB = HueManager::Entry(kHueB);
        for (int level = 0; level < 32; ++level) {
            HueManager::MutableEntry(kHueA).ramp[level] = Pix::Make(level, 0, 31 - level);
            HueManager::MutableEntry(kHueB).ramp[level] = Pix::Make(0, level, 7);
        }
    }
    void TearDown() override {
        HueManager::MutableEntry(kHueA) = savedA;
        HueManager::MutableEntry(kHueB) = savedB;
        GumpImages::SetBudget(size_t(24) << 20);
        GumpImages::shutdown();
        CDHDCache::shutdown();
    }
    // Installs `img` as record kArt.
    void Install(const Image& img) {
        int32_t extra = 0;
        record = EncodeGump(img, &extra);
        std::vector<std::vector<uint8_t>> records(kArt + 1);
        std::vector<int32_t> extras(kArt + 1, 0);
        records[kArt] = record;
        extras[kArt] = extra;
        InstallGumps(records, extras);
    }
    // Draws record kArt at (2, 1) through a span of `kind` (hue index `hue`) on a marked canvas.
    Canvas Draw(SpanKind kind, int hue, const Rect& clip = {0, 0, 64, 64}) {
        Canvas c(40, 30);
        SetSpanHue(hue);
        EXPECT_TRUE(DrawGumpRecord(GetSpan(kind), GetGumpArt(kArt), clip, 2, 1, c.surface()));
        return c;
    }
    static std::string Compare(const Canvas& c, const Image& img, SpanKind kind, const uint16_t* ramp,
                               const Rect& clip = {0, 0, 64, 64}) {
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int ix = x - 2, iy = y - 1;
                const bool inside = ix >= 0 && iy >= 0 && ix < img.width && iy < img.height && clip.Contains(x, y);
                const uint16_t want = inside ? Expected(kind, img.at(ix, iy), 0x1234, ramp) : 0x1234;
                if (c.at(x, y) != want)
                    return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(c.at(x, y)) +
                           " instead of " + std::to_string(want);
            }
        return "";
    }

    HueEntry savedA, savedB;
    std::vector<uint8_t> record;
};

TEST_F(GumpImagesTest, EverySpanKindDrawsTheRecordsPixelsFromTheSharedImage) {
    const Image img = GreyAndColour(33, 21, 5);
    Install(img);
    const uint64_t decodes = GumpImages::GetStats().decodes;
    const Rect clips[] = {{0, 0, 64, 64}, {5, 3, 29, 17}};
    for (const Rect& clip : clips)
        for (SpanKind kind : {SpanKind::CopyTransparent, SpanKind::HueTransparent, SpanKind::PartialHueTransparent})
            for (int round = 0; round < 2; ++round)  // decoding, then the kept image or hued copy
                EXPECT_EQ(Compare(Draw(kind, kHueA, clip), img, kind, HueManager::Ramp(kHueA), clip), "")
                    << int(kind) << " round " << round;
    EXPECT_EQ(GumpImages::GetStats().decodes, decodes + 1) << "one decode served every draw";
    // The run-by-run writer of composed images gives the same pixels from the shared image.
    Canvas runs(40, 30);
    ASSERT_TRUE(DrawGumpRecordRuns(GetGumpArt(kArt), {0, 0, 64, 64}, 2, 1, runs.surface()));
    EXPECT_EQ(Compare(runs, img, SpanKind::CopyTransparent, nullptr), "");
}

TEST_F(GumpImagesTest, TwoHuesOfTheSameArtGiveEachItsOwnPixels) {
    const Image img = GreyAndColour(24, 16, 2);
    Install(img);
    for (SpanKind kind : {SpanKind::HueTransparent, SpanKind::PartialHueTransparent}) {
        const Canvas a = Draw(kind, kHueA), b = Draw(kind, kHueB), again = Draw(kind, kHueA);
        EXPECT_EQ(Compare(a, img, kind, HueManager::Ramp(kHueA)), "");
        EXPECT_EQ(Compare(b, img, kind, HueManager::Ramp(kHueB)), "");
        EXPECT_NE(a.px, b.px);
        EXPECT_EQ(again.px, a.px);
    }
}

TEST_F(GumpImagesTest, AHueChangedInPlaceIsNotServedFromTheOldCopy) {
    const Image img = GreyAndColour(24, 16, 3);
    Install(img);
    const Canvas before = Draw(SpanKind::HueTransparent, kHueA);
    // A hue patch or an edit rewrites the entry under the same index.
    for (int level = 0; level < 32; ++level) HueManager::MutableEntry(kHueA).ramp[level] = Pix::Make(31, level, 0);
    const Canvas after = Draw(SpanKind::HueTransparent, kHueA);
    EXPECT_NE(after.px, before.px);
    EXPECT_EQ(Compare(after, img, SpanKind::HueTransparent, HueManager::Ramp(kHueA)), "");
}

TEST_F(GumpImagesTest, TheTargetFormatIsPartOfAHuedCopy) {
    const Image img = GreyAndColour(20, 10, 4);
    Install(img);
    const Canvas plain = Draw(SpanKind::HueTransparent, kHueA);
    SetFrame565(true);
    const Canvas wide = Draw(SpanKind::HueTransparent, kHueA);
    SetFrame565(false);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            if (img.at(x, y)) ASSERT_EQ(wide.at(x + 2, y + 1), Pix::To565(plain.at(x + 2, y + 1))) << x << "," << y;
}

TEST_F(GumpImagesTest, ARampColourOfZeroIsWrittenAsTheSpanWritesIt) {
    const Image img = GreyAndColour(20, 10, 6);
    Install(img);
    HueManager::MutableEntry(kHueA).ramp[7] = 0;  // no hued copy can tell it from a hole
    EXPECT_EQ(Compare(Draw(SpanKind::HueTransparent, kHueA), img, SpanKind::HueTransparent, HueManager::Ramp(kHueA)),
              "");
}

TEST_F(GumpImagesTest, AReplacedRecordIsDecodedAgainAndTheSameBytesAreNot) {
    const Image first = GreyAndColour(24, 16, 7);
    // The same runs in other colours: a record of the same length.
    Image second = first;
    for (uint16_t& p : second.px)
        if (p) p ^= 0x0010;
    Install(first);
    const size_t firstLength = record.size();
    EXPECT_EQ(Compare(Draw(SpanKind::HueTransparent, kHueA), first, SpanKind::HueTransparent, HueManager::Ramp(kHueA)),
              "");
    EXPECT_EQ(Compare(Draw(SpanKind::CopyTransparent, 0), first, SpanKind::CopyTransparent, nullptr), "");
    const uint64_t decodes = GumpImages::GetStats().decodes;

    // The same bytes served again from new memory: the image is kept.
    Install(first);
    EXPECT_EQ(Compare(Draw(SpanKind::CopyTransparent, 0), first, SpanKind::CopyTransparent, nullptr), "");
    EXPECT_EQ(GumpImages::GetStats().decodes, decodes);

    // Other bytes of the same size under the same number: decoded again, hued copies too.
    Install(second);
    ASSERT_EQ(record.size(), firstLength);
    EXPECT_EQ(Compare(Draw(SpanKind::CopyTransparent, 0), second, SpanKind::CopyTransparent, nullptr), "");
    EXPECT_EQ(Compare(Draw(SpanKind::HueTransparent, kHueA), second, SpanKind::HueTransparent, HueManager::Ramp(kHueA)),
              "");
    EXPECT_EQ(GumpImages::GetStats().decodes, decodes + 1);
}

TEST_F(GumpImagesTest, AnImageTheDataCacheNoLongerServesIsNotDrawn) {
    Install(GreyAndColour(12, 12, 9));
    Draw(SpanKind::CopyTransparent, 0);
    std::vector<std::vector<uint8_t>> records(kArt + 1);
    InstallGumps(records, std::vector<int32_t>(kArt + 1, 0));  // the record is gone
    Canvas c(40, 30);
    EXPECT_FALSE(DrawGumpRecord(GetSpan(SpanKind::CopyTransparent), GetGumpArt(kArt), {0, 0, 40, 30}, 2, 1,
                                c.surface()));
    EXPECT_EQ(c.px, Canvas(40, 30).px);
}

TEST_F(GumpImagesTest, TheImagesStayWithinTheirBudget) {
    std::vector<Image> images;
    std::vector<std::vector<uint8_t>> records;
    std::vector<int32_t> extras;
    for (int i = 0; i < 12; ++i) {
        images.push_back(GreyAndColour(30, 20, i));
        int32_t extra = 0;
        records.push_back(EncodeGump(images.back(), &extra));
        extras.push_back(extra);
    }
    InstallGumps(records, extras);
    const size_t budget = 16 * 1024;  // room for a few of the twelve
    const uint64_t decodes = GumpImages::GetStats().decodes;
    GumpImages::SetBudget(budget);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 12; ++i) {
            Canvas c(40, 30);
            ASSERT_TRUE(DrawGumpRecord(GetSpan(SpanKind::CopyTransparent), GetGumpArt(i), {0, 0, 40, 30}, 2, 1,
                                       c.surface()));
            ASSERT_EQ(Compare(c, images[size_t(i)], SpanKind::CopyTransparent, nullptr), "") << i;
            EXPECT_LE(GumpImages::GetStats().bytes, budget);
        }
    EXPECT_GT(GumpImages::GetStats().decodes, decodes + 12) << "images that did not fit were dropped and decoded again";
    GumpImages::shutdown();
    EXPECT_EQ(GumpImages::GetStats().bytes, 0u);
    EXPECT_EQ(GumpImages::GetStats().images, 0);
}

TEST(CopyOpaquePixels, WritesExactlyTheNonZeroPixelsOfEveryLength) {
    for (int n = 0; n <= 40; ++n) {
        std::vector<uint16_t> src(size_t(n) + 1), dst(size_t(n) + 1, 0x1234);
        for (int i = 0; i < n; ++i) src[size_t(i)] = (i * 5) % 7 < 2 ? 0 : uint16_t(0x8000 | (i * 977));
        src[size_t(n)] = 0x7777;  // past the run: never written
        CopyOpaquePixels(dst.data(), src.data(), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(dst[size_t(i)], src[size_t(i)] ? src[size_t(i)] : 0x1234) << n << ":" << i;
        EXPECT_EQ(dst[size_t(n)], 0x1234);
    }
}

}  // namespace

// Every art, gump and animation record of the synthetic data set, clean and damaged, drawn
// through the data cache with clipping: the clean set draws without a damage report, the
// damaged sets draw without leaving the target. Skipped when the generator is not built.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "RenderFixtures.h"
#include "core/FileManager.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "platform/Settings.h"
#include "render/AnimDecode.h"
#include "render/ArtDecode.h"
#include "render/DefFiles.h"
#include "render/FontManager.h"
#include "render/HueManager.h"
#include "render/Spans.h"
#include "render/UnicodeFont.h"

using namespace fixture;

namespace {

// Returns the first of the two build locations where the generator exists, or an empty string.
std::string Generator() {
    for (const char* dir : {ZN_BINARY_DIR "/tools/datagen/zn-datagen", ZN_BINARY_DIR "/../build-datagen/tools/datagen/zn-datagen"})
        if (std::filesystem::exists(dir)) return dir;
    return {};
}

class DatagenTest : public RenderTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        generator = Generator();
        // GTEST_SKIP here leaves root empty, which TearDown checks.
        if (generator.empty()) GTEST_SKIP() << "zn-datagen is not built";
        // mkdtemp replaces the XXXXXX in place, so the template must be a writable array.
        char pattern[] = "/tmp/zn-render-dg-XXXXXX";
        root = mkdtemp(pattern);
        std::string damage = GetParam();
        // The empty parameter builds the clean set; any other name is passed to --damaged. Output
        // is discarded.
        std::string cmd = generator + (damage.empty() ? "" : " --damaged " + damage) + " " + root + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        settings.values["ExePath"] = root + "/zn";
        platform::Services s = platform::Current();
        s.settings = &settings;
        // The services stay installed until TearDown resets them, which happens after the caches
        // shut down.
        scope.emplace(s);
        FileManager::startup();
        CDHDCache::Options o;
        o.hdPath = root + "/";
        CDHDCache::setOptions(o);
        CDHDCache::startup();
        CDHDCache::Init();
        // Reports from startup are cleared so the count below only reflects drawing.
        ResetBadRecordReports();
        SetFrame565(false);
    }
    void TearDown() override {
        if (root.empty()) return;
        CDHDCache::shutdown();
        FileManager::shutdown();
        scope.reset();
        std::filesystem::remove_all(root);
    }
    // An index file holds fixed-size records, so its size divided by kIndexRecordSize gives the
    // count.
    static int Records(int indexFile) { return CDHDCache::FileSize(indexFile) / kIndexRecordSize; }

    // Draws into a canvas with a guard band around the clip; nothing may land outside it.
    struct Guarded {
        // A 200 by 200 canvas filled with 0x5A5A around a 100 by 100 clip; Clean fails if any
        // pixel outside the clip has changed.
        Canvas canvas{200, 200, 0x5A5A};
        Rect clip{50, 50, 150, 150};
        bool Clean() const {
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x)
                    if (!clip.Contains(x, y) && canvas.at(x, y) != 0x5A5A) return false;
            return true;
        }
    };

    std::string generator, root;
    platform::MemorySettings settings;
    std::optional<platform::ScopedServices> scope;
};

TEST_P(DatagenTest, EveryRecordDrawsInsideItsClip) {
    std::vector<uint8_t> hues;
    if (FileManager::load("hues.mul", hues) > 0) HueManager::Load(hues.data(), hues.size());
    Guarded g;
    int drawn = 0;
    for (int n = 0; n < Records(DataFile::ArtIdx); ++n) {
        ArtRecord rec;
        rec.number = n;
        rec.data = CDHDCache::GetCacheItem(DataFile::ArtIdx, DataFile::Art, n, &rec.length, &rec.extra);
        // Skips numbers that have no record.
        if (!rec) continue;
        // Two places: whole inside, and cut by the clip's left and top edges.
        for (int at : {60, 30}) {
            // Numbers below kItemBase are land and use the land decoder, with the grey mapping on
            // for even numbers; successful draws add 1 to drawn.
            if (n < Art::kItemBase) drawn += DrawLandRecord(rec, at, at, g.clip, g.canvas.surface(), n % 2 == 0);
            else drawn += DrawStaticRecord(GetSpan(SpanKind::PartialHueTransparent), rec, g.clip, at, at, g.canvas.surface());
        }
    }
    for (int n = 0; n < Records(DataFile::GumpIdx); ++n) {
        ArtRecord rec = GetGumpArt(n);
        if (!rec) continue;
        // At -40 the clip's left and top edges cut the gump.
        for (int at : {60, -40}) drawn += DrawGumpRecord(GetSpan(SpanKind::CopyTransparent), rec, g.clip, at, at, g.canvas.surface());
        int w = 0, h = 0;
        GumpRecordSize(rec, &w, &h);
        // The size and pixel results are ignored; these calls only have to survive the damaged
        // data.
        GumpRecordPixelAt(rec, w / 2, h / 2);
    }
    for (int n = 0; n < Records(DataFile::AnimIdx); ++n) {
        ArtRecord rec = GetAnimRecord(n);
        const int frames = AnimFrameCount(rec);
        for (int f = 0; f < frames; ++f) {
            AnimFrame frame;
            if (!GetAnimFrame(rec, f, frame)) continue;
            for (bool mirrored : {false, true}) {
                DrawAnimShadow(mirrored, 100, 140, g.clip, frame, g.canvas.surface());
                // The 0x8000 bit selects the partial hue, cycling through 50 hue numbers.
                DrawAnimFrame(mirrored, uint16_t(0x8000 | (n % 50)), 100, 140, g.clip, frame, g.canvas.surface());
                AnimFrameHit(frame, mirrored, 100, 140, 100, 120);
            }
            ++drawn;
        }
    }
    // The def files are parsed only to check that their text, damaged or not, can be read; the
    // maps are thrown away.
    for (const char* name : {"anim1.def", "anim2.def", "anim3.def", "anim4.def", "art.def", "body.def", "corpse.def"}) {
        std::vector<uint8_t> text;
        if (FileManager::load(name, text) <= 0) continue;
        DefMap map;
        ParseDefText(std::string(text.begin(), text.end()), map);
    }
    EXPECT_TRUE(g.Clean());
    EXPECT_GT(drawn, 0);
    // Damaged sets may report; the clean set must not.
    if (std::string(GetParam()).empty()) {
        EXPECT_EQ(TraceCount("is damaged"), 0);
    }
}

TEST_P(DatagenTest, FontsLoadAndDrawInsideTheClip) {
    FontManager::startup();
    for (int f = 0; f < Unicode::kFonts; ++f) SetUnicodeFontImage(f, {});  // map this set's files
    const bool clean = std::string(GetParam()).empty();
    if (clean) {
        // The clean set must provide fonts 0 to 9, the ASCII and CJK glyphs, and an openable
        // Unicode font.
        for (int f = 0; f < 10; ++f) EXPECT_TRUE(FontExists(f)) << f;
        EXPECT_GT(CharWidth(3, 'A'), 0);
        EXPECT_TRUE(LoadUnicodeFont());
        UnicodeGlyphInfo glyph;
        EXPECT_TRUE(UnicodeGlyph(u'A', &glyph));
        EXPECT_TRUE(UnicodeGlyph(0x4E00, &glyph));
        EXPECT_EQ(TraceCount("LoadUnicodeFont(): cannot open"), 0);
    }
    Guarded g;
    const std::string text = "The quick brown fox jumps over the lazy dog, 0123456789 times!";
    // Twelve fonts are used here, more than the ten checked above, so drawing with fonts that may
    // be absent is exercised too.
    for (int f = 0; f < 12; ++f) {
        FontManager::DrawstringBuf(40, 40, f, f * 3, text, 90, g.canvas.surface(), g.clip, 2);
        FontManager::DrawStringBufEllips(20, 120, f, 0, text, g.canvas.surface(), g.clip);
    }
    for (uint32_t style : {0x0u, 0x2u, 0x4u, 0x4u | 0x80u | 0x8u | 0x20u}) {
        SetUnicodeStyle(style);
        DrawUnicodeText(g.canvas.surface(), u"Unicode \u4E00\u3002 text", 30, 100, 0x7FFF, g.clip);
    }
    SetUnicodeStyle(0);
    EXPECT_TRUE(g.Clean());
    // Resets the Unicode font images before the font manager shuts down.
    for (int f = 0; f < Unicode::kFonts; ++f) SetUnicodeFontImage(f, {});
    FontManager::shutdown();
}

// Runs both tests on the clean set and on three damaged sets; the empty parameter is named
// "clean".
INSTANTIATE_TEST_SUITE_P(Sets, DatagenTest, ::testing::Values("", "truncated", "badindex", "absurd"),
                         [](const auto& info) {
                             std::string s = info.param;
                             return s.empty() ? std::string("clean") : s;
                         });

}  // namespace

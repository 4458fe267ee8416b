// Hue table loading and clean-up, hue numbers, colours, the blend and darkening tables, every
// span function in both frame formats, and the span chosen for a world item.
#include <gtest/gtest.h>

#include <optional>

#include "RenderFixtures.h"
#include "core/Config.h"
#include "render/HueManager.h"
#include "render/Spans.h"

using namespace fixture;

namespace {

// A "hues.mul" image: entry i has ramp colour k = (k, 31 - k, i % 32), start/end as given.
std::vector<uint8_t> HuesFile(int entries, uint16_t (*endOf)(int), uint16_t (*rampOf)(int, int) = nullptr) {
    std::vector<uint8_t> out;
    for (int i = 0; i < entries; ++i) {
        // Each group of eight entries starts with a 4-byte header, so entry i begins at (i / 8 +
        // 1) * 4 + i * 88. The offsets the tests below patch by hand depend on this.
        if (i % 8 == 0) Put32(out, 0xABCDEF01);
        for (int k = 0; k < 32; ++k) Put16(out, rampOf ? rampOf(i, k) : Pix::Make(k, 31 - k, i % 32));
        // Table start is 1 exactly when the entry has a nonzero end, and 0 otherwise.
        Put16(out, endOf(i) ? 0x0001 : 0);
        Put16(out, endOf(i));
        // The 20-byte name is three 'h' followed by zeros, which loads as "hhh". With the 64 ramp
        // bytes and two 16-bit fields, each entry is 88 bytes.
        for (int c = 0; c < 20; ++c) out.push_back(c < 3 ? 'h' : 0);
    }
    return out;
}

uint16_t NoEnd(int) { return 0; }
// Entry 17 gets end 119, which LoadReadsEveryEntryInFileOrder reads back.
uint16_t SomeEnd(int i) { return uint16_t(i * 7 % 0x7FFF); }

void LoadStandardTable() {
    auto file = HuesFile(Hue::kEntries, SomeEnd);
    HueManager::Load(file.data(), file.size());
}

TEST(HueTable, LoadReadsEveryEntryInFileOrder) {
    LoadStandardTable();
    // Entry 0, level 5 is Make(5, 31 - 5, 0 % 32), which is Make(5, 26, 0).
    EXPECT_EQ(HueManager::Entry(0).ramp[5], Pix::Make(5, 26, 0));
    EXPECT_EQ(HueManager::Entry(2999).ramp[31], Pix::Make(31, 0, 2999 % 32));
    EXPECT_EQ(HueManager::Entry(17).tableEnd, SomeEnd(17));
    EXPECT_STREQ(HueManager::Entry(17).name, "hhh");
    // Hue numbers are one above table indexes: hue 18 is entry 17. Hue 0 and hue 3001, past the
    // last entry read here, give colour 0.
    EXPECT_EQ(HueColour(18, 3), HueManager::Entry(17).ramp[3]);
    EXPECT_EQ(HueColour(0, 3), 0);
    EXPECT_EQ(HueColour(3001, 3), 0);
}

// Entries 0 and 2 are all zero, and entry 1 is 7 except for a bit-15 colour at level 3. The table
// is loaded from only 16 entries.
TEST(HueTable, CleanUpNeverLeavesTransparentOrOutOfRangeColours) {
    auto file = HuesFile(16, NoEnd, [](int i, int k) -> uint16_t {
        if (i == 0) return 0;                    // all zero, no representative colour
        if (i == 1) return k == 3 ? 0x8123 : 7;  // bit 15 set
        return 0;
    });
    // Entry 2: all-zero ramp, table start 0x1234.
    size_t entry2 = 4 + 2 * 88 + 64;
    file[entry2] = 0x34, file[entry2 + 1] = 0x12;
    // Load returns the number of entries it read from the file.
    EXPECT_EQ(HueManager::Load(file.data(), file.size()), 16);
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(HueManager::Entry(0).ramp[k], 1);
        EXPECT_EQ(HueManager::Entry(2).ramp[k], 1);
        // Entries 0 and 2, and every entry past the file, have all-zero ramps that cleaning turns
        // to 1. A nonzero table start does not spare entry 2.
        EXPECT_EQ(HueManager::Entry(2999).ramp[k], 1);  // not in the file: zero, then cleaned
    }
    // Only the bit-15 colour is replaced. The neighbouring colour 7 stays.
    EXPECT_EQ(HueManager::Entry(1).ramp[3], 1);
    EXPECT_EQ(HueManager::Entry(1).ramp[4], 7);
}

TEST(HueTable, PatchReplacesOneGroupOfEight) {
    LoadStandardTable();
    auto patch = HuesFile(8, NoEnd, [](int, int k) -> uint16_t { return uint16_t(0x100 + k); });
    // Group 3 covers entries 24 to 31. Entry 32, in the next group, keeps its loaded colour
    // Make(2, 29, 32 % 32).
    ASSERT_TRUE(HueManager::ApplyPatch(3, patch.data(), patch.size()));
    EXPECT_EQ(HueManager::Entry(24).ramp[2], 0x102);
    EXPECT_EQ(HueManager::Entry(31).ramp[2], 0x102);
    EXPECT_EQ(HueManager::Entry(32).ramp[2], Pix::Make(2, 29, 0));
    // Group 375 would start at entry 3000 and is refused. So is a patch one byte short of eight
    // entries.
    EXPECT_FALSE(HueManager::ApplyPatch(375, patch.data(), patch.size()));
    EXPECT_FALSE(HueManager::ApplyPatch(0, patch.data(), patch.size() - 1));
}

TEST(HueTable, NearestHuePrefersTheEarlierOfEqualDistances) {
    auto file = HuesFile(1200, NoEnd);
    auto setEnd = [&](int i, uint16_t c) {
        // Offset of entry i's end field: the group headers so far, 88 bytes per earlier entry,
        // then 64 ramp bytes and the 2-byte start.
        size_t at = size_t(i / 8 + 1) * 4 + size_t(i) * 88 + 66;
        file[at] = uint8_t(c), file[at + 1] = uint8_t(c >> 8);
    };
    setEnd(0, 0x7C00);     // entry 0 is never a candidate
    setEnd(40, 0x7C01);    // distance 1 from pure red
    setEnd(41, 0x7C01);    // the same distance: the earlier wins
    setEnd(1100, 0x7C00);  // above 1000: never a candidate
    HueManager::Load(file.data(), file.size());
    EXPECT_EQ(NearestHue(0x7C00), 40);
    // After a table of eight entries whose ends are all zero is loaded, the search gives 0.
    auto empty = HuesFile(8, NoEnd);
    HueManager::Load(empty.data(), empty.size());
    EXPECT_EQ(NearestHue(0x7C00), 0);
}

TEST(HueNumbers, Normalisation) {
    struct Case {
        uint16_t in, out;
    };
    // The top two bits pass through. The low part 3000 or more becomes 1, so 3000 and 3005 give 1,
    // and 0xCBB8 (0xC000 with 3000 below) gives 0xC001. 0x4000 alone gives 0.
    const Case cases[] = {{0x8000, 0x8000}, {0x4000, 0}, {3005, 1}, {3000, 1}, {0xCBB8, 0xC001}, {5, 5}, {0x8005, 0x8005}};
    for (const Case& c : cases) EXPECT_EQ(NormaliseHue(c.in), c.out) << std::hex << c.in;
}

TEST(HueNumbers, ParseColourForms) {
    // Hex with '#' in either case, and decimal 16711680 (0xFF0000), all map 24-bit red to 5-5-5
    // red 0x7C00. A negative number comes back unchanged.
    EXPECT_EQ(ParseColour("#FF0000"), 0x7C00);
    EXPECT_EQ(ParseColour("#ff0000"), 0x7C00);
    EXPECT_EQ(ParseColour("16711680"), 0x7C00);
    EXPECT_EQ(ParseColour("-33"), -33);
}

TEST(HueTables, BlendAndDarkeningValues) {
    // Table 0 is null, and an index past the tables, such as 9, gives table 1.
    EXPECT_EQ(BlendTable(0), nullptr);
    // Worked values: table 1 gives (31 * 16) >> 5 = 15, table 2 gives 31 for 20 with 20, and table
    // 4 gives min(15 + 6, 31) = 21 for 10 with 20.
    EXPECT_EQ(BlendTable(1)[31][16], (31 * 16) >> 5);
    EXPECT_EQ(BlendTable(9), BlendTable(1));
    EXPECT_EQ(BlendTable(2)[20][20], 31);
    EXPECT_EQ(BlendTable(3)[4][4], 4 + 4 + 0);
    EXPECT_EQ(BlendTable(4)[10][20], std::min(15 + (200 >> 5), 31));
    EXPECT_EQ(BlendTable(5)[10][20], 7 + 6);
    EXPECT_EQ(BlendTable(6)[3][10], 0);
    EXPECT_EQ(BlendTable(7)[3][10], 7);
    // Darkening level 31 by 0 keeps 31, by 16 gives 15, and by 31 gives 0.
    EXPECT_EQ(DarkenLevel(0, 31), 31);
    EXPECT_EQ(DarkenLevel(16, 31), 15);
    EXPECT_EQ(DarkenLevel(31, 31), 0);
}

TEST(Blends, DocumentedValues) {
    EXPECT_EQ(Blend34(0, 0x7FFF), 0x5AD7);
    // Halving white gives 15 in each channel.
    EXPECT_EQ(Blend12(0, 0x7FFF), 0x3DEF);
}

// --- every span against a scalar reference ------------------------------------------------------

constexpr int kHueIndex = 10;

// Ramp colour of the test entry. The level is masked to 0..31 so that any channel value indexes
// safely.
uint16_t R(int level) { return HueManager::Entry(kHueIndex).ramp[level & 31]; }

// The written 5-5-5 value for destination d and source s, or none when left unchanged.
std::optional<uint16_t> Reference(SpanKind k, uint16_t d, uint16_t s) {
    // Partial kinds hue only sources whose three channels are equal, and pass other colours
    // through unchanged.
    const bool grey = Pix::Red(s) == Pix::Green(s) && Pix::Green(s) == Pix::Blue(s);
    auto blend = [](const uint16_t(*t)[32], uint16_t a, uint16_t b) {
        return Pix::Make(t[Pix::Red(a)][Pix::Red(b)], t[Pix::Green(a)][Pix::Green(b)], t[Pix::Blue(a)][Pix::Blue(b)]);
    };
    switch (k) {
    case SpanKind::Copy: return s;
    case SpanKind::CopyTransparent: return s ? std::optional<uint16_t>(s) : std::nullopt;
    // Hue kinds pick the ramp level from the source's red channel, while GreenHue and
    // HuedEffectBlend use green.
    case SpanKind::Hue: return R(Pix::Red(s));
    case SpanKind::HueTransparent: return s ? std::optional<uint16_t>(R(Pix::Red(s))) : std::nullopt;
    case SpanKind::PartialHue: return grey ? R(Pix::Red(s)) : s;
    case SpanKind::PartialHueTransparent:
        return s ? std::optional<uint16_t>(grey ? R(Pix::Red(s)) : s) : std::nullopt;
    case SpanKind::Translucent: return Blend34(d, s);
    case SpanKind::TranslucentLight: return Blend34(s, d);
    case SpanKind::TranslucentTransparent: return s ? std::optional<uint16_t>(Blend34(d, s)) : std::nullopt;
    case SpanKind::HalfTranslucentTransparent: return s ? std::optional<uint16_t>(Blend12(d, s)) : std::nullopt;
    case SpanKind::HuedTranslucent: return Blend34(d, R(Pix::Red(s)));
    case SpanKind::HuedTranslucentTransparent:
        return s ? std::optional<uint16_t>(Blend34(d, R(Pix::Red(s)))) : std::nullopt;
    case SpanKind::PartialHuedTranslucent: return grey ? Blend34(d, R(Pix::Red(s))) : s;
    case SpanKind::PartialHuedTranslucentTransparent:
        return s ? std::optional<uint16_t>(grey ? Blend34(d, R(Pix::Red(s))) : s) : std::nullopt;
    case SpanKind::GreenHue: return R(Pix::Green(s));
    case SpanKind::EffectBlend: return blend(BlendTable(4), d, s);
    case SpanKind::HuedEffectBlend: return blend(BlendTable(4), d, R(Pix::Green(s)));
    // Sources whose red is no more than green plus blue are kept. Otherwise the configured colour
    // is darkened by 31 minus the red level, so full red gives the configured colour itself.
    case SpanKind::Censor: {
        if (Pix::Red(s) <= Pix::Green(s) + Pix::Blue(s)) return s;
        const uint16_t c = uint16_t(Config::CensoredBloodColor);
        const int k2 = 31 - Pix::Red(s);
        return Pix::Make(DarkenLevel(k2, Pix::Red(c)), DarkenLevel(k2, Pix::Green(c)), DarkenLevel(k2, Pix::Blue(c)));
    }
    default: return std::nullopt;
    }
}

class SpanTable : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(SpanTable, MatchesReferenceOnEveryPixel) {
    LoadStandardTable();
    const SpanKind kind = SpanKind(std::get<0>(GetParam()));
    const bool f565 = std::get<1>(GetParam());
    // The sources cover a hole, white, grey values, a red-dominant pixel that triggers Censor and
    // one that does not, and other mixes.
    const uint16_t src[] = {0, 0x7FFF, Pix::Make(9, 9, 9), Pix::Make(31, 2, 3), Pix::Make(3, 20, 7), 0x0421, 0x7C00, 0x1234};
    const uint16_t dst[] = {0, 0x7FFF, 0x4210, Pix::Make(1, 30, 2), 0x5555, 0x2AAA, 0x0001, 0x7C1F};
    constexpr int n = 8;
    uint16_t frame[n];
    // The frame is in the target format, while sources stay 5-5-5.
    for (int i = 0; i < n; ++i) frame[i] = f565 ? Pix::To565(dst[i]) : dst[i];
    SetFrame565(f565);
    SetSpanHue(kHueIndex);
    // Effect blends use table 4, matching the Reference function.
    SelectEffectBlend(4);
    GetSpan(kind)(frame, src, n);
    // Resets the shared frame format before the checks, so later tests start in 5-5-5.
    SetFrame565(false);
    for (int i = 0; i < n; ++i) {
        std::optional<uint16_t> want = Reference(kind, dst[i], src[i]);
        uint16_t expect = want ? (f565 ? Pix::To565(*want) : *want) : frame[i];
        // Where nothing should be written, the expected pixel is the original destination in the
        // frame's format.
        if (!want) expect = f565 ? Pix::To565(dst[i]) : dst[i];
        EXPECT_EQ(frame[i], expect) << "kind " << int(kind) << " pixel " << i;
    }
    // Maps each span function back to the kind it was fetched for.
    EXPECT_EQ(KindOfSpan(GetSpan(kind)), kind);
}

INSTANTIATE_TEST_SUITE_P(AllSpans, SpanTable,
                         ::testing::Combine(::testing::Range(0, int(SpanKind::Count)), ::testing::Bool()));

TEST(Spans, FullHueIndexAboveTableUsesEntryZero) {
    LoadStandardTable();
    SetFrame565(false);
    // An index beyond the table falls back to entry 0.
    SetSpanHue(0x7FFF);
    uint16_t s = Pix::Make(7, 7, 7), d = 0;
    GetSpan(SpanKind::Hue)(&d, &s, 1);
    EXPECT_EQ(d, HueManager::Entry(0).ramp[7]);
}

TEST(Spans, CensorOfPureRedWithWhiteKeepsWhite) {
    int saved = Config::CensoredBloodColor;
    Config::CensoredBloodColor = 0x7FFF;
    SetFrame565(false);
    uint16_t s = 0x7C00, d = 0;
    // Full red gives darkening by 0, which keeps each channel of the configured white at 31.
    GetSpan(SpanKind::Censor)(&d, &s, 1);
    EXPECT_EQ(d, 0x7FFF);
    Config::CensoredBloodColor = saved;
}

// --- the span of a world item ---------------------------------------------------------------

TEST(PickItemSpan, ModesAndHueIndex) {
    struct Case {
        uint16_t hue;
        uint32_t flags;
        bool grey, highlight;
        SpanKind kind;
        int index;
    };
    // Hue n gives span index n - 1, hue 0x8000 gives 0x7FFF, and unhued items give 0xFFFF. Flag
    // 0x8 selects translucency, and 0x40000 selects a partial hue only when a hue is set.
    const Case cases[] = {
        {0, 0, false, false, SpanKind::Copy, 0xFFFF},
        {5, 0, false, false, SpanKind::Hue, 4},
        {0x8000, 0, false, false, SpanKind::Hue, 0x7FFF},
        {0, 0x8, false, false, SpanKind::Translucent, 0xFFFF},
        {5, 0x8, false, false, SpanKind::HuedTranslucent, 4},
        {0, 0x20008, false, false, SpanKind::TranslucentLight, 0xFFFF},
        {5, 0x40000, false, false, SpanKind::PartialHue, 4},
        {5, 0x40008, false, false, SpanKind::PartialHuedTranslucent, 4},
        {0, 0x40008, false, false, SpanKind::Translucent, 0xFFFF},
        {5, 0x20008, false, false, SpanKind::Copy, 4},  // 0x2000A: hued and light together draw plain
        {5, 0x20000, false, false, SpanKind::Hue, 4},
        {0, 0x20000, false, false, SpanKind::Copy, 0xFFFF},
        {0, 0x8, true, false, SpanKind::Hue, 994},    // grey view: hue 995, flags ignored
        {0, 0, false, true, SpanKind::Hue, 53},       // targeting highlight
    };
    for (const Case& c : cases) {
        ItemSpanInput in;
        in.hue = c.hue;
        in.tileFlags = c.flags;
        in.grey = c.grey;
        in.highlight = c.highlight;
        in.graphic = 100;
        EXPECT_EQ(KindOfSpan(PickItemSpan(in)), c.kind) << c.hue << " " << c.flags;
        EXPECT_EQ(SpanHue(), c.index) << c.hue << " " << c.flags;
    }
}

TEST(PickItemSpan, BloodIsCensoredOnlyWithoutHue) {
    bool saved = Config::CensorBlood;
    Config::CensorBlood = true;
    ItemSpanInput in;
    in.graphic = 4380;
    // Graphic 4380 unhued is drawn censored, the same graphic hued is drawn hued, and graphic 4386
    // unhued is drawn plain.
    EXPECT_EQ(KindOfSpan(PickItemSpan(in)), SpanKind::Censor);
    in.hue = 5;
    EXPECT_EQ(KindOfSpan(PickItemSpan(in)), SpanKind::Hue);
    in.hue = 0;
    in.graphic = 4386;
    EXPECT_EQ(KindOfSpan(PickItemSpan(in)), SpanKind::Copy);
    Config::CensorBlood = saved;
}

TEST(Notoriety, DefaultsAndOutOfRange) {
    EXPECT_EQ(NotorietyHue(1), 89);
    EXPECT_EQ(NotorietyHue(6), 34);
    // A notoriety value out of range gives the same hue as notoriety 0.
    EXPECT_EQ(NotorietyHue(9), NotorietyHue(0));
}

}  // namespace

// Animation frames (plain, mirrored, clipped, hued, darkened), shadows, bounds, hit tests,
// damaged records, record numbering, the choice of a mobile's animation and the mount table.
#include <gtest/gtest.h>

#include "RenderFixtures.h"
#include "render/AnimDecode.h"
#include "render/DefFiles.h"
#include "render/HueManager.h"
#include "render/Spans.h"

using namespace fixture;

namespace {

// Value an untouched canvas pixel is expected to hold: each expected image below starts filled
// with it, so a pixel written where the rule forbids shows up as a mismatch.
constexpr uint16_t kMarker = 0x1234;

// A 9 by 7 index image encoded twice, as frame 0 centred at (3, 2) and frame 1 at (0, 0), over a
// 256-colour palette.
struct AnimFixture {
    uint16_t palette[256];
    Image indices{9, 7};
    int cx = 3, cy = 2;
    std::vector<uint8_t> bytes;
    AnimFixture() {
        // The OR with 1 keeps every palette colour nonzero.
        for (int i = 0; i < 256; ++i) palette[i] = uint16_t((i * 97 + 5) & 0x7FFF) | 1;
        // Index 0 falls where (x + 2y) % 5 == 0, which leaves holes in every row for the
        // transparency and hit tests; every other pixel gets an index from 1 to 255.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) indices.at(x, y) = ((x + 2 * y) % 5 == 0) ? 0 : uint16_t(1 + (x * 9 + y) % 255);
        bytes = EncodeAnim(palette, {{indices, cx, cy}, {indices, 0, 0}});
    }
    // Record number 5 and extra 0.
    ArtRecord rec() const { return Record(bytes, 0, 5); }
};

// Screen position of image pixel (c, r) drawn at the anchor, as the format defines it.
void Place(const AnimFixture& a, bool mirrored, int ax, int ay, int c, int r, int* x, int* y) {
    *y = ay + (r - a.cy - a.indices.height);
    *x = mirrored ? ax + a.cx - 1 - c : ax - a.cx + c;
}

// One drawing case: its name, whether the frame is mirrored, and the clip as left, top, right and
// bottom, with right and bottom exclusive.
struct FrameCase {
    const char* name;
    bool mirrored;
    Rect clip;
};
// With the anchor at (20, 18) the plain frame covers x 17..25 and y 9..15, and the mirrored one
// covers x 14..22. Each clip below cuts that area on the named side, lies within it ("inner") or
// misses it ("outside").
const FrameCase kFrames[] = {
    {"plain", false, {0, 0, 40, 30}},          {"mirrored", true, {0, 0, 40, 30}},
    {"cut_left", false, {20, 0, 40, 30}},      {"cut_right_mirrored", true, {0, 0, 20, 30}},
    {"cut_top", false, {0, 12, 40, 30}},       {"cut_bottom_mirrored", true, {0, 0, 40, 13}},
    {"inner", false, {18, 10, 22, 14}},        {"outside", true, {30, 25, 40, 30}},
};

class AnimFrames : public ::testing::TestWithParam<FrameCase> {};

// Paints the expected picture pixel by pixel through Place and compares it with the decoder's
// output. It then hit-tests every image position, holes included.
TEST_P(AnimFrames, MatchReferencePlacement) {
    // With 565 output off, written pixels stay in the palette's own format and can be compared
    // with palette entries directly.
    SetFrame565(false);
    const FrameCase& fc = GetParam();
    AnimFixture a;
    AnimFrame f;
    ASSERT_TRUE(GetAnimFrame(a.rec(), 0, f));
    Canvas canvas(40, 30);
    const int ax = 20, ay = 18;
    // Hue 0 draws the plain palette colours, as the first HueRules case also shows.
    DrawAnimFrame(fc.mirrored, 0, ax, ay, fc.clip, f, canvas.surface());
    std::vector<uint16_t> want(canvas.px.size(), kMarker);
    for (int r = 0; r < a.indices.height; ++r)
        for (int c = 0; c < a.indices.width; ++c) {
            // Index 0 is transparent, so it leaves the marker in place.
            if (!a.indices.at(c, r)) continue;
            int x, y;
            Place(a, fc.mirrored, ax, ay, c, r, &x, &y);
            // The canvas is 40 wide, so (x, y) is at y * 40 + x.
            if (fc.clip.Contains(x, y)) want[size_t(y * 40 + x)] = a.palette[a.indices.at(c, r)];
        }
    EXPECT_EQ(canvas.px, want) << fc.name;
    for (int r = 0; r < a.indices.height; ++r)
        for (int c = 0; c < a.indices.width; ++c) {
            int x, y;
            Place(a, fc.mirrored, ax, ay, c, r, &x, &y);
            // A hole inside the frame's rectangle must not count as a hit, and every opaque pixel
            // must.
            EXPECT_EQ(AnimFrameHit(f, fc.mirrored, ax, ay, x, y), a.indices.at(c, r) != 0) << c << "," << r;
        }
}

// Each instance is named after its case, so a failure names the clip.
INSTANTIATE_TEST_SUITE_P(Clips, AnimFrames, ::testing::ValuesIn(kFrames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnimFrame, BoundsFollowCentreAndMirror) {
    AnimFixture a;
    AnimFrame f;
    ASSERT_TRUE(GetAnimFrame(a.rec(), 0, f));
    // Plain: left = 20 - 3 = 17, right = 17 + 9 = 26, top = 18 - 2 - 7 = 9, and the bottom edge is
    // the anchor row 18.
    EXPECT_EQ(AnimFrameBounds(f, false, 20, 18), (Rect{17, 18 - 2 - 7, 26, 18}));
    // Mirrored: the 9 - 3 = 6 columns on the far side of the centre now lie to the left, so left =
    // 14 and right = 23.
    EXPECT_EQ(AnimFrameBounds(f, true, 20, 18), (Rect{20 - 6, 9, 20 - 6 + 9, 18}));
    // Every drawn pixel lies inside the bounds.
    for (bool m : {false, true}) {
        Rect b = AnimFrameBounds(f, m, 20, 18);
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 9; ++c) {
                int x, y;
                Place(a, m, 20, 18, c, r, &x, &y);
                if (a.indices.at(c, r)) {
                    EXPECT_TRUE(b.Contains(x, y));
                }
            }
    }
}

TEST(AnimFrame, FrameCountAndAbsentFrames) {
    AnimFixture a;
    // EncodeAnim was given two frames.
    EXPECT_EQ(AnimFrameCount(a.rec()), 2);
    AnimFrame f;
    EXPECT_TRUE(GetAnimFrame(a.rec(), 1, f));
    EXPECT_FALSE(GetAnimFrame(a.rec(), 2, f));  // frame number equal to the count
    EXPECT_FALSE(GetAnimFrame(a.rec(), -1, f));
    std::vector<uint8_t> bytes = a.bytes;
    // The 512 bytes of palette (256 16-bit colours) come first and the 32-bit frame count sits at
    // 512, so the first frame offset is at 516.
    std::memset(bytes.data() + 516, 0, 4);  // offset 0: no frame
    EXPECT_FALSE(GetAnimFrame(Record(bytes), 0, f));
}

// Covers hue 0 (no hue), a full hue, a partial hue that only recolours grey pixels, and the two
// darkening forms.
TEST(AnimFrame, HueRules) {
    SetFrame565(false);
    std::vector<uint8_t> hues;
    // Builds 16 hue entries; colour k of entry i is 0x100 * i + k + 1, so a result identifies both
    // the entry and the colour slot.
    for (int i = 0; i < 16; ++i) {
        // A 4-byte word comes before each group of 8 entries.
        if (i % 8 == 0) Put32(hues, 0);
        for (int k = 0; k < 32; ++k) Put16(hues, uint16_t(0x100 * i + k + 1));
        // After the 32 colours come two 16-bit words and 20 bytes, all zero.
        Put16(hues, 0), Put16(hues, 0);
        for (int c = 0; c < 20; ++c) hues.push_back(0);
    }
    HueManager::Load(hues.data(), hues.size());
    uint16_t palette[256] = {};
    palette[1] = Pix::Make(10, 10, 10);  // grey
    palette[2] = Pix::Make(20, 3, 3);    // not grey
    Image idx(2, 1);
    idx.at(0, 0) = 1, idx.at(1, 0) = 2;
    auto bytes = EncodeAnim(palette, {{idx, 0, 0}});
    AnimFrame f;
    ASSERT_TRUE(GetAnimFrame(Record(bytes), 0, f));
    // Darkening works on what is already drawn, so the canvas starts in a known colour.
    const uint16_t bg = Pix::Make(31, 16, 8);
    struct Case {
        uint16_t hue;
        uint16_t grey, other;
    };
    // Level 13 = 23 - 10, where 10 is the red component of the grey pixel; DarkenLevel is applied
    // to each channel of the background (31, 16, 8).
    const uint16_t dark = Pix::Make(DarkenLevel(13, 31), DarkenLevel(13, 16), DarkenLevel(13, 8));  // k = 23 - 10
    const uint16_t darkOther = Pix::Make(DarkenLevel(3, 31), DarkenLevel(3, 16), DarkenLevel(3, 8));  // k = 23 - 20
    // The full hue picks slot 10 or 20, the red component of each pixel; the partial hue leaves
    // the non-grey pixel as it was.
    const Case cases[] = {
        {0, palette[1], palette[2]},
        {3, uint16_t(0x300 + 10 + 1), uint16_t(0x300 + 20 + 1)},  // entry 3 itself
        {0x8003, uint16_t(0x200 + 10 + 1), palette[2]},           // partial: entry 2
        {0x4003, dark, darkOther},                                // darkening every pixel
        {0xC003, dark, palette[2]},                               // darkening grey pixels only
    };
    for (const Case& c : cases) {
        Canvas canvas(2, 1, bg);
        DrawAnimFrame(false, c.hue, 0, 1, {0, 0, 2, 1}, f, canvas.surface());
        EXPECT_EQ(canvas.at(0, 0), c.grey) << std::hex << c.hue;
        EXPECT_EQ(canvas.at(1, 0), c.other) << std::hex << c.hue;
    }
}

// A 3 by 4 solid block centred at (0, 0) and anchored at (10, 10), so its source rows lie 4 to 1
// rows above the anchor.
TEST(AnimFrame, ShadowIsHalfHighAndLeansRight) {
    SetFrame565(false);
    uint16_t palette[256];
    for (auto& p : palette) p = 0x7FFF;
    Image idx(3, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) idx.at(x, y) = 1;
    auto bytes = EncodeAnim(palette, {{idx, 0, 0}});  // rows at y offsets -4..-1
    AnimFrame f;
    ASSERT_TRUE(GetAnimFrame(Record(bytes), 0, f));
    Canvas canvas(20, 20, 0x7FFF);
    DrawAnimShadow(false, 10, 10, {0, 0, 20, 20}, f, canvas.surface());
    // Even offsets -4 and -2 only: rows 8 and 9, starting at 10 + 0 + 2 and 10 + 0 + 1.
    const uint16_t half = (0x7FFF >> 1) & 0x3DEF;
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(canvas.at(x, 8), x >= 12 && x < 15 ? half : 0x7FFF) << x;
        EXPECT_EQ(canvas.at(x, 9), x >= 11 && x < 14 ? half : 0x7FFF) << x;
        EXPECT_EQ(canvas.at(x, 7), 0x7FFF);
        EXPECT_EQ(canvas.at(x, 10), 0x7FFF);
    }
}

// Uses the RenderTest fixture, which supplies TraceCount.
class DamagedAnim : public RenderTest {};

// Each damage gets its own record number, from 100 up, so each report can be counted on its own.
TEST_F(DamagedAnim, BadRecordsDrawNothingAndReportOnce) {
    ResetBadRecordReports();
    AnimFixture a;
    struct Case {
        const char* name;
        void (*damage)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"short_header", [](std::vector<uint8_t>& b) { b.resize(300); }},
        {"absurd_count", [](std::vector<uint8_t>& b) { b[512 + 3] = 0x7F; }},
        {"offset_past_end", [](std::vector<uint8_t>& b) { b[520 + 2] = 0x7F; }},
        {"runs_without_end", [](std::vector<uint8_t>& b) { b.resize(b.size() - 6); }},
        {"run_length_past_end", [](std::vector<uint8_t>& b) {
             // One frame whose only run claims 4095 pixel bytes.
             b.resize(512);
             // Frame count 2; both offsets point 12 bytes past the count word, where the single
             // frame sits.
             Put32(b, 2);
             Put32(b, 12), Put32(b, 12);
             Put32(b, 0), Put32(b, 0);
             // The run header that claims 4095 pixel bytes; only two bytes follow.
             Put32(b, 0x00000FFF);
             b.push_back(1), b.push_back(2);
         }},
    };
    int number = 100;
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = a.bytes;
        c.damage(bytes);
        ArtRecord rec = Record(bytes, 0, number);
        AnimFrame f;
        // Both calls run, because the second one only runs when the first fails; each asks for
        // frame 1.
        bool opened = GetAnimFrame(rec, 1, f) || GetAnimFrame(rec, 1, f);
        EXPECT_FALSE(opened) << c.name;
        char key[64];
        std::snprintf(key, sizeof key, "record %d is damaged", number);
        // Two failed opens of one record still give exactly one report.
        EXPECT_EQ(TraceCount(key), 1) << c.name;
        ++number;
    }
}

// --- record numbering and the choice of a mobile's animation ------------------------------

TEST(AnimChoice, DirectionsAndLayouts) {
    // Directions 1 and 3 as seen here: 1 is stored as 2 and drawn mirrored, and 3 is not mirrored.
    EXPECT_EQ(StoredDirection(1), 2);
    EXPECT_TRUE(MirroredDirection(1));
    EXPECT_FALSE(MirroredDirection(3));
    EXPECT_EQ(StoredDirection(7), 4);
    EXPECT_EQ(LayoutOf(574), LayoutKind::People);
    EXPECT_EQ(LayoutOf(206), LayoutKind::Low);
    EXPECT_EQ(LayoutOf(215), LayoutKind::Low);
    EXPECT_EQ(LayoutOf(2), LayoutKind::High);
    EXPECT_EQ(LayoutOf(5), LayoutKind::High);  // class 2 in list P
    EXPECT_EQ(LayoutOf(400), LayoutKind::People);
    // Record of the first people-layout body (400) for group 0.
    EXPECT_EQ(LayoutFor(400).base + LayoutFor(400).index * LayoutFor(400).size, 35000);
}

TEST(AnimChoice, StatesPickGroupAndFrame) {
    // Clears any def remapping so that groups are used as given.
    FreeDefFiles();
    struct Case {
        const char* name;
        MobileAnimInput in;
        int record, frame;
    };
    // frameCounter is fixed at 13, so each moving case's frame shows the count it is reduced by
    // (13 % 9 = 4, 13 % 4 = 1).
    auto make = [](int body, int dir, bool moving, bool running, bool war, bool mounted) {
        MobileAnimInput in;
        in.body = body, in.direction = dir, in.moving = moving, in.running = running;
        in.warMode = war, in.mounted = mounted, in.frameCounter = 13;
        return in;
    };
    // People records are 35000 + 175 * (body - 400) + stored direction + 5 * group, and creature
    // records of these bodies are body * 110 + 5 * group + stored direction. Direction 3 is stored
    // as 0, 4 as 1, and 1 and 5 as 2. Standing frames are 0.
    const Case cases[] = {
        {"body 0", make(0, 0, false, false, false, false), 0, 0},
        {"person standing", make(400, 3, false, false, false, false), 35000 + 0 + 5 * 4, 0},
        {"person walking", make(400, 3, true, false, false, false), 35000 + 5 * 0, 13 % 9},
        {"person running mirrored", make(400, 1, true, true, false, false), 35000 + 2 + 5 * 2, 13 % 9},
        {"person war standing", make(400, 4, false, false, true, false), 35000 + 1 + 5 * 7, 0},
        {"person war walking", make(400, 4, true, false, true, false), 35000 + 1 + 5 * 15, 13 % 9},
        {"person mounted walking", make(401, 5, true, false, false, true), 35000 + 175 + 2 + 5 * 23, 13 % 4},
        {"creature standing", make(2, 3, false, false, false, false), 2 * 110 + 5 * 1, 0},
        {"creature running fast body", make(4, 3, true, true, false, false), 4 * 110 + 5 * 19, 13 % 9},
        {"body 574 people layout", make(574, 3, true, false, false, false), 35000 + 174 * 175, 13 % 9},
    };
    for (const Case& c : cases) {
        MobileAnimChoice got = ChooseMobileAnimation(c.in);
        EXPECT_EQ(got.record, c.record) << c.name;
        EXPECT_EQ(got.frame, c.frame) << c.name;
    }
}

TEST(AnimChoice, ServerActionTwelveBecomesFourForClassZero) {
    FreeDefFiles();
    MobileAnimInput in;
    in.body = 2;
    in.direction = 3;
    // Server action 12 with frame 3 on body 2 (class 0).
    in.serverAction = 12;
    in.serverFrame = 3;
    MobileAnimChoice got = ChooseMobileAnimation(in);
    // Group 4: 2 * 110 + 5 * 4 = 240, direction 3 stored as 0.
    EXPECT_EQ(got.record, 2 * 110 + 5 * 4);
    EXPECT_EQ(got.frame, 3);
    // Through anim3.def: 4 is remapped to 6.
    ParseDefText("4 {6} 0\n", GetDefMap(DefFile::Anim3));
    EXPECT_EQ(ChooseMobileAnimation(in).record, 2 * 110 + 5 * 6);
    // A group above 34 falls back to group 0, frame 0.
    in.body = 400;
    in.serverAction = 40;
    got = ChooseMobileAnimation(in);
    // Group 0 of body 400 with direction 3 stored as 0 gives 35000.
    EXPECT_EQ(got.record, 35000);
    EXPECT_EQ(got.frame, 0);
    // Clears the anim3 mapping so other tests see none.
    FreeDefFiles();
}

TEST(AnimChoice, MountBodies) {
    EXPECT_EQ(MountBody(16032), 226);
    EXPECT_EQ(MountBody(16052), 122);
    EXPECT_EQ(MountBody(16046), 200);
}

TEST(AnimInfoTable, DefaultsAndBodyLimit) {
    // With no table, every body gets the defaults walk 4 and run 2.
    SetAnimInfo(nullptr, 0);
    int walk = 0, run = 0;
    AnimInfo(10, &walk, &run);
    EXPECT_EQ(walk, 4);
    EXPECT_EQ(run, 2);
    std::vector<uint8_t> bytes(2000, 0);
    // Body 50's pair at two bytes per body; run is read as signed, so the -3 comes back.
    bytes[100] = 7, bytes[101] = uint8_t(-3);
    SetAnimInfo(bytes.data(), bytes.size());
    // The table holds 1000 bodies, yet body 1200 reads body 50's entry.
    AnimInfo(1200, &walk, &run);  // beyond the table: body 50
    EXPECT_EQ(walk, 7);
    EXPECT_EQ(run, -3);
}

// --- remapping files -------------------------------------------------------------------------

TEST(DefFiles, LineSyntax) {
    struct Case {
        const char* line;
        bool ok;
        uint16_t key;
        std::vector<uint16_t> list;
        int value;
    };
    // Whitespace and a trailing '#' comment are ignored. Comment-only lines, empty lines, extra
    // tokens, an unclosed list and non-numeric items are rejected; key -1 wraps to 0xFFFF.
    const Case cases[] = {
        {"300 {301, 302} 0", true, 300, {301, 302}, 0},
        {"  12 { 7 } -5   # note", true, 12, {7}, -5},
        {"5 {} 3", true, 5, {}, 3},
        {"    # only a comment", false, 0, {}, 0},
        {"", false, 0, {}, 0},
        {"7 {1,2} 4 trailing", false, 0, {}, 0},
        {"7 {1,2", false, 0, {}, 0},
        {"7 {1,x} 4", false, 0, {}, 0},
        {"7 {1} x", false, 0, {}, 0},
        {"-1 {2} 0", true, 0xFFFF, {2}, 0},
    };
    for (const Case& c : cases) {
        uint16_t key = 0;
        DefEntry e;
        // ASSERT stops at the first line whose acceptance is wrong, since the fields below would
        // mean nothing.
        ASSERT_EQ(ParseDefLine(c.line, &key, &e), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(key, c.key) << c.line;
        EXPECT_EQ(e.alternatives, c.list) << c.line;
        EXPECT_EQ(e.value, c.value) << c.line;
    }
}

TEST(DefFiles, LookupIsStableForASeed) {
    DefMap map;
    // Returns the number of entries stored: the header and "bad line" are skipped, leaving 2.
    EXPECT_EQ(ParseDefText("# header\n300 {301, 302} 0\nbad line\n400 {} 1\n", map), 2);
    // Seed 0 picks one of the alternatives, and repeating the call with the same seed must give
    // the same pick.
    int first = DefLookup(map, 300, 0);
    EXPECT_TRUE(first == 301 || first == 302);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(DefLookup(map, 300, 0), first);
    // A key with no entry maps to itself.
    EXPECT_EQ(DefLookup(map, 299, 0), 299);
    EXPECT_EQ(DefLookup(map, 400, 0), 400);  // an empty list leaves the number
}

}  // namespace

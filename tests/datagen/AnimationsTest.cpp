// Animation records, "animinfo.mul", "animdata.mul", the remapping files, multis and skills.
#include "DatagenFixture.h"
#include "World.h"

#include <regex>
#include <sstream>

using namespace datagen_test;

namespace {

// Walks every frame of an animation record; returns the frame count or -1 when malformed.
int CheckAnimRecord(const std::vector<uint8_t>& r) {
    // Record layout: a 512-byte palette of 256 16-bit colours, the frame count at 512, then a
    // table of frame offsets at 516 that are relative to 512.
    if (r.size() < 516) return -1;
    uint32_t frames = U32(r, 512);
    // The offset table itself must fit inside the record.
    if (516 + 4 * static_cast<size_t>(frames) > r.size()) return -1;
    for (uint32_t f = 0; f < frames; ++f) {
        size_t p = 512 + U32(r, 516 + 4 * f);
        if (p + 8 > r.size()) return -1;
        // Frame header: signed anchor x and y, then width, then height, all 16-bit.
        int h = U16(r, p + 6), w = U16(r, p + 4);
        int cx = static_cast<int16_t>(U16(r, p)), cy = static_cast<int16_t>(U16(r, p + 2));
        // A negative anchor y counts the rows that lie below the anchor; runs must have y in the
        // range below - h up to below.
        int below = cy < 0 ? -cy : 0;  // rows under the anchor
        p += 8;
        int lastY = -1024, runs = 0;
        for (;;) {
            if (p + 4 > r.size()) return -1;
            uint32_t head = U32(r, p);
            p += 4;
            // The word 0x7FFF7FFF ends the frame's runs.
            if (head == 0x7FFF7FFF) break;
            // A run header packs a 10-bit signed x in the top bits, a 10-bit signed y, and a
            // 12-bit length in the low bits. The two ifs sign-extend, so an x field of 0x3FF
            // becomes -1.
            int xo = static_cast<int>(head >> 22), yo = static_cast<int>((head >> 12) & 0x3FF), len = head & 0xFFF;
            if (xo & 0x200) xo -= 0x400;
            if (yo & 0x200) yo -= 0x400;
            // Runs go top to bottom and stay inside the frame's box.
            if (yo < lastY || yo < below - h || yo >= below || xo < -cx || xo + len > w - cx) return -1;
            lastY = yo;
            // The run's len data bytes follow its header, so they are skipped to reach the next
            // header.
            p += len;
            ++runs;
        }
        // A frame with no runs at all counts as malformed.
        if (runs == 0) return -1;
    }
    return static_cast<int>(frames);
}

// Bodies from 400 on get 175 records each starting at 35000, 5 per group, one per stored
// direction. Body 401, group 2, direction 1 gives 35000 + 175 + 1 + 10 = 35186.
int PeopleRecord(int body, int group, int stored) { return 35000 + (body - 400) * 175 + stored + 5 * group; }

TEST(DatagenAnimations, HumansHaveEveryMovementGroupInFiveDirections) {
    // Group and the frames it needs: walking and running groups a full step, standing one.
    const std::pair<int, int> groups[] = {{0, 5},  {1, 5},  {2, 5},  {3, 5},  {4, 1},  {7, 1},  {8, 1}, {9, 3},
                                          {15, 5}, {20, 2}, {21, 4}, {22, 4}, {23, 5}, {24, 5}, {25, 1}};
    // Every listed group is checked in all five stored directions for each of the four bodies.
    for (int body : {400, 401, 500, 505})
        for (auto [group, least] : groups)
            for (int s = 0; s < 5; ++s) {
                int frames = CheckAnimRecord(Record("anim.idx", "anim.mul", PeopleRecord(body, group, s)));
                EXPECT_GE(frames, least) << body << " " << group << " " << s;
            }
}

TEST(DatagenAnimations, CreatureAndMountUseTheirLayouts) {
    for (int s = 0; s < 5; ++s) {
        // High layout is 110 records per body, so body 1 group 0 starts at 110. Low layout starts
        // at 22000 with 65 per body, so body 26 group 2 is at 22000 + 1690 + 10 + s.
        EXPECT_GT(CheckAnimRecord(Record("anim.idx", "anim.mul", 1 * 110 + s + 5 * 0)), 0);        // high layout
        EXPECT_GT(CheckAnimRecord(Record("anim.idx", "anim.mul", 22000 + 26 * 65 + s + 5 * 2)), 0);  // low layout
    }
    // A group that is not stored is absent.
    EXPECT_LT(Index(File("anim.idx"), PeopleRecord(400, 30, 0)).offset, 0);
}

TEST(DatagenAnimations, HumanPaletteIsAGreyRampForSkinHues) {
    std::vector<uint8_t> r = Record("anim.idx", "anim.mul", PeopleRecord(400, 0, 0));
    for (int i = 1; i < 256; ++i) {
        uint16_t c = U16(r, 2 * i);
        // For a 15-bit colour with three 5-bit channels, c >> 5 equals c & 0x3FF only when all
        // three channels are equal, i.e. a grey. For example, 0x4210 has every channel at 16.
        EXPECT_EQ(c >> 5, c & 0x3FF) << i;
    }
}

TEST(DatagenAnimations, AnimInfoHas1000PairsOfIntervals) {
    const auto& a = File("animinfo.mul");
    // 1000 entries of two bytes each give 2000 bytes.
    ASSERT_EQ(a.size(), 2000u);
    // The entry for body 400 is the byte pair at 800 and 801.
    EXPECT_EQ(a[2 * 400], 4);
    EXPECT_EQ(a[2 * 400 + 1], 2);
}

TEST(DatagenAnimations, AnimDataEntriesStepThroughTheirFrames) {
    const auto& d = File("animdata.mul");
    // Entries come in blocks of 8, each block a 4-byte header followed by 8 entries of 68 bytes.
    ASSERT_EQ(d.size() % (4 + 8 * 68), 0u);
    const struct {
        int id, frames;
    } cases[] = {{datagen::kItemFire, datagen::kFireFrames},
                 {datagen::kItemExplosion, datagen::kExplosionFrames},
                 {datagen::kItemFireball, datagen::kFireballFrames},
                 {datagen::kItemMobileExplosion, datagen::kMobileExplosionFrames}};
    for (const auto& c : cases) {
        // Id 10 falls in block 1 at 548 bytes, plus 4 for the header and 2 × 68 for its place in
        // the block: 688.
        size_t e = static_cast<size_t>(c.id / 8) * (4 + 8 * 68) + 4 + (c.id % 8) * 68;
        ASSERT_LE(e + 68, d.size()) << c.id;
        // The first bytes of an entry are signed frame steps; here frame f holds f.
        for (int f = 0; f < c.frames; ++f) EXPECT_EQ(static_cast<int8_t>(d[e + f]), f) << c.id;
        EXPECT_EQ(d[e + 65], c.frames) << c.id;  // frame count
        EXPECT_GT(d[e + 66], 0) << c.id;         // interval
        // Every frame has its own art.
        for (int f = 0; f < c.frames; ++f)
            EXPECT_GE(Index(File("artidx.mul"), 0x4000 + c.id + f).offset, 0) << c.id << " " << f;
    }
}

TEST(DatagenAnimations, RemappingFilesParseLineByLine) {
    // A line is an id, a braced list of zero or more comma-separated integers, a final integer,
    // and an optional # comment; whitespace is allowed between the parts.
    const std::regex entry(R"(\s*-?\d+\s*\{\s*(-?\d+\s*(,\s*-?\d+\s*)*)?\}\s*-?\d+\s*(#.*)?)");
    for (const char* name : {"sound.def", "music.def", "anim1.def", "anim2.def", "anim3.def", "anim4.def",
                             "art.def", "body.def", "corpse.def"}) {
        const auto& b = File(name);
        std::istringstream in(std::string(b.begin(), b.end()));
        std::string line;
        while (std::getline(in, line)) {
            // Blank lines and lines whose first non-blank character is # are skipped.
            size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos || line[first] == '#') continue;
            EXPECT_TRUE(std::regex_match(line, entry)) << name << ": " << line;
            // Every checked line also has to stay under 254 characters.
            EXPECT_LT(line.size(), 254u);
        }
    }
}

TEST(DatagenMultis, HouseEntriesAreTwelveBytesWithTheObjectFirst) {
    std::vector<uint8_t> house = Record("multi.idx", "multi.mul", 0);
    ASSERT_EQ(house.size() % 12, 0u);
    ASSERT_GT(house.size(), 12u * 20);
    EXPECT_EQ(U16(house, 0), datagen::kItemFloor);
    int hidden = 0, doors = 0;
    for (size_t p = 0; p < house.size(); p += 12) {
        // The 32-bit word at +8 of each entry is a flag; any entry whose value differs from 1
        // counts as hidden.
        uint32_t flags = U32(house, p + 8);
        hidden += flags != 1;
        doors += U16(house, p) == datagen::kItemDoor;
    }
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(doors, 1);
    // Record 1 holds a single 12-byte entry.
    EXPECT_EQ(Record("multi.idx", "multi.mul", 1).size(), 12u);
    std::vector<uint8_t> fence = Record("multi.idx", "multi.mul", 2);
    // The signed 16-bit field at offset 2 of the fence's last entry is 9.
    EXPECT_EQ(static_cast<int16_t>(U16(fence, fence.size() - 12 + 2)), 9);
}

TEST(DatagenSkills, FortyNineRecordsOfFlagAndName) {
    for (int i = 0; i < 49; ++i) {
        // Each skill record is one flag byte (0 or 1) followed by up to 79 printable name bytes.
        std::vector<uint8_t> r = Record("skills.idx", "skills.mul", i);
        ASSERT_GE(r.size(), 2u) << i;
        EXPECT_LE(r[0], 1);
        EXPECT_LE(r.size() - 1, 79u);
        for (size_t k = 1; k < r.size(); ++k) EXPECT_GE(r[k], 32) << i;
    }
    std::vector<uint8_t> first = Record("skills.idx", "skills.mul", 0);
    EXPECT_EQ(std::string(first.begin() + 1, first.end()), "Alchemy");
    // The index holds one 12-byte record for each of the 49 skills.
    EXPECT_EQ(File("skills.idx").size(), 49u * 12);
}

}  // namespace

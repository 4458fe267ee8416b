// The drawing data a stretched land tile works out when it is made: the shading level of each
// corner from the ground around it (values worked out by hand from the normals), the split
// along the flatter diagonal with the highest corner of each triangle, and the back-facing
// flag.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "world/DrawItem.h"

namespace {

using Cells = int8_t[3][3][4];

// Every one of the nine cells with the same corner heights.
void Fill(Cells& cells, std::array<int8_t, 4> corners) {
    for (auto& row : cells)
        for (auto& cell : row)
            for (int k = 0; k < 4; ++k) cell[k] = corners[size_t(k)];
}

std::array<int32_t, 4> Levels(const Cells& cells) {
    std::array<int32_t, 4> out{};
    CStretchedLandTile::ComputeLevels(cells, out.data());
    return out;
}

TEST(StretchedLandLevels, LevelGroundIsLevelFive) {
    // Normal (0, 0, 968) -> (0, 0, 256); 23 x 256 / 1000 = 5.
    Cells cells;
    Fill(cells, {7, 7, 7, 7});
    EXPECT_EQ(Levels(cells), (std::array<int32_t, 4>{5, 5, 5, 5}));
}

// A slope with the left corner 2 above the right one in every cell: normal (176, 0, 968),
// length sqrt(968000) = 983.87, so (45.79 -> 45, 0, 251.87 -> 251) and level
// (4500 + 5773) / 1000 = 10: facing screen-right, darker. The opposite slope gives -45 (cut
// toward zero) and (-4500 + 5773) / 1000 = 1. The same slopes along screen-y: facing the
// bottom (top corner higher) (-1350 + 5773) / 1000 = 4, facing the top (1350 + 5773) / 1000 = 7.
TEST(StretchedLandLevels, SlopesFacingLeftOrDownAreBrighter) {
    Cells cells;
    Fill(cells, {5, 4, 5, 6});
    EXPECT_EQ(Levels(cells), (std::array<int32_t, 4>{10, 10, 10, 10}));
    Fill(cells, {5, 6, 5, 4});
    EXPECT_EQ(Levels(cells), (std::array<int32_t, 4>{1, 1, 1, 1}));
    Fill(cells, {6, 5, 4, 5});
    EXPECT_EQ(Levels(cells), (std::array<int32_t, 4>{4, 4, 4, 4}));
    Fill(cells, {4, 5, 6, 5});
    EXPECT_EQ(Levels(cells), (std::array<int32_t, 4>{7, 7, 7, 7}));
}

// Steep slopes leave the 0-15 range: a left corner 20 below the right one gives normal
// (-1760, 0, 968) -> (-224, 0, 123) and (-22400 + 2829) / 1000 = -19 -> 0; the opposite
// slope 25 -> 15.
TEST(StretchedLandLevels, LevelsStayInsideZeroToFifteen) {
    Cells cells;
    Fill(cells, {0, 20, 0, 0});
    for (auto& row : cells)
        for (auto& cell : row) cell[3] = 0, cell[1] = 20;
    EXPECT_EQ(Levels(cells), (std::array<int32_t, 4>{0, 0, 0, 0}));
    for (auto& row : cells)
        for (auto& cell : row) cell[3] = 20, cell[1] = 0;
    EXPECT_EQ(Levels(cells), (std::array<int32_t, 4>{15, 15, 15, 15}));
}

// Each corner averages the four cells that share it: a slope in cell (x + 1, y + 1) alone
// reaches only corner 2: one cell of (704, 0, 968) among three of (0, 0, 968) sums to
// (704, 0, 3872), shifted right by 2 (176, 0, 968): the slope above, level 10.
TEST(StretchedLandLevels, EachCornerSeesTheFourCellsAroundIt) {
    Cells cells;
    Fill(cells, {0, 0, 0, 0});
    int8_t* c = cells[2][2];
    c[1] = 0, c[3] = 8;
    EXPECT_EQ(Levels(cells), (std::array<int32_t, 4>{5, 5, 10, 5}));
    Fill(cells, {0, 0, 0, 0});
    cells[0][0][1] = 0, cells[0][0][3] = 8;  // cell (x - 1, y - 1): corner 0 only
    EXPECT_EQ(Levels(cells), (std::array<int32_t, 4>{10, 5, 5, 5}));
}

struct SplitCase {
    std::array<int8_t, 4> corners;
    uint8_t first[3], second[3];
    int highest[2];
};

TEST(StretchedLandSplit, TheFlatterDiagonalSplitsAndTheEarlierCornerWinsTies) {
    const SplitCase cases[] = {
        {{3, 5, 3, 5}, {0, 1, 2}, {2, 3, 0}, {1, 3}},  // tie 0 <= 0: along 0-2
        {{0, 1, 5, 1}, {0, 1, 3}, {1, 2, 3}, {1, 2}},  // |0 - 5| > |1 - 1|: along 1-3
        {{4, 4, 4, 4}, {0, 1, 2}, {2, 3, 0}, {0, 2}},  // all equal: the first candidates stay
        {{1, 9, 3, 5}, {0, 1, 2}, {2, 3, 0}, {1, 3}},  // 2 <= 4: along 0-2
        {{2, 0, 6, 3}, {0, 1, 3}, {1, 2, 3}, {3, 2}},  // 1-3: first 0, then 3 (3 > 2)
    };
    for (const SplitCase& k : cases) {
        CStretchedLandTile t(3, 50, 60, k.corners.data());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(t.triangles[0][i], k.first[i]);
            EXPECT_EQ(t.triangles[1][i], k.second[i]);
        }
        EXPECT_EQ(t.highest[0], k.highest[0]) << int(k.corners[0]) << int(k.corners[1]) << int(k.corners[2]);
        EXPECT_EQ(t.highest[1], k.highest[1]) << int(k.corners[0]) << int(k.corners[1]) << int(k.corners[2]);
    }
}

TEST(StretchedLandSplit, ABottomCornerElevenAboveTheTopOneFacesAway) {
    const int8_t away[4] = {0, 3, 11, 3}, toward[4] = {0, 3, 10, 3}, low[4] = {-5, 0, 6, 0};
    CStretchedLandTile a(3, 1, 1, away), b(3, 1, 1, toward), c(3, 1, 1, low);
    EXPECT_TRUE(a.backFacing);
    EXPECT_FALSE(b.backFacing);
    EXPECT_TRUE(c.backFacing);
    EXPECT_EQ(a.z, (0 + 3 + 11 + 3) >> 2);
}

}  // namespace

namespace {

// The map manager hands over the 4 x 4 points around the cell it has already read: a cell
// whose own point lies off the map counts all its corners as 0, a point off the map as
// height 0. Here the column x - 1 is off the map.
TEST(StretchedLandLevels, ThePointsAroundTheCellGiveTheSameCellsAsTheMap) {
    const int8_t area[4][4] = {{0, 3, 6, 2}, {0, 9, 20, 4}, {0, 5, 12, 7}, {0, 1, 2, 8}};
    const uint16_t inside = 0xEEEE;  // bits 4 j + i for i = 1..3
    Cells cells;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const bool on = i > 0;
            cells[j][i][0] = on ? area[j][i] : 0;
            cells[j][i][1] = on ? area[j][i + 1] : 0;
            cells[j][i][2] = on ? area[j + 1][i + 1] : 0;
            cells[j][i][3] = on ? area[j + 1][i] : 0;
        }
    const std::array<int32_t, 4> want = Levels(cells);
    const int8_t corners[4] = {9, 20, 12, 5};
    CStretchedLandTile t(3, 10, 10, corners, area, inside);
    EXPECT_EQ((std::array<int32_t, 4>{t.levels[0], t.levels[1], t.levels[2], t.levels[3]}), want);
    EXPECT_NE(want, (std::array<int32_t, 4>{5, 5, 5, 5}));
}

}  // namespace

namespace {

// A tile made from the map manager's area of 4 x 4 points gets the levels of its nine cells
// built from those points (a cell off the map all 0), over many areas, edges of the map
// included.
TEST(StretchedLandLevels, TheAreaGivesTheLevelsOfItsNineCells) {
    uint32_t seed = 99;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return int(seed >> 10);
    };
    for (int n = 0; n < 2000; ++n) {
        int8_t area[4][4];
        const int spread = n % 4 == 3 ? 120 : 12;  // gentle ground and cliffs
        for (auto& row : area)
            for (int8_t& p : row) p = int8_t(next() % (2 * spread + 1) - spread);
        const uint16_t inside = n % 3 == 0 ? 0xFFFF : uint16_t(next());
        Cells cells;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const bool on = inside & (1u << (4 * j + i));
                cells[j][i][0] = on ? area[j][i] : 0;
                cells[j][i][1] = on ? area[j][i + 1] : 0;
                cells[j][i][2] = on ? area[j + 1][i + 1] : 0;
                cells[j][i][3] = on ? area[j + 1][i] : 0;
            }
        const int8_t corners[4] = {area[1][1], area[1][2], area[2][2], area[2][1]};
        CStretchedLandTile tile(3, 100, 100, corners, area, inside);
        EXPECT_EQ((std::array<int32_t, 4>{tile.levels[0], tile.levels[1], tile.levels[2], tile.levels[3]}),
                  Levels(cells))
            << "area " << n;
    }
}

}  // namespace

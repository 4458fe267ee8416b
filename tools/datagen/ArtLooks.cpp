// Procedural pictures of the world's land tiles, items and textures.
#include "ArtLooks.h"

#include <algorithm>
#include <cstdlib>

namespace datagen {

namespace {

// Each look starts from a base colour per channel and adds the noise value n, or half of it, so
// neighbouring pixels vary. The seed argument lets callers draw the same look with different
// noise, and any look without a case falls back to a near-black pixel.
uint16_t GroundColour(Look look, int x, int y, int seed) {
    int n = Noise(x, y, seed, 6);
    switch (look) {
    case Look::Grass: return Rgb(4 + n / 2, 14 + n, 4);
    case Look::Dirt: return Rgb(16 + n, 11 + n / 2, 6);
    case Look::Rock: return Rgb(14 + n, 14 + n, 13 + n);
    case Look::Water: return Rgb(2, 6 + n / 2, 18 + n);
    // Each 6-column strip of stones has its horizontal joints raised by 3 rows per strip. At x = 7
    // (strip 1), joints fall where y + 3 is a multiple of 6 (y = 3, 9, ...), half a stone off from
    // strip 0.
    case Look::Road: {
        // Cobbles: a 6-pixel grid of grey stones with dark joints.
        bool joint = (x % 6 == 0) || ((y + (x / 6) * 3) % 6 == 0);
        return joint ? Rgb(8, 8, 8) : Rgb(17 + n / 2, 17 + n / 2, 16);
    }
    default: return Rgb(1, 1, 1);
    }
}

// Brick courses on a wall face: mortar lines every 6 rows and staggered every 10 columns.
uint16_t Brick(int x, int y) {
    // Odd courses are shifted by 5 columns. At y = 8 (course 1) vertical mortar falls at x = 5,
    // 15, 25 instead of 0, 10, 20.
    if (y % 6 == 0 || (x + (y / 6 % 2) * 5) % 10 == 0) return Rgb(20, 20, 18);
    // Noise takes x / 10 and y / 6 rather than the pixel, so the shade changes only every 10
    // columns and 6 rows instead of per pixel.
    return Rgb(15 + Noise(x / 10, y / 6, 9, 4), 14, 12);
}

// A wall face running diagonally: down-right when south is set, up-right otherwise.
Canvas Wall(bool south, bool door, bool open) {
    Canvas c(44, 100);
    for (int x = 0; x < 22; ++x) {
        int col = south ? x : 21 - x;
        // The bottom edge drops half a pixel per column: col 0 ends at row 89 and col 21 at row
        // 99, the last canvas row. Top is always 80 above it, so every column spans 81 rows.
        int bottom = 99 - 11 + col / 2 + 1;
        int top = bottom - 80;
        for (int y = top; y <= bottom; ++y) {
            // The south face fills canvas columns 0-21 and the other face columns 22-43; x stays
            // the local column for both.
            int fx = south ? x : 22 + x;
            // Subtracting x / 2 shears the brick courses by half a pixel per column.
            uint16_t p = Brick(x, y - x / 2);
            // The door covers local columns 4-18 below the top 15 rows of the face. An open door
            // leaves those pixels unset, including any edge colour.
            if (door && x > 3 && x < 19 && y > top + 14) {
                if (open) continue;
                p = (x % 5 == 0) ? Rgb(8, 5, 2) : Rgb(17, 10, 4);
                if (x == 15 && y == top + 45) p = Rgb(28, 26, 6);  // handle
            }
            // Local column 0 and the top row get a lighter edge colour that outlines the face.
            c.Set(fx, y, x == 0 || y == top ? Rgb(22, 22, 20) : p);
        }
    }
    return c;
}

Canvas Flat(uint16_t base, bool boards, int height) {
    // Only the top 44 rows are painted; height adds blank rows beneath the diamond, which the roof
    // uses for 12 extra rows.
    Canvas c(44, 44 + height);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x) {
            // Inside the cell's diamond (corners at mid-edges of the 44 x 44 box).
            if (std::abs(2 * x - 43) + std::abs(2 * y - 43) > 44) continue;
            uint16_t p = base;
            if (boards && (x + y) % 8 == 0) p = Shade(base, 2, 3);
            c.Set(x, y, p);
        }
    return c;
}

Canvas Tree(bool foliage) {
    Canvas c(80, 120);
    if (!foliage) {
        // Without foliage only the trunk is drawn: a 10-wide column from row 60 to 117 with darker
        // bark marks every 5 rows.
        c.Fill(35, 60, 10, 58, Rgb(12, 7, 3));
        for (int y = 60; y < 118; y += 5) c.Fill(36 + y % 3, y, 2, 3, Rgb(7, 4, 2));
        return c;
    }
    for (int i = 0; i < 9; ++i) {
        // Nine discs of radius 14, placed by Noise around (22, 14), form the crown; i % 4 varies
        // their green.
        int cx = 22 + Noise(i, 1, 3, 36), cy = 14 + Noise(i, 2, 3, 50);
        c.Disc(cx, cy, 14, Rgb(3, 12 + i % 4, 3));
    }
    // A second pass lightens only pixels already painted (Get nonzero) wherever Noise gives 0,
    // speckling the crown.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (c.Get(x, y) && Noise(x, y, 4, 7) == 0) c.Set(x, y, Rgb(8, 20, 6));
    return c;
}

// Draws onto a copy of the canvas and returns it. Rows go upward from baseY, and the half width
// shrinks from size / 3 to 0 plus noise. With size 18, row 0 has half 6 and row 15 has half 1. Odd
// frames lean the flame right by y / 6 / 2 and even frames lean it left, so the frames alternate.
Canvas Flame(Canvas c, int cx, int baseY, int size, int frame) {
    for (int y = 0; y < size; ++y) {
        int half = (size - y) / 3 + Noise(y, frame, 5, 2);
        for (int x = -half; x <= half; ++x)
            c.Set(cx + x + (frame % 2 ? y / 6 : -y / 6) / 2, baseY - y,
                  std::abs(x) < half / 2 ? Rgb(31, 28, 10) : Rgb(31, 14, 2));
    }
    return c;
}

// A garment laid flat, in grey so that hues recolour it.
Canvas Garment(Look look) {
    Canvas c(40, 40);
    switch (look) {
    case Look::Shirt:
        c.Fill(10, 6, 20, 28, Grey(20));
        c.Fill(2, 6, 8, 12, Grey(18));
        c.Fill(30, 6, 8, 12, Grey(18));
        c.Fill(16, 6, 8, 3, Grey(8));
        break;
    case Look::Pants:
        c.Fill(10, 4, 20, 8, Grey(16));
        c.Fill(10, 12, 8, 26, Grey(18));
        c.Fill(22, 12, 8, 26, Grey(18));
        break;
    case Look::Shoes:
        c.Fill(6, 22, 12, 10, Rgb(10, 6, 3));
        c.Fill(22, 22, 12, 10, Rgb(10, 6, 3));
        break;
    case Look::Hair:
        c.Disc(20, 20, 14, Rgb(14, 9, 4));
        // The smaller lower disc overwrites the lower part of the first with 0, leaving a cap
        // shape.
        c.Disc(20, 26, 9, 0);
        break;
    default:  // robe
        // Row y starts at 14 - y / 4 and is 12 + y / 2 wide, so every row centres on column 20.
        // Row 2 spans 14-26 and row 37 spans 5-34, widening and brightening downward.
        for (int y = 2; y < 38; ++y) c.Fill(20 - 6 - y / 4, y, 12 + y / 2, 1, Grey(12 + y / 3));
        c.Fill(19, 4, 2, 30, Grey(6));
        break;
    }
    return c;
}

}  // namespace

// The seed is the look's own value, while textures use 100 plus it, so a land tile and a texture
// of the same look get different noise.
Canvas DrawLandLook(Look look) {
    Canvas c(44, 44);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x) c.Set(x, y, GroundColour(look, x, y, static_cast<int>(look)));
    return c;
}

Canvas DrawTextureLook(Look look, int side) {
    Canvas c(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) c.Set(x, y, GroundColour(look, x, y, 100 + static_cast<int>(look)));
    return c;
}

// kind = n % 23, and the second set (n of 23 or more) differs only by a warm fill. Kinds 0-7 are
// long arrows, 8-15 short arrows, 19 a target and 20 an hourglass. Kinds 16-18, 21 and 22 all take
// the final pointer branch.
Canvas DrawCursor(int n) {
    // Arrows for the eight walking directions (twice), then pointer, target and wait shapes.
    Canvas c(32, 32);
    int kind = n % 23;
    uint16_t fill = n < 23 ? Grey(26) : Rgb(30, 28, 20);
    uint16_t edge = Rgb(1, 1, 1);
    int hx = 1, hy = 1;
    if (kind < 16) {
        static const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
        int d = kind % 8, len = kind < 8 ? 14 : 10;
        int tipX = 16 + dx[d] * len, tipY = 16 + dy[d] * len;
        // Five lines start at points offset across the direction (-dy, dx) by -2..2 and all meet
        // at the tip, forming a wedge. For d = 2, kind 2, they run from (16, 14..18) to (30, 16).
        for (int w = -2; w <= 2; ++w) c.Line(16 - dy[d] * w, 16 + dx[d] * w, tipX, tipY, fill);
        c.Disc(tipX, tipY, 2, edge);
        // The clamp keeps the hot spot within 1-30, off the row and column that carry the marks.
        hx = std::clamp(tipX, 1, 30);
        hy = std::clamp(tipY, 1, 30);
    } else if (kind == 19) {
        c.Frame(8, 8, 17, 17, fill);
        c.Fill(16, 2, 1, 29, edge);
        c.Fill(2, 16, 29, 1, edge);
        hx = hy = 16;
    } else if (kind == 20) {
        c.Fill(10, 4, 13, 3, edge);
        c.Fill(10, 25, 13, 3, edge);
        // Row width is |16 - y| + 1, centred on column 16. Row 7 spans 12-21 and row 16 is a
        // single pixel, giving the waist.
        for (int y = 7; y < 25; ++y) c.Fill(16 - std::abs(16 - y) / 2, y, std::abs(16 - y) + 1, 1, fill);
        hx = hy = 16;
    } else {
        // Row y is min(y, 22 - y / 2) wide from column 1: row 1 is 1 pixel, row 14 is 14 and row
        // 21 is 12. The hot spot stays at (1, 1).
        for (int y = 1; y < 22; ++y) c.Fill(1, y, std::min(y, 22 - y / 2), 1, fill);
        c.Line(1, 1, 1, 21, edge);
        c.Line(1, 1, 15, 15, edge);
    }
    // Hot-spot marks: the column in the top row and the row in the left column.
    c.Set(hx, 0, 0x03E0);
    c.Set(0, hy, 0x03E0);
    return c;
}

Canvas DrawItemLook(const ItemTile& tile, int variant) {
    switch (tile.look) {
    case Look::WallSouth: return Wall(true, false, false);
    case Look::WallEast: return Wall(false, false, false);
    case Look::WallPost: {
        Canvas c(16, 96);
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 16; ++x) c.Set(x, y, Brick(x, y));
        c.Frame(0, 0, 16, 96, Rgb(22, 22, 20));
        return c;
    }
    case Look::DoorClosed: return Wall(true, true, false);
    case Look::DoorOpen: return Wall(true, true, true);
    case Look::Floor: return Flat(Rgb(18, 11, 5), true, 0);
    case Look::Roof: {
        // The roof is a plain diamond with 12 extra rows; every fourth row inside the diamond is
        // darkened into stripes.
        Canvas c = Flat(Rgb(20, 6, 4), false, 12);
        for (int y = 0; y < 44; y += 4)
            for (int x = 0; x < 44; ++x)
                if (c.Get(x, y)) c.Set(x, y, Rgb(12, 3, 2));
        return c;
    }
    case Look::Stairs: {
        Canvas c(44, 64);
        // Each step sits 10 rows higher, and its left edge moves 4 columns right while the right
        // edge stays at column 40. Step 0 covers rows 44-53 and step 3 rows 14-23, each a 4-row
        // tread over a 6-row riser.
        for (int step = 0; step < 4; ++step) {
            int top = 44 - step * 10;
            c.Fill(4 + step * 4, top, 36 - step * 4, 4, Rgb(20, 20, 19));
            c.Fill(4 + step * 4, top + 4, 36 - step * 4, 6, Rgb(12, 12, 11));
        }
        return c;
    }
    case Look::Trunk: return Tree(false);
    case Look::Foliage: return Tree(true);
    case Look::LampPost: {
        Canvas c(24, 96);
        c.Fill(10, 20, 4, 74, Rgb(6, 6, 7));
        c.Fill(6, 92, 12, 4, Rgb(6, 6, 7));
        c.Fill(4, 4, 16, 16, Rgb(6, 6, 7));
        c.Fill(6, 6, 12, 12, Rgb(31, 29, 16));
        return c;
    }
    case Look::WallTorch: {
        Canvas c(20, 44);
        c.Fill(8, 20, 4, 22, Rgb(12, 7, 3));
        return Flame(c, 10, 20, 18, variant);
    }
    case Look::Torch: {
        Canvas c(20, 40);
        c.Fill(9, 16, 3, 22, Rgb(12, 7, 3));
        return Flame(c, 10, 16, 14, 0);
    }
    case Look::Fire: {
        Canvas c(44, 60);
        for (int i = 0; i < 5; ++i) c.Line(6 + i * 7, 58, 38 - i * 6, 50, Rgb(10, 6, 2));
        return Flame(c, 22, 52, 40, variant);
    }
    case Look::Explosion: {
        // A ball of fire that grows and fades over the nine frames.
        Canvas c(64, 64);
        // The radius grows 3 per frame, up to 30 at variant 8, which still fits the 64-pixel
        // canvas around (32, 32).
        int r = 6 + variant * 3;
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x) {
                int d2 = x * x + y * y;
                // The threshold variant - 3 rises with the frame, so later frames drop more
                // pixels.
                if (d2 > r * r || Noise(x, y, variant, 9) < variant - 3) continue;
                // Heat falls with the squared distance and the frame. At variant 0 the centre
                // (heat 31) gives Rgb(31, 27, 11) and the rim (heat 11) gives Rgb(31, 7, 0).
                int heat = 31 - 20 * d2 / (r * r) - variant;
                c.Set(32 + x, 32 + y, Rgb(31, std::max(4, heat - 4), std::max(0, heat - 20)));
            }
        return c;
    }
    case Look::Fireball: {
        Canvas c(32, 32);
        c.Disc(16, 16, 7, Rgb(31, 16, 2));
        c.Disc(16 + (variant % 2), 16, 4, Rgb(31, 28, 12));
        for (int i = 0; i < 5; ++i) c.Set(6 - i + variant, 16 + (i + variant) % 3 - 1, Rgb(31, 10, 0));
        return c;
    }
    case Look::Coins: {
        // Variant 0 is a row of coins; 1 adds a second row behind it, 2 a third (a pile).
        Canvas c(24, 16 + 4 * variant);
        // Rows are drawn from back to front so nearer coins cover farther ones. Row r has 5 - r
        // coins, sits 2 columns right and 4 rows up per row, and alternate coins are raised 2.
        // With variant 2, the back row of 3 coins centres near row 10 and the front row of 5 near
        // row 18.
        for (int row = variant; row >= 0; --row)
            for (int i = 0; i < 5 - row; ++i)
                c.Disc(6 + i * 3 + row * 2, 10 + 4 * variant - row * 4 - i % 2 * 2, 4, Rgb(30 - row * 2, 24 - row * 2, 4));
        return c;
    }
    case Look::Backpack:
    case Look::Bag: {
        Canvas c(30, 30);
        c.Disc(15, 18, 11, Rgb(16, 10, 5));
        c.Fill(11, 3, 8, 6, Rgb(12, 7, 3));
        c.Line(6, 14, 24, 14, Rgb(8, 5, 2));
        return c;
    }
    case Look::Shirt:
    case Look::Pants:
    case Look::Shoes:
    case Look::Hair:
    case Look::Robe: return Garment(tile.look);
    case Look::Sword: {
        Canvas c(40, 40);
        c.Line(6, 34, 32, 8, Rgb(26, 26, 28));
        c.Line(7, 34, 33, 8, Rgb(20, 20, 22));
        c.Line(4, 28, 12, 36, Rgb(24, 20, 4));
        return c;
    }
    case Look::Statuette: {
        Canvas c(40, 40);
        c.Fill(6, 14, 24, 10, Rgb(16, 10, 5));
        c.Fill(26, 6, 8, 12, Rgb(16, 10, 5));
        for (int i = 0; i < 4; ++i) c.Fill(8 + i * 6, 24, 3, 12, Rgb(12, 7, 3));
        return c;
    }
    case Look::Sign: {
        Canvas c(30, 48);
        c.Fill(13, 20, 4, 28, Rgb(12, 7, 3));
        c.Fill(2, 4, 26, 16, variant ? Rgb(6, 10, 24) : Rgb(20, 13, 6));
        c.Frame(2, 4, 26, 16, Rgb(8, 5, 2));
        return c;
    }
    // The tile id relative to kItemCursorFirst gives the cursor number.
    case Look::Cursor: return DrawCursor(tile.id - kItemCursorFirst);
    default: {
        Canvas c(4, 4);
        c.Fill(0, 0, 4, 4, Grey(16));
        return c;
    }
    }
}

}  // namespace datagen

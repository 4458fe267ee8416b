// Writes gump art ("gumpidx.mul"/"gumpart.mul"): every window image the client opens by number.
#include "ByteWriter.h"
#include "DataSet.h"
#include "Images.h"
#include "Shared.h"
#include "World.h"

#include <algorithm>
#include <cstdlib>

namespace datagen {

namespace {

// Room for 65536 records, one per 16-bit gump id; every id put below, including the 50000 and
// 60000 ranges and kHiddenGump, goes into a writer of this size.
constexpr int kGumpRecords = 0x10000;

// Each style picks one case in Draw; Check/CheckSet, Radio/RadioSet, ArrowUp/ArrowDown and
// Field/FieldFocused share a case and differ only in one detail.
enum class Style {
    Panel, Parchment, Button, ButtonDown, ButtonLit, Check, CheckSet, Radio, RadioSet, Swatch,
    Track, Thumb, ArrowUp, ArrowDown, Bar, Fill, FillBlue, FillGreen, FillYellow, Figure, Worn,
    Piece, Strip, Drop, Flake, Flash, Board, Backpack, Icon, Field, FieldFocused,
};

// An inclusive id range, first to last, drawn with one style and size; each id in the range gets
// its own record. Piece specs give 0 x 0 because Draw replaces the size through PieceSize.
struct GumpSpec {
    int first, last, width, height;
    Style style;
};

// Windows and widgets, by the numbers under which the client asks for them.
const GumpSpec kGumps[] = {
    {9, 9, 160, 140, Style::Panel}, {10, 11, 262, 324, Style::Parchment},
    // Bodies 400-403 as gump art body - 388 (the ghosts share the living figures).
    {12, 15, 180, 240, Style::Figure}, {31, 31, 16, 16, Style::Thumb},
    {40, 40, 120, 10, Style::Bar}, {41, 41, 110, 6, Style::Fill},
    // The vendor window (buy and sell).
    {48, 48, 420, 330, Style::Panel},
    {60, 60, 230, 204, Style::Backpack}, {61, 68, 180, 150, Style::Panel},
    {69, 70, 32, 32, Style::Icon}, {72, 79, 180, 150, Style::Panel},
    {80, 80, 40, 40, Style::Backpack}, {202, 203, 25, 480, Style::Strip},
    {208, 208, 20, 20, Style::Radio}, {209, 209, 20, 20, Style::RadioSet},
    {210, 210, 20, 20, Style::Check}, {211, 211, 20, 20, Style::CheckSet},
    {212, 212, 20, 20, Style::Swatch}, {213, 215, 30, 12, Style::Track},
    {216, 216, 12, 16, Style::Thumb}, {217, 237, 46, 64, Style::Button},
    {238, 238, 80, 24, Style::ButtonLit}, {239, 239, 80, 24, Style::Button},
    {240, 240, 80, 24, Style::ButtonDown}, {241, 241, 80, 24, Style::ButtonDown},
    {242, 242, 80, 24, Style::ButtonLit}, {243, 243, 80, 24, Style::Button},
    {244, 244, 80, 24, Style::ButtonDown}, {245, 245, 80, 24, Style::ButtonLit},
    {246, 246, 80, 24, Style::Button}, {247, 247, 80, 24, Style::ButtonLit},
    {248, 248, 80, 24, Style::ButtonDown}, {249, 249, 80, 24, Style::Button},
    {250, 250, 16, 16, Style::ArrowUp}, {251, 251, 16, 16, Style::ArrowUp},
    {252, 252, 16, 16, Style::ArrowDown}, {253, 253, 16, 16, Style::ArrowDown},
    {254, 254, 16, 16, Style::Thumb}, {255, 257, 16, 40, Style::Track},
    {500, 501, 300, 200, Style::Parchment}, {510, 510, 380, 240, Style::Parchment}, {2000, 2001, 262, 324, Style::Parchment},
    {2002, 2002, 20, 20, Style::Icon}, {2003, 2020, 60, 20, Style::Button},
    {2021, 2026, 60, 20, Style::Button}, {2027, 2029, 60, 20, Style::Button},
    {2031, 2033, 60, 20, Style::Button}, {2055, 2055, 150, 60, Style::Panel},
    {2030, 2030, 60, 20, Style::Button}, {2050, 2050, 256, 160, Style::Panel},
    {2051, 2052, 150, 60, Style::Panel}, {2053, 2053, 109, 11, Style::Bar},
    {2054, 2054, 109, 11, Style::FillBlue}, {2056, 2056, 109, 11, Style::FillGreen},
    {2057, 2057, 109, 11, Style::FillYellow}, {2080, 2080, 270, 40, Style::Parchment},
    {2081, 2082, 262, 70, Style::Parchment}, {2083, 2083, 262, 40, Style::Parchment},
    {2084, 2084, 16, 16, Style::ArrowUp}, {2085, 2085, 16, 16, Style::ArrowDown},
    {2086, 2087, 12, 12, Style::ArrowDown}, {2088, 2089, 14, 16, Style::Thumb},
    {2090, 2091, 160, 4, Style::Bar}, {2097, 2099, 16, 16, Style::Button},
    {2103, 2103, 12, 12, Style::Radio}, {2106, 2106, 60, 20, Style::Button},
    {2092, 2092, 20, 20, Style::CheckSet}, {2093, 2093, 40, 20, Style::Button},
    {2094, 2094, 40, 12, Style::Button}, {2095, 2095, 40, 12, Style::ButtonLit},
    {2096, 2096, 60, 40, Style::Parchment}, {2100, 2102, 40, 16, Style::Button},
    {2104, 2104, 30, 30, Style::Icon}, {2105, 2105, 60, 40, Style::Parchment},
    {2330, 2330, 282, 210, Style::Board}, {2360, 2362, 14, 14, Style::Radio},
    // The second game board and its pieces (items 13700 and up are drawn as gump art - 11369).
    {2350, 2350, 282, 210, Style::Board}, {2331, 2345, 20, 20, Style::Icon},
    // Text field backgrounds, stretched to each field: at rest and with the keyboard focus.
    {2443, 2443, 200, 22, Style::Field}, {2444, 2444, 200, 22, Style::FieldFocused},
    {2600, 2608, 0, 0, Style::Piece}, {2700, 2700, 64, 8, Style::Strip},
    {2701, 2701, 8, 64, Style::Strip}, {3000, 3008, 0, 0, Style::Piece},
    {4000, 4001, 30, 30, Style::Icon}, {4005, 4020, 30, 22, Style::Button},
    {5000, 5001, 100, 40, Style::Panel}, {5010, 5010, 100, 40, Style::Panel},
    {5021, 5021, 200, 200, Style::Parchment},
    {6000, 6000, 2, 8, Style::Drop}, {6001, 6001, 5, 5, Style::Flake},
    {9200, 9208, 0, 0, Style::Piece}, {9350, 9350, 100, 24, Style::Bar},
    {20000, 20009, 40, 80, Style::Flash},
    {50000 + kAnimShirt, 50000 + kAnimSword, 180, 240, Style::Worn},
    {60000 + kAnimShirt, 60000 + kAnimSword, 180, 240, Style::Worn},
    {50987, 50987, 180, 240, Style::Figure},
};

// Nine-piece resizable backgrounds: corners 16 x 16, edges and centre 32 wide/high.
void PieceSize(int k, int& w, int& h) {
    // k runs 0-8 row by row over a 3 x 3 grid: k 0 is a 16 x 16 corner, k 1 a 32 x 16 top edge, k
    // 4 the 32 x 32 centre.
    int col = k % 3, row = k / 3;
    w = col == 1 ? 32 : 16;
    h = row == 1 ? 32 : 16;
}

// Coarse mottling (4 x 2 pixel cells) keeps the runs long and the records small.
uint16_t Stone(int x, int y) { int n = Noise(x / 4, y / 2, 21, 3); return Rgb(11 + n, 11 + n, 12); }
// Only the red channel varies, by the noise value over 6 x 2 pixel cells; green and blue stay
// fixed.
uint16_t Paper(int x, int y) { return Rgb(27 + Noise(x / 6, y / 2, 22, 3), 24, 17); }

// Fills the face, then draws a one-pixel border with top and left in hi and bottom and right in
// lo. Because lo is drawn last, the top-right and bottom-left corner pixels end up lo. Passing
// down swaps the two edge colours so the face looks pressed in.
void Bevel(Canvas& c, uint16_t face, bool down) {
    c.Fill(0, 0, c.width, c.height, face);
    uint16_t hi = down ? Shade(face, 1, 2) : Rgb(29, 29, 28);
    uint16_t lo = down ? Rgb(29, 29, 28) : Shade(face, 1, 2);
    c.Fill(0, 0, c.width, 1, hi);
    c.Fill(0, 0, 1, c.height, hi);
    c.Fill(0, c.height - 1, c.width, 1, lo);
    c.Fill(c.width - 1, 0, 1, c.height, lo);
}

// A grey human figure seen from the front, for the paperdoll (hued by skin colour).
void Figure(Canvas& c) {
    // Fixed pixel positions sized for the 180 x 240 Figure canvases: head disc centred at y 30,
    // torso from y 48 to 128, arms at y 50-120 beside it, legs from y 128 to 228.
    int cx = c.width / 2;
    c.Disc(cx, 30, 16, Grey(22));
    c.Fill(cx - 24, 48, 48, 80, Grey(20));
    c.Fill(cx - 36, 50, 12, 70, Grey(19));
    c.Fill(cx + 24, 50, 12, 70, Grey(19));
    c.Fill(cx - 22, 128, 18, 100, Grey(18));
    c.Fill(cx + 4, 128, 18, 100, Grey(18));
}

// w and h are taken by value so that Piece can replace them before the canvas is built. For the
// piece ranges id % 10 is already 0-8, e.g. 3004 gives piece 4, the 32 x 32 centre.
Canvas Draw(Style style, int id, int w, int h) {
    if (style == Style::Piece) PieceSize(id % 10 % 9, w, h);
    Canvas c(w, h);
    switch (style) {
    // Mottled stone inside two frames: a gold outer one at the edge and a dark inner one inset by
    // 2 pixels.
    case Style::Panel:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) c.Set(x, y, Stone(x, y));
        c.Frame(0, 0, w, h, Rgb(24, 20, 8));
        c.Frame(2, 2, w - 4, h - 4, Rgb(6, 5, 3));
        break;
    case Style::Parchment:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) c.Set(x, y, Paper(x, y));
        c.Frame(0, 0, w, h, Rgb(12, 8, 4));
        break;
    case Style::Button: Bevel(c, Rgb(14, 12, 8), false); break;
    case Style::ButtonDown: Bevel(c, Rgb(10, 8, 5), true); break;
    case Style::ButtonLit: Bevel(c, Rgb(20, 17, 10), false); break;
    // Both draw a sunk light box; the set state adds a tick from two lines at fixed coordinates
    // chosen for the 20 x 20 boxes.
    case Style::Check:
    case Style::CheckSet:
        Bevel(c, Rgb(26, 26, 24), true);
        if (style == Style::CheckSet) {
            c.Line(4, 10, 8, 15, Rgb(2, 2, 2));
            c.Line(8, 15, 16, 4, Rgb(2, 2, 2));
        }
        break;
    // Three concentric discs: dark ring, light face, and for the set state a dark dot. For the 20
    // x 20 radio the radii are 9, 7 and 5.
    case Style::Radio:
    case Style::RadioSet:
        c.Disc(w / 2, h / 2, w / 2 - 1, Rgb(6, 6, 6));
        c.Disc(w / 2, h / 2, w / 2 - 3, Rgb(26, 26, 24));
        if (style == Style::RadioSet) c.Disc(w / 2, h / 2, w / 4, Rgb(2, 2, 2));
        break;
    case Style::Swatch: c.Frame(0, 0, w, h, Rgb(2, 2, 2)); c.Frame(1, 1, w - 2, h - 2, Rgb(28, 28, 28)); break;
    // Only a 4-pixel band across the middle is filled; with h 12 it covers rows 4-7, and the other
    // rows are left as Canvas made them.
    case Style::Track: c.Fill(0, h / 2 - 2, w, 4, Rgb(9, 8, 6)); break;
    case Style::Thumb: Bevel(c, Rgb(22, 18, 8), false); break;
    case Style::ArrowUp:
    case Style::ArrowDown:
        Bevel(c, Rgb(14, 12, 8), false);
        // Row i is 2i+1 pixels wide and centred on w/2, giving a triangle of w/2-2 rows. For 16 x
        // 16, ArrowUp starts at y 4 and widens downward, and ArrowDown starts at y 12 and widens
        // upward.
        for (int i = 0; i < w / 2 - 2; ++i) {
            int y = style == Style::ArrowUp ? h / 4 + i : h * 3 / 4 - i;
            c.Fill(w / 2 - i, y, 2 * i + 1, 1, Rgb(2, 2, 2));
        }
        break;
    case Style::Bar: c.Fill(0, 0, w, h, Rgb(6, 6, 6)); c.Frame(0, 0, w, h, Rgb(16, 16, 16)); break;
    case Style::Fill: c.Fill(0, 0, w, h, Grey(24)); break;
    case Style::FillBlue: c.Fill(0, 0, w, h, Rgb(4, 8, 28)); break;
    case Style::FillGreen: c.Fill(0, 0, w, h, Rgb(4, 26, 4)); break;
    case Style::FillYellow: c.Fill(0, 0, w, h, Rgb(28, 26, 4)); break;
    case Style::Figure: Figure(c); break;
    // 50000 and 60000 are both multiples of 10000, so id % 10000 yields the same anim number in
    // both ranges as long as those numbers stay below 10000. Kinds 0-4 get their own shapes; any
    // other kind is drawn as a vertical line at cx + 40.
    case Style::Worn: {
        int cx = w / 2, kind = id % 10000 - kAnimShirt;
        if (kind == 0) c.Fill(cx - 25, 48, 50, 60, Grey(16));
        else if (kind == 1) c.Fill(cx - 23, 120, 46, 90, Grey(14));
        else if (kind == 2) c.Fill(cx - 24, 220, 48, 10, Rgb(10, 6, 3));
        else if (kind == 3) c.Disc(cx, 22, 16, Rgb(14, 9, 4));
        else if (kind == 4) c.Fill(cx - 30, 46, 60, 180, Grey(12));
        else c.Line(cx + 40, 60, cx + 40, 170, Rgb(26, 26, 28));
        break;
    }
    // The colour follows the range: 9200 and up grey, 3000 and up near white, the 2600s stone.
    // Piece 4, the centre, gets no frame, so a stretched centre shows no border lines.
    case Style::Piece:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) c.Set(x, y, id >= 9200 ? Grey(18) : id >= 3000 ? Rgb(28, 28, 26) : Stone(x, y));
        if (id % 10 % 9 != 4) c.Frame(0, 0, w, h, Rgb(22, 18, 6));
        break;
    // Diagonal stripes: x + y with a period of 8, four pixels of each colour.
    case Style::Strip:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) c.Set(x, y, (x + y) % 8 < 4 ? Rgb(18, 14, 6) : Rgb(10, 8, 4));
        break;
    case Style::Drop: c.Fill(0, 0, w, h, Rgb(20, 22, 31)); break;
    case Style::Flake: c.Line(0, 2, 4, 2, Grey(31)); c.Line(2, 0, 2, 4, Grey(31)); break;
    // A 3-pixel-wide bolt that shifts by -4, 0 or +4 pixels every 8 rows. Adding id sets a
    // different phase for each of 20000-20009.
    case Style::Flash:
        for (int y = 0; y < h; ++y) c.Fill(w / 2 + ((y / 8 + id) % 3 - 1) * 4, y, 3, 1, Rgb(31, 31, 20));
        break;
    // 8 x 8 squares of 25 pixels starting at x 40 and y 5 cover 200 x 200 of the 282 x 210 canvas,
    // leaving 42 pixels on the right and 5 at the bottom.
    case Style::Board:
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) c.Fill(40 + x * 25, 5 + y * 25, 25, 25, (x + y) % 2 ? Rgb(6, 4, 2) : Rgb(26, 22, 14));
        c.Frame(0, 0, w, h, Rgb(12, 8, 4));
        break;
    // Sizes scale with the canvas: at 230 x 204 the sack is a disc of radius 81 centred at (115,
    // 122); at 40 x 40 it has radius 16 at (20, 24).
    case Style::Backpack:
        c.Disc(w / 2, h / 2 + h / 10, std::min(w, h) * 2 / 5, Rgb(16, 10, 5));
        c.Fill(w / 2 - w / 6, h / 20, w / 3, h / 6, Rgb(12, 7, 3));
        break;
    case Style::Field:
    case Style::FieldFocused:
        // A dark inside, on which the fonts' light glyphs read well, in a gold frame that
        // brightens while the field has the focus.
        c.Fill(0, 0, w, h, Rgb(3, 3, 4));
        c.Frame(0, 0, w, h, style == Style::Field ? Rgb(20, 17, 8) : Rgb(30, 26, 12));
        if (style == Style::FieldFocused) c.Frame(1, 1, w - 2, h - 2, Rgb(14, 12, 5));
        break;
    // Two discs, gold with a dark centre of half its radius; all 20 x 20 and larger icons use the
    // same proportions.
    case Style::Icon:
        c.Disc(w / 2, h / 2, w / 2 - 1, Rgb(20, 16, 6));
        c.Disc(w / 2, h / 2, w / 4, Rgb(8, 6, 2));
        break;
    }
    return c;
}

}  // namespace

// Each spec is expanded id by id. Every id is drawn, encoded and put under its own number, so the
// order of kGumps does not decide where a record lands.
void WriteGumps(DataSet& set) {
    IndexedWriter gumps(kGumpRecords);
    for (const GumpSpec& g : kGumps)
        for (int id = g.first; id <= g.last; ++id) {
            // Reset for each record; EncodeGump fills it in, and Put stores it beside the data.
            uint32_t extra = 0;
            std::vector<uint8_t> data = EncodeGump(Draw(g.style, id, g.width, g.height), extra);
            gumps.Put(id, data, extra);
        }
    // Present here but hidden by an empty patch in "verdata.mul".
    uint32_t extra = 0;
    // kHiddenGump is in no spec, so it gets its own 32 x 32 panel record here.
    std::vector<uint8_t> hidden = EncodeGump(Draw(Style::Panel, kHiddenGump, 32, 32), extra);
    gumps.Put(kHiddenGump, hidden, extra);
    // Read only after the last Put, so the index and content cover every record, the hidden one
    // included.
    set.Add("gumpidx.mul", std::move(gumps.Index()));
    set.Add("gumpart.mul", std::move(gumps.Content()));
}

}  // namespace datagen

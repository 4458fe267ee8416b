// Writes the mobile animations ("anim.idx"/"anim.mul"), "animinfo.mul" and the nine ".def"
// remapping files.
#include "ByteWriter.h"
#include "DataSet.h"
#include "Images.h"
#include "World.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace datagen {

namespace {

// The people layout up to the last worn-item body.
constexpr int kAnimRecords = 35000 + (kAnimSword - 400 + 1) * 175;

enum class Figure { Human, Creature, Horse, Shirt, Pants, Shoes, Hair, Robe, Sword };

struct AnimBody {
    int body;
    int base, size;  // layout: base + (body - first) * size
    int first;
    Figure figure;
};

const AnimBody kBodies[] = {
    {kBodyMale, 35000, 175, 400, Figure::Human},    {kBodyFemale, 35000, 175, 400, Figure::Human},
    {kAnimShirt, 35000, 175, 400, Figure::Shirt},   {kAnimPants, 35000, 175, 400, Figure::Pants},
    {kAnimShoes, 35000, 175, 400, Figure::Shoes},   {kAnimHair, 35000, 175, 400, Figure::Hair},
    {kAnimRobe, 35000, 175, 400, Figure::Robe},     {kAnimSword, 35000, 175, 400, Figure::Sword},
    {kBodyCreature, 0, 110, 0, Figure::Creature},   {kBodyMount, 22000, 65, 200, Figure::Horse},
};

enum class Motion { Stand, Move, Attack, Die };

struct GroupSpec {
    int group, frames;
    Motion motion;
};

// Groups of the people layout: walk, run, stand, war and mounted movement, a one-handed
// attack, being hit, and falling forward and backward in death.
const GroupSpec kPeopleGroups[] = {
    {0, 5, Motion::Move},    {1, 5, Motion::Move},   {2, 5, Motion::Move},    {3, 5, Motion::Move},
    {4, 2, Motion::Stand},   {5, 5, Motion::Stand},  {6, 5, Motion::Stand},
    {7, 2, Motion::Stand},  {8, 2, Motion::Stand},   {9, 4, Motion::Attack},
    {15, 5, Motion::Move},   {20, 3, Motion::Stand}, {21, 5, Motion::Die},    {22, 5, Motion::Die},
    {23, 5, Motion::Move},   {24, 5, Motion::Move},  {25, 2, Motion::Stand}};
const GroupSpec kCreatureGroups[] = {
    {0, 5, Motion::Move}, {1, 2, Motion::Stand}, {2, 4, Motion::Stand}, {19, 5, Motion::Move}};
const GroupSpec kMountGroups[] = {{0, 5, Motion::Move}, {1, 5, Motion::Move}, {2, 2, Motion::Stand}};

// Stored direction s faces: 0 south-east (toward the viewer's right), 1 south, 2 south-west,
// 3 west, 4 north-west (away). side is -1..1: which way the figure looks on screen.
int Side(int s) { return s <= 1 ? 1 : s == 2 ? 0 : -1; }

// Draws one frame of a figure into a canvas whose bottom row is the ground; palette indices
// are grey levels 1-255 (so hues apply) except for the creature and horse.
void DrawFigure(Canvas& c, Figure f, int s, int frame, int frames, Motion motion, bool female) {
    int cx = c.width / 2, ground = c.height - 1;
    double phase = frames > 1 ? 2 * M_PI * frame / frames : 0;
    int swing = motion == Motion::Move ? static_cast<int>(std::lround(5 * std::sin(phase))) : 0;
    // The attack raises the weapon arm and brings it down across the frames.
    int strike = motion == Motion::Attack ? 18 - 12 * frame : 0;
    int side = Side(s);
    auto limb = [&](int x0, int y0, int x1, int y1, int width, uint16_t v) {
        for (int w = 0; w < width; ++w) c.Line(x0 + w, y0, x1 + w, y1, v);
    };
    switch (f) {
    case Figure::Human:
        limb(cx - 4, ground - 26, cx - 4 + swing, ground, 3, 150);
        limb(cx + 1, ground - 26, cx + 1 - swing, ground, 3, 140);
        c.Fill(cx - 6, ground - 48, 12, 24, 170);
        if (female) c.Fill(cx - 8, ground - 30, 16, 8, 160);
        limb(cx - 8, ground - 46, cx - 8 - swing, ground - 28, 2, 160);
        limb(cx + 6, ground - 46, cx + 6 + swing + (strike ? 6 : 0), ground - 28 - strike, 2, 160);
        c.Disc(cx, ground - 54, 5, 190);
        if (s != 4) c.Set(cx + 2 * side, ground - 55, 40);  // the eye shows the facing
        break;
    case Figure::Shirt: c.Fill(cx - 7, ground - 47, 14, 20, 200); break;
    case Figure::Pants:
        limb(cx - 5, ground - 27, cx - 5 + swing, ground - 4, 4, 120);
        limb(cx + 1, ground - 27, cx + 1 - swing, ground - 4, 4, 110);
        break;
    case Figure::Shoes:
        c.Fill(cx - 6 + swing, ground - 3, 5, 3, 50);
        c.Fill(cx + 1 - swing, ground - 3, 5, 3, 50);
        break;
    case Figure::Hair: c.Disc(cx - side, ground - 58, 5, 70); break;
    case Figure::Robe:
        for (int y = ground - 48; y < ground - 2; ++y) c.Fill(cx - 7 - (y - ground + 48) / 6, y, 14 + (y - ground + 48) / 3, 1, 180);
        break;
    case Figure::Sword:
        limb(cx + 7 + swing + (strike ? 6 : 0), ground - 30 - strike, cx + 14 + swing, ground - 52 - strike, 1, 230);
        break;
    case Figure::Creature:
        c.Disc(cx, ground - 10, 9, 3);
        c.Disc(cx + 9 * side, ground - 16, 5, 3);
        limb(cx - 6, ground - 4, cx - 6 + swing, ground, 2, 2);
        limb(cx + 5, ground - 4, cx + 5 - swing, ground, 2, 2);
        break;
    case Figure::Horse:
        c.Fill(cx - 16, ground - 30, 32, 12, 3);
        c.Fill(cx + 14 * (side ? side : 1) - 3, ground - 42, 7, 16, 3);
        for (int i = 0; i < 4; ++i) limb(cx - 14 + i * 9, ground - 18, cx - 14 + i * 9 + (i % 2 ? swing : -swing), ground, 2, 2);
        break;
    }
}

// Rows of a falling frame below the feet, for what tips past the ground line.
constexpr int kBelowFeet = 16;

// The figure tipped over about its feet: frame f of n leans by f / (n - 1) of a right angle,
// forward (to the right) or backward; the canvas widens to hold the lying figure and reaches
// kBelowFeet rows under the feet.
Canvas Fall(const Canvas& upright, int way, int f, int n) {
    double a = way * (M_PI / 2) * f / (n > 1 ? n - 1 : 1);
    int side = upright.height + upright.width;
    Canvas out(side, upright.height + kBelowFeet);
    double fx = upright.width / 2.0, fy = upright.height - 1;  // the feet
    double ox = side / 2.0, oy = upright.height - 1;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            double dx = x - ox, dy = y - oy;
            // Inverse rotation back into the upright figure.
            double sx = fx + dx * std::cos(a) + dy * std::sin(a), sy = fy - dx * std::sin(a) + dy * std::cos(a);
            out.Set(x, y, upright.Get(static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy))));
        }
    return out;
}

std::vector<uint8_t> Record(const AnimBody& b, const GroupSpec& g, int s) {
    ByteWriter w;
    bool coloured = b.figure == Figure::Creature || b.figure == Figure::Horse;
    for (int i = 0; i < 256; ++i) {
        if (!coloured) w.U16(Grey(i * 31 / 255));
        else w.U16(i == 2 ? Rgb(8, 5, 2) : i == 3 ? Rgb(16, 10, 5) : Grey(i * 31 / 255));
    }
    w.U32(static_cast<uint32_t>(g.frames));
    size_t table = w.Size();
    for (int f = 0; f < g.frames; ++f) w.U32(0);
    for (int f = 0; f < g.frames; ++f) {
        w.PatchU32(table + 4 * f, static_cast<uint32_t>(w.Size() - 512));
        Canvas c(b.figure == Figure::Horse ? 48 : 32, b.figure == Figure::Horse ? 48 : b.figure == Figure::Creature ? 28 : 64);
        DrawFigure(c, b.figure, s, f, g.frames, g.motion, b.body == kBodyFemale);
        if (g.motion == Motion::Die) c = Fall(c, g.group == 21 ? 1 : -1, f, g.frames);
        int cxo = c.width / 2;
        // The feet row stands on the anchor; rows under it (a falling figure) make the
        // centre y negative so that the box reaches below the anchor.
        int below = g.motion == Motion::Die ? kBelowFeet : 0, feet = c.height - 1 - below;
        w.I16(cxo);
        w.I16(-below);
        w.U16(c.width);
        w.U16(c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width;) {
                if (!c.Get(x, y)) { ++x; continue; }
                int end = x;
                while (end < c.width && c.Get(end, y)) ++end;
                uint32_t xo = static_cast<uint32_t>(x - cxo) & 0x3FF, yo = static_cast<uint32_t>(y - feet - 1) & 0x3FF;
                w.U32(xo << 22 | yo << 12 | static_cast<uint32_t>(end - x));
                for (int i = x; i < end; ++i) w.U8(c.Get(i, y));
                x = end;
            }
        w.U32(0x7FFF7FFF);
    }
    return std::move(w.Bytes());
}

template <size_t N>
void PutGroups(IndexedWriter& out, const AnimBody& b, const GroupSpec (&groups)[N]) {
    for (const GroupSpec& g : groups)
        for (int s = 0; s < 5; ++s) out.Put(b.base + (b.body - b.first) * b.size + s + 5 * g.group, Record(b, g, s));
}

}  // namespace

void WriteAnimations(DataSet& set) {
    IndexedWriter anim(kAnimRecords);
    for (const AnimBody& b : kBodies) {
        if (b.figure == Figure::Creature) PutGroups(anim, b, kCreatureGroups);
        else if (b.figure == Figure::Horse) PutGroups(anim, b, kMountGroups);
        else PutGroups(anim, b, kPeopleGroups);
    }
    set.Add("anim.idx", std::move(anim.Index()));
    set.Add("anim.mul", std::move(anim.Content()));

    ByteWriter info;
    for (int b = 0; b < 1000; ++b) {
        bool slow = b == kBodyCreature;
        info.I8(slow ? 5 : 4);  // walking step interval
        info.I8(slow ? 3 : 2);  // running step interval
    }
    set.Add("animinfo.mul", std::move(info.Bytes()));

    set.AddText("sound.def", "# sound remapping: number {alternatives} extra\n"
                             "# the door sound is also used for the closing chest\n"
                             "88 {235} 0\n"
                             "# a chain: a number is remapped once, so 602 plays 603\n"
                             "602 {603} 0\n603 {501} 0\n");
    set.AddText("music.def", "# song remapping\n20 {1} 0\n");
    set.AddText("anim1.def", "# actions of class-2 bodies\n12 {2} 0\n");
    set.AddText("anim2.def", "# actions of people\n\n   # the other one-handed attacks play the first one\n"
                             "10 {9} 0\n11 {9} 0\n");
    set.AddText("anim3.def", "# actions of class-0 bodies\n5 {1} 0\n");
    set.AddText("anim4.def", "# actions of class-1 bodies\n");
    set.AddText("art.def", "# art remapping: the second lamp uses the first lamp's image\n"
                           + std::to_string(0x4000 + kItemLampPost + 1) + " {" + std::to_string(0x4000 + kItemLampPost) + "} 0\n"
                           "# the glade is never drawn\n" + std::to_string(kLandGlade) + " {" +
                           std::to_string(kLandVoid) + "} 0\n");
    set.AddText("body.def", "# ghosts are drawn with the living bodies\n402 {400} 0\n403 {401} 0\n");
    set.AddText("corpse.def", "# corpse bodies\n400 {400} 0\n401 {401} 0\n");
    set.Set("animated_bodies", "400 401 (people layout, groups 0-9 15 20-25), worn 500-505, "
                               "creature 1 (groups 0 1 2 19), mount 226 (groups 0-2) for item 16032");
}

}  // namespace datagen

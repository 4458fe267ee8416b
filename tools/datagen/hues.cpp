// Writes "hues.mul": 375 groups of a 4-byte header and 8 entries of 88 bytes.
#include "ByteWriter.h"
#include "DataSet.h"
#include "Images.h"
#include "Shared.h"

#include <cstdio>

namespace datagen {

namespace {

// Base colour of hue entry e: twelve colour families around the wheel at ten
// saturations, repeating; every 100th entry and the grey-view entry 994 are grey.
void BaseColour(int e, int& r, int& g, int& b) {
    if (e % 100 == 99 || e == 994) {
        r = g = b = 31;
        return;
    }
    static const int wheel[12][3] = {{31, 4, 4},  {31, 16, 4}, {31, 28, 4}, {18, 31, 4},
                                     {4, 31, 4},  {4, 31, 18}, {4, 28, 31}, {4, 16, 31},
                                     {4, 4, 31},  {18, 4, 31}, {31, 4, 28}, {31, 4, 16}};
    const int* w = wheel[e % 12];
    int sat = 10 - (e / 12) % 10;  // 10 = full colour, 1 = nearly grey
    r = (w[0] * sat + 24 * (10 - sat)) / 10;
    g = (w[1] * sat + 24 * (10 - sat)) / 10;
    b = (w[2] * sat + 24 * (10 - sat)) / 10;
}

}  // namespace

// Ramp colour of grey level l (0 darkest, 31 brightest) for entry e.
uint16_t HueRamp(int e, int l) {
    int r, g, b;
    BaseColour(e, r, g, b);
    // Dark half scales the base colour up from black, bright half blends it toward white.
    if (l < 24) return Rgb(r * (l + 1) / 24, g * (l + 1) / 24, b * (l + 1) / 24);
    int t = l - 23;
    return Rgb(r + (31 - r) * t / 10, g + (31 - g) * t / 10, b + (31 - b) * t / 10);
}

void WriteHueEntry(ByteWriter& w, int e, const char* prefix) {
    for (int l = 0; l < 32; ++l) w.U16(HueRamp(e, l));
    w.U16(HueRamp(e, 0));
    w.U16(HueRamp(e, 31));
    char name[24];
    std::snprintf(name, sizeof name, "%s %d", prefix, e + 1);
    w.Text(name, 20);
}

void WriteHues(DataSet& set) {
    ByteWriter w;
    for (int e = 0; e < 3000; ++e) {
        if (e % 8 == 0) w.U32(0);
        WriteHueEntry(w, e, "Hue");
    }
    set.Add("hues.mul", std::move(w.Bytes()));
}

}  // namespace datagen

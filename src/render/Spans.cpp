// The span family in both frame formats. Each span is a tight loop over one run; the 5-6-5
// forms decode what they read back from the frame and encode what they write.
#include "render/Spans.h"

#include <cstring>

#include "app/core/Config.h"
#include "render/HueManager.h"

namespace {

bool g565 = false;
int gHue = 0;
const uint16_t (*gBlend)[32] = nullptr;

inline const uint16_t* CurrentRamp() { return HueManager::Ramp(gHue >= 0 && gHue < Hue::kEntries ? gHue : 0); }

template <bool W>
inline uint16_t Out(uint16_t p) {
    return W ? Pix::To565(p) : p;
}
template <bool W>
inline uint16_t In(uint16_t d) {
    return W ? Pix::From565(d) : d;
}
inline uint16_t Level(const uint16_t* ramp, uint16_t s) { return ramp[(s >> 10) & 31]; }

template <bool W>
void Copy(uint16_t* d, const uint16_t* s, int n) {
    if constexpr (!W) {
        std::memcpy(d, s, size_t(n) * 2);
    } else {
        for (int i = 0; i < n; ++i) d[i] = Out<W>(s[i]);
    }
}
template <bool W>
void CopyT(uint16_t* d, const uint16_t* s, int n) {
    for (int i = 0; i < n; ++i)
        if (s[i]) d[i] = Out<W>(s[i]);
}
template <bool W, bool T>
void HueSpan(uint16_t* d, const uint16_t* s, int n) {
    const uint16_t* ramp = CurrentRamp();
    for (int i = 0; i < n; ++i)
        if (!T || s[i]) d[i] = Out<W>(Level(ramp, s[i]));
}
template <bool W, bool T>
void PartialSpan(uint16_t* d, const uint16_t* s, int n) {
    const uint16_t* ramp = CurrentRamp();
    for (int i = 0; i < n; ++i) {
        uint16_t p = s[i];
        if (T && !p) continue;
        d[i] = Out<W>(Pix::IsGrey(p) ? Level(ramp, p) : p);
    }
}
template <bool W, bool T>
void TranslucentSpan(uint16_t* d, const uint16_t* s, int n) {
    for (int i = 0; i < n; ++i)
        if (!T || s[i]) d[i] = Out<W>(Blend34(In<W>(d[i]), s[i]));
}
template <bool W>
void TranslucentLight(uint16_t* d, const uint16_t* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = Out<W>(Blend14(In<W>(d[i]), s[i]));
}
template <bool W>
void HalfTranslucentT(uint16_t* d, const uint16_t* s, int n) {
    for (int i = 0; i < n; ++i)
        if (s[i]) d[i] = Out<W>(Blend12(In<W>(d[i]), s[i]));
}
template <bool W, bool T>
void HuedTranslucent(uint16_t* d, const uint16_t* s, int n) {
    const uint16_t* ramp = CurrentRamp();
    for (int i = 0; i < n; ++i)
        if (!T || s[i]) d[i] = Out<W>(Blend34(In<W>(d[i]), Level(ramp, s[i])));
}
template <bool W, bool T>
void PartialHuedTranslucent(uint16_t* d, const uint16_t* s, int n) {
    const uint16_t* ramp = CurrentRamp();
    for (int i = 0; i < n; ++i) {
        uint16_t p = s[i];
        if (T && !p) continue;
        d[i] = Out<W>(Pix::IsGrey(p) ? Blend34(In<W>(d[i]), Level(ramp, p)) : p);
    }
}
template <bool W>
void GreenHue(uint16_t* d, const uint16_t* s, int n) {
    const uint16_t* ramp = CurrentRamp();
    for (int i = 0; i < n; ++i) d[i] = Out<W>(ramp[(s[i] >> 5) & 31]);
}
inline uint16_t BlendChannels(const uint16_t (*t)[32], uint16_t d, uint16_t s) {
    return uint16_t(t[Pix::Red(d)][Pix::Red(s)] << 10 | t[Pix::Green(d)][Pix::Green(s)] << 5 |
                    t[Pix::Blue(d)][Pix::Blue(s)]);
}
template <bool W>
void EffectBlend(uint16_t* d, const uint16_t* s, int n) {
    const uint16_t(*t)[32] = gBlend ? gBlend : BlendTable(1);
    for (int i = 0; i < n; ++i) d[i] = Out<W>(BlendChannels(t, In<W>(d[i]), s[i]));
}
template <bool W>
void HuedEffectBlend(uint16_t* d, const uint16_t* s, int n) {
    const uint16_t(*t)[32] = gBlend ? gBlend : BlendTable(1);
    const uint16_t* ramp = CurrentRamp();
    for (int i = 0; i < n; ++i) d[i] = Out<W>(BlendChannels(t, In<W>(d[i]), ramp[(s[i] >> 5) & 31]));
}
template <bool W>
void Censor(uint16_t* d, const uint16_t* s, int n) {
    const uint16_t k = uint16_t(Config::CensoredBloodColor) & 0x7FFF;
    const uint8_t(*dk)[32] = DarkeningTable();
    for (int i = 0; i < n; ++i) {
        uint16_t p = s[i];
        int r = Pix::Red(p);
        if (r > Pix::Green(p) + Pix::Blue(p)) {
            const uint8_t* row = dk[31 - r];
            p = Pix::Make(row[Pix::Red(k)], row[Pix::Green(k)], row[Pix::Blue(k)]);
        }
        d[i] = Out<W>(p);
    }
}

template <bool W>
constexpr SpanFn kSpans[size_t(SpanKind::Count)] = {
    Copy<W>,
    CopyT<W>,
    HueSpan<W, false>,
    HueSpan<W, true>,
    PartialSpan<W, false>,
    PartialSpan<W, true>,
    TranslucentSpan<W, false>,
    TranslucentLight<W>,
    TranslucentSpan<W, true>,
    HalfTranslucentT<W>,
    HuedTranslucent<W, false>,
    HuedTranslucent<W, true>,
    PartialHuedTranslucent<W, false>,
    PartialHuedTranslucent<W, true>,
    GreenHue<W>,
    EffectBlend<W>,
    HuedEffectBlend<W>,
    Censor<W>,
};

bool InRanges(int g, const int (*ranges)[2], int count) {
    for (int i = 0; i < count; ++i)
        if (g >= ranges[i][0] && g <= ranges[i][1]) return true;
    return false;
}

}  // namespace

SpanFn GetSpan(SpanKind kind) {
    size_t i = size_t(kind) < size_t(SpanKind::Count) ? size_t(kind) : 0;
    return g565 ? kSpans<true>[i] : kSpans<false>[i];
}

SpanKind KindOfSpan(SpanFn span) {
    for (size_t i = 0; i < size_t(SpanKind::Count); ++i)
        if (kSpans<true>[i] == span || kSpans<false>[i] == span) return SpanKind(i);
    return SpanKind::Count;
}

void SetFrame565(bool on) { g565 = on; }
bool Frame565() { return g565; }
void SetSpanHue(int index) { gHue = index; }
int SpanHue() { return gHue; }
void SelectEffectBlend(int mode) { gBlend = BlendTable(mode); }

bool IsBloodGraphic(int g) {
    static const int kBlood[][2] = {{3616, 3616}, {3618, 3619}, {4379, 4385}, {4622, 4630}, {4650, 4656},
                                    {4677, 4685}, {4702, 4705}, {4719, 4722}, {4728, 4731}, {7367, 7388},
                                    {7409, 7442}, {7570, 7582}};
    return InRanges(g, kBlood, int(sizeof kBlood / sizeof kBlood[0]));
}

SpanFn PickItemSpan(const ItemSpanInput& item) {
    uint16_t a = item.grey ? Hue::kGreyView : item.hue;
    SetSpanHue(item.highlight ? Hue::kTargetIndex : uint16_t(a - 1));
    uint32_t m = item.grey ? 0 : (item.tileFlags & 0x60008);
    if (a != 0 || item.highlight) m += 2;
    if (a == 0 && Config::CensorBlood && IsBloodGraphic(item.graphic)) return GetSpan(SpanKind::Censor);
    switch (m) {
    case 2:
    case 0x20002: return GetSpan(SpanKind::Hue);
    case 8:
    case 0x40008: return GetSpan(SpanKind::Translucent);
    case 10: return GetSpan(SpanKind::HuedTranslucent);
    case 0x20008:
    case 0x60008: return GetSpan(SpanKind::TranslucentLight);
    case 0x40002:
    case 0x60002: return GetSpan(SpanKind::PartialHue);
    case 0x4000A: return GetSpan(SpanKind::PartialHuedTranslucent);
    default: return GetSpan(SpanKind::Copy);
    }
}

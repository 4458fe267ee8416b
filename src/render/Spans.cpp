// The span family in both frame formats. Each span is a tight loop over one run; the 5-6-5
// forms decode what they read back from the frame and encode what they write.
#include "render/Spans.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define ZN_SPAN_VECTORS 1
#include <tmmintrin.h>
#endif

#include "core/Config.h"
#include "render/HueManager.h"

namespace {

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
// --- hued and partially hued spans ------------------------------------------------------------
//
// Where the processor has byte shuffles (SSSE3), 16 pixels at a time: the 32 ramp colours are
// split into their low and high bytes, two 16-byte tables each, and each pixel's grey level
// picks its bytes from them with one shuffle per table; grey and transparent pixels are chosen
// with masks, not branches. What is left of a run, and every run on other processors, takes
// the plain loop, which gives the same pixels.

#if ZN_SPAN_VECTORS
bool HasShuffles() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}
bool gVectors = HasShuffles();

struct RampBytes {
    __m128i lo0, lo1, hi0, hi1;  // low and high bytes of ramp colours 0-15 and 16-31
};

__attribute__((target("ssse3"))) inline RampBytes SplitRamp(const uint16_t* ramp) {
    const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ramp));
    const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ramp + 8));
    const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ramp + 16));
    const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ramp + 24));
    const __m128i ff = _mm_set1_epi16(0xFF);
    return {_mm_packus_epi16(_mm_and_si128(r0, ff), _mm_and_si128(r1, ff)),
            _mm_packus_epi16(_mm_and_si128(r2, ff), _mm_and_si128(r3, ff)),
            _mm_packus_epi16(_mm_srli_epi16(r0, 8), _mm_srli_epi16(r1, 8)),
            _mm_packus_epi16(_mm_srli_epi16(r2, 8), _mm_srli_epi16(r3, 8))};
}

// The ramp colours of the grey levels (red channels) of the 16 pixels a and b. A shuffle
// writes 0 where its index has bit 7 set: levels 0-15 index the first table as they are and
// are pushed to 0x80 and above for the second; levels 16-31 the other way round.
__attribute__((target("ssse3"))) inline void RampColours(const RampBytes& t, __m128i a, __m128i b, __m128i* ca,
                                                           __m128i* cb) {
    const __m128i m31 = _mm_set1_epi16(31);
    const __m128i level =
        _mm_packus_epi16(_mm_and_si128(_mm_srli_epi16(a, 10), m31), _mm_and_si128(_mm_srli_epi16(b, 10), m31));
    const __m128i first = _mm_adds_epu8(level, _mm_set1_epi8(0x70));
    const __m128i second = _mm_sub_epi8(level, _mm_set1_epi8(16));
    const __m128i lo = _mm_or_si128(_mm_shuffle_epi8(t.lo0, first), _mm_shuffle_epi8(t.lo1, second));
    const __m128i hi = _mm_or_si128(_mm_shuffle_epi8(t.hi0, first), _mm_shuffle_epi8(t.hi1, second));
    *ca = _mm_unpacklo_epi8(lo, hi);
    *cb = _mm_unpackhi_epi8(lo, hi);
}

__attribute__((target("ssse3"))) inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// One vector of 8 source pixels s with their ramp colours c, as written over d.
template <bool W, bool T, bool Partial>
__attribute__((target("ssse3"))) inline __m128i HuedVector(__m128i s, __m128i c, const __m128i* d) {
    if constexpr (Partial) {
        const __m128i grey = _mm_cmpeq_epi16(_mm_srli_epi16(s, 5), _mm_and_si128(s, _mm_set1_epi16(0x3FF)));
        c = Select(grey, c, s);
    }
    if constexpr (W)
        c = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(c, _mm_set1_epi16(int16_t(0xFFE0))), 1),
                         _mm_and_si128(c, _mm_set1_epi16(0x1F)));
    if constexpr (T) c = Select(_mm_cmpeq_epi16(s, _mm_setzero_si128()), _mm_loadu_si128(d), c);
    return c;
}

template <bool W, bool T, bool Partial>
__attribute__((target("ssse3"))) inline void HuedEight(const RampBytes& t, uint16_t* d, const uint16_t* s) {
    __m128i* out = reinterpret_cast<__m128i*>(d);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i ca, unused;
    RampColours(t, a, a, &ca, &unused);
    _mm_storeu_si128(out, HuedVector<W, T, Partial>(a, ca, out));
}

// Writes a run of at least 8 pixels in steps of 16, then 8. The last 1 to 7 pixels are the
// last 8 written again, which gives the same pixels, unless source and target overlap (then
// the plain loop writes them); returns how many pixels it wrote.
template <bool W, bool T, bool Partial>
__attribute__((target("ssse3"))) int HuedVectors(uint16_t* d, const uint16_t* s, int n, const uint16_t* ramp) {
    const RampBytes t = SplitRamp(ramp);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i* out = reinterpret_cast<__m128i*>(d + i);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
        __m128i ca, cb;
        RampColours(t, a, b, &ca, &cb);
        ca = HuedVector<W, T, Partial>(a, ca, out);
        cb = HuedVector<W, T, Partial>(b, cb, out + 1);
        _mm_storeu_si128(out, ca);
        _mm_storeu_si128(out + 1, cb);
    }
    if (i + 8 <= n) {
        HuedEight<W, T, Partial>(t, d + i, s + i);
        i += 8;
    }
    if (i < n && (d + n <= s || s + n <= d)) {
        HuedEight<W, T, Partial>(t, d + n - 8, s + n - 8);
        i = n;
    }
    return i;
}
#endif

template <bool W, bool T, bool Partial>
void HuedRun(uint16_t* d, const uint16_t* s, int n) {
    const uint16_t* ramp = CurrentRamp();
    int i = 0;
#if ZN_SPAN_VECTORS
    if (gVectors && n >= 8) i = HuedVectors<W, T, Partial>(d, s, n, ramp);
#endif
    for (; i < n; ++i) {
        const uint16_t p = s[i];
        if (T && !p) continue;
        d[i] = Out<W>(!Partial || Pix::IsGrey(p) ? Level(ramp, p) : p);
    }
}
template <bool W, bool T>
void HueSpan(uint16_t* d, const uint16_t* s, int n) {
    HuedRun<W, T, false>(d, s, n);
}
template <bool W, bool T>
void PartialSpan(uint16_t* d, const uint16_t* s, int n) {
    HuedRun<W, T, true>(d, s, n);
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

SpanFn GetSpan(SpanKind kind) { return GetSpanFor(kind, Frame565()); }

SpanFn GetSpanFor(SpanKind kind, bool frame565) {
    size_t i = size_t(kind) < size_t(SpanKind::Count) ? size_t(kind) : 0;
    return frame565 ? kSpans<true>[i] : kSpans<false>[i];
}

SpanKind KindOfSpan(SpanFn span) {
    for (size_t i = 0; i < size_t(SpanKind::Count); ++i)
        if (kSpans<true>[i] == span || kSpans<false>[i] == span) return SpanKind(i);
    return SpanKind::Count;
}

bool SetSpanVectors(bool on) {
#if ZN_SPAN_VECTORS
    const bool was = gVectors;
    gVectors = on && HasShuffles();
    return was;
#else
    return false;
#endif
}

void SetFrame565(bool on) { SpanState::frame565 = on; }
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

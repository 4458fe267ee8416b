// The hued and partially hued spans, plain and transparent, in both frame formats, with and
// without the processor's vector shuffles: every 16-bit source value, in runs of every length
// from 1 to 40 at every start, gives the pixel of the one-pixel rule and leaves the rest of
// the target alone; a run hued in place gives the same pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/HueManager.h"
#include "render/Pixel.h"
#include "render/Spans.h"

namespace {

constexpr int kHueIndex = 17;
constexpr uint16_t kMarker = 0x5A5A;

struct Case {
    SpanKind kind;
    bool partial, transparent;
};
const Case kCases[] = {{SpanKind::Hue, false, false},
                       {SpanKind::HueTransparent, false, true},
                       {SpanKind::PartialHue, true, false},
                       {SpanKind::PartialHueTransparent, true, true}};

// The pixel the rule writes for source s, in the frame's format, or the marker where the
// target is left alone.
uint16_t Expected(const Case& c, uint16_t s, const uint16_t* ramp, bool f565) {
    if (c.transparent && s == 0) return kMarker;
    const bool grey = ((s >> 5) & 0x3FF) == (s & 0x3FF) && (s >> 15) == 0;
    const uint16_t p = !c.partial || grey ? ramp[(s >> 10) & 31] : s;
    return f565 ? Pix::To565(p) : p;
}

class HueSpanRuns : public ::testing::TestWithParam<std::tuple<Case, bool, bool>> {
protected:
    void SetUp() override {
        // Every ramp colour with different low and high bytes, so that a byte taken from the
        // wrong colour shows.
        HueEntry& e = HueManager::MutableEntry(kHueIndex);
        saved = e;
        for (int k = 0; k < 32; ++k) e.ramp[k] = uint16_t(((k * 0x2F1B + 0x1357) & 0x7FFF) | 1);
        wasOn = SetSpanVectors(std::get<2>(GetParam()));
        SetFrame565(std::get<1>(GetParam()));
        SetSpanHue(kHueIndex);
    }
    void TearDown() override {
        HueManager::MutableEntry(kHueIndex) = saved;
        SetSpanVectors(wasOn);
        SetFrame565(false);
    }
    HueEntry saved;
    bool wasOn = false;
};

TEST_P(HueSpanRuns, EverySourceValueInRunsOfEveryLength) {
    const Case& c = std::get<0>(GetParam());
    const bool f565 = std::get<1>(GetParam());
    const uint16_t* ramp = HueManager::Entry(kHueIndex).ramp;
    const SpanFn span = GetSpan(c.kind);
    // Every value once, in a scattered order, and a transparent pixel after every seventh.
    std::vector<uint16_t> src;
    for (uint32_t v = 0; v < 0x10000; ++v) {
        src.push_back(uint16_t(v * 0x9E37));
        if (v % 7 == 0) src.push_back(0);
    }
    std::vector<uint16_t> dst(src.size() + 2);
    for (int n = 1; n <= 40; ++n) {
        std::fill(dst.begin(), dst.end(), kMarker);
        // Runs of n pixels one after another from pixel 1, so that starts fall on every
        // alignment, with a gap of one pixel that no run may touch.
        size_t at = 1;
        for (; at + size_t(n) + 1 <= src.size(); at += size_t(n) + 1) span(dst.data() + at, src.data() + at, n);
        for (size_t i = 0; i < dst.size(); ++i) {
            const bool inRun = i >= 1 && i < at && (i - 1) % size_t(n + 1) != size_t(n);
            const uint16_t want = inRun ? Expected(c, src[i], ramp, f565) : kMarker;
            ASSERT_EQ(dst[i], want) << "run length " << n << " pixel " << i << " source " << src[i];
        }
    }
}

TEST_P(HueSpanRuns, InPlaceGivesTheSamePixels) {
    const Case& c = std::get<0>(GetParam());
    const bool f565 = std::get<1>(GetParam());
    const uint16_t* ramp = HueManager::Entry(kHueIndex).ramp;
    for (int n = 1; n <= 40; ++n) {
        std::vector<uint16_t> buf(static_cast<size_t>(n), 0);
        for (int i = 0; i < n; ++i) buf[size_t(i)] = uint16_t(i % 3 ? (i * 0x0421) & 0x7FFF : i * 0x1111);
        const std::vector<uint16_t> src = buf;
        GetSpan(c.kind)(buf.data(), buf.data(), n);
        for (int i = 0; i < n; ++i) {
            const uint16_t s = src[size_t(i)];
            ASSERT_EQ(buf[size_t(i)], c.transparent && !s ? 0 : Expected(c, s, ramp, f565)) << n << " " << i;
        }
    }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Case, bool, bool>>& info) {
    static const char* names[] = {"Hue", "HueTransparent", "Partial", "PartialTransparent"};
    const Case& c = std::get<0>(info.param);
    return std::string(names[int(c.partial) * 2 + int(c.transparent)]) + (std::get<1>(info.param) ? "_565" : "_555") +
           (std::get<2>(info.param) ? "_Vectors" : "_Plain");
}

INSTANTIATE_TEST_SUITE_P(Spans, HueSpanRuns,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool(), ::testing::Bool()), CaseName);

}  // namespace

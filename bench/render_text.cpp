// Text drawing against simple references measured in the same run: 254 hued bitmap
// characters wrapped at 200 pixels against a memcpy of the same glyph pixels (row by row, to
// where the glyphs go), and a 128-
// character Unicode line against a plain loop that tests every bit of every glyph row.
#include <benchmark/benchmark.h>

#include "BenchData.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/FontManager.h"
#include "render/HueManager.h"
#include "render/Spans.h"
#include "render/UnicodeFont.h"

namespace {

using BenchClock = std::chrono::steady_clock;
double Seconds(BenchClock::time_point a, BenchClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

constexpr int kFrameW = 640, kFrameH = 480, kRepeats = 50;
constexpr int kGlyphW = 8, kGlyphH = 12;

// Font 1: every printable character 8 × 12 with two rows of descent and a few transparent
// pixels, the space 4 wide.
std::vector<uint8_t> BenchFonts() {
    std::vector<uint8_t> out = {0, 1};
    for (int code = 32; code < 256; ++code) {
        const bool ink = code > 32;
        out.push_back(uint8_t(ink ? kGlyphW : 4));
        out.push_back(uint8_t(ink ? kGlyphH : 0));
        out.push_back(uint8_t(ink ? 2 : 0));
        if (ink)
            for (int i = 0; i < kGlyphW * kGlyphH; ++i) bench::Put16(out, i % 7 == 0 ? 0 : uint16_t(0x4210 + code));
    }
    return out;
}

// Printable words of 3 to 9 letters.
std::string BenchText(size_t length) {
    std::string text;
    for (size_t i = 0; text.size() < length; ++i) {
        text.append(3 + i % 7, char('a' + i % 26));
        text += ' ';
    }
    text.resize(length);
    return text;
}

void BM_TextWrappedVersusMemcpy(benchmark::State& state) {
    const std::vector<uint8_t> fonts = BenchFonts();
    FontManager::Load(fonts.data(), fonts.size());
    SetFrame565(false);
    const std::string text = BenchText(254);
    size_t glyphs = 0;
    for (char c : text) glyphs += c != ' ';
    const std::vector<uint16_t> pixels(size_t(kGlyphW) * kGlyphH, 0x4210);
    std::vector<uint16_t> frame(size_t(kFrameW) * kFrameH, 0);
    const Surface target{frame.data(), 0, kFrameW, kFrameW, kFrameH};
    const Rect clip{0, 0, kFrameW, kFrameH};
    double drawBest = 1e9, copyBest = 1e9;
    for (auto _ : state) {
        BenchClock::time_point t0 = BenchClock::now();
        for (int i = 0; i < kRepeats; ++i)
            FontManager::DrawstringBuf((i * 37) % 400, (i * 11) % 40, 1, 33, text, 200, target, clip);
        benchmark::ClobberMemory();
        BenchClock::time_point t1 = BenchClock::now();
        // The same glyph pixels copied row by row to places laid out as the text is: glyphs
        // side by side, a new line every 200 pixels.
        for (int i = 0; i < kRepeats; ++i) {
            const int x0 = (i * 37) % 400, y0 = (i * 11) % 40;
            for (size_t g = 0; g < glyphs; ++g) {
                const int x = x0 + int(g % 24) * kGlyphW, y = y0 + int(g / 24) * kGlyphH;
                for (int row = 0; row < kGlyphH; ++row)
                    std::memcpy(frame.data() + size_t(y + row) * kFrameW + size_t(x), pixels.data() + row * kGlyphW,
                                kGlyphW * 2);
            }
        }
        benchmark::ClobberMemory();
        BenchClock::time_point t2 = BenchClock::now();
        drawBest = std::min(drawBest, Seconds(t0, t1));
        copyBest = std::min(copyBest, Seconds(t1, t2));
    }
    FontManager::Load(nullptr, 0);
    std::printf("ratio: text_wrapped_vs_memcpy %.3f\n", drawBest / copyBest);
}
BENCHMARK(BM_TextWrappedVersusMemcpy)->Iterations(200);

// unifont.mul with 16 × 16 glyphs of a pattern for the printable ASCII range.
std::vector<uint8_t> BenchUnicodeFont() {
    std::vector<uint8_t> out(65536 * 4, 0);
    for (int code = 33; code < 127; ++code) {
        const uint32_t at = uint32_t(out.size());
        std::memcpy(out.data() + size_t(code) * 4, &at, 4);
        out.insert(out.end(), {0, 1, 16, 16});
        for (int row = 0; row < 16; ++row) {
            out.push_back(uint8_t(0x5A ^ (row * 17 + code)));
            out.push_back(uint8_t(0xC3 ^ (row * 29 + code)));
        }
    }
    return out;
}

// The reference: every bit of every glyph row tested and written, nothing else.
int NaiveUnicode(const std::u16string& text, uint16_t* frame, int x, int y) {
    for (char16_t c : text) {
        UnicodeGlyphInfo g;
        if (!UnicodeGlyph(c, &g)) {
            x += UnicodeSpaceWidth();
            continue;
        }
        const int stride = (g.width + 7) / 8;
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col)
                if (g.bits[row * stride + (col >> 3)] & (0x80 >> (col & 7)))
                    frame[(y + g.yOffset + row) * kFrameW + x + g.xOffset + col] = 0x7FFF;
        x += g.xOffset + g.width + 1;
    }
    return x;
}

void BM_UnicodeVersusPlainBitLoop(benchmark::State& state) {
    SetUnicodeFontImage(0, BenchUnicodeFont());
    SetUnicodeStyle(0x4);
    std::u16string text;
    for (int i = 0; i < 128; ++i) text += char16_t(i % 9 == 8 ? ' ' : 33 + (i * 7) % 94);
    std::vector<uint16_t> frame(size_t(kFrameW) * kFrameH, 0);
    const Surface target{frame.data(), 0, kFrameW, kFrameW, kFrameH};
    const Rect clip{0, 0, kFrameW, kFrameH};
    double drawBest = 1e9, plainBest = 1e9;
    for (auto _ : state) {
        BenchClock::time_point t0 = BenchClock::now();
        for (int i = 0; i < kRepeats; ++i) {
            const int row = (i * 7) % 400;
            DrawUnicodeText(target, std::u16string_view(text).substr(0, 32), 0, row, 0x7FFF, clip);
            DrawUnicodeText(target, std::u16string_view(text).substr(32, 32), 0, row + 20, 0x7FFF, clip);
            DrawUnicodeText(target, std::u16string_view(text).substr(64, 32), 0, row + 40, 0x7FFF, clip);
            DrawUnicodeText(target, std::u16string_view(text).substr(96, 32), 0, row + 60, 0x7FFF, clip);
        }
        benchmark::ClobberMemory();
        BenchClock::time_point t1 = BenchClock::now();
        for (int i = 0; i < kRepeats; ++i) {
            const int row = (i * 7) % 400;
            for (int part = 0; part < 4; ++part)
                NaiveUnicode(text.substr(size_t(part) * 32, 32), frame.data(), 0, row + part * 20);
        }
        benchmark::ClobberMemory();
        BenchClock::time_point t2 = BenchClock::now();
        drawBest = std::min(drawBest, Seconds(t0, t1));
        plainBest = std::min(plainBest, Seconds(t1, t2));
    }
    SetUnicodeStyle(0);
    SetUnicodeFontImage(0, {});
    std::printf("ratio: unicode_text_vs_bit_loop %.3f\n", drawBest / plainBest);
}
BENCHMARK(BM_UnicodeVersusPlainBitLoop)->Iterations(200);

}  // namespace

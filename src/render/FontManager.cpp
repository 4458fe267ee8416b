// Bitmap font loading, measuring, drawing and wrapping. The wrapped layout is computed in
// place over the caller's text (the indent of the following lines is virtual), so wrapping
// allocates nothing and no line can outgrow a work buffer.
#include "render/FontManager.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/Config.h"
#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "data/ByteReader.h"
#include "data/CDHDCache.h"
#include "render/HueManager.h"
#include "render/Spans.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A font's pixels hued and in the frame's format, for one hue: glyph rows are then copied
// with nothing left to decide per pixel but transparency.
struct HuedStore {
    const CFont* font = nullptr;
    int hue = 0;
    bool frame565 = false;
    uint16_t ramp[32] = {};  // the ramp the store was made with; a changed hue table remakes it
    std::vector<uint16_t> pixels;
};
constexpr int kHuedStores = 8;

struct FontState {
    std::unique_ptr<CFont> fonts[Font::kSlots];
    HuedStore hued[kHuedStores];
    int nextHued = 0;
    bool missingReported[Font::kSlots + 1] = {};  // the last one stands for numbers outside 0-24
};

FontState& S() {
    static FontState* s = new FontState();
    return *s;
}

bool IsPartiallyHued(int font) { return font <= 3 || font == 7; }

// A missing font is reported once per font number, however often it is drawn.
void ReportMissing(int font) {
    const int slot = font >= 0 && font < Font::kSlots ? font : Font::kSlots;
    if (S().missingReported[slot]) return;
    S().missingReported[slot] = true;
    ZNReport::warning("Missing Font! (font %d)\n", font);
}

const CFont* FontOrReport(int font) {
    const CFont* f = FontManager::Get(font);
    if (!f) ReportMissing(font);
    return f;
}

int Width(const CFont& f, uint8_t code) { return code < Font::kFirstCode ? 0 : f.Glyph(code).width; }

// Texts longer than the layout holds are reported and cut.
std::string_view CutText(const char* where, std::string_view text) {
    if (text.size() <= size_t(Font::kMaxText)) return text;
    ZNReport::message("FontManager::%s - OVERFLOW: msg is %d bytes\n", where, int(text.size()));
    return text.substr(0, Font::kCutText);
}

// One line of the wrapped layout: `pre` indent spaces, then `text[start, start + len - pre)`.
struct LineView {
    std::string_view text;
    size_t start = 0;
    int pre = 0;
    int len = 0;
    uint8_t At(int i) const { return i < pre ? uint8_t(' ') : uint8_t(text[start + size_t(i - pre)]); }
};

LineMetrics Measure(const CFont& f, const LineView& line) {
    LineMetrics m;
    int ascent = 0, descent = 0;
    for (int i = 0; i < line.len; ++i) {
        uint8_t c = line.At(i);
        if (c < Font::kFirstCode) continue;
        const BitmapGlyph& g = f.Glyph(c);
        m.width += g.width;
        ascent = std::max(ascent, int(g.height) - int(g.descent));
        descent = std::max(descent, int(g.descent));
    }
    m.height = ascent + descent;
    m.baseline = ascent - 1;
    return m;
}

// Lays `text` out in lines no wider than `wrapWidth` and calls onLine(line, metrics, height
// of the lines above, index in `text` where the next line starts) for each. Returns the total
// height.
template <class OnLine>
int Layout(const CFont& f, std::string_view text, int wrapWidth, int indent, int lineHeight, OnLine&& onLine) {
    indent = std::clamp(indent, 0, Font::kMaxIndent);
    int above = 0;
    LineView line{text, 0, 0, 0};
    while (line.start < text.size()) {
        const int n = line.pre + int(text.size() - line.start);
        int width = 0, lastBreak = -1, overflow = n;
        for (int i = 0; i < n; ++i) {
            uint8_t c = LineView{text, line.start, line.pre, n}.At(i);
            if (c == ' ' && i >= 2) lastBreak = i - 1;
            width += Width(f, c);
            if (width > wrapWidth) {
                overflow = i;
                break;
            }
        }
        int len = overflow;
        if (overflow < n && lastBreak >= 0) len = lastBreak + 1;
        // A line of nothing but the indent would never use up the text: break inside the word.
        if (len <= line.pre) len = overflow;
        if (len == 0 || len <= line.pre) break;
        line.len = len;
        const LineMetrics m = Measure(f, line);
        size_t next = line.start + size_t(len - line.pre);
        if (next < text.size() && text[next] == ' ') ++next;
        onLine(line, m, above, next);
        above += lineHeight > 0 ? lineHeight : m.height;
        line.start = next;
        line.pre = indent;
    }
    return above;
}

// Forgets every hued store (fonts were loaded or replaced). Their memory is kept.
void ForgetHuedStores() {
    for (HuedStore& h : S().hued) h.font = nullptr;
}

// Reserves room in every hued store for the largest font, so that drawing never allocates.
void ReserveHuedStores() {
    size_t largest = 0;
    for (const auto& f : S().fonts)
        if (f) largest = std::max(largest, f->StoreSize());
    for (HuedStore& h : S().hued) h.pixels.reserve(largest);
}

// The pixels glyphs of `f` are drawn from with `hue` (0 = as they are) in the frame's format.
const uint16_t* GlyphPixels(const CFont& f, int hue) {
    const bool w = Frame565();
    if (hue == 0 && !w) return f.Store();
    const uint16_t* ramp = hue != 0 ? HueManager::Ramp(hue - 1) : nullptr;
    FontState& s = S();
    for (HuedStore& h : s.hued)
        if (h.font == &f && h.hue == hue && h.frame565 == w && (!ramp || std::memcmp(h.ramp, ramp, sizeof h.ramp) == 0))
            return h.pixels.data();
    HuedStore& h = s.hued[s.nextHued];
    s.nextHued = (s.nextHued + 1) % kHuedStores;
    h.font = &f;
    h.hue = hue;
    h.frame565 = w;
    if (ramp) std::memcpy(h.ramp, ramp, sizeof h.ramp);
    h.pixels.resize(f.StoreSize());
    const uint16_t* src = f.Store();
    for (size_t i = 0; i < h.pixels.size(); ++i) {
        uint16_t p = src[i];
        // Fully hued fonts take the hue on every pixel, partially hued ones on grey pixels only.
        if (p != 0 && ramp && (!f.partialHue || Pix::IsGrey(p))) p = ramp[(p >> 10) & 31];
        h.pixels[i] = p != 0 && w ? Pix::To565(p) : p;
    }
    return h.pixels.data();
}

// Writes the non-zero pixels of a row.
inline void CopyOpaque(uint16_t* d, const uint16_t* s, int n) {
#if defined(__SSE2__)
    // Eight pixels at a time: keep the target where the source is 0. A last group that would
    // run past the row is taken again from n - 8, which writes the same pixels.
    if (n >= 8) {
        const __m128i zero = _mm_setzero_si128();
        auto eight = [&](int i) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            __m128i* dp = reinterpret_cast<__m128i*>(d + i);
            const __m128i keep = _mm_and_si128(_mm_loadu_si128(dp), _mm_cmpeq_epi16(sv, zero));
            _mm_storeu_si128(dp, _mm_or_si128(keep, sv));
        };
        int i = 0;
        for (; i + 8 <= n; i += 8) eight(i);
        if (i < n) eight(n - 8);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        if (s[i]) d[i] = s[i];
}

// What one line of characters is drawn with: the font, its pixels for the hue, the clip.
struct Pen {
    const CFont* font = nullptr;
    const uint16_t* pixels = nullptr;  // the glyph pixels for the hue, when not shaded
    SpanFn span = nullptr;             // shaded glyphs: the span their darkened rows go through
    int hue = 0;
    Rect clip;
    const Surface* target = nullptr;
};

Pen MakePen(const CFont& f, int hue, const Surface& target, const Rect& clip) {
    Pen pen;
    pen.font = &f;
    pen.hue = hue;
    pen.clip = clip.Intersect(target.Bounds());
    pen.target = &target;
    if (Config::ShadedFonts) {
        pen.span = GetSpan(SpanKind::CopyTransparent);
        if (hue != 0) {
            SetSpanHue(hue - 1);
            pen.span = GetSpan(f.partialHue ? SpanKind::PartialHueTransparent : SpanKind::HueTransparent);
        }
    } else {
        pen.pixels = GlyphPixels(f, hue);
    }
    return pen;
}

// Draws one glyph with its baseline on row `baselineY`; returns the advance, 0 when the glyph
// is empty or does not fit the clip horizontally.
int DrawGlyph(const Pen& pen, int x, int baselineY, uint8_t code) {
    if (code < Font::kFirstCode) return 0;
    const BitmapGlyph& g = pen.font->Glyph(code);
    const Rect& c = pen.clip;
    if (g.width == 0 || x < c.left || x + g.width - 1 >= c.right) return 0;
    const int top = baselineY + g.descent - g.height + 1;
    const int first = std::max(top, c.top), last = std::min(top + int(g.height), c.bottom);
    if (!pen.span) {
        const uint16_t* src = pen.pixels + (g.pixels - pen.font->Store()) + size_t(first - top) * g.width;
        for (int y = first; y < last; ++y, src += g.width) CopyOpaque(pen.target->At(x, y), src, g.width);
        return g.width;
    }
    uint16_t row[256];
    for (int y = first; y < last; ++y) {
        // Shaded glyphs darken towards their bottom: each channel loses half the visible row number.
        const uint16_t* src = g.pixels + size_t(y - top) * g.width;
        const int lower = (y - first + 1) / 2;
        for (int i = 0; i < g.width; ++i) {
            const uint16_t p = src[i];
            row[i] = p == 0 ? 0
                            : Pix::Make(std::max(Pix::Red(p) - lower, 1), std::max(Pix::Green(p) - lower, 1),
                                        std::max(Pix::Blue(p) - lower, 1));
        }
        pen.span(pen.target->At(x, y), row, g.width);
    }
    return g.width;
}

// Draws characters left to right on one baseline until one does not fit the clip.
template <class CharAt>
int DrawRun(int font, int x, int baseline, int hue, int count, CharAt&& at, const Surface& target, const Rect& clip) {
    const CFont* f = FontOrReport(font);
    if (!f || count <= 0) return 0;
    const Pen pen = MakePen(*f, hue, target, clip);
    const int x0 = x;
    for (int i = 0; i < count; ++i) {
        const uint8_t c = at(i);
        const int advance = DrawGlyph(pen, x, baseline, c);
        if (advance == 0 && Width(*f, c) > 0) break;
        x += advance;
    }
    return x - x0;
}

void PatchSink(int block, const uint8_t* data, size_t length) { FontManager::ApplyPatch(block, data, length); }

}  // namespace

CFont::CFont() { ZNReport::message("CFont::CFont(): begin.\n"); }
CFont::~CFont() { ZNReport::message("CFont::~CFont()\n"); }

bool CFont::Read(const uint8_t* data, size_t size, size_t* used) {
    // First pass: every character must lie inside the bytes; then one store for all pixels.
    ByteReader r(data, size);
    size_t total = 0;
    for (int ch = 0; ch < Font::kChars; ++ch) {
        const int w = r.Get8(), h = r.Get8();
        r.Skip(1);
        r.Skip(size_t(w) * size_t(h) * 2);
        total += size_t(w) * size_t(h);
    }
    if (!r.ok()) return false;
    if (used) *used = r.pos();
    pixels_.assign(total, 0);
    ByteReader in(data, size);
    size_t at = 0;
    for (BitmapGlyph& g : glyphs_) {
        g.width = in.Get8();
        g.height = in.Get8();
        g.descent = in.Get8();
        const size_t count = size_t(g.width) * g.height;
        for (size_t i = 0; i < count; ++i) pixels_[at + i] = in.Get16LE();
        g.pixels = pixels_.data() + at;
        at += count;
    }
    return true;
}

void FontManager::startup() {
    ZNReport::message("FontManager::startup: starting...\n");
    LoadFonts();
    CDHDCache::SetFontPatchSink(PatchSink);
    ZNReport::message("FontManager::startup: started.\n");
}

void FontManager::shutdown() {
    ZNReport::message("FontManager::shutdown: stopping...\n");
    CDHDCache::SetFontPatchSink(nullptr);
    ForgetHuedStores();
    for (auto& f : S().fonts) f.reset();
    std::fill(std::begin(S().missingReported), std::end(S().missingReported), false);
    ZNReport::message("FontManager::shutdown: stopped.\n");
}

void FontManager::LoadFonts() {
    std::vector<uint8_t> file;
    if (FileManager::load("fonts.mul", file) <= 0) {
        ZNReport::error("FontManager::LoadFonts: cannot open '%s'.\n", "fonts.mul");
        file.clear();
    }
    Load(file.data(), file.size());
}

int FontManager::Load(const uint8_t* data, size_t size) {
    ForgetHuedStores();
    for (auto& f : S().fonts) f.reset();
    std::fill(std::begin(S().missingReported), std::end(S().missingReported), false);
    ByteReader r(data, size);
    int loaded = 0;
    for (int slot = 0; slot < Font::kSlots && r.left() > 0; ++slot) {
        if (r.Get8() == 0) continue;
        auto font = std::make_unique<CFont>();
        size_t used = 0;
        if (!font->Read(r.current(), r.left(), &used)) {
            ZNReport::warning("FontManager::LoadFonts: font %d runs past the end of the file (%zu bytes left). "
                              "it and the fonts after it are missing.\n",
                              slot, r.left());
            break;
        }
        r.Skip(used);
        font->partialHue = IsPartiallyHued(slot);
        S().fonts[slot] = std::move(font);
        ++loaded;
    }
    ReserveHuedStores();
    return loaded;
}

bool FontManager::ApplyPatch(int font, const uint8_t* data, size_t size) {
    auto f = std::make_unique<CFont>();
    if (font < 0 || font >= Font::kSlots || !f->Read(data, size, nullptr)) {
        ZNReport::warning("FontManager::ApplyPatch: font patch %d (%zu bytes) out of range. ignored.\n", font, size);
        return false;
    }
    f->partialHue = IsPartiallyHued(font);
    ForgetHuedStores();
    S().fonts[font] = std::move(f);
    ReserveHuedStores();
    S().missingReported[font] = false;
    return true;
}

const CFont* FontManager::Get(int font) {
    return font >= 0 && font < Font::kSlots ? S().fonts[font].get() : nullptr;
}

bool FontExists(int font) { return FontManager::Get(font) != nullptr; }

bool GlyphExists(int font, int code) {
    const CFont* f = FontManager::Get(font);
    return f && code >= Font::kFirstCode && code <= 255 && f->Glyph(code).width > 0;
}

int CharWidth(int font, int code) {
    const CFont* f = FontManager::Get(font);
    return f && code >= Font::kFirstCode && code <= 255 ? f->Glyph(code).width : 0;
}

int TextWidth(int font, std::string_view text) {
    const CFont* f = FontManager::Get(font);
    if (!f) return 0;
    int w = 0;
    for (char c : text) w += Width(*f, uint8_t(c));
    return w;
}

LineMetrics MeasureLine(int font, std::string_view text) {
    const CFont* f = FontManager::Get(font);
    if (!f) return {};
    return Measure(*f, LineView{text, 0, 0, int(text.size())});
}

int DrawChar(int font, int x, int baselineY, int hue, int code, const Surface& target, const Rect& clip) {
    if (code < Font::kFirstCode || code > 255) return 0;
    const CFont* f = FontOrReport(font);
    if (!f) return 0;
    return DrawGlyph(MakePen(*f, hue, target, clip), x, baselineY, uint8_t(code));
}

int DrawText(int font, int x, int y, int hue, std::string_view text, const Surface& target, const Rect& clip) {
    const LineMetrics m = MeasureLine(font, text);
    return DrawRun(
        font, x, y + m.baseline, hue, int(text.size()), [&](int i) { return uint8_t(text[size_t(i)]); }, target,
        clip);
}

int FontManager::DrawstringBuf(int x, int y, int font, int hue, std::string_view text, int wrapWidth,
                               const Surface& target, const Rect& clip, int indent, int lineHeight, bool centred) {
    text = CutText("DrawstringBuf", text);
    const CFont* f = FontOrReport(font);
    if (!f) return 0;
    return Layout(*f, text, wrapWidth, indent, lineHeight,
                  [&](const LineView& line, const LineMetrics& m, int above, size_t) {
                      const int lx = centred ? x + (wrapWidth - m.width) / 2 : x;
                      DrawRun(
                          font, lx, y + m.baseline + above, hue, line.len, [&](int i) { return line.At(i); },
                          target, clip);
                  });
}

WrapInfo FontManager::CalcInfoWrap(int font, std::string_view text, int wrapWidth, int indent) {
    text = CutText("CalcInfoWrap", text);
    WrapInfo info;
    const CFont* f = FontManager::Get(font);
    if (!f) return info;
    bool first = true;
    info.height = Layout(*f, text, wrapWidth, indent, 0, [&](const LineView&, const LineMetrics& m, int, size_t) {
        info.width = std::max(info.width, m.width);
        if (first) info.firstBaseline = m.baseline;
        first = false;
    });
    return info;
}

void FontManager::DrawStringBufEllips(int x, int y, int font, int hue, std::string_view text, const Surface& target,
                                      const Rect& clip) {
    const CFont* f = FontOrReport(font);
    if (!f) return;
    const LineMetrics m = MeasureLine(font, text);
    const int baseline = y + m.baseline;
    auto at = [&](int i) { return uint8_t(text[size_t(i)]); };
    if (x + m.width <= clip.right) {
        DrawRun(font, x, baseline, hue, int(text.size()), at, target, clip);
        return;
    }
    const int dots = 3 * CharWidth(font, '.');
    int n = int(text.size()), w = m.width;
    while (n > 0 && x + w + dots > clip.right) w -= CharWidth(font, uint8_t(text[size_t(--n)]));
    const int drawn = DrawRun(font, x, baseline, hue, n, at, target, clip);
    DrawRun(font, x + drawn, baseline, hue, 3, [](int) { return uint8_t('.'); }, target, clip);
}

void FontManager::DrawStringBufEllips(int x, int y, int font, int hue, std::u16string_view text,
                                      const Surface& target, const Rect& clip) {
    // Code units above 255 have no bitmap glyph: they become a code that draws nothing.
    char narrow[256];
    const size_t n = std::min(text.size(), sizeof narrow);
    for (size_t i = 0; i < n; ++i) narrow[i] = text[i] <= 255 ? char(text[i]) : '\0';
    DrawStringBufEllips(x, y, font, hue, std::string_view(narrow, n), target, clip);
}

void FontManager::GetStringWrapEndXY(int font, int index, std::string_view text, int wrapWidth, int* x, int* y) {
    ZNReport::message("FontManager::GetStringWrapEndXY - msg is %d bytes\n", int(text.size()));
    text = CutText("GetStringWrapEndXY", text);
    int cx = 0, cy = 0;
    bool placed = false;
    if (const CFont* f = FontManager::Get(font)) {
        Layout(*f, text, wrapWidth, 0, 0, [&](const LineView& line, const LineMetrics&, int above, size_t next) {
            if (placed) return;
            // The character at `index` is on this line when it comes before the next line's start.
            cx = 0;
            cy = above;
            for (int i = 0; i < line.len; ++i) {
                if (i >= line.pre && int(line.start) + i - line.pre >= index) break;
                cx += Width(*f, line.At(i));
            }
            placed = index < int(next);
        });
    }
    if (x) *x = cx;
    if (y) *y = cy;
}

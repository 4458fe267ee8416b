// Bitmap font loading, measuring, drawing and wrapping. The wrapped layout is computed in
// place over the caller's text (the indent of the following lines is virtual), so wrapping
// allocates nothing and no line can outgrow a work buffer.
#include "render/FontManager.h"

#include <algorithm>
#include <memory>

#include "core/Config.h"
#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "data/ByteReader.h"
#include "data/CDHDCache.h"
#include "render/Spans.h"

namespace {

struct FontState {
    std::unique_ptr<CFont> fonts[Font::kSlots];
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

// Draws characters left to right on one baseline until one does not fit the clip.
template <class CharAt>
int DrawRun(int font, int x, int baseline, int hue, int count, CharAt&& at, const Surface& target, const Rect& clip) {
    const int x0 = x;
    for (int i = 0; i < count; ++i) {
        const uint8_t c = at(i);
        const int advance = DrawChar(font, x, baseline, hue, c, target, clip);
        if (advance == 0 && CharWidth(font, c) > 0) break;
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
    return loaded;
}

bool FontManager::ApplyPatch(int font, const uint8_t* data, size_t size) {
    auto f = std::make_unique<CFont>();
    if (font < 0 || font >= Font::kSlots || !f->Read(data, size, nullptr)) {
        ZNReport::warning("FontManager::ApplyPatch: font patch %d (%zu bytes) out of range. ignored.\n", font, size);
        return false;
    }
    f->partialHue = IsPartiallyHued(font);
    S().fonts[font] = std::move(f);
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
    const BitmapGlyph& g = f->Glyph(code);
    if (g.width == 0) return 0;
    const Rect c = clip.Intersect(target.Bounds());
    if (x < c.left || x + g.width - 1 >= c.right) return 0;

    SpanFn span = GetSpan(SpanKind::CopyTransparent);
    if (hue != 0) {
        SetSpanHue(hue - 1);
        span = GetSpan(f->partialHue ? SpanKind::PartialHueTransparent : SpanKind::HueTransparent);
    }
    const int top = baselineY + g.descent - g.height + 1;
    const int firstVisible = std::max(top, c.top);
    const bool shaded = Config::ShadedFonts;
    uint16_t row[256];
    for (int r = 0; r < g.height; ++r) {
        const int y = top + r;
        if (y < c.top || y >= c.bottom) continue;
        const uint16_t* src = g.pixels + size_t(r) * g.width;
        if (shaded) {
            // Glyphs darken towards their bottom: each channel loses half the visible row number.
            const int lower = (y - firstVisible + 1) / 2;
            for (int i = 0; i < g.width; ++i) {
                const uint16_t p = src[i];
                row[i] = p == 0 ? 0
                                : Pix::Make(std::max(Pix::Red(p) - lower, 1), std::max(Pix::Green(p) - lower, 1),
                                            std::max(Pix::Blue(p) - lower, 1));
            }
            src = row;
        }
        span(target.At(x, y), src, g.width);
    }
    return g.width;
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

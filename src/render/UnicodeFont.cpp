// Unicode font mapping, glyph lookup with every offset checked against the file's size,
// drawing, wrapping and the small text helpers of rich text.
#include "render/UnicodeFont.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>

#include "core/Config.h"
#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "platform/Dialogs.h"
#include "platform/MappedFile.h"
#include "platform/Services.h"
#include "platform/Unicode.h"
#include "render/Spans.h"

namespace {

// One 4-byte glyph offset per code point. A file shorter than this table is rejected, so GlyphIn
// can read any code's slot without a length test.
constexpr size_t kOffsetTable = size_t(Unicode::kCodePoints) * 4;

// `tried` makes each font map at most once until SetUnicodeFontImage resets it. `style` and
// `savedStyle` hold the single saved level.
struct UnicodeState {
    platform::MappedFile files[Unicode::kFonts];
    bool tried[Unicode::kFonts] = {};
    uint32_t style = 0, savedStyle = 0;
    int spaceWidth = 8;
    bool colourCodes = false;
};

UnicodeState& S() {
    static UnicodeState* s = new UnicodeState();
    return *s;
}

// Font 0 is "unifont.mul"; fonts 1 and 2 carry their number, as in "unifont1.mul".
std::string FontFileName(int font) { return font == 0 ? "unifont.mul" : "unifont" + std::to_string(font) + ".mul"; }

// The HD folder is searched before the CD folder; an empty folder path is skipped.
std::optional<std::string> FindFontFile(const std::string& name) {
    for (const std::string& folder : {FileManager::getHDPath(), FileManager::getCDPath()}) {
        if (folder.empty()) continue;
        if (auto path = FileManager::findInFolder(folder, name)) return path;
    }
    return std::nullopt;
}

// The font is marked tried before opening, so a missing or short file is reported once. If the
// FileManager has not started, the font counts as missing and is not retried.
void MapFont(int font) {
    UnicodeState& s = S();
    if (s.tried[font]) return;
    s.tried[font] = true;
    const std::string name = FontFileName(font);
    std::optional<std::string> path = FileManager::isStarted() ? FindFontFile(name) : std::nullopt;
    if (!path || !s.files[font].Open(*path)) {
        ZNReport::error("LoadUnicodeFont(): cannot open file '%s'.\n", name.c_str());
        s.files[font].Close();
        return;
    }
    if (s.files[font].size() < kOffsetTable) {
        ZNReport::error("LoadUnicodeFont(): file '%s' is too short for its offset table (%zu bytes).\n", name.c_str(),
                        s.files[font].size());
        s.files[font].Close();
    }
}

bool FontPresent(int font) {
    MapFont(font);
    return S().files[font].isOpen();
}

// The font the style word selects; a missing font falls back to font 0.
int StyleFont(uint32_t style) {
    // The kFont2 bits win over the kFont0 bits, and a style with neither selects font 1. For
    // example, style 0 gives font 1, or font 0 when font 1 is missing. Font 0 itself may also be
    // missing; GlyphIn then finds no glyphs.
    int font = (style & UnicodeStyle::kFont2) ? 2 : (style & UnicodeStyle::kFont0) ? 0 : 1;
    return font != 0 && !FontPresent(font) ? 0 : font;
}

// Offset 0 means the code has no glyph. The header test checks `offset <= size` first, so the
// subtraction cannot wrap. Then the bitmap must fit after the 4-byte header. For example, width 10
// and height 12 need 12 * 2 = 24 bytes.
bool GlyphIn(int font, char16_t code, UnicodeGlyphInfo* out) {
    if (!FontPresent(font)) return false;
    const platform::MappedFile& f = S().files[font];
    const uint8_t* base = f.data();
    uint32_t offset;
    std::memcpy(&offset, base + size_t(code) * 4, 4);  // the files are little-endian, as is the host
    if (offset == 0 || offset > f.size() || f.size() - offset < 4) return false;
    const uint8_t* g = base + offset;
    const int width = g[2], height = g[3];
    const size_t bytes = size_t(height) * size_t((width + 7) / 8);
    if (f.size() - offset - 4 < bytes) return false;
    if (out) *out = {int8_t(g[0]), int8_t(g[1]), width, height, g + 4};
    return true;
}

// Returns a colour already in frame format, choosing the 5-6-5 or 5-5-5 value from Frame565. 'n'
// returns to the starting colour. Any other letter sets *known to false.
uint16_t CodeColour(char16_t letter, uint16_t start, bool* known) {
    *known = true;
    const bool w = Frame565();
    switch (letter) {
    case u'F': return w ? 0x633B : 0x319B;
    case u'L': return w ? 0xFFE0 : 0x7FE0;
    case u'M': return w ? 0xF800 : 0x7C00;
    case u'R': return w ? 0x94B2 : 0x4A52;
    case u'n': return start;
    default: *known = false; return start;
    }
}

inline void Put(const Surface& t, const Rect& clip, int x, int y, uint16_t colour) {
    if (clip.Contains(x, y)) *t.At(x, y) = colour;
}

bool In(const char16_t* set, size_t n, char16_t c) { return std::find(set, set + n, c) != set + n; }

bool IsCjk(char16_t c) {
    return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF);
}

}  // namespace

// Every font is tried, but only font 0 decides the result.
bool LoadUnicodeFont() {
    for (int f = 0; f < Unicode::kFonts; ++f) MapFont(f);
    return S().files[0].isOpen();
}

// A non-empty image marks the font tried, so MapFont never replaces it with the file. An image
// shorter than the offset table leaves the font missing until an empty vector resets it.
void SetUnicodeFontImage(int font, std::vector<uint8_t> bytes) {
    if (font < 0 || font >= Unicode::kFonts) return;
    UnicodeState& s = S();
    s.files[font].Close();
    s.tried[font] = !bytes.empty();
    if (bytes.empty()) return;
    if (bytes.size() < kOffsetTable) {
        ZNReport::error("LoadUnicodeFont(): font %d image is too short for its offset table (%zu bytes).\n", font,
                        bytes.size());
        return;
    }
    s.files[font].OpenMemory(std::move(bytes));
}

void UnicodeSetSpaceWidth(int width) {
    // An out-of-range width raises a warning box but is still clamped: 0 becomes 1 and 25 becomes
    // 20.
    if (width <= 0 || width > Unicode::kMaxSpaceWidth)
        platform::GetDialogs().MessageBox("Unreasonable width of space character.", "UnicodeSetSpaceWidth()",
                                          platform::BoxIcon::Warning);
    S().spaceWidth = std::clamp(width, 1, Unicode::kMaxSpaceWidth);
}
int UnicodeSpaceWidth() { return S().spaceWidth; }

void SetUnicodeStyle(uint32_t style) {
    S().savedStyle = S().style;
    S().style = style;
}
void RestoreUnicodeStyle() { S().style = S().savedStyle; }
uint32_t UnicodeStyleWord() { return S().style; }
void SetUnicodeColourCodes(bool on) { S().colourCodes = on; }

bool UnicodeGlyph(char16_t code, UnicodeGlyphInfo* out) { return GlyphIn(StyleFont(S().style), code, out); }

// Uses the same formula as the drawing loop, so measured widths match drawn ones. For example,
// xOffset 1, width 6, bold, no anti-alias gives 1 + 6 + 1 + 1 = 9. A code without a glyph advances
// 0.
int UnicodeAdvance(char16_t code) {
    if (code == u' ') return S().spaceWidth;
    UnicodeGlyphInfo g;
    if (!UnicodeGlyph(code, &g)) return 0;
    const uint32_t style = S().style;
    return g.xOffset + g.width + ((style & UnicodeStyle::kBold) ? 1 : 0) + ((style & UnicodeStyle::kItalic) ? 1 : 0) +
           (Config::ChatAntiAlias ? 0 : 1);
}

int DrawUnicodeText(const Surface& target, std::u16string_view text, int x, int y, uint16_t colour,
                    const Rect& clip) {
    // A first index of -1 and a last of -2 make an empty range, so nothing takes the highlight.
    return DrawUnicodeText(target, text, x, y, colour, clip, -1, -2, colour);
}

int DrawUnicodeText(const Surface& target, std::u16string_view text, int x, int y, uint16_t colour,
                    const Rect& clip, int first, int last, uint16_t highlight) {
    // The clip is cut to the target first, so the fast path's inside test also keeps its writes on
    // the surface.
    const Rect c = clip.Intersect(target.Bounds());
    const uint32_t style = S().style;
    const int font = StyleFont(style);
    const bool bold = style & UnicodeStyle::kBold, italic = style & UnicodeStyle::kItalic;
    const bool underline = style & UnicodeStyle::kUnderline, soft = Config::ChatAntiAlias;
    const uint16_t start = ToFrame(colour);
    uint16_t current = start;
    const int x0 = x;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t code = text[i];
        // A caret followed by a known letter uses up both units. A caret before an unknown letter,
        // or at the end of the text, is drawn as an ordinary glyph.
        if (S().colourCodes && code == u'^' && i + 1 < text.size()) {
            bool known;
            const uint16_t next = CodeColour(text[i + 1], start, &known);
            if (known) {
                current = next;
                ++i;
                continue;
            }
        }
        // Indices count every unit of `text`, colour codes included.
        const bool lit = int(i) >= first && int(i) <= last;
        const uint16_t ink = lit ? ToFrame(highlight) : current;
        int advance = 0;
        UnicodeGlyphInfo g;
        if (code == u' ') {
            advance = S().spaceWidth;
        } else if (GlyphIn(font, code, &g)) {
            const int stride = (g.width + 7) / 8;
            const int left = x + g.xOffset, top = y + g.yOffset;
            // The ink is taken back to 5-5-5, halved per channel by the shift and mask, and
            // converted again. This gives the dimmer colour used for a row's first lit pixel when
            // anti-aliasing is on.
            const uint16_t half = ToFrame(uint16_t((FromFrame(ink) >> 1) & Pix::kHalfMask));
            // A glyph wholly inside the clip (the usual case) is written without a test per pixel.
            const int reach = g.width + (italic ? (g.height - 1) / 2 : 0) + (bold ? 1 : 0);
            const bool inside = left >= c.left && top >= c.top && left + reach <= c.right && top + g.height <= c.bottom;
            for (int row = 0; inside && row < g.height; ++row) {
                const uint8_t* bits = g.bits + size_t(row) * size_t(stride);
                uint16_t* out = target.At(left + (italic ? (g.height - row - 1) / 2 : 0), top + row);
                bool firstInk = true;
                // Set bits only, left to right, found a byte at a time.
                for (int byte = 0; byte < stride; ++byte) {
                    unsigned set = bits[byte];
                    // Clears the padding bits past the glyph's width. For width 10, the mask keeps
                    // only the top two bits of the second byte.
                    if (byte == stride - 1 && (g.width & 7)) set &= 0xFFu << (8 - (g.width & 7));
                    while (set) {
                        // `set` is nonzero here and holds only its low 8 bits, so the 32-bit
                        // leading-zero count minus 24 is the bit's position from the byte's most
                        // significant bit.
                        const int bit = __builtin_clz(set) - 24;
                        set &= ~(0x80u >> bit);
                        const int col = byte * 8 + bit;
                        // Only the leftmost lit pixel of each row takes the half colour.
                        const uint16_t p = soft && firstInk ? half : ink;
                        firstInk = false;
                        out[col] = p;
                        if (bold) out[col + 1] = p;
                    }
                }
            }
            // For a glyph that crosses the clip edge, every pixel is tested through Put.
            for (int row = 0; !inside && row < g.height; ++row) {
                const uint8_t* bits = g.bits + size_t(row) * size_t(stride);
                const int shift = italic ? (g.height - row - 1) / 2 : 0;
                bool firstInk = true;
                for (int col = 0; col < g.width; ++col) {
                    if (!(bits[col >> 3] & (0x80 >> (col & 7)))) continue;
                    const uint16_t p = soft && firstInk ? half : ink;
                    firstInk = false;
                    Put(target, c, left + col + shift, top + row, p);
                    if (bold) Put(target, c, left + col + shift + 1, top + row, p);
                }
            }
            advance = g.xOffset + g.width + (bold ? 1 : 0) + (italic ? 1 : 0) + (soft ? 0 : 1);
        }
        // A code without a glyph has advance 0, so it gets no underline either.
        if (underline && advance > 0)
            for (int k = 0; k < advance; ++k) Put(target, c, x + k, y + Unicode::kUnderlineRow, ink);
        x += advance;
    }
    return x - x0;
}

// Outside the CJK ranges, a break is allowed only before a space. With CJK text, any pair may
// break except after an opening mark in `a` or before a closing mark in `b`.
bool UnicodeBreakAllowed(char16_t a, char16_t b) {
    if (!IsCjk(a) && !IsCjk(b)) return b == u' ';
    static const char16_t kOpening[] = {0x22,   0x24,   0x27,   0x28,   0x5B,   0x5C,   0x7B,   0xA3,
                                        0xA5,   0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0xFF04,
                                        0xFF08, 0xFF3B, 0xFF5B, 0xFF62, 0xFFE1, 0xFFE5};
    static const char16_t kClosing[] = {
        0x21,   0x22,   0x25,   0x27,   0x29,   0x2C,   0x2E,   0x3A,   0x3B,   0x3F,   0x5D,   0x7D,
        0xA2,   0xB0,   0x2030, 0x2032, 0x2033, 0x2103, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D,
        0x300F, 0x3011, 0x3015, 0x309B, 0x309C, 0x309D, 0x309E, 0x30FB, 0x30FD, 0x30FE, 0xFF01, 0xFF05,
        0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF61, 0xFF63, 0xFF64, 0xFF65,
        0xFF9E, 0xFF9F, 0xFFE0};
    if (In(kOpening, std::size(kOpening), a)) return false;
    if (In(kClosing, std::size(kClosing), b)) return false;
    return true;
}

namespace {

// One wrapped line from pos: its end (exclusive) and width; *next is where the following line
// starts (after the space or line break that ended this one).
size_t WrappedLine(const char16_t* text, size_t length, size_t pos, int wrapWidth, int* lineWidth, size_t* next) {
    // Example with wrap width 20, letters 5 pixels wide and a space of 8, text "ab cd". The space
    // at index 2 becomes lastBreak with width 10, and the width reaches 18. 'c' would make 23, so
    // the line ends at 2 with width 10, and the next line starts at 3.
    int width = 0, widthAtBreak = 0;
    size_t end = length, lastBreak = 0;
    for (size_t j = pos; j < length; ++j) {
        const char16_t c = text[j];
        if (c == 10 || c == 13) {
            end = j;
            break;
        }
        // Break points are recorded only from the third unit of the line. The `j > pos` test on
        // overflow then guarantees every line takes at least one unit.
        if (j - pos >= 2 && (c == u' ' || UnicodeBreakAllowed(text[j - 1], c))) {
            lastBreak = j;
            widthAtBreak = width;
        }
        const int advance = UnicodeAdvance(c);
        if (width + advance > wrapWidth && j > pos) {
            end = lastBreak > pos ? lastBreak : j;
            width = lastBreak > pos ? widthAtBreak : width;
            break;
        }
        width += advance;
    }
    *lineWidth = width;
    *next = end;
    // Only one space or one line-break unit is skipped after the line.
    if (end < length && (text[end] == u' ' || text[end] == 10 || text[end] == 13)) ++*next;
    return end;
}

}  // namespace

// Each call moves `pos` forward, so the loop ends. An empty text gives 0 lines and height 0. The
// "ab cd" example measures as two lines: width 10, height 36.
UnicodeSize UnicodeCalcInfo(const char16_t* text, size_t length, int wrapWidth) {
    UnicodeSize size;
    if (!text) {
        ZNReport::warning("UnicodeCalcInfo: text == 0. code may have crashed. setting width to 0.\n");
        return size;
    }
    size_t pos = 0;
    int lines = 0;
    while (pos < length) {
        int width = 0;
        WrappedLine(text, length, pos, wrapWidth, &width, &pos);
        size.width = std::max(size.width, width);
        ++lines;
    }
    size.height = lines * Unicode::kLineHeight;
    return size;
}

void DrawUnicodeWrapped(const Surface& target, std::u16string_view text, int x, int y, int wrapWidth,
                        uint16_t colour, const Rect& clip) {
    size_t pos = 0;
    for (int top = y; pos < text.size(); top += Unicode::kLineHeight) {
        int width = 0;
        const size_t start = pos;
        const size_t end = WrappedLine(text.data(), text.size(), start, wrapWidth, &width, &pos);
        // Each line is drawn without the space or line break that ended it. Every line starts
        // again from `colour`.
        DrawUnicodeText(target, text.substr(start, end - start), x, top, colour, clip);
    }
}

// A name matches when the text begins with it, ignoring ASCII case, and the first match in table
// order wins. So "Navy" matches NAVY, and "greenish" matches GREEN.
int ColourByName(std::string_view text) {
    static const struct {
        const char* name;
        int colour;
    } kNames[] = {{"BLACK", 0x0001},      {"RED", 0x7C00},       {"LIME", 0x03E0},       {"BLUE", 0x001F},
                  {"YELLOW", 0x7FE0},     {"MAGENTA", 0x7C1F},   {"FUCHSIA", 0x7C1F},    {"CYAN", 0x03FF},
                  {"AQUA", 0x03FF},       {"WHITE", 0x7BDE},     {"DARKRED", 0x3C00},    {"MAROON", 0x3C00},
                  {"GREEN", 0x01E0},      {"DARKGREEN", 0x0168}, {"DARKBLUE", 0x000F},   {"NAVY", 0x000F},
                  {"DARKYELLOW", 0x3DE0}, {"OLIVE", 0x3DE0},     {"DARKMAGENTA", 0x3C0F}, {"PURPLE", 0x3C0F},
                  {"DARKCYAN", 0x01EF},   {"TEAL", 0x01EF},      {"GRAY", 0x3DEF},       {"GREY", 0x3DEF}};
    for (const auto& n : kNames) {
        const size_t len = std::strlen(n.name);
        if (text.size() < len) continue;
        bool same = true;
        for (size_t i = 0; i < len && same; ++i)
            same = std::toupper(static_cast<unsigned char>(text[i])) == static_cast<unsigned char>(n.name[i]);
        if (same) return n.colour;
    }
    return -1;
}

size_t EncodeUtf8(char* out, size_t capacity, std::u16string_view text) {
    const std::string utf8 = platform::Utf16ToUtf8(text);
    if (!out) return utf8.size();
    // A zero capacity writes nothing, not even the terminator.
    if (capacity == 0) return 0;
    // Cut at a whole character so that the terminator still fits.
    size_t n = std::min(utf8.size(), capacity - 1);
    while (n > 0 && n < utf8.size() && (uint8_t(utf8[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, utf8.data(), n);
    out[n] = 0;
    return n;
}

std::string ToUtf8(std::u16string_view text) {
    // Three bytes per unit plus the terminator always suffice, since a surrogate pair gives 4
    // bytes for 2 units. Building the result from c_str stops it at the first zero byte.
    std::string utf8(text.size() * 3 + 1, '\0');
    utf8.resize(EncodeUtf8(utf8.data(), utf8.size(), text));
    return std::string(utf8.c_str());
}

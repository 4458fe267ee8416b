// Writes the bitmap fonts ("fonts.mul", fonts 0-9 and the small font 10) and the three Unicode fonts ("unifont.mul",
// "unifont1.mul", "unifont2.mul"). Glyphs come from GNU Unifont's "unifont.hex" when the system
// has it; otherwise from a built-in 3 x 5 pixel font drawn at double size.
#include "ByteWriter.h"
#include "DataSet.h"
#include "Images.h"
#include "Shared.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace datagen {

namespace {

constexpr const char* kUnifontHex = "/usr/share/unifont/unifont.hex";
constexpr int kCell = 16;  // glyph rows; baseline under row 13, two rows of descent

struct Glyph {
    int width = 0;                  // 8 or 16
    uint16_t rows[kCell] = {};      // bit 15 = leftmost pixel
    bool Ink(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < kCell && (rows[y] >> (15 - x) & 1); }
};

// Code points the Unicode fonts carry: Latin, Greek, Cyrillic, punctuation, and enough
// Japanese, Chinese and Korean text for the line-break rules.
const std::pair<int, int> kRanges[] = {{0x20, 0x7E},     {0xA0, 0x24F},    {0x370, 0x3FF},
                                       {0x400, 0x4FF},   {0x2000, 0x206F}, {0x3000, 0x30FF},
                                       {0x4E00, 0x4FFF}, {0xAC00, 0xACFF}, {0xFF00, 0xFFEF}};

bool Wanted(int cp) {
    for (auto r : kRanges)
        if (cp >= r.first && cp <= r.second) return true;
    return false;
}

// Built-in 3 x 5 font for 32-126: five octal digits per glyph, one per row, 4 = left column.
const char* const kTiny[95] = {
    "00000", "22202", "55000", "57575", "36363", "51245", "25253", "22000", "12221", "42224",
    "05250", "02720", "00024", "00700", "00002", "11244", "75557", "26227", "71747", "71717",
    "55711", "74717", "74757", "71111", "75757", "75717", "02020", "02024", "12421", "07070",
    "42124", "71202", "75547", "25755", "65656", "34443", "65556", "74647", "74644", "34553",
    "55755", "72227", "11153", "55655", "44447", "57755", "65555", "25552", "65644", "25563",
    "65655", "34216", "72222", "55557", "55552", "55775", "55255", "55222", "71247", "64446",
    "44211", "31113", "25000", "00007", "42000", "03553", "46556", "03443", "13553", "03743",
    "12622", "35316", "44655", "20222", "10116", "45655", "62227", "07755", "06555", "02552",
    "65644", "35311", "05644", "03616", "27223", "05557", "05552", "05577", "05255", "55316",
    "07247", "32623", "22222", "62326", "00630",
};

Glyph TinyGlyph(int cp) {
    Glyph g;
    g.width = 8;
    if (cp < 32 || cp > 126) {  // a hollow box for everything the tiny font lacks
        for (int y = 3; y < 13; ++y) g.rows[y] = (y == 3 || y == 12) ? 0x7E00 : 0x4200;
        return g;
    }
    const char* rows = kTiny[cp - 32];
    for (int r = 0; r < 5; ++r) {
        int bits = rows[r] - '0';
        uint16_t line = 0;
        for (int c = 0; c < 3; ++c)
            if (bits & (4 >> c)) line |= static_cast<uint16_t>(0xC000 >> (2 * c + 1));
        g.rows[3 + 2 * r] = g.rows[4 + 2 * r] = line;
    }
    return g;
}

struct GlyphSource {
    std::map<int, Glyph> glyphs;
    bool fromUnifont = false;

    explicit GlyphSource(const std::string& path) {
        std::ifstream in(path);
        std::string line;
        while (in && std::getline(in, line)) {
            size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            int cp = static_cast<int>(std::stoul(line.substr(0, colon), nullptr, 16));
            if (cp > 0xFFFF || !Wanted(cp)) continue;
            std::string hex = line.substr(colon + 1);
            if (hex.size() != 32 && hex.size() != 64) continue;
            Glyph g;
            g.width = hex.size() == 32 ? 8 : 16;
            int digits = g.width / 4;
            for (int y = 0; y < kCell; ++y) {
                uint16_t v = static_cast<uint16_t>(std::stoul(hex.substr(y * digits, digits), nullptr, 16));
                g.rows[y] = g.width == 8 ? static_cast<uint16_t>(v << 8) : v;
            }
            glyphs[cp] = g;
        }
        fromUnifont = !glyphs.empty();
        if (!fromUnifont)
            for (int cp = 32; cp <= 126; ++cp) glyphs[cp] = TinyGlyph(cp);
    }

    const Glyph* Find(int cp) const {
        auto it = glyphs.find(cp);
        return it == glyphs.end() ? nullptr : &it->second;
    }
};

Glyph Bold(const Glyph& g) {
    Glyph b = g;
    for (uint16_t& r : b.rows) r = static_cast<uint16_t>(r | r >> 1);
    return b;
}

int InkLeft(const Glyph& g) {
    for (int x = 0; x < g.width; ++x)
        for (int y = 0; y < kCell; ++y)
            if (g.Ink(x, y)) return x;
    return -1;
}

int InkRight(const Glyph& g) {
    for (int x = g.width; x-- > 0;)
        for (int y = 0; y < kCell; ++y)
            if (g.Ink(x, y)) return x;
    return -1;
}

enum Style : int { kPlain = 0, kBold = 1, kShadow = 2, kOutline = 4, kItalic = 8 };

// Bitmap font n: a style per font; the ink is grey so that partial hues apply.
const int kFontStyles[10] = {kShadow, kBold | kShadow, kBold | kOutline, kPlain, kItalic,
                             kOutline, kBold, kShadow, kBold | kItalic, kPlain};

void BitmapChar(ByteWriter& w, const Glyph* source, int style) {
    if (!source || InkLeft(*source) < 0) {  // space and characters without a glyph
        w.U8(4);
        w.U8(kCell);
        w.U8(2);
        w.Zeros(4 * kCell * 2);
        return;
    }
    Glyph g = (style & kBold) ? Bold(*source) : *source;
    int left = InkLeft(g), right = InkRight(g);
    int pad = (style & (kOutline | kShadow)) ? 1 : 0;
    int slant = (style & kItalic) ? 3 : 0;
    int width = right - left + 1 + 1 + pad + slant + ((style & kOutline) ? 1 : 0);
    int ox = (style & kOutline) ? 1 : 0;
    Canvas c(width, kCell);
    auto ink = [&](int x, int y) {
        int shift = slant ? (kCell - 1 - y) * slant / kCell : 0;
        return g.Ink(x - ox - shift + left, y);
    };
    const uint16_t grey = Grey(28), dark = Rgb(1, 1, 3);  // the outline is not grey: hues leave it
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < width; ++x) {
            if (ink(x, y)) {
                c.Set(x, y, grey);
            } else if ((style & kShadow) && ink(x - 1, y - 1)) {
                c.Set(x, y, dark);
            } else if (style & kOutline) {
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (ink(x + dx, y + dy)) c.Set(x, y, dark);
            }
        }
    w.U8(width);
    w.U8(kCell);
    w.U8(2);
    for (uint16_t p : c.pixels) w.U16(p);
}

std::vector<uint8_t> UnicodeFont(const GlyphSource& src, int variant) {
    ByteWriter table, glyphs;
    std::vector<uint32_t> offsets(65536, 0);
    size_t base = 65536 * 4;
    for (const auto& [cp, source] : src.glyphs) {
        Glyph g = variant == 1 ? Bold(source) : source;
        int width = g.width + (variant == 1 ? 1 : 0), top = 0, height = kCell;
        if (variant == 2) {  // trimmed: only the rows that carry ink, placed by the y offset
            while (top < kCell && !g.rows[top]) ++top;
            while (height > top && !g.rows[height - 1]) --height;
            height -= top;
        }
        offsets[cp] = static_cast<uint32_t>(base + glyphs.Size());
        glyphs.I8(0);
        glyphs.I8(top);
        glyphs.U8(width);
        glyphs.U8(height);
        int bytes = (width + 7) / 8;
        for (int y = top; y < top + height; ++y)
            for (int b = 0; b < bytes; ++b) {
                uint8_t v = 0;
                for (int bit = 0; bit < 8; ++bit)
                    if (g.Ink(b * 8 + bit, y)) v |= static_cast<uint8_t>(0x80 >> bit);
                glyphs.U8(v);
            }
    }
    for (uint32_t o : offsets) table.U32(o);
    table.Raw(glyphs.Bytes());
    return std::move(table.Bytes());
}

// ZN_DATAGEN_UNIFONT names another ".hex" file; set but empty, it selects the built-in font.
std::string GlyphPath() {
    const char* env = std::getenv("ZN_DATAGEN_UNIFONT");
    return env ? env : kUnifontHex;
}

// Parsed once per path: the font writer and the patch writer both need the glyphs.
const GlyphSource& Glyphs(const std::string& path) {
    static std::map<std::string, GlyphSource> cache;
    auto it = cache.find(path);
    if (it == cache.end()) it = cache.emplace(path, GlyphSource(path)).first;
    return it->second;
}

// The small font: the built-in 3 x 5 glyphs at their own size, a blank row above and one
// below (7 pixels, one of descent); codes it lacks are a hollow 3 x 5 box.
constexpr int kSmallHeight = 7, kSmallDescent = 1, kSmallAdvance = 4;

std::vector<uint8_t> SmallFontBody() {
    ByteWriter w;
    const uint16_t grey = Grey(28);
    for (int code = 32; code < 256; ++code) {
        Canvas c(kSmallAdvance, kSmallHeight);
        for (int r = 0; r < 5; ++r) {
            int bits = code <= 126 ? kTiny[code - 32][r] - '0' : (r == 0 || r == 4) ? 7 : 5;
            for (int col = 0; col < 3; ++col)
                if (bits & (4 >> col)) c.Set(col, 1 + r, grey);
        }
        w.U8(kSmallAdvance);
        w.U8(kSmallHeight);
        w.U8(kSmallDescent);
        for (uint16_t p : c.pixels) w.U16(p);
    }
    return std::move(w.Bytes());
}

}  // namespace

std::vector<uint8_t> BitmapFontBody(int font) {
    const GlyphSource& source = Glyphs(GlyphPath());
    ByteWriter w;
    for (int code = 32; code < 256; ++code)
        BitmapChar(w, code >= 128 && code < 160 ? nullptr : source.Find(code), kFontStyles[font]);
    return std::move(w.Bytes());
}

void WriteFonts(DataSet& set) {
    const std::string path = GlyphPath();
    const GlyphSource& source = Glyphs(path);
    ByteWriter fonts;
    for (int f = 0; f < 25; ++f) {
        if (f == kSmallFont) {
            fonts.U8(1);
            fonts.Raw(SmallFontBody());
            continue;
        }
        if (f >= 10) {
            fonts.U8(0);  // empty slot
            continue;
        }
        fonts.U8(1);
        fonts.Raw(BitmapFontBody(f));
    }
    set.Add("fonts.mul", std::move(fonts.Bytes()));
    set.Set("small_font", std::to_string(kSmallFont));
    set.Add("unifont.mul", UnicodeFont(source, 0));
    set.Add("unifont1.mul", UnicodeFont(source, 1));
    set.Add("unifont2.mul", UnicodeFont(source, 2));
    set.Set("glyph_source", source.fromUnifont ? "GNU Unifont " + path : "built-in 3x5 font");
}

}  // namespace datagen

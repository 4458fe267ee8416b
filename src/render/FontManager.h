// The bitmap fonts of "fonts.mul": loading (with the version file's whole-font patches),
// measuring, drawing characters and lines into any 16-bit target, word wrapping, the
// ellipsis cut and caret placement in a wrapped text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "render/Pixel.h"

namespace Font {
inline constexpr int kSlots = 25;
inline constexpr int kFirstCode = 32;
inline constexpr int kChars = 224;         // codes 32-255
inline constexpr int kMaxText = 254;       // longer texts are reported and cut
inline constexpr int kCutText = 255;
inline constexpr int kMaxIndent = 256;     // the wrapped layout holds 255 characters plus the indent
inline constexpr int kJournalFont = 9;
}  // namespace Font

struct BitmapGlyph {
    uint8_t width = 0, height = 0, descent = 0;
    const uint16_t* pixels = nullptr;  // width × height, rows top to bottom; 0 transparent
};

// One loaded font: 224 glyphs over one pixel store.
class CFont {
public:
    CFont();
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // Reads 224 characters from `data`; false (and the font left empty) when the bytes end
    // inside a character. `used` receives the bytes taken.
    bool Read(const uint8_t* data, size_t size, size_t* used);

    const BitmapGlyph& Glyph(int code) const { return glyphs_[code - Font::kFirstCode]; }
    // Every glyph's pixels, one after the other.
    const uint16_t* Store() const { return pixels_.data(); }
    size_t StoreSize() const { return pixels_.size(); }
    bool partialHue = false;  // only grey pixels take the hue

private:
    BitmapGlyph glyphs_[Font::kChars];
    std::vector<uint16_t> pixels_;
};

struct LineMetrics {
    int width = 0;
    int height = 0;    // ascent + descent
    int baseline = 0;  // row from the line's top on which glyph bottoms (less their descent) sit
};

struct WrapInfo {
    int width = 0;          // widest line
    int height = 0;         // all lines
    int firstBaseline = 0;  // baseline of the first line, from the text's top
};

class FontManager {
public:
    // Loads "fonts.mul" and registers the receiver of the version file's font patches.
    static void startup();
    static void shutdown();
    // Reads "fonts.mul" through the file manager; a missing file leaves every font missing.
    static void LoadFonts();
    // Loads fonts from an image of "fonts.mul". A slot whose characters run past the end of the
    // image is reported and stays missing, as do the slots after it. Returns the fonts loaded.
    static int Load(const uint8_t* data, size_t size);
    // Replaces font `font` from a patch of 224 characters.
    static bool ApplyPatch(int font, const uint8_t* data, size_t size);
    static const CFont* Get(int font);

    // Word-wrapped text: lines break after the last word that fits (or inside a word longer
    // than the wrap width); `lineHeight` 0 advances by each line's own height; `indent` spaces
    // start every line after the first. Returns the total height.
    static int DrawstringBuf(int x, int y, int font, int hue, std::string_view text, int wrapWidth,
                             const Surface& target, const Rect& clip, int indent = 0, int lineHeight = 0,
                             bool centred = false);
    static WrapInfo CalcInfoWrap(int font, std::string_view text, int wrapWidth, int indent = 0);
    // One line, cut with "..." where it would pass the clip's right edge.
    static void DrawStringBufEllips(int x, int y, int font, int hue, std::string_view text, const Surface& target,
                                    const Rect& clip);
    // The same for 16-bit text (drawn with the bitmap font, up to 256 characters).
    static void DrawStringBufEllips(int x, int y, int font, int hue, std::u16string_view text,
                                    const Surface& target, const Rect& clip);
    // Where the character at `index` ends in the wrapped layout: x within its line and the
    // height of the lines above it.
    static void GetStringWrapEndXY(int font, int index, std::string_view text, int wrapWidth, int* x, int* y);
};

bool FontExists(int font);
bool GlyphExists(int font, int code);
// 0 for codes below 32 and for a missing font.
int CharWidth(int font, int code);
int TextWidth(int font, std::string_view text);
LineMetrics MeasureLine(int font, std::string_view text);
// Draws one character with its baseline on row `baselineY`; returns the advance, 0 when the
// glyph does not fit the clip horizontally (the caller ends the line there) or draws nothing.
// Hue 0 copies the glyph; otherwise hue - 1 is the hue table index.
int DrawChar(int font, int x, int baselineY, int hue, int code, const Surface& target, const Rect& clip);
// One line from its top-left corner, no wrapping; returns the width drawn.
int DrawText(int font, int x, int y, int hue, std::string_view text, const Surface& target, const Rect& clip);

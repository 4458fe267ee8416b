// The Unicode fonts ("unifont.mul", "unifont1.mul", "unifont2.mul": one-bit glyphs for 16-bit
// code points, memory-mapped on first use), the text style word, drawing with soft edges,
// underline and chat colour codes, line wrapping with the break rules of Chinese, Japanese and
// Korean text, colour names of rich text and UTF-8 encoding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/Pixel.h"

namespace UnicodeStyle {
inline constexpr uint32_t kBold = 0xB90;
inline constexpr uint32_t kItalic = 0x1048;
inline constexpr uint32_t kUnderline = 0x10120;
inline constexpr uint32_t kFont2 = 0x2;
inline constexpr uint32_t kFont0 = 0x704;
}  // namespace UnicodeStyle

namespace Unicode {
inline constexpr int kFonts = 3;
inline constexpr int kCodePoints = 65536;
inline constexpr int kLineHeight = 18;
inline constexpr int kUnderlineRow = 14;
inline constexpr int kMaxSpaceWidth = 20;
}  // namespace Unicode

struct UnicodeGlyphInfo {
    int xOffset = 0, yOffset = 0, width = 0, height = 0;
    const uint8_t* bits = nullptr;  // height rows of (width + 7) / 8 bytes, most significant bit first
};

struct UnicodeSize {
    int width = 0, height = 0;
};

// Maps the font files that are not mapped yet (a file that cannot be opened is reported once
// and its font is missing). Returns whether font 0 is there.
bool LoadUnicodeFont();
// Serves `bytes` as font `font`'s file (tests and fuzzing); an empty vector unmaps the font so
// that the next call maps the file again.
void SetUnicodeFontImage(int font, std::vector<uint8_t> bytes);

// The space advance, clamped to 1-20.
void UnicodeSetSpaceWidth(int width);
int UnicodeSpaceWidth();
// One saved level: Set saves the current style, Restore brings it back.
void SetUnicodeStyle(uint32_t style);
void RestoreUnicodeStyle();
uint32_t UnicodeStyleWord();
// Chat text: "^" and a letter switch the colour for the rest of the text.
void SetUnicodeColourCodes(bool on);

// The glyph of a code point in the current style's font; false when it has none.
bool UnicodeGlyph(char16_t code, UnicodeGlyphInfo* out);
int UnicodeAdvance(char16_t code);

// Draws one line from its top-left corner in a 5-5-5 colour; returns the advance. Characters
// from `first` to `last` (indices, inclusive) take the highlight colour.
int DrawUnicodeText(const Surface& target, std::u16string_view text, int x, int y, uint16_t colour,
                    const Rect& clip);
int DrawUnicodeText(const Surface& target, std::u16string_view text, int x, int y, uint16_t colour,
                    const Rect& clip, int first, int last, uint16_t highlight);

// Draws the text wrapped as UnicodeCalcInfo measures it, one line under the other from (x, y).
void DrawUnicodeWrapped(const Surface& target, std::u16string_view text, int x, int y, int wrapWidth,
                        uint16_t colour, const Rect& clip);
// Widest line and total height of the text wrapped to `wrapWidth` (18 pixels a line). A null
// text is reported and measures 0.
UnicodeSize UnicodeCalcInfo(const char16_t* text, size_t length, int wrapWidth);
// Whether a line may break between a and b (only spaces break outside the CJK ranges).
bool UnicodeBreakAllowed(char16_t a, char16_t b);

// A colour name of rich text ("red", "Navy", ...) to a 5-5-5 colour; -1 for any other text.
int ColourByName(std::string_view text);
// UTF-8 of 16-bit text, terminated by a zero byte that is not counted; a surrogate pair
// becomes one 4-byte sequence, a lone surrogate U+FFFD. Without `out` only the count is
// returned; with it, `capacity` bytes at most are written (the text is cut at a whole
// character).
size_t EncodeUtf8(char* out, size_t capacity, std::u16string_view text);
// The text as a UTF-8 string (up to its first zero unit).
std::string ToUtf8(std::u16string_view text);

// Arbitrary bytes as a bitmap font file or a Unicode font file, and as text measured,
// wrapped and drawn with it into a small frame that is exactly its pixels. The first bytes
// choose the kind, the position, the clip, the wrap width, the indent, the hue and the style;
// then a text length and the text; the rest is the font file. Damaged fonts must be refused
// or drawn without reading or writing out of bounds, and wrapping must end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Config.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "render/FontManager.h"
#include "render/Pixel.h"
#include "render/Spans.h"
#include "render/UnicodeFont.h"

namespace {

constexpr int kW = 64, kH = 48;
constexpr size_t kControl = 9;

struct Setup {
    platform::SilentDialogs dialogs;
    Setup() {
        platform::Services s = platform::Current();
        s.dialogs = &dialogs;
        platform::Current() = s;
    }
};

int Coord(uint8_t b, int size) { return int(int8_t(b)) + size / 2; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size < kControl) return 0;
    const uint8_t* c = data;
    const size_t textLength = std::min<size_t>(c[8], size - kControl);
    const uint8_t* text = data + kControl;
    const uint8_t* file = text + textLength;
    const size_t fileSize = size - kControl - textLength;

    std::vector<uint16_t> frame(size_t(kW) * kH, 0);
    const Surface target{frame.data(), 0, kW, kW, kH};
    const Rect clip = Rect{Coord(c[1], kW) - 20, Coord(c[2], kH) - 20, Coord(c[1], kW) + 20, Coord(c[2], kH) + 20};
    const int x = Coord(c[3], kW), y = Coord(c[4], kH);
    const int wrap = int(int8_t(c[5])) * 4;
    Config::ShadedFonts = c[0] & 0x10;
    Config::ChatAntiAlias = c[0] & 0x20;
    SetFrame565(c[0] & 0x40);

    if (c[0] & 1) {
        // A Unicode font: the offset table is the file's first bytes, padded with zeros.
        std::vector<uint8_t> image(65536 * 4, 0);
        image.insert(image.end(), file, file + fileSize);
        for (size_t i = 0; i < fileSize && i < 65536 * 4; ++i) image[i] = file[i];
        SetUnicodeFontImage(0, std::move(image));
        SetUnicodeStyle(c[6] & 0x04 ? c[6] : (c[6] | 0x04));
        std::u16string t16;
        for (size_t i = 0; i + 1 < textLength; i += 2) t16 += char16_t(text[i] | (text[i + 1] << 8));
        SetUnicodeColourCodes(c[7] & 1);
        UnicodeCalcInfo(t16.data(), t16.size(), wrap);
        DrawUnicodeText(target, t16, x, y, uint16_t(c[7] << 7), clip, c[7] & 7, c[7] >> 4, 0x7FFF);
        SetUnicodeFontImage(0, {});
        return 0;
    }

    const int font = c[6] % 26;
    if ((c[0] & 2) && fileSize > 0) {
        // Random bytes rarely make a whole font: shape one from them (sizes and pixels cycle
        // through the bytes) so that drawing is reached too.
        std::vector<uint8_t> shaped(size_t(font % 25) + 1, 0);
        shaped.back() = 1;
        size_t k = 0;
        auto next = [&] { return file[k++ % fileSize]; };
        for (int ch = 0; ch < 224; ++ch) {
            const uint8_t w = next() % 12, h = next() % 14, d = next() % 5;
            shaped.insert(shaped.end(), {w, h, d});
            for (int i = 0; i < w * h * 2; ++i) shaped.push_back(next());
        }
        FontManager::Load(shaped.data(), shaped.size());
    } else {
        FontManager::Load(file, fileSize);
    }
    const std::string_view t(reinterpret_cast<const char*>(text), textLength);
    const int hue = c[7] * 12;
    MeasureLine(font, t);
    FontManager::CalcInfoWrap(font, t, wrap, c[0] >> 2);
    FontManager::DrawstringBuf(x, y, font, hue, t, wrap, target, clip, int(c[0] >> 3) * 40, c[7] & 3, c[7] & 4);
    FontManager::DrawStringBufEllips(x, y, font, hue, t, target, clip);
    int cx, cy;
    FontManager::GetStringWrapEndXY(font, c[5], t, wrap, &cx, &cy);
    return 0;
}

// Arbitrary text into the formatted-text box: laid out in a box of a size and style chosen by
// the first bytes, drawn into the screen, scrolled and clicked. Bytes 0x80-0x9F stand for
// pieces of markup (tags, attributes, quotes, escapes) so that random input reaches the tag
// reader. The box must lay out and draw without reading or writing out of bounds, keep its
// link count within the cap, and never hand a link to the opener that is not a web address.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Config.h"
#include "net/login/WebAddress.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "render/GraphicManager.h"
#include "render/Spans.h"
#include "render/UnicodeFont.h"
#include "ui/GumpManager.h"
#include "ui/HtmlBox.h"

namespace {

constexpr size_t kControl = 6;

const char16_t* const kPieces[] = {
    u"<B>", u"</B>", u"<I>", u"<U>", u"<BQ>", u"</BQ>", u"<BR>", u"<CENTER>", u"</CENTER>", u"<DIV ALIGN=RIGHT>",
    u"</DIV>", u"<P ALIGN=center>", u"</P>", u"<A HREF=\"http://a.example/\">", u"<A HREF=file:///x NAME=n>",
    u"</A>", u"<BASEFONT COLOR=#FF00FF SIZE=7>", u"<BASEFONT COLOR=99999 SIZE=SMALL>", u"<H1>", u"</H6>",
    u"<TITLE>", u"</TITLE>", u"<BODY TEXT=red BGCOLOR=navy LINK=32767 LEFTMARGIN=5 TOPMARGIN=900>", u"</BODY>",
    u"\"", u"\\", u"<", u">", u" ", u"=", u"<SMALL>", u"<BIG>"};

struct Setup {
    platform::SilentDialogs dialogs;
    Setup() {
        platform::Services s = platform::Current();
        s.dialogs = &dialogs;
        platform::Current() = s;
        Config::use565 = false;
        SetFrame565(false);
        SetScreenSize(160, 120);
        RecreateFrameBuffer();
        CGumpManager::startup();
        // Every printable character a small block; the small face narrower.
        for (int font = 0; font < Unicode::kFonts; ++font) {
            std::vector<uint8_t> image(65536 * 4, 0);
            for (int code = 33; code < 0x250; ++code) {
                const uint32_t at = uint32_t(image.size());
                for (int i = 0; i < 4; ++i) image[size_t(code) * 4 + size_t(i)] = uint8_t(at >> (8 * i));
                const int w = font == 2 ? 3 : 1 + code % 7;
                image.insert(image.end(), {0, 2, uint8_t(w), 9});
                for (int row = 0; row < 9; ++row) image.push_back(uint8_t(0xFF << (8 - w)));
            }
            SetUnicodeFontImage(font, std::move(image));
        }
        UnicodeSetSpaceWidth(3);
        HTMLBox::openLink = [](const std::string& address) {
            if (!WebAddress::IsAcceptable(address)) __builtin_trap();
            return true;
        };
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size < kControl) return 0;
    const unsigned style = data[0] & 7;
    const int w = 1 + data[1] % 200, h = 1 + data[2] % 150;
    std::u16string text;
    for (size_t i = kControl; i < size; ++i) {
        const uint8_t b = data[i];
        if (b >= 0x80 && b < 0x80 + std::size(kPieces)) text += kPieces[b - 0x80];
        else text += char16_t(b == 0xFF && i + 1 < size ? 0x100 + data[++i] : b);
    }
    auto* box = new HTMLBox(nullptr, style, text, int(int8_t(data[3])) / 2, int(int8_t(data[4])) / 2, w, h);
    box->AddGump(nullptr);
    if (box->Links().size() > size_t(HTMLBox::kMaxLinks)) __builtin_trap();
    CGumpManager::DrawAllGumps({0, 0, ScreenWidth(), ScreenHeight()}, false);
    box->HandleWheel(int(int8_t(data[5])));
    box->ScrollToLine(data[5]);
    CGumpManager::DrawAllGumps({0, 0, ScreenWidth(), ScreenHeight()}, false);
    // Clicks over the box, pressed and released at the same point.
    for (size_t i = kControl; i + 1 < size && i < kControl + 16; i += 2) {
        const int x = data[i] % (w + 4) - 2, y = data[i + 1] % (h + 4) - 2;
        if (box->HitTest(x, y)) {
            box->OnLButtonDown(x, y);
            box->OnLButtonUp(x, y);
        }
    }
    box->SetText(text.substr(text.size() / 2));
    CGumpManager::DrawAllGumps({0, 0, ScreenWidth(), ScreenHeight()}, false);
    delete box;
    return 0;
}

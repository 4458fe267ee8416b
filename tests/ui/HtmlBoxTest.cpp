// The formatted-text box: what it draws (colours, the quote indent, wrapping, alignment), how
// it reads the header, escapes, quotes, colours and tags, its links and its scrolling.
#include <string>
#include <vector>

#include "UiFixtures.h"
#include "core/Config.h"
#include "render/UnicodeFont.h"
#include "ui/GumpInput.h"
#include "ui/GumpWidgets.h"
#include "ui/HtmlBox.h"

using namespace uitest;

namespace {

constexpr uint16_t kBack = 0x4210;
constexpr int kGlyphW = 4, kGlyphH = 8, kGlyphTop = 2, kAdvance = kGlyphW + 1, kSpace = 3;

// A Unicode font file: 65536 offsets, then every printable ASCII character as a solid block of
// `w` x 8 pixels two rows below the line's top.
std::vector<uint8_t> BlockFont(int w) {
    std::vector<uint8_t> out(65536 * 4, 0);
    for (int code = 33; code < 127; ++code) {
        const uint32_t at = uint32_t(out.size());
        for (int i = 0; i < 4; ++i) out[size_t(code) * 4 + size_t(i)] = uint8_t(at >> (8 * i));
        out.push_back(0);
        out.push_back(kGlyphTop);
        out.push_back(uint8_t(w));
        out.push_back(kGlyphH);
        for (int row = 0; row < kGlyphH; ++row) out.push_back(uint8_t(0xFF << (8 - w)));
    }
    return out;
}

std::vector<std::string> g_opened;

class HtmlBoxTest : public GumpTest {
protected:
    void SetUp() override {
        GumpTest::SetUp();
        Config::ChatAntiAlias = false;
        SetUnicodeFontImage(0, BlockFont(kGlyphW));
        SetUnicodeFontImage(1, BlockFont(kGlyphW));
        SetUnicodeFontImage(2, BlockFont(2));
        UnicodeSetSpaceWidth(kSpace);
        g_opened.clear();
        savedOpener_ = HTMLBox::openLink;
        HTMLBox::openLink = [](const std::string& address) {
            g_opened.push_back(address);
            return true;
        };
    }
    void TearDown() override {
        HTMLBox::openLink = savedOpener_;
        for (int f = 0; f < Unicode::kFonts; ++f) SetUnicodeFontImage(f, {});
        Config::ResetToDefaults();
        GumpTest::TearDown();
    }

    HTMLBox* Box(const std::u16string& text, unsigned style = 0, int w = 100, int h = 60, int x = 10, int y = 10) {
        auto* box = new HTMLBox(nullptr, style, text, x, y, w, h);
        box->AddGump(nullptr);
        return box;
    }
    // The screen after drawing everything over a plain background.
    static void Render() {
        for (int y = 0; y < ScreenHeight(); ++y)
            for (int x = 0; x < ScreenWidth(); ++x) FramePixels()[RingIndex(x, y)] = kBack;
        CGumpManager::DrawAllGumps({0, 0, ScreenWidth(), ScreenHeight()}, false);
    }
    // The colour of the glyph of character n (counting each advance) on line `line` of a box
    // at (10, 10) without margins, sampled at the glyph's middle.
    static uint16_t GlyphAt(int x, int line) { return ScreenAt(10 + x + 1, 10 + line * HTMLBox::kLineHeight + kGlyphTop + 3); }

    bool (*savedOpener_)(const std::string&) = nullptr;
};

TEST_F(HtmlBoxTest, DrawsEachRunInItsColourAndLeavesTheRestTransparent) {
    Box(u"A<BASEFONT COLOR=#FF0000>B</BASEFONT>C");
    Render();
    EXPECT_EQ(GlyphAt(0, 0), 1);  // the default colour, near black
    EXPECT_EQ(GlyphAt(kAdvance, 0), 0x7C00);
    // BASEFONT lasts to the end of the enclosing element: here the whole text.
    EXPECT_EQ(GlyphAt(2 * kAdvance, 0), 0x7C00);
    // Between the glyphs and below them the world shows through.
    EXPECT_EQ(ScreenAt(10 + kGlyphW, 13), kBack);
    EXPECT_EQ(ScreenAt(10, 10 + kGlyphTop + kGlyphH), kBack);
}

TEST_F(HtmlBoxTest, ABaseFontInsideAnElementEndsWithIt) {
    Box(u"<B>A<BASEFONT COLOR=LIME>B</B>C");
    Render();
    EXPECT_EQ(GlyphAt(0, 0), 1);
    EXPECT_EQ(GlyphAt(kAdvance + 1, 0), 0x03E0);  // bold glyphs are a pixel wider: sampled inside
    EXPECT_EQ(GlyphAt(2 * (kAdvance + 1), 0), 1);
}

TEST_F(HtmlBoxTest, AQuoteIsIndentedTwentyPixelsInGreenOnItsOwnLines) {
    Box(u"X<BQ>Y</BQ>Z");
    Render();
    EXPECT_EQ(GlyphAt(0, 0), 1);
    EXPECT_EQ(GlyphAt(HTMLBox::kQuoteIndent, 1), HTMLBox::kQuoteColour);
    EXPECT_EQ(GlyphAt(0, 1), kBack);  // nothing left of the indent
    EXPECT_EQ(GlyphAt(0, 2), 1);
}

TEST_F(HtmlBoxTest, WordsWrapAtTheBoxWidth) {
    // Two words of four letters: 20 + 3 + 20 pixels do not fit 40.
    HTMLBox* box = Box(u"AAAA BBBB CC", 0, 40, 60);
    Render();
    ASSERT_EQ(box->Lines(), 2);
    EXPECT_EQ(GlyphAt(0, 1), 1);
    EXPECT_EQ(GlyphAt(4 * kAdvance + kSpace, 0), kBack);
    // "BBBB CC" is 20 + 3 + 10 = 33: it shares the second line.
    EXPECT_EQ(GlyphAt(4 * kAdvance + kSpace, 1), 1);
    // A word wider than the box is cut where the line is full.
    HTMLBox* narrow = Box(u"ABCDEFGHIJ", 0, 22, 60, 10, 80);
    EXPECT_EQ(narrow->Lines(), 3);
    ASSERT_EQ(narrow->Pieces().size(), 3u);
    EXPECT_EQ(narrow->Pieces()[0].text, u"ABCD");
}

TEST_F(HtmlBoxTest, CentredAndRightAlignedLines) {
    HTMLBox* box = Box(u"<CENTER>AB</CENTER><DIV ALIGN=RIGHT>CD</DIV>E");
    ASSERT_EQ(box->Pieces().size(), 3u);
    EXPECT_EQ(box->Pieces()[0].x, (100 - 2 * kAdvance) / 2);
    EXPECT_EQ(box->Pieces()[1].x, 100 - 2 * kAdvance);
    EXPECT_EQ(box->Pieces()[2].x, 0);
    EXPECT_EQ(box->Pieces()[2].y, 2 * HTMLBox::kLineHeight);
}

TEST_F(HtmlBoxTest, DefaultColourIsLightGreyOnlyWithAScrollBarAndNoBackground) {
    InstallArt({{250, Image(8, 8)}, {252, Image(8, 8)}, {254, Image(8, 8)}, {256, Image(8, 8)}});
    EXPECT_EQ(Box(u"A")->TextColour(), 1);
    EXPECT_EQ(Box(u"A", HTMLBox::kScrollBar)->TextColour(), 0x7BDE);
    EXPECT_EQ(Box(u"A", HTMLBox::kScrollBar | HTMLBox::kBackground)->TextColour(), 1);
    EXPECT_EQ(Box(u"A", HTMLBox::kBackground)->TextColour(), 1);
}

TEST_F(HtmlBoxTest, TheBackgroundIsTheNinePieceArt) {
    std::map<int, Image> art;
    for (int i = 0; i < 9; ++i) {
        Image piece(4, 4);
        for (uint16_t& p : piece.px) p = uint16_t(0x0400 * (i + 1));
        art.emplace(3000 + i, piece);
    }
    InstallArt(art);
    Box(u"", HTMLBox::kBackground, 20, 20);
    Render();
    EXPECT_EQ(ScreenAt(10, 10), 0x0400);          // top-left corner
    EXPECT_EQ(ScreenAt(10 + 8, 10), 0x0800);      // top edge
    EXPECT_EQ(ScreenAt(10 + 19, 10), 0x0C00);     // top-right corner
    EXPECT_EQ(ScreenAt(10 + 8, 10 + 8), 0x1400);  // centre
    EXPECT_EQ(ScreenAt(10 + 19, 10 + 19), 0x2400);
}

TEST_F(HtmlBoxTest, TheHeaderGivesTitleColoursAndMarginsAndTheBodyEndsTheText) {
    HTMLBox* box = Box(u"<TITLE>Letter</TITLE>skipped<BODY TEXT=red BGCOLOR=#0000FF LEFTMARGIN=7 TOPMARGIN=-3>A</BODY>B");
    EXPECT_EQ(box->Title(), u"Letter");
    EXPECT_EQ(box->TextColour(), 0x7C00);
    EXPECT_EQ(box->BackgroundColour(), 0x001F);
    ASSERT_EQ(box->Pieces().size(), 1u);
    EXPECT_EQ(box->Pieces()[0].text, u"A");
    EXPECT_EQ(box->Pieces()[0].x, 7);
    EXPECT_EQ(box->Pieces()[0].y, 0);  // a negative margin is refused
    Render();
    EXPECT_EQ(ScreenAt(10 + 1, 10 + 1), 0x001F);
    EXPECT_EQ(ScreenAt(10 + 7 + 1, 10 + kGlyphTop + 3), 0x7C00);
    EXPECT_EQ(Box(u"no header")->Title(), u"VELMAR ONLINE");
}

TEST_F(HtmlBoxTest, BackslashesAndQuotesKeepTagsAsText) {
    EXPECT_EQ(Box(u"\\<B\\>x")->Pieces()[0].text, u"<B>x");
    HTMLBox* quoted = Box(u"\"<B>\" <I>y");
    ASSERT_EQ(quoted->Pieces().size(), 2u);
    EXPECT_EQ(quoted->Pieces()[0].text, u"\"<B>\"");
    EXPECT_EQ(quoted->Pieces()[0].style, 0u);
    EXPECT_EQ(quoted->Pieces()[1].style, UnicodeStyle::kItalic);
    // Plain text shows the tags.
    EXPECT_EQ(Box(u"<B>z", HTMLBox::kPlainText)->Pieces()[0].text, u"<B>z");
}

TEST_F(HtmlBoxTest, ColoursByHashNumberAndName) {
    struct Case {
        const char16_t* text;
        uint16_t colour;
    } cases[] = {
        {u"<BASEFONT COLOR=#FFFFFF>A", 0x7FFF},  {u"<BASEFONT COLOR=white>A", 0x7BDE},
        {u"<BASEFONT COLOR=\"Navy\">A", 0x000F}, {u"<BASEFONT COLOR=992>A", 992},
        {u"<BASEFONT COLOR=32767>A", 0x7FFF},    {u"<BASEFONT COLOR=32768>A", 1},  // out of range: refused
        {u"<BASEFONT COLOR=-5>A", 1},            {u"<BASEFONT COLOR=#12345>A", 1},
        {u"<BASEFONT COLOR=greyish>A", 0x3DEF},  {u"<BASEFONT COLOR=mauve>A", 1},
    };
    for (const Case& c : cases) {
        HTMLBox* box = Box(c.text);
        ASSERT_EQ(box->Pieces().size(), 1u);
        EXPECT_EQ(box->Pieces()[0].colour, c.colour) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        delete box;
    }
}

TEST_F(HtmlBoxTest, TagsAreComparedOnTheirOwnLengthLongestFirst) {
    HTMLBox* box = Box(u"A<BR>B<BIG>C</BIG><SMALL>D</SMALL><H1>E</H1><STRONG>F</STRONG><UNKNOWN>G");
    const auto& p = box->Pieces();
    ASSERT_EQ(p.size(), 7u);
    EXPECT_EQ(p[0].text, u"A");
    EXPECT_EQ(p[1].text, u"B");
    EXPECT_EQ(p[1].y, HTMLBox::kLineHeight);  // BR broke the line, it did not make bold
    EXPECT_EQ(p[1].style, 0u);
    EXPECT_EQ(p[2].style, UnicodeStyle::kFont0);  // big face
    EXPECT_EQ(p[3].style, UnicodeStyle::kFont2);  // small face
    EXPECT_EQ(p[4].style, UnicodeStyle::kFont0 | UnicodeStyle::kBold);
    EXPECT_EQ(p[5].style, UnicodeStyle::kBold);
    EXPECT_EQ(p[6].text, u"G");
    EXPECT_EQ(p[6].style, UnicodeStyle::kUnderline);  // <UNKNOWN> reads as U
}

TEST_F(HtmlBoxTest, LinksOpenOnlyWebAddressesAndAreCappedAtFiveHundred) {
    HTMLBox* box = Box(u"<A HREF=\"https://velmar.example/news\">N</A> <A HREF=file:///etc/passwd>F</A> "
                       u"<A NAME=top>T</A>");
    ASSERT_EQ(box->Links().size(), 2u);
    const auto& p = box->Pieces();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].link, 0);
    EXPECT_EQ(p[0].colour, HTMLBox::kDefaultLinkColour);
    EXPECT_EQ(p[2].link, -1);  // a NAME without HREF is no link
    // Clicks through the input layer, at the middle of each link's glyph.
    const int y = 10 + kGlyphTop + 3;
    GumpInput::MouseDown(GumpInput::kLeft, 10 + p[0].x + 1, y);
    GumpInput::MouseUp(GumpInput::kLeft, 10 + p[0].x + 1, y);
    GumpInput::MouseDown(GumpInput::kLeft, 10 + p[1].x + 1, y);
    GumpInput::MouseUp(GumpInput::kLeft, 10 + p[1].x + 1, y);
    EXPECT_EQ(g_opened, (std::vector<std::string>{"https://velmar.example/news"}));
    EXPECT_TRUE(box->Links()[0].visited);
    Render();
    EXPECT_EQ(ScreenAt(10 + p[0].x + 1, y), HTMLBox::kDefaultVisitedColour);
    // A press on one link and a release on another opens nothing.
    GumpInput::MouseDown(GumpInput::kLeft, 10 + p[0].x + 1, y);
    GumpInput::MouseUp(GumpInput::kLeft, 10 + p[1].x + 1, y);
    EXPECT_EQ(g_opened.size(), 1u);

    std::u16string many;
    for (int i = 0; i < 510; ++i) many += u"<A HREF=http://a/>x</A>";
    EXPECT_EQ(Box(many, 0, 100, 60, 0, 0)->Links().size(), size_t(HTMLBox::kMaxLinks));
    // An A inside a link is ignored.
    EXPECT_EQ(Box(u"<A HREF=http://a/>x<A HREF=http://b/>y</A>")->Links().size(), 1u);
}

TEST_F(HtmlBoxTest, TheScrollBarAndTheWheelScrollByLines) {
    InstallArt({{250, Image(8, 8)}, {252, Image(8, 8)}, {254, Image(8, 8)}, {256, Image(8, 8)}});
    std::u16string text;
    for (char16_t c = u'A'; c < u'A' + 10; ++c) text += std::u16string(1, c) + u"<BR>";
    HTMLBox* box = Box(text, HTMLBox::kScrollBar, 100, 2 * HTMLBox::kLineHeight);
    ASSERT_NE(box->ScrollBar(), nullptr);
    EXPECT_EQ(box->Lines(), 10);
    EXPECT_EQ(box->ShownLines(), 2);
    EXPECT_EQ(box->ScrollBar()->x, 100 - 8);
    Render();
    EXPECT_EQ(GlyphAt(0, 0), 0x7BDE);
    EXPECT_TRUE(GumpInput::Wheel(3, 20, 20));
    EXPECT_EQ(box->FirstLine(), 3);
    // The down arrow moves one more line.
    GumpInput::MouseDown(GumpInput::kLeft, 10 + 100 - 4, 10 + 2 * HTMLBox::kLineHeight - 2);
    GumpInput::MouseUp(GumpInput::kLeft, 10 + 100 - 4, 10 + 2 * HTMLBox::kLineHeight - 2);
    EXPECT_EQ(box->FirstLine(), 4);
    Render();
    // Line 4 ("E") is drawn on the first row; nothing of the box is drawn below it.
    EXPECT_EQ(GlyphAt(0, 0), 0x7BDE);
    EXPECT_EQ(box->Pieces()[4].text, u"E");
    EXPECT_EQ(ScreenAt(11, 10 + 2 * HTMLBox::kLineHeight + kGlyphTop + 3), kBack);
    box->ScrollToLine(100);
    EXPECT_EQ(box->FirstLine(), 8);
}

TEST_F(HtmlBoxTest, ABareBoxTakesClicksOnlyOnItsText) {
    HTMLBox* box = Box(u"AB");
    EXPECT_TRUE(box->HitTest(1, kGlyphTop + 1));
    EXPECT_FALSE(box->HitTest(50, 40));
}

}  // namespace

// A box of formatted text (a small HTML subset) inside another window: an optional
// resizable background, an optional vertical scroll bar, text runs with colours, faces,
// indents and links. Server dialogs hold these as child gumps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/Gump.h"

class CScrollBarGump;

class HTMLBox : public CGump {
public:
    enum Style : unsigned {
        kBackground = 1,  // draws the resizable background art 3000-3008; transparent without it
        kScrollBar = 2,   // has a vertical scroll bar child
        kPlainText = 4,   // shows the text as it is, without reading tags
    };
    static constexpr int kBackgroundArt = 3000;
    static constexpr int kLineHeight = 18;
    static constexpr int kMaxLinks = 500;
    static constexpr int kMaxAttribute = 255;  // HREF, NAME and the title
    static constexpr int kQuoteIndent = 20;
    static constexpr uint16_t kQuoteColour = 0x01E0;
    static constexpr uint16_t kDefaultColour = 1, kLightColour = 0x7BDE;
    static constexpr uint16_t kDefaultLinkColour = 0x001F, kDefaultVisitedColour = 0x3C0F;
    // Text inside a background keeps this far from its edges unless the BODY tag sets margins.
    static constexpr int kBackgroundInset = 6;
    // Longer texts are cut before they are read (they could never be shown whole anyway).
    static constexpr size_t kMaxText = 65535;

    // A box at (x, y) of `parent` (relative to it), `width` x `height` pixels, showing `text`.
    // The caller links it (AddGump(parent)).
    HTMLBox(CGump* parent, unsigned style, const std::u16string& text, int x, int y, int width, int height);
    ~HTMLBox() override;
    bool IsHtmlBox() const override { return true; }
    bool IsChatFamily() const override { return true; }
    // A box with a background draws it opaquely; a bare box shows what lies under it.
    bool UsesTransparency() const override { return (style_ & kBackground) == 0; }
    bool HitTest(int x, int y) override;
    void Draw(const Rect& clip) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    bool HandleWheel(int steps) override;

    // Opens a link's address; the same opener as the login's web pages. Tests replace it.
    static inline bool (*openLink)(const std::string& address) = nullptr;

    // One laid-out piece of text: a word or a run of words of one look on one line.
    struct Piece {
        std::u16string text;
        uint32_t style = 0;  // the Unicode style word
        uint16_t colour = 0;
        int link = -1;
        int x = 0, y = 0;  // local to the box, before scrolling
        int width = 0;
    };
    struct Link {
        std::string href, name;
        bool visited = false;
    };

    // Sets the text again (laid out at once).
    void SetText(const std::u16string& text);
    const std::u16string& Title() const { return title_; }
    uint16_t TextColour() const { return textColour_; }
    int BackgroundColour() const { return bgColour_; }  // -1: none
    const std::vector<Piece>& Pieces() const { return pieces_; }
    const std::vector<Link>& Links() const { return links_; }
    // The height of all the text, the lines of it, and the first line shown.
    int ContentHeight() const { return lines_ * kLineHeight; }
    int Lines() const { return lines_; }
    int FirstLine() const { return firstLine_; }
    // Lines that fit the text area.
    int ShownLines() const;
    void ScrollToLine(int line);
    CScrollBarGump* ScrollBar() const { return scrollBar_; }
    // The piece of text under a point local to the box (scrolling counted), or null; the
    // link there, or -1.
    const Piece* PieceAt(int x, int y) const;
    int LinkAt(int x, int y) const;
    // The text area, local to the box.
    Rect TextArea() const;

private:
    void Layout(const std::u16string& text);
    void UpdateScrollBar();

    unsigned style_;
    std::u16string title_;
    uint16_t textColour_;
    int bgColour_ = -1;
    uint16_t linkColour_ = kDefaultLinkColour, visitedColour_ = kDefaultVisitedColour;
    int margins_[4];  // top, bottom, left, right
    std::vector<Piece> pieces_;
    std::vector<Link> links_;
    int lines_ = 0;
    int firstLine_ = 0;
    int pressedLink_ = -1;
    CScrollBarGump* scrollBar_ = nullptr;

    friend struct HtmlLayout;
};

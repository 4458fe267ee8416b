// A box of formatted text (a small HTML subset) inside another window: an optional
// resizable background, an optional vertical scroll bar, text runs with colours, faces,
// indents and links. Server dialogs hold these as child gumps.
#pragma once
#include <cstdint>
#include <string>

#include "ui/Gump.h"

class HTMLBox : public CGump {
public:
    enum Style : unsigned {
        kBackground = 1,  // draws the resizable background art 3000-3008; transparent without it
        kScrollBar = 2,   // has a vertical scroll bar child
        kPlainText = 4,   // shows the text as it is, without reading tags
    };
    // A box at (x, y) of `parent` (relative to it), `width` x `height` pixels, showing `text`.
    HTMLBox(CGump* parent, unsigned style, const std::u16string& text, int x, int y, int width, int height);
    ~HTMLBox() override;
    bool IsHtmlBox() const override { return true; }
};

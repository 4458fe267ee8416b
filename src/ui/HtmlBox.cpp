// A placeholder box until the formatted-text renderer lands: an empty, transparent
// rectangle of the requested size.
#include "ui/HtmlBox.h"

#include <algorithm>

HTMLBox::HTMLBox(CGump* parent, unsigned style, const std::u16string& text, int x, int y, int width, int height)
    : CGump(x, y, parent, nullptr, 1, std::clamp(width, 1, kMaxFrameSide), std::clamp(height, 1, kMaxFrameSide)) {
    name = "html box";
    (void)style;
    (void)text;
}

HTMLBox::~HTMLBox() = default;

// The formatted-text box: reading the markup (escapes, quotes, the TITLE and BODY header,
// the tags), laying the text out in words with wrapping, alignment and indents, drawing the
// visible lines, scrolling them and opening the links that are clicked.
#include "ui/HtmlBox.h"

#include <algorithm>
#include <new>

#include "core/Config.h"
#include "net/login/WebAddress.h"
#include "platform/Unicode.h"
#include "render/UnicodeFont.h"
#include "ui/GumpWidgets.h"

namespace {

constexpr size_t kMaxDepth = 64;  // open elements kept; deeper tags are skipped

struct Token {
    bool tag = false;
    std::u16string text;  // a tag's inside without the brackets
};

// Upper-cases ASCII letters only, so every name compared against must be given in upper case.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// Case-insensitive prefix test: true when text begins with name, so "bold" matches "B".
bool StartsWithNoCase(std::u16string_view text, std::string_view name) {
    if (text.size() < name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (Upper(text[i]) != char16_t(name[i])) return false;
    return true;
}

bool EqualsNoCase(std::u16string_view text, std::string_view name) {
    return text.size() == name.size() && StartsWithNoCase(text, name);
}

// Keeps ASCII and turns every other code unit into '?', so a colour name or hex value with
// non-ASCII characters cannot match.
std::string Narrow(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
    return out;
}

// Splits the markup into text and tags. A backslash makes the next character literal; a
// double quote in the text toggles a quoted state in which '<' is plain text; inside a tag
// a quoted value may hold '>'.
std::vector<Token> Tokenize(std::u16string_view text) {
    std::vector<Token> out;
    Token current;
    bool quoted = false;
    // Pushes the text gathered so far, if any, and starts a fresh token; empty text runs are never
    // emitted.
    auto flush = [&] {
        if (!current.text.empty()) out.push_back(std::move(current));
        current = Token{};
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A trailing backslash with nothing after it is dropped; an escaped '<' or '"' goes in as
        // text, without starting a tag or toggling the quote.
        if (c == u'\\') {
            if (i + 1 < text.size()) current.text += text[++i];
            continue;
        }
        // The quote is toggled before the '<' test and is kept in the text, so in "a<b>" the <b>
        // is shown as it stands.
        if (c == u'"') quoted = !quoted;
        if (c != u'<' || quoted) {
            current.text += c;
            continue;
        }
        // A tag: up to the '>' outside quotes; an unclosed tag runs to the end.
        flush();
        current.tag = true;
        bool inValue = false;
        size_t j = i + 1;
        for (; j < text.size(); ++j) {
            // The quote is toggled and still copied, so Attribute later sees the quotes around
            // values.
            if (text[j] == u'"') inValue = !inValue;
            else if (text[j] == u'>' && !inValue) break;
            current.text += text[j];
        }
        // i lands on the '>' (or the end), and the loop's ++i steps over it: in "x<b>y", i goes
        // from 1 to 3, and then 4 reads 'y'.
        i = j;
        // Pushed even when empty, so "<>" gives a tag with no word, which TagOf maps to None.
        out.push_back(std::move(current));
        current = Token{};
    }
    flush();
    return out;
}

// The tag's word (up to a space) and whether it closes.
std::u16string_view TagWord(std::u16string_view tag, bool* closing) {
    // Leading spaces are skipped before the '/' test, so "< /b>" counts as closing.
    size_t start = 0;
    while (start < tag.size() && tag[start] == u' ') ++start;
    *closing = start < tag.size() && tag[start] == u'/';
    if (*closing) ++start;
    // The word ends at any whitespace; the returned view points into tag, and Attribute uses its
    // position to find where attributes begin.
    size_t end = start;
    while (end < tag.size() && tag[end] != u' ' && tag[end] != u'\t' && tag[end] != u'\r' && tag[end] != u'\n') ++end;
    return tag.substr(start, end - start);
}

// The value of attribute `name` in a tag (NAME=value or NAME="value"); false when absent.
bool Attribute(std::u16string_view tag, std::string_view name, std::u16string* value) {
    bool closing = false;
    const std::u16string_view word = TagWord(tag, &closing);
    // Scanning starts right after the tag word, at its offset inside tag.
    size_t i = size_t(word.data() + word.size() - tag.data());
    // Each pass reads one NAME or NAME=value pair and returns on the first match, so when an
    // attribute is repeated its first value wins.
    while (i < tag.size()) {
        while (i < tag.size() && (tag[i] == u' ' || tag[i] == u'\t' || tag[i] == u'\r' || tag[i] == u'\n')) ++i;
        const size_t nameStart = i;
        while (i < tag.size() && tag[i] != u'=' && tag[i] != u' ') ++i;
        const std::u16string_view attr = tag.substr(nameStart, i - nameStart);
        std::u16string v;
        if (i < tag.size() && tag[i] == u'=') {
            ++i;
            if (i < tag.size() && tag[i] == u'"') {
                // An unclosed quote runs the value to the end of the tag; i then moves past the
                // quote, or past the end, which ends the loop.
                const size_t end = tag.find(u'"', i + 1);
                const size_t stop = end == std::u16string_view::npos ? tag.size() : end;
                v.assign(tag.substr(i + 1, stop - i - 1));
                i = stop + 1;
            } else {
                // An unquoted value runs to the next space.
                const size_t s = i;
                while (i < tag.size() && tag[i] != u' ') ++i;
                v.assign(tag.substr(s, i - s));
            }
        }
        if (!attr.empty() && EqualsNoCase(attr, name)) {
            *value = std::move(v);
            return true;
        }
        // A nameless pair such as "=x" never matches, and one more character is skipped.
        if (attr.empty()) ++i;
    }
    return false;
}

// A decimal number with an optional sign; false for anything else (or a value past int).
bool Decimal(std::u16string_view text, long long* out) {
    size_t i = 0;
    bool negative = false;
    // A lone sign is rejected below; "-5" gives -5 and "+5" gives 5.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    if (i == text.size()) return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        v = v * 10 + (text[i] - u'0');
        // Checked after every digit, so the accumulator never overflows; "2147483648" and
        // "-2147483648" both return false.
        if (v > 0x7FFFFFFF) return false;
    }
    *out = negative ? -v : v;
    return true;
}

// A colour value of the markup; -1 for a text that is none. The caller decides which values
// it accepts.
long long HtmlColour(std::u16string_view text) {
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    // Empty or all-space text is no colour.
    if (text.empty()) return -1;
    if (text[0] == u'#') {
        int colour = 0;
        // Only '#' followed by exactly six characters goes to ParseColourValue; any other text
        // starting with '#' gives -1.
        return text.size() == 7 && ParseColourValue(Narrow(text), colour) ? colour : -1;
    }
    long long v = 0;
    // A plain decimal may be negative or larger than 0x7FFF; callers filter it.
    if (Decimal(text, &v)) return v;
    return ColourByName(Narrow(text));
}

// A colour attribute accepted only as a 5-5-5 value.
bool ColourAttribute(std::u16string_view tag, std::string_view name, uint16_t* out) {
    std::u16string v;
    if (!Attribute(tag, name, &v)) return false;
    const long long c = HtmlColour(v);
    // Negative results, -1 for no colour among them, and values past 0x7FFF return false and leave
    // *out as it was.
    if (c < 0 || c > 0x7FFF) return false;
    *out = uint16_t(c);
    return true;
}

enum class Tag {
    None, Title, Body, BaseFont, Strong, Center, Small, Big, Div, P, Bq, Br, Em, H1, H2, H3, H4, H5, H6, B, I, U, A
};

// Tags are compared on their own length, so the longer names are tried first.
Tag TagOf(std::u16string_view word) {
    static const struct {
        const char* name;
        Tag tag;
    } kTags[] = {{"BASEFONT", Tag::BaseFont}, {"STRONG", Tag::Strong}, {"CENTER", Tag::Center},
                 {"TITLE", Tag::Title},       {"SMALL", Tag::Small},   {"BODY", Tag::Body},
                 {"BIG", Tag::Big},           {"DIV", Tag::Div},       {"BQ", Tag::Bq},
                 {"BR", Tag::Br},             {"EM", Tag::Em},         {"H1", Tag::H1},
                 {"H2", Tag::H2},             {"H3", Tag::H3},         {"H4", Tag::H4},
                 {"H5", Tag::H5},             {"H6", Tag::H6},         {"P", Tag::P},
                 {"B", Tag::B},               {"I", Tag::I},           {"U", Tag::U},
                 {"A", Tag::A}};
    // A word only has to begin with a name, so "BOLD" yields Tag::B.
    for (const auto& t : kTags)
        if (StartsWithNoCase(word, t.name)) return t.tag;
    return Tag::None;
}

enum Face { kSmall = 0, kNormal = 1, kBig = 2 };
enum Align { kLeft = 0, kCentre = 1, kRight = 2 };
// Look values are bits that combine in TextState::look.
enum Look : uint32_t { kBold = 1, kItalic = 2, kUnderline = 4 };

// The formatting in force at a point of the text; Layout saves a copy on each opening tag and
// restores it on the matching close.
struct TextState {
    uint32_t look = 0;
    int face = kNormal;
    // A 5-5-5 colour; link indexes links_, or is -1 outside a link.
    uint16_t colour = 0;
    int link = -1;
    int indent = 0;
    int align = kLeft;
};

// Small uses kFont2, big kFont0, normal neither; bold, italic and underline each add their own
// bit.
uint32_t StyleWord(const TextState& s) {
    uint32_t w = s.face == kSmall ? UnicodeStyle::kFont2 : s.face == kBig ? UnicodeStyle::kFont0 : 0;
    if (s.look & kBold) w |= UnicodeStyle::kBold;
    if (s.look & kItalic) w |= UnicodeStyle::kItalic;
    if (s.look & kUnderline) w |= UnicodeStyle::kUnderline;
    return w;
}

// Pixel width of text under style, summed from per-character advances; the style is set only for
// this and restored afterwards.
int Measure(std::u16string_view text, uint32_t style) {
    SetUnicodeStyle(style);
    int w = 0;
    for (char16_t c : text) w += UnicodeAdvance(c);
    RestoreUnicodeStyle();
    return w;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

// Lays pieces out line by line: words wrap at the text area's width, a line's pieces move
// right for centred and right-aligned lines when the line is finished.
struct HtmlLayout {
    HTMLBox& box;
    Rect area;
    int line = 0;
    int x = 0;  // from the line's indent
    int lineIndent = 0, lineAlign = kLeft;
    size_t lineStart = 0;  // first piece of the line
    // A space seen since the last word; it is measured and placed only when a following word fits
    // on the line, so trailing spaces take no room.
    bool pendingSpace = false;

    // Pieces are appended in order, so the line is empty while no piece lies past lineStart.
    bool LineEmpty() const { return box.pieces_.size() == lineStart; }
    // Never below 1, so the wrap loop in Word always places something.
    int LineWidth() const { return std::max(1, area.Width() - lineIndent); }

    void FinishLine() {
        // Alignment slides the finished line's pieces: with LineWidth 200 and pieces ending 120
        // past the indent, a centred line moves 40 and a right-aligned one 80.
        if (!LineEmpty() && lineAlign != kLeft) {
            const auto& last = box.pieces_.back();
            const int used = last.x + last.width - (area.left + lineIndent);
            const int room = LineWidth() - used;
            const int shift = lineAlign == kCentre ? room / 2 : room;
            // No shift when the pieces already fill the width or run past it.
            if (shift > 0)
                for (size_t i = lineStart; i < box.pieces_.size(); ++i) box.pieces_[i].x += shift;
        }
        // The line counts even when empty, so a Break on an empty line leaves a blank line.
        ++line;
        x = 0;
        lineStart = box.pieces_.size();
        // A pending space never carries over to the next line.
        pendingSpace = false;
    }
    // A block boundary: ends the line unless it is empty.
    void Block() {
        if (!LineEmpty()) FinishLine();
    }
    // Unlike Block, always advances, so repeated breaks give blank lines.
    void Break() { FinishLine(); }

    // Appends a word already known to fit; width is its measured width, and space says whether one
    // space goes before it.
    void Place(std::u16string_view word, const TextState& s, uint32_t style, int width, bool space) {
        // The first word on a line fixes its indent and alignment; state changes later on that
        // line do not move it.
        if (LineEmpty()) {
            lineIndent = std::min(s.indent, std::max(0, area.Width() - 1));
            lineAlign = s.align;
        }
        const int top = area.top + line * HTMLBox::kLineHeight;
        const int spaceWidth = space ? Measure(u" ", style) : 0;
        // A word that continues the last piece on this line with the same style, colour and link
        // joins it, space included, so a run of words draws as one piece.
        if (!box.pieces_.empty() && box.pieces_.size() > lineStart) {
            HTMLBox::Piece& last = box.pieces_.back();
            if (last.style == style && last.colour == s.colour && last.link == s.link &&
                last.x + last.width == area.left + lineIndent + x) {
                if (space) last.text += u' ';
                last.text.append(word);
                last.width += spaceWidth + width;
                x += spaceWidth + width;
                return;
            }
        }
        // Otherwise the space stays a gap and the new piece starts after it.
        x += spaceWidth;
        HTMLBox::Piece p;
        p.text.assign(word);
        p.style = style;
        p.colour = s.colour;
        p.link = s.link;
        p.x = area.left + lineIndent + x;
        p.y = top;
        p.width = width;
        box.pieces_.push_back(std::move(p));
        x += width;
    }

    // A word that does not fit an empty line is cut where the line is full.
    void Word(std::u16string_view word, const TextState& s) {
        const uint32_t style = StyleWord(s);
        while (!word.empty()) {
            // At a line start the indent comes from the state and any pending space is dropped, so
            // lines never start with a space.
            if (LineEmpty()) {
                lineIndent = std::min(s.indent, std::max(0, area.Width() - 1));
                pendingSpace = false;
            }
            const int spaceWidth = pendingSpace ? Measure(u" ", style) : 0;
            const int width = Measure(word, style);
            if (x + spaceWidth + width <= LineWidth()) {
                Place(word, s, style, width, pendingSpace);
                pendingSpace = false;
                return;
            }
            // Too wide after other words: finish the line and retry the same word on the next one.
            if (!LineEmpty()) {
                FinishLine();
                continue;
            }
            // Alone on its line and still too wide: as many characters as fit (at least one).
            SetUnicodeStyle(style);
            size_t n = 0;
            int w = 0;
            // With LineWidth 50 and 12-pixel characters this takes 4 (48 pixels), as the fifth
            // would reach 60; the n > 0 test keeps one character even when that alone is too wide.
            while (n < word.size()) {
                const int a = UnicodeAdvance(word[n]);
                if (n > 0 && w + a > LineWidth()) break;
                w += a;
                ++n;
            }
            RestoreUnicodeStyle();
            // A cut part carries no space, and the rest of the word starts the next line on the
            // next pass.
            Place(word.substr(0, n), s, style, w, false);
            word.remove_prefix(n);
            FinishLine();
        }
    }

    // In plain mode a newline breaks the line; otherwise each run of whitespace, newlines
    // included, collapses into one pending space.
    void Text(std::u16string_view text, const TextState& s, bool plain) {
        size_t i = 0;
        while (i < text.size()) {
            const char16_t c = text[i];
            if (plain && c == u'\n') {
                Break();
                ++i;
                continue;
            }
            if (IsSpace(c)) {
                // Whitespace at the start of a line is dropped.
                if (!LineEmpty()) pendingSpace = true;
                ++i;
                continue;
            }
            // Words also end at token boundaries: "ab<b>cd</b>" places "ab" and a bold "cd" with
            // no space, and each wraps on its own.
            size_t end = i;
            while (end < text.size() && !IsSpace(text[end])) ++end;
            Word(text.substr(i, end - i), s);
            i = end;
        }
    }
};

// Width and height are clamped to 1..kMaxFrameSide before the frame is sized.
HTMLBox::HTMLBox(CGump* parent_, unsigned style, const std::u16string& text, int x_, int y_, int w, int h)
    : CGump(x_, y_, parent_, nullptr, 1, std::clamp(w, 1, kMaxFrameSide), std::clamp(h, 1, kMaxFrameSide)),
      style_(style),
      textColour_((style & kScrollBar) && !(style & kBackground) ? kLightColour : kDefaultColour) {
    name = "html box";
    // Set only when no opener, a test's for instance, is installed yet.
    if (!openLink) openLink = &WebAddress::Open;
    // Every margin starts at the inset (0 without a background); BODY margins replace them in
    // Layout.
    const int inset = (style & kBackground) ? kBackgroundInset : 0;
    for (int& m : margins_) m = inset;
    // The background art is drawn once into frame 0; if the frame cannot be allocated, no
    // background image is drawn.
    if ((style & kBackground) && AllocFrame(0, width, height)) {
        const Surface image{FramePixels(0), 0, frames[0].rowPitch, width, height};
        GumpWidgets::DrawNinePiece(nullptr, image, kBackgroundArt, image.Bounds(), image.Bounds());
    }
    if (style & kScrollBar) {
        // If allocation fails, the box works without a scroll bar, and TextArea gives the text the
        // full width.
        scrollBar_ = new (std::nothrow) CScrollBarGump(0, 0, this, height);
        if (scrollBar_) {
            // Pinned to the right edge; TextArea subtracts its width from the text.
            scrollBar_->x = std::max(0, width - scrollBar_->width);
            // The bar reports the new first line, which is stored as given.
            scrollBar_->onScroll = [this](int first) {
                firstLine_ = first;
                MarkForRedraw();
            };
        }
    }
    // Comes after the scroll bar is made, because TextArea and ShownLines depend on its width.
    SetText(text);
}

HTMLBox::~HTMLBox() = default;

Rect HTMLBox::TextArea() const {
    // margins_ runs top, bottom, left, right, so indices 2 and 3 are the sides.
    const int right = width - margins_[3] - (scrollBar_ ? scrollBar_->width : 0);
    Rect r{margins_[2], margins_[0], right, height - margins_[1]};
    // At least 1x1 even when the margins exceed the box, so widths and line counts stay positive.
    if (r.right <= r.left) r.right = r.left + 1;
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    return r;
}

// Height 100 with 6-pixel margins gives 88/18, that is 4 lines; never fewer than 1.
int HTMLBox::ShownLines() const { return std::max(1, TextArea().Height() / kLineHeight); }

void HTMLBox::SetText(const std::u16string& text) {
    // Text past kMaxText code units is dropped before it is read.
    Layout(text.size() > kMaxText ? text.substr(0, kMaxText) : text);
    // Keeps the scroll position where it can: with 10 lines and 4 shown, firstLine_ is at most 6,
    // and when all the text fits it becomes 0.
    firstLine_ = std::clamp(firstLine_, 0, std::max(0, lines_ - ShownLines()));
    UpdateScrollBar();
    MarkForRedraw();
}

void HTMLBox::UpdateScrollBar() {
    if (scrollBar_) scrollBar_->SetRange(lines_, ShownLines(), firstLine_);
}

void HTMLBox::ScrollToLine(int line) {
    firstLine_ = std::clamp(line, 0, std::max(0, lines_ - ShownLines()));
    UpdateScrollBar();
    MarkForRedraw();
}

// Pieces, links, title and line count start over; the default title stays unless a TITLE element
// is found.
void HTMLBox::Layout(const std::u16string& text) {
    pieces_.clear();
    links_.clear();
    title_ = u"VELMAR ONLINE";
    lines_ = 0;
    const bool plain = (style_ & kPlainText) != 0;
    std::vector<Token> tokens;
    // Plain text is a single text token, so '<', quotes and backslashes show as typed.
    if (plain) tokens.push_back(Token{false, text});
    else tokens = Tokenize(text);

    // This runs before HtmlLayout is built, since BODY margins change TextArea.
    if (!plain) {
        // The header: the title, the BODY tag's attributes, and the end of the text.
        bool bodySeen = false;
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (!tokens[i].tag) continue;
            bool closing = false;
            const std::u16string_view word = TagWord(tokens[i].text, &closing);
            // Everything from </BODY> on is discarded.
            if (closing && EqualsNoCase(word, "BODY")) {
                tokens.resize(i);
                break;
            }
            if (!closing && EqualsNoCase(word, "TITLE")) {
                std::u16string title;
                // Gathers the text tokens up to </TITLE>, or to the end when it is missing; tags
                // inside the title are skipped.
                size_t j = i + 1;
                for (; j < tokens.size(); ++j) {
                    if (!tokens[j].tag) {
                        title += tokens[j].text;
                        continue;
                    }
                    bool endTag = false;
                    if (EqualsNoCase(TagWord(tokens[j].text, &endTag), "TITLE") && endTag) break;
                }
                title_ = title.substr(0, kMaxAttribute);
                // The TITLE element is removed so its text is not shown; j + 1 is capped for an
                // unclosed title.
                tokens.erase(tokens.begin() + std::ptrdiff_t(i), tokens.begin() + std::ptrdiff_t(std::min(j + 1, tokens.size())));
                // Steps back so that the loop's ++i revisits the token now in slot i; at i = 0 the
                // unsigned wrap and ++i give 0 again.
                --i;
                continue;
            }
            // Only the first BODY is read; the layout loop ignores any later one as Tag::Body.
            if (!closing && !bodySeen && EqualsNoCase(word, "BODY")) {
                bodySeen = true;
                const std::u16string_view tag = tokens[i].text;
                // Each colour is taken only if it parses as a 5-5-5 value; otherwise the earlier
                // colour stands.
                ColourAttribute(tag, "TEXT", &textColour_);
                uint16_t c = 0;
                if (ColourAttribute(tag, "BGCOLOR", &c)) bgColour_ = c;
                ColourAttribute(tag, "LINK", &linkColour_);
                ColourAttribute(tag, "VLINK", &visitedColour_);
                static const char* const kMargins[4] = {"TOPMARGIN", "BOTTOMMARGIN", "LEFTMARGIN", "RIGHTMARGIN"};
                for (int m = 0; m < 4; ++m) {
                    std::u16string v;
                    long long n = 0;
                    // Margins take non-negative decimals, capped at kMaxFrameSide; LEFTMARGIN=20
                    // sets margins_[2] to 20.
                    if (Attribute(tag, kMargins[m], &v) && Decimal(v, &n) && n >= 0)
                        margins_[m] = int(std::min<long long>(n, kMaxFrameSide));
                }
                // Everything before BODY, text included, is discarded along with the tag.
                tokens.erase(tokens.begin(), tokens.begin() + std::ptrdiff_t(i + 1));
                // Restarts the scan at token 0 after the loop's ++i.
                i = size_t(-1);
                continue;
            }
        }
    }

    // The layout's area is fixed here, after the header may have changed the margins.
    HtmlLayout layout{*this, TextArea()};
    TextState state;
    state.colour = textColour_;
    // An opened element and the state in force before it; closing it restores that state.
    struct Open {
        Tag tag;
        TextState saved;
    };
    std::vector<Open> open;
    for (const Token& t : tokens) {
        if (!t.tag) {
            layout.Text(t.text, state, plain);
            continue;
        }
        bool closing = false;
        const std::u16string_view word = TagWord(t.text, &closing);
        const Tag tag = TagOf(word);
        // Unknown tags and stray TITLE or BODY tags are ignored.
        if (tag == Tag::None || tag == Tag::Title || tag == Tag::Body) continue;
        if (closing) {
            const bool block = tag == Tag::Center || tag == Tag::Div || tag == Tag::P || tag == Tag::Bq;
            // Searches from the innermost element; a close restores the state saved at its opening
            // and drops everything opened after it, so in "<b><i>x</b>y" the y is neither bold nor
            // italic. A close with no match changes nothing.
            for (size_t k = open.size(); k-- > 0;)
                if (open[k].tag == tag) {
                    state = open[k].saved;
                    open.resize(k);
                    break;
                }
            // Block closes end the line even when unmatched.
            if (block) layout.Block();
            continue;
        }
        if (tag == Tag::Br) {
            // BR is never pushed; it ends the line, empty or not.
            layout.Break();
            continue;
        }
        // BASEFONT changes the state without being pushed, so it lasts until an enclosing element
        // closes.
        if (tag == Tag::BaseFont) {
            std::u16string v;
            if (Attribute(t.text, "SIZE", &v)) {
                long long n = 0;
                // BIG counts as 7 and SMALL as 1; sizes 1-3 give the small face, 4 normal and 5-7
                // big, and anything else keeps the face.
                if (EqualsNoCase(v, "BIG")) n = 7;
                else if (EqualsNoCase(v, "SMALL")) n = 1;
                else if (!Decimal(v, &n)) n = 0;
                if (n >= 1 && n <= 3) state.face = kSmall;
                else if (n == 4) state.face = kNormal;
                else if (n >= 5 && n <= 7) state.face = kBig;
            }
            ColourAttribute(t.text, "COLOR", &state.colour);
            continue;
        }
        // No link inside a link and none past kMaxLinks; such an A is not pushed.
        if (tag == Tag::A && (state.link >= 0 || int(links_.size()) >= kMaxLinks)) continue;
        // Past kMaxDepth open elements, further opening tags are ignored.
        if (open.size() >= kMaxDepth) continue;
        // The state is saved before the tag changes it.
        open.push_back({tag, state});
        switch (tag) {
        case Tag::Strong:
        case Tag::B: state.look |= kBold; break;
        case Tag::Em:
        case Tag::I: state.look |= kItalic; break;
        case Tag::U: state.look |= kUnderline; break;
        case Tag::Small: state.face = kSmall; break;
        case Tag::Big: state.face = kBig; break;
        case Tag::H1:
        case Tag::H2:
            state.look |= kBold;
            state.face = kBig;
            break;
        case Tag::H3:
        case Tag::H4: state.look |= kBold; break;
        case Tag::H5:
        case Tag::H6:
            state.look |= kBold;
            state.face = kSmall;
            break;
        case Tag::Center:
            // Block elements first end the current line, since the first word of a line fixes its
            // alignment and indent.
            layout.Block();
            state.align = kCentre;
            break;
        case Tag::Div:
        case Tag::P: {
            layout.Block();
            std::u16string v;
            // DIV and P reset alignment to left unless ALIGN is RIGHT or CENTER, so they override
            // an enclosing CENTER.
            state.align = kLeft;
            if (Attribute(t.text, "ALIGN", &v)) {
                if (EqualsNoCase(v, "RIGHT")) state.align = kRight;
                else if (EqualsNoCase(v, "CENTER")) state.align = kCentre;
            }
            break;
        }
        case Tag::Bq:
            layout.Block();
            state.colour = kQuoteColour;
            // Nested BQ indents add up: two levels give 40 pixels.
            state.indent += kQuoteIndent;
            break;
        case Tag::A: {
            std::u16string href, anchor;
            Attribute(t.text, "HREF", &href);
            Attribute(t.text, "NAME", &anchor);
            // An A without HREF stays pushed but adds no link, colour or underline.
            if (href.empty()) break;
            Link l;
            l.href = platform::Utf16ToUtf8(std::u16string_view(href).substr(0, kMaxAttribute));
            l.name = platform::Utf16ToUtf8(std::u16string_view(anchor).substr(0, kMaxAttribute));
            // Pieces store this index, the link's position in links_.
            state.link = int(links_.size());
            state.colour = linkColour_;
            state.look |= kUnderline;
            links_.push_back(std::move(l));
            break;
        }
        default: break;
        }
    }
    // Counts an unfinished last line: after two FinishLine calls with words on the third line, 3.
    lines_ = layout.line + (layout.LineEmpty() ? 0 : 1);
}

const HTMLBox::Piece* HTMLBox::PieceAt(int px, int py) const {
    if (!TextArea().Contains(px, py)) return nullptr;
    // Converts to content coordinates: with firstLine_ 2, a point at y 10 is tested against pieces
    // at y 46.
    const int y = py + firstLine_ * kLineHeight;
    for (const Piece& p : pieces_)
        if (px >= p.x && px < p.x + p.width && y >= p.y && y < p.y + kLineHeight) return &p;
    return nullptr;
}

int HTMLBox::LinkAt(int px, int py) const {
    const Piece* p = PieceAt(px, py);
    return p ? p->link : -1;
}

bool HTMLBox::HitTest(int px, int py) {
    if (px < 0 || py < 0 || px >= width || py >= height) return false;
    // A box with a background, a scroll bar or a fill colour takes clicks anywhere inside it.
    if ((style_ & kBackground) || scrollBar_ || bgColour_ >= 0) return true;
    // A bare box takes only the clicks on its text; the rest belongs to the window under it.
    return PieceAt(px, py) != nullptr;
}

void HTMLBox::Draw(const Rect& clip) {
    if (!visible) return;
    DrawFrameImage(clip);
    int sx = 0, sy = 0;
    GumpToScreenCoords(&sx, &sy);
    if (bgColour_ >= 0) {
        // The fill stops short of the scroll bar's column.
        const int right = width - (scrollBar_ ? scrollBar_->width : 0);
        GumpWidgets::FillScreen(Rect{sx, sy, sx + right, sy + height}, clip, uint16_t(bgColour_));
    }
    // The text area in screen coordinates, cut to the clip; nothing is drawn when they do not
    // meet.
    const Rect area = TextArea().Offset(sx, sy).Intersect(clip);
    if (!area.Empty()) {
        const int scroll = firstLine_ * kLineHeight;
        // The shown rows in content coordinates; the search below then starts at the first piece
        // with y above top - kLineHeight, so with top 60 a piece at y 42 is skipped and one at 43
        // is kept.
        const int top = area.top - sy + scroll, bottom = area.bottom - sy + scroll;
        // Pieces are in line order: skip to the first one that reaches the shown rows.
        auto it = std::lower_bound(pieces_.begin(), pieces_.end(), top - kLineHeight,
                                   [](const Piece& p, int y) { return p.y <= y; });
        GumpWidgets::ForScreenPieces(area, [&](const Surface& s, const Rect& part) {
            for (auto p = it; p != pieces_.end() && p->y < bottom; ++p) {
                // Visited links take visitedColour_ whatever colour they were laid out in; other
                // pieces keep their own.
                const uint16_t colour = p->link >= 0 && links_[size_t(p->link)].visited ? visitedColour_ : p->colour;
                SetUnicodeStyle(p->style);
                // Pieces are stored unscrolled, so the scroll offset is subtracted here.
                DrawUnicodeText(s, p->text, sx + p->x, sy + p->y - scroll, colour, part);
                RestoreUnicodeStyle();
            }
        });
    }
    // Children, the scroll bar among them, are drawn after the text and so on top of it.
    for (CGump* child = lastChild; child; child = child->previous)
        if (child->visible) child->Draw(clip);
}

// Remembers the link under the press, or -1.
void HTMLBox::OnLButtonDown(int px, int py) { pressedLink_ = LinkAt(px, py); }

void HTMLBox::OnLButtonUp(int px, int py) {
    const int link = LinkAt(px, py);
    // A link opens only when pressed and released over the same link.
    const bool same = link >= 0 && link == pressedLink_;
    pressedLink_ = -1;
    if (!same) return;
    Link& l = links_[size_t(link)];
    // Marked visited before the address check, so a link that is not opened still changes colour.
    l.visited = true;
    MarkForRedraw();
    // Only web addresses are opened; other schemes and local paths are never handed on.
    if (WebAddress::IsAcceptable(l.href) && openLink) openLink(l.href);
}

bool HTMLBox::HandleWheel(int steps) {
    if (scrollBar_) return scrollBar_->HandleWheel(steps);
    return CGump::HandleWheel(steps);
}

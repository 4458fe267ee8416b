// The server-described dialog: the layout parser, the rendering of its elements into one
// image, the mouse and keyboard, the reply and the packets that open and close it.
#include "ui/GenericGump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/ZNReport.h"
#include "lang/LanguageManager.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "net/PacketWriter.h"
#include "render/ArtDecode.h"
#include "render/DefFiles.h"
#include "render/HueManager.h"
#include "render/Spans.h"
#include "render/UnicodeFont.h"
#include "ui/GeneralInfoUi.h"
#include "ui/GumpInput.h"
#include "ui/GumpManager.h"
#include "ui/GumpWidgets.h"
#include "ui/HtmlBox.h"

namespace {

// 0xB0 opens a dialog and 0xB1 carries its reply; sub-command 4 of the general-information packet
// closes dialogs by gump id.
constexpr uint8_t kOpenId = 0xB0, kReplyId = 0xB1;
constexpr uint16_t kCloseSubCommand = 4;
// The fixed part of the reply: header, serial, gump id, button, the two counts.
constexpr size_t kReplyFixed = 3 + 4 + 4 + 4 + 4 + 4;
// Numbers beyond the eighth in a command are never read.
constexpr int kMaxArguments = 8;
// Positions and sizes are kept well inside int so that sums of two never overflow.
constexpr long long kCoordinateLimit = 1 << 29;

// Art pixels over what the image holds, which stays 5-5-5 whatever the frame's format:
// transparent pixels leave it as it is.
SpanFn OverSpan() { return GetSpanFor(SpanKind::CopyTransparent, false); }

long long Clamp(long long v, long long lo, long long hi) { return v < lo ? lo : v > hi ? hi : v; }

// A decimal argument: an optional sign, then digits up to the first other character
// (none gives 0); saturated to the int range.
int ParseNumber(std::string_view word) {
    // "-12x" reads -12, "abc" and a lone "+" read 0. The running value stops at 2^32 so long digit
    // runs cannot overflow, and the clamp then gives INT32_MAX for "99999999999".
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '-' || word[i] == '+')) negative = word[i++] == '-';
    long long v = 0;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) v = std::min(v * 10 + (word[i] - '0'), 1LL << 32);
    v = negative ? -v : v;
    return int(Clamp(v, INT32_MIN, INT32_MAX));
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One braced command: its word (lower case) and its numbers; a missing number reads 0.
struct Command {
    // The word holds at most 31 characters plus its terminator; longer words are cut.
    char word[32] = {};
    int args[kMaxArguments] = {};
    int count = 0;
    int Arg(int i) const { return i < count ? args[i] : 0; }
    bool Is(const char* w) const { return std::strcmp(word, w) == 0; }
};

// Skips leading space, copies the first word in lower case, then parses up to eight
// space-separated tokens as numbers. "GumpPic 10 20 5000" gives the word "gumppic", args {10, 20,
// 5000} and a count of 3; a non-numeric token reads 0 but still counts.
Command ReadCommand(std::string_view body) {
    Command c;
    size_t i = 0;
    while (i < body.size() && IsSpace(body[i])) ++i;
    size_t n = 0;
    for (; i < body.size() && !IsSpace(body[i]); ++i)
        if (n + 1 < sizeof c.word) {
            const char ch = body[i];
            c.word[n++] = ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
        }
    while (c.count < kMaxArguments) {
        while (i < body.size() && IsSpace(body[i])) ++i;
        if (i >= body.size()) break;
        const size_t start = i;
        while (i < body.size() && !IsSpace(body[i])) ++i;
        c.args[c.count++] = ParseNumber(body.substr(start, i - start));
    }
    return c;
}

// The sum of the glyph advances, measured as a single line.
int LineWidth(std::u16string_view text) {
    int w = 0;
    for (char16_t c : text) w += UnicodeAdvance(c);
    return w;
}

// Space is always drawable; other codes must be above 32, within the 16-bit range and have a glyph
// in the font.
bool Drawable(int code) {
    if (code == ' ') return true;
    UnicodeGlyphInfo glyph;
    return code > 32 && code <= 0xFFFF && UnicodeGlyph(char16_t(code), &glyph);
}

// The characters that fit the width together with "...", then "..."; the text itself when
// it fits.
std::u16string Cropped(const std::u16string& text, int width) {
    // For a width of 50 with "..." 9 wide, the room is 41 and characters are taken while their
    // total stays at most 41. A width smaller than the dots gives "..." alone.
    if (LineWidth(text) <= width) return text;
    const std::u16string dots = u"...";
    const int room = width - LineWidth(dots);
    int used = 0;
    size_t n = 0;
    while (n < text.size() && used + UnicodeAdvance(text[n]) <= room) used += UnicodeAdvance(text[n++]);
    return text.substr(0, n) + dots;
}

// Text colours: the hue's light end; hue 0 (or one outside the table) draws white.
uint16_t TextColour(int hue) {
    // The colour comes from index 30 of the hue.
    const uint16_t c = HueColour(hue, 30);
    return c ? c : uint16_t(0x7FFF);
}

}  // namespace

// --- elements -------------------------------------------------------------------------------

GumpElement* GumpElement::HitElement(int px, int py) {
    // A leaf tests its own box; a group tests its children that are on page 0 or on the group's
    // own current page. Where several are hit, the last in list order wins.
    if (kind != kGroup) return box.Contains(px, py) ? this : nullptr;
    GumpElement* hit = nullptr;
    for (auto& child : children) {
        if (child->page != 0 && child->page != currentPage) continue;
        if (GumpElement* h = child->HitElement(px, py)) hit = h;
    }
    return hit;
}

// --- construction ---------------------------------------------------------------------------

GenericGump::GenericGump(int x_, int y_, std::string_view layout, std::vector<std::u16string> texts,
                         uint32_t serial_, uint32_t gumpId_)
    : CGump(x_, y_, nullptr, nullptr, 1, 1, 1), serial(serial_), gumpId(gumpId_) {
    // Parse builds the elements and their HTML boxes; a 1 x 1 frame is then made, and Rebuild
    // replaces it with the size of the shown elements before the gump is registered.
    Parse(layout, texts);
    UpdateName();
    AllocFrame(0, 1, 1);
    Rebuild();
    AddGump(nullptr);
}

// The framework's destructor lets go of the focus and the capture, and destroys the boxes.
GenericGump::~GenericGump() {
    pressedElement = nullptr;
    focusedEntry = nullptr;
}

// `name` points into nameText_, so the text must be rebuilt here whenever the page changes and
// must live as long as the gump.
void GenericGump::UpdateName() {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "generic gump id=%u serial=0x%08X page=%d", gumpId, serial, currentPage);
    nameText_ = buffer;
    name = nameText_.c_str();
}

// The first match in ForEachElement order, grouped elements included; nullptr when none matches.
GumpElement* GenericGump::FindElement(GumpElement::Kind kind, uint32_t elementId) const {
    GumpElement* found = nullptr;
    ForEachElement([&](GumpElement& e) {
        if (!found && e.kind == kind && e.elementId == elementId) found = &e;
    });
    return found;
}

// The page and group commands set state that applies to every command after them. The flag
// commands change the dialog, and unknown words are skipped. Each element gets its page, group,
// rectangle and clipped box, then goes into its group or into the top-level list.
void GenericGump::Parse(std::string_view layout, const std::vector<std::u16string>& texts) {
    // A text index outside the list gives an empty string.
    auto text = [&](int index) { return index >= 0 && size_t(index) < texts.size() ? texts[size_t(index)] : u""; };
    auto findGroup = [&](int id) {
        GumpElement* found = nullptr;
        ForEachElement([&](GumpElement& e) {
            if (!found && e.kind == GumpElement::kGroup && e.groupId == id) found = &e;
        });
        return found;
    };
    // Counts the group and its ancestors: a top-level group has depth 1.
    auto depthOf = [](const GumpElement* g) {
        int d = 0;
        for (; g; g = g->parentGroup) ++d;
        return d;
    };
    bool deepReported = false;
    int page = 0, group = 0;
    size_t at = 0;
    while (at < layout.size()) {
        // Everything outside braces is ignored.
        const size_t open = layout.find('{', at);
        if (open == std::string_view::npos) break;
        const size_t close = layout.find('}', open + 1);
        // An unfinished command at the end is no command.
        if (close == std::string_view::npos) break;
        at = close + 1;
        // Only the first kMaxCommand characters of a command's body are read.
        const Command c = ReadCommand(layout.substr(open + 1, std::min(close - open - 1, kMaxCommand)));
        // The page applies to all later elements and groups; page 0 is shown on every page.
        if (c.Is("page")) {
            page = c.Arg(0);
            continue;
        }
        if (c.Is("nodispose")) {
            disposable = false;
            continue;
        }
        if (c.Is("nomove")) {
            movable = false;
            continue;
        }
        if (c.Is("noclose")) {
            closable = false;
            continue;
        }
        // Group N opens a new node inside the group that was current, or at the top level when
        // that was 0.
        if (c.Is("group")) {
            const int previous = group;
            group = c.Arg(0);
            if (group == 0) continue;  // back to the top level; no group to hold anything
            auto node = std::make_unique<GumpElement>();
            node->kind = GumpElement::kGroup;
            node->page = page;
            node->groupId = group;
            // When the outer group cannot be found, the new node is dropped, and elements naming
            // its id are then dropped at the holder lookup below.
            if (previous == 0) {
                elements.push_back(std::move(node));
            } else if (GumpElement* outer = findGroup(previous)) {
                // The depth is reported once per parse; each over-deep group is dropped.
                if (depthOf(outer) >= kMaxGroupDepth) {
                    if (!deepReported)
                        ZNReport::error("GenericGump::GenericGump: groups nested deeper than %d are dropped.\n",
                                        kMaxGroupDepth);
                    deepReported = true;
                    continue;
                }
                node->parentGroup = outer;
                outer->children.push_back(std::move(node));
            }
            continue;
        }

        auto e = std::make_unique<GumpElement>();
        e->page = page;
        e->groupId = group;
        // Every element's first two numbers are its position inside the dialog.
        e->x = c.Arg(0);
        e->y = c.Arg(1);
        if (c.Is("gumppic")) {
            e->kind = GumpElement::kGumpPic;
            e->art = c.Arg(2);
            GetGumpSize(e->art, &e->width, &e->height);
        } else if (c.Is("tilepic")) {
            e->kind = GumpElement::kTilePic;
            // The graphic may be remapped, and the remap may set a hue (stored plus one; 0 means
            // none).
            e->art = RemapItemGraphic(uint16_t(c.Arg(2)), &e->hue);
            StaticArtSize(GetStaticArt(e->art), &e->width, &e->height);
        } else if (c.Is("resizepic")) {
            e->kind = GumpElement::kResizePic;
            e->art = c.Arg(2);
            e->width = c.Arg(3);
            e->height = c.Arg(4);
        } else if (c.Is("text")) {
            e->kind = GumpElement::kText;
            e->art = c.Arg(2);
            e->text = text(c.Arg(3));
            // The width is the glyph advances plus 2, and the height is one line plus 2.
            e->width = LineWidth(e->text) + 2;
            e->height = Unicode::kLineHeight + 2;
        } else if (c.Is("croppedtext")) {
            e->kind = GumpElement::kCroppedText;
            e->width = c.Arg(2);
            e->height = c.Arg(3);
            e->art = c.Arg(4);
            e->text = text(c.Arg(5));
        } else if (c.Is("textentry")) {
            e->kind = GumpElement::kTextEntry;
            e->width = c.Arg(2);
            e->height = c.Arg(3);
            e->art = c.Arg(4);
            e->elementId = uint32_t(c.Arg(5));
            e->text = text(c.Arg(6));
        } else if (c.Is("radio") || c.Is("checkbox")) {
            e->kind = c.Is("radio") ? GumpElement::kRadio : GumpElement::kCheckbox;
            e->art = c.Arg(2);
            e->art2 = c.Arg(3);
            e->parameter = c.Arg(4);
            // The fifth number is the initial state; RenderElement draws `art` when off and `art2`
            // when on.
            e->state = c.Arg(4) != 0;
            e->elementId = uint32_t(c.Arg(5));
            GetGumpSize(e->art, &e->width, &e->height);
        } else if (c.Is("button")) {
            e->kind = GumpElement::kButton;
            e->art = c.Arg(2);
            e->art2 = c.Arg(3);
            // A nonzero fifth number makes a reply button; a nonzero sixth makes a page button,
            // and that number is the page it turns to.
            e->buttonFlags = uint8_t((c.Arg(4) != 0 ? GumpElement::kReplyButton : 0) |
                                     (c.Arg(5) != 0 ? GumpElement::kPageButton : 0));
            e->parameter = c.Arg(5);
            e->elementId = uint32_t(c.Arg(6));
            GetGumpSize(e->art, &e->width, &e->height);
        } else if (c.Is("htmlgump") || c.Is("xmfhtmlgump")) {
            e->kind = GumpElement::kHtml;
            e->width = c.Arg(2);
            e->height = c.Arg(3);
            if (c.Is("htmlgump")) {
                e->text = text(c.Arg(4));
            } else {
                // The text is the localized string with that number, cut to kMaxCommand
                // characters.
                e->text = LanguageManager::getLocalizedString(c.Arg(4));
                if (e->text.size() > kMaxCommand) e->text.resize(kMaxCommand);
            }
            // For HTML elements `art` holds the box flags, not an art number.
            e->art = int((c.Arg(5) != 0 ? unsigned(HTMLBox::kBackground) : 0u) |
                         (c.Arg(6) != 0 ? unsigned(HTMLBox::kScrollBar) : 0u));
        } else {
            continue;  // a word this dialog does not know
        }
        // Negative sizes become 0.
        e->width = std::max(0, e->width);
        e->height = std::max(0, e->height);
        // What may be drawn and hit: the rectangle cut to 0..kMaxExtent of the dialog.
        const long long left = e->x, top = e->y;
        // An element at x = -10 and 30 wide gets a box from 0 to 20.
        e->box = Rect{int(Clamp(left, 0, kMaxExtent)), int(Clamp(top, 0, kMaxExtent)),
                      int(Clamp(left + e->width, 0, kMaxExtent)), int(Clamp(top + e->height, 0, kMaxExtent))};

        GumpElement* holder = nullptr;
        if (group != 0) {
            holder = findGroup(group);
            if (!holder) continue;  // its group was never made
            e->parentGroup = holder;
        }
        // HTML elements are drawn by their own child HTMLBox; an empty box gets none. A failed
        // allocation leaves htmlBox null, and RenderElement draws nothing for that kind.
        if (e->kind == GumpElement::kHtml && !e->box.Empty()) {
            auto* box = new (std::nothrow) HTMLBox(this, unsigned(e->art), e->text, e->box.left, e->box.top,
                                                   e->box.Width(), e->box.Height());
            // The box is attached only if its constructor has not already made this dialog its
            // parent.
            if (box && box->parent != this) box->AddGump(this);
            e->htmlBox = box;
        }
        (holder ? holder->children : elements).push_back(std::move(e));
    }
}

// --- drawing --------------------------------------------------------------------------------

void GenericGump::Rebuild() {
    // The image is sized to the largest right and bottom edge of the shown non-group elements, at
    // least 1 x 1. Every HTML box is hidden, then the shown ones are shown again, and the other
    // elements are drawn in order.
    MarkForRedraw();
    int w = 1, h = 1;
    ForEachShown([&](GumpElement& e) {
        if (e.kind == GumpElement::kGroup || e.box.Empty()) return;
        w = std::max(w, e.box.right);
        h = std::max(h, e.box.bottom);
    });
    // At the same size the frame is reused, clearing rowPitch x h 16-bit pixels.
    if (FramePixels(0) && FrameWidth(0) == w && FrameHeight(0) == h) {
        std::memset(FramePixels(0), 0, size_t(frames[0].rowPitch) * size_t(h) * 2);
    } else if (!AllocFrame(0, w, h)) {
        // On failure the old frame and the old size stay.
        ZNReport::error("GenericGump::Rebuild: no image of %d x %d.\n", w, h);
        return;
    }
    width = minimizedWidth = w;
    height = minimizedHeight = h;
    const Surface image{FramePixels(0), 0, frames[0].rowPitch, w, h};
    ForEachElement([](GumpElement& e) {
        if (e.htmlBox) e.htmlBox->visible = 0;
    });
    bool blank = true;  // the image was just cleared: the first element draws on nothing
    ForEachShown([&](GumpElement& e) {
        if (e.htmlBox) {
            e.htmlBox->visible = 1;
        } else if (e.kind != GumpElement::kGroup) {
            RenderElement(e, image, image.Bounds(), blank);
            blank = false;
        }
    });
    MarkForRedraw();
}

// Clears only the part of the image inside `dirty`, then redraws each shown non-HTML element
// touching it, clipped to that part. The image keeps its size; without a frame it falls back to a
// full Rebuild.
void GenericGump::RebuildArea(const Rect& dirty) {
    if (!FramePixels(0)) {
        Rebuild();
        return;
    }
    const Surface image{FramePixels(0), 0, frames[0].rowPitch, FrameWidth(0), FrameHeight(0)};
    const Rect area = dirty.Intersect(image.Bounds());
    if (area.Empty()) return;
    for (int yy = area.top; yy < area.bottom; ++yy) std::memset(image.At(area.left, yy), 0, size_t(area.Width()) * 2);
    ForEachShown([&](GumpElement& e) {
        if (!e.htmlBox && !e.box.Intersect(area).Empty()) RenderElement(e, image, area);
    });
    MarkForRedraw();
}

void GenericGump::RenderElement(GumpElement& e, const Surface& image, const Rect& area, bool blank) {
    const Rect clip = e.box.Intersect(image.Bounds()).Intersect(area);
    if (clip.Empty()) return;
    // Over nothing, the holes of the art may be written as the 0 they are.
    const SpanFn overBlank = GetSpanFor(SpanKind::Copy, false);
    switch (e.kind) {
        case GumpElement::kGumpPic:
        case GumpElement::kButton:
        case GumpElement::kCheckbox:
        case GumpElement::kRadio:
            // Pressed buttons and checked switches (state true) use `art2`. Over a blank image a
            // plain copy is enough; otherwise DrawGumpRecordRuns draws over what is already there.
            if (blank) DrawGumpRecord(overBlank, GetGumpArt(e.state ? e.art2 : e.art), clip, e.x, e.y, image);
            else DrawGumpRecordRuns(GetGumpArt(e.state ? e.art2 : e.art), clip, e.x, e.y, image);
            break;
        case GumpElement::kTilePic: {
            SpanFn span = OverSpan();
            if (e.hue) {
                // The hue was stored plus one, so 1 selects hue 0.
                SetSpanHue(e.hue - 1);
                span = GetSpanFor(SpanKind::HueTransparent, false);
            }
            DrawStaticRecord(span, GetStaticArt(e.art), clip, e.x, e.y, image);
            break;
        }
        case GumpElement::kResizePic: {
            const long long left = e.x, top = e.y;
            const Rect frame{e.x, e.y, int(Clamp(left + e.width, -kCoordinateLimit, kCoordinateLimit)),
                             int(Clamp(top + e.height, -kCoordinateLimit, kCoordinateLimit))};
            GumpWidgets::DrawNinePiece(nullptr, image, e.art, frame, clip, blank ? overBlank : nullptr);
            break;
        }
        case GumpElement::kText: DrawText(e, e.text, image, clip); break;
        case GumpElement::kCroppedText: DrawText(e, Cropped(e.text, e.width), image, clip); break;
        case GumpElement::kTextEntry:
            // The focused entry shows a trailing "_" as its caret.
            if (e.state) DrawText(e, e.text + u"_", image, clip);
            else DrawText(e, e.text, image, clip);
            break;
        default: break;
    }
}

void GenericGump::DrawText(const GumpElement& e, std::u16string_view text, const Surface& image, const Rect& clip) {
    if (text.empty()) return;
    const uint16_t colour = TextColour(e.art);
    // In a 5-5-5 frame the font writes straight into the image.
    if (!Frame565()) {
        DrawUnicodeText(image, text, e.x, e.y, colour, clip);
        return;
    }
    // The font writes the frame's format: the line is drawn aside and converted back to the
    // image's 5-5-5 as it is copied. One line is at most two line heights tall.
    const long long right = (long long)e.x + LineWidth(text) + 2 * Unicode::kMaxSpaceWidth;
    // Long long sums keep the edges from overflowing before they are clamped.
    const long long bottom = (long long)e.y + 2 * Unicode::kLineHeight;
    const Rect area = clip.Intersect({INT32_MIN, INT32_MIN, int(Clamp(right, INT32_MIN, INT32_MAX)),
                                      int(Clamp(bottom, INT32_MIN, INT32_MAX))});
    if (area.Empty()) return;
    scratch_.assign(size_t(area.Width()) * size_t(area.Height()), 0);
    // The negative offset makes the point (area.left, area.top) fall on the first scratch pixel,
    // so the font can draw at e.x, e.y unchanged.
    const Surface aside{scratch_.data(), -(ptrdiff_t(area.top) * area.Width() + area.left), area.Width(), area.right,
                        area.bottom};
    DrawUnicodeText(aside, text, e.x, e.y, colour, area);
    for (int yy = area.top; yy < area.bottom; ++yy) {
        const uint16_t* src = scratch_.data() + size_t(yy - area.top) * area.Width();
        uint16_t* dst = image.At(area.left, yy);
        for (int xx = 0; xx < area.Width(); ++xx)
            if (src[xx]) dst[xx] = FromFrame(src[xx]);
    }
}

// --- mouse ----------------------------------------------------------------------------------

bool GenericGump::HitTest(int px, int py) {
    // Only element boxes count as hits, so clicks on the empty parts of the dialog's rectangle
    // miss it.
    bool hit = false;
    ForEachShown([&](GumpElement& e) {
        if (!hit && e.kind != GumpElement::kGroup && e.box.Contains(px, py)) hit = true;
    });
    return hit;
}

// The press starts a possible drag from the press point, and each shown top-level element passes
// the press to the leaf it hits.
void GenericGump::OnLButtonDown(int px, int py) {
    BringToFront(false);
    dragging = true;
    pressX = px;
    pressY = py;
    for (size_t i = 0; i < elements.size(); ++i) {
        GumpElement& e = *elements[i];
        if (!ShownOnGumpPage(e)) continue;
        if (GumpElement* hit = e.HitElement(px, py)) Press(*hit);
    }
}

void GenericGump::Press(GumpElement& e) {
    switch (e.kind) {
        case GumpElement::kButton:
            // A button shows `art2` while held down.
            pressedElement = &e;
            e.state = true;
            RebuildArea(e.box);
            break;
        case GumpElement::kCheckbox:
        // Switches only take the press here; they toggle on release.
        case GumpElement::kRadio: pressedElement = &e; break;
        case GumpElement::kTextEntry:
            // Clicking an entry takes the keyboard focus and moves the caret off the entry that
            // had it.
            CGumpManager::ReleaseFocus();
            CGumpManager::SetFocus(this);
            if (focusedEntry && focusedEntry != &e) {
                focusedEntry->state = false;
                RebuildArea(focusedEntry->box);
            }
            focusedEntry = &e;
            e.state = true;
            RebuildArea(e.box);
            break;
        default: break;
    }
}

void GenericGump::HandleCapturedMouseMove(int px, int py) {
    // Coordinates are local to the dialog, so after a move the pointer sits at pressX, pressY
    // again, and each captured move shifts the dialog by the difference. A held element blocks the
    // drag.
    if (!movable || !dragging || pressedElement || (px == pressX && py == pressY)) return;
    Rect dirty{};
    MarkForRedraw();
    MoveBy(px - pressX, py - pressY, true, &dirty, true);
    MarkForRedraw();
}

void GenericGump::OnLButtonUp(int px, int py) {
    dragging = false;
    for (size_t i = 0; i < elements.size(); ++i) {
        GumpElement& e = *elements[i];
        if (!ShownOnGumpPage(e)) continue;
        // The element is found by the press point, while Release checks the release point;
        // pressing a button and letting go outside it cancels it.
        if (GumpElement* hit = e.HitElement(pressX, pressY))
            if (!Release(*hit, px, py)) return;  // the dialog is gone
    }
    pressedElement = nullptr;
    // A full rebuild shows released buttons, toggled switches and any page change.
    Rebuild();
    if (GumpInput::Captured() == this) GumpInput::SetCapture(nullptr);
}

bool GenericGump::Release(GumpElement& e, int px, int py) {
    const bool inside = e.box.Contains(px, py);
    switch (e.kind) {
        case GumpElement::kButton:
            e.state = false;
            if (!inside) break;
            // A reply button sends its id and destroys the dialog; false tells the caller not to
            // touch any member afterwards.
            if (e.buttonFlags & GumpElement::kReplyButton) {
                SendReply(e.elementId);
                MarkForRedraw();
                delete this;
                return false;
            }
            if (e.buttonFlags & GumpElement::kPageButton) {
                // A page button inside a group turns only that group's page; otherwise the
                // dialog's page and its name change.
                if (e.parentGroup) e.parentGroup->currentPage = e.parameter;
                else SetPage(e.parameter);
            }
            break;
        case GumpElement::kCheckbox:
            if (inside) e.state = !e.state;
            break;
        case GumpElement::kRadio:
            // Choosing an unselected radio clears every radio in the same group, or in the
            // top-level list, then sets this one; a selected radio stays as it is.
            if (inside && !e.state) {
                for (auto& other : e.parentGroup ? e.parentGroup->children : elements)
                    if (other->kind == GumpElement::kRadio) other->state = false;
                e.state = true;
            }
            break;
        default: break;
    }
    return true;
}

void GenericGump::SetPage(int newPage) {
    currentPage = newPage;
    UpdateName();
}

// The capture is released in any case; a noclose dialog stays open, and any other closes with
// button 0.
void GenericGump::OnRButtonUp(int, int) {
    if (GumpInput::Captured() == this) GumpInput::SetCapture(nullptr);
    if (!closable) return;
    SendReply(0);
    MarkForRedraw();
    delete this;
}

// --- keyboard -------------------------------------------------------------------------------

void GenericGump::HandleChar(int code) {
    GumpElement* e = focusedEntry;
    if (!e) return;
    // Backspace and navigation code 0x2E both remove the last character.
    if (code == GumpInput::kBackspace || code == GumpInput::kNavigation + 0x2E) {
        if (e->text.empty()) return;
        e->text.pop_back();
        RebuildArea(e->box);
        return;
    }
    // Enter and Escape end editing by releasing the focus; the text is kept.
    if (code == GumpInput::kEnter || code == GumpInput::kEscape) {
        CGumpManager::ReleaseFocus();
        return;
    }
    // Tab, the navigation keys and anything the font cannot draw change nothing.
    if (code == GumpInput::kTab || (code >= GumpInput::kNavigation && code <= GumpInput::kNavigation + 0xFF)) return;
    // An entry holds at most kMaxEntry characters.
    if (!Drawable(code) || e->text.size() >= kMaxEntry) return;
    e->text.push_back(char16_t(code));
    RebuildArea(e->box);
}

// The entry losing the focus drops its caret.
void GenericGump::FinishFocus() {
    GumpElement* losing = focusedEntry;
    focusedEntry = nullptr;
    if (!losing) return;
    losing->state = false;
    RebuildArea(losing->box);
}

// --- the reply ------------------------------------------------------------------------------

void GenericGump::BuildReply(CPacketWriter& w, uint32_t buttonId) const {
    // Counts the fixed part, then each on switch at 4 bytes and each entry at 4 plus 2 per
    // character (at most kMaxEntry), while the total stays within kMaxReply. From the first item
    // of a kind that does not fit, the rest of that kind are left out. The fixed part is 23 bytes,
    // and an entry of 10 characters costs 24.
    std::vector<uint32_t> switches;
    std::vector<const GumpElement*> entries;
    size_t size = kReplyFixed;
    bool cut = false;
    ForEachElement([&](GumpElement& e) {
        if (cut || !e.IsSwitch() || !e.state) return;
        if (size + 4 > kMaxReply) {
            cut = true;
            return;
        }
        size += 4;
        switches.push_back(e.elementId);
    });
    bool entriesCut = false;
    ForEachElement([&](GumpElement& e) {
        if (entriesCut || e.kind != GumpElement::kTextEntry) return;
        const size_t bytes = 4 + 2 * std::min(e.text.size(), kMaxEntry);
        if (size + bytes > kMaxReply) {
            entriesCut = true;
            return;
        }
        size += bytes;
        entries.push_back(&e);
    });
    if (cut || entriesCut)
        ZNReport::error("GenericGump::SendReply: the reply is cut to %zu switches and %zu entries (%zu bytes).\n",
                        switches.size(), entries.size(), size);
    w.Begin(kReplyId);
    w.Put32(serial);
    w.Put32(gumpId);
    w.Put32(buttonId);
    w.Put32(uint32_t(switches.size()));
    for (uint32_t id : switches) w.Put32(id);
    w.Put32(uint32_t(entries.size()));
    for (const GumpElement* e : entries) {
        const size_t n = std::min(e->text.size(), kMaxEntry);
        // The entry id is sent as 16 bits.
        w.Put16(uint16_t(e->elementId));
        w.Put16(uint16_t(n));
        w.PutText16(e->text.data(), n);
    }
}

bool GenericGump::SendReply(uint32_t buttonId) {
    // With serial 0 or no main socket nothing is sent, and the result is false.
    if (serial == 0 || !ConnectionList::mainSocket) return false;
    CPacketWriter w;
    BuildReply(w, buttonId);
    return PacketManager::Send(ConnectionList::mainSocket, w);
}

void GenericGump::CloseById(uint32_t id, uint32_t buttonId) {
    // The next gump is read before the current one can be deleted, so the walk goes on after a
    // delete; every dialog with the id is closed with the given button.
    GumpCursor walk(CGumpManager::first);
    while (CGump* g = walk.next) {
        walk.next = g->next;
        if (!g->IsGenericGump()) continue;
        auto* dialog = static_cast<GenericGump*>(g);
        if (dialog->gumpId != id) continue;
        dialog->SendReply(buttonId);
        dialog->MarkForRedraw();
        delete dialog;
    }
}

// --- packets --------------------------------------------------------------------------------

void GenericGump::OnOpen(CClientSock&, CPacketReader& r) {
    // The order read: serial, gump id, x, y, the layout length and bytes, the text count, then
    // each text as a length in units followed by big-endian 16-bit units.
    const uint32_t serial = r.Get32();
    const uint32_t id = r.Get32();
    const auto x = int32_t(r.Get32());
    const auto y = int32_t(r.Get32());
    const uint16_t layoutLength = r.Get16();
    const uint8_t* layout = r.GetPointer(layoutLength);
    const uint16_t count = r.Get16();
    std::vector<std::u16string> texts;
    // The reservation is bounded by the bytes left, so a large count alone cannot ask for a large
    // allocation.
    if (!r.Failed()) texts.reserve(std::min<size_t>(count, r.Remaining() / 2));
    for (uint16_t i = 0; i < count && !r.Failed(); ++i) {
        const uint16_t n = r.Get16();
        const uint8_t* units = r.GetPointer(size_t(n) * 2);
        if (!units) break;
        std::u16string t(n, u'\0');
        for (size_t k = 0; k < n; ++k) t[k] = char16_t(units[2 * k] << 8 | units[2 * k + 1]);
        texts.push_back(std::move(t));
    }
    // A cut-short packet opens no dialog, even if some of its texts were read.
    if (r.Failed()) {
        ZNReport::error("GenericGump::OnOpen: the dialog packet is cut short (%zu bytes); ignored.\n", r.Length());
        return;
    }
    // The layout view borrows the packet's bytes, and only Parse reads them, during construction.
    auto* dialog = new (std::nothrow)
        GenericGump(x, y, std::string_view(reinterpret_cast<const char*>(layout), layoutLength), std::move(texts),
                    serial, id);
    if (!dialog) return;
    dialog->KeepOnScreen();
    dialog->MarkForRedraw();
}

void GenericGump::OnCloseRequest(CClientSock&, CPacketReader& r) {
    const uint32_t id = r.Get32();
    const uint32_t button = r.Get32();
    if (r.Failed()) {
        ZNReport::error("GenericGump::OnCloseRequest: the close request is cut short; ignored.\n");
        return;
    }
    CloseById(id, button);
}

namespace {
// Adapts the packet manager's handler signature, whose context pointer is unused here.
void OpenHandler(void*, CClientSock& from, CPacketReader& r) { GenericGump::OnOpen(from, r); }
}  // namespace

// Registration should run once; a second Register for sub-command 4 is refused and keeps the first
// handler.
void GenericGump::RegisterPackets() {
    PacketManager::RegisterHandler(kOpenId, OpenHandler);
    UiGeneralInfo::Register(kCloseSubCommand, OnCloseRequest);
}

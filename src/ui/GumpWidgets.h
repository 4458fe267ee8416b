// The small controls dialogs are built from: a text label, a nine-piece background, an art
// button, a check box and a radio button, a single-line text entry, and the dialog base that
// gives its entries Tab order and its default action on Enter.
//
// Art is composed into the frame images when a control is made or changes; text and the
// caret are drawn straight into the screen by the Draw slot (the screen is in the frame's
// pixel format, the frame images are not), from texts prepared beforehand: no control
// allocates while drawing.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "render/GraphicManager.h"
#include "ui/Gump.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"

namespace GumpWidgets {
// The font of dialog texts, and the hue that draws a glyph unchanged.
inline constexpr int kFont = 1;
inline constexpr int kPlainHue = 0;
// Calls f(surface, piece) for each piece of a screen rectangle (clipped to the screen) that
// does not cross the ring's wrap.
template <typename F>
void ForScreenPieces(const Rect& rect, F&& f) {
    Rect pieces[4];
    const int n = CGumpManager::SplitAtWrap(rect.Intersect({0, 0, ScreenWidth(), ScreenHeight()}), pieces);
    for (int i = 0; i < n; ++i) {
        const Surface s = CGumpManager::ScreenSurfaceFor(pieces[i]);
        if (!s.base) return;
        f(s, pieces[i]);
    }
}
// Fills a screen rectangle with one 5-5-5 colour, in the frame's format, inside clip.
void FillScreen(const Rect& rect, const Rect& clip, uint16_t colour);
// Draws the nine pieces of gump art base .. base + 8 (corners, edges and centre, row by row;
// edges and centre tiled) to fill `box` of dst, writing only inside clip; only the tiles that
// meet clip are decoded, so a huge box costs what its visible part costs.
// A null span writes the 5-5-5 pixels run by run (DrawGumpRecordRuns). `overBlank`, when the
// box's part of dst is all 0, is a plain copy used instead of the null span while no two
// pieces overlap (the same pixels, without a test per pixel).
void DrawNinePiece(SpanFn span, const Surface& dst, int base, const Rect& box, const Rect& clip,
                   SpanFn overBlank = nullptr);
}  // namespace GumpWidgets

// One line (or a wrapped block) of bitmap-font text. It takes no mouse clicks: a click on a
// label belongs to what lies under it.
class CLabelGump : public CGump {
public:
    enum class Fit : uint8_t { Clip, Ellipsis, Wrap };
    CLabelGump(int x, int y, CGump* parent, std::string_view text, int width, int height = 0, int hue = 0,
               Fit fit = Fit::Clip, int font = GumpWidgets::kFont);
    void SetText(std::string_view text);
    const std::string& Text() const { return text_; }
    bool HitTest(int, int) override { return false; }
    void Draw(const Rect& clip) override;
    int hue;
    int font;
    Fit fit;
    bool centred = false;

private:
    std::string text_;
};

// A resizable background from nine pieces of gump art (base .. base + 8: the corners, edges
// and centre, row by row), the edges and centre tiled.
class CResizePicGump : public CGump {
public:
    static constexpr int kStone = 2600, kPale = 3000;
    CResizePicGump(int x, int y, CGump* parent, int base, int width, int height);
    int base;
};

// A button of three art images: normal, pressed (while the mouse is held on it) and lit
// (while the mouse is over it). A click (press and release on the button) runs onClick, or,
// without one, reports the button number to the parent.
class CArtButtonGump : public CButtonGump {
public:
    CArtButtonGump(int x, int y, CGump* parent, int normalArt, int pressedArt, int litArt, int number,
                   std::string_view caption = {});
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseMoveAway() override;
    // Runs the click (the keyboard's way to press it).
    void Click();
    std::function<void()> onClick;
    bool enabled = true;
    enum State { kNormal = 0, kPressed = 1, kLit = 2 };  // the frame shown

private:
    bool held_ = false;
};

// A two-state control: art for off and on. A radio button (group > 0) turns on when clicked
// and turns off the other radio buttons of the same group among its siblings; a check box
// (group 0) flips. The parent hears HandleChildToggled.
class CToggleGump : public CGump {
public:
    static constexpr int kCheckOff = 210, kCheckOn = 211, kRadioOff = 208, kRadioOn = 209;
    CToggleGump(int x, int y, CGump* parent, int offArt, int onArt, bool on, int group = 0);
    bool IsToggleControlGump() const override { return true; }
    void OnLButtonDown(int x, int y) override;
    void Set(bool on);
    bool On() const { return currentFrame == 1; }
    int group;
};

// A single-line text field. It takes the keyboard focus when clicked (and shows its focused
// background while it has it); it keeps at most
// maxLength characters and only those the font can draw; a masked field shows one '*' per
// character. Backspace removes the last character; Tab, Enter and Escape go to the parent
// (HandleTabKey, HandleEnterKey, HandleEscapeKey). The caret stands after the text while the
// field has the focus.
class CTextEntryGump : public CGump {
public:
    // The field's background art, and the one it shows while it has the keyboard focus;
    // without them a plain frame is drawn.
    static constexpr int kArt = 2443, kFocusedArt = 2444;
    CTextEntryGump(int x, int y, CGump* parent, int width, int height, int maxLength, bool masked = false,
                   int font = GumpWidgets::kFont);
    bool IsInputControlGump() const override { return true; }
    void OnLButtonDown(int x, int y) override;
    void HandleChar(int code) override;
    void Draw(const Rect& clip) override;
    bool HitTest(int x, int y) override;
    void TakeFocus() override;
    void FinishFocus() override;
    void SetText(std::string_view text);
    const std::string& Text() const { return text_; }
    bool Focused() const;
    // Where the caret is drawn, local to the field.
    void CaretPosition(int* x, int* y) const;
    int maxLength;
    bool masked;
    int font;
    int hue = 0;
    static constexpr int kPad = 3;
    static constexpr uint16_t kCaretColour = Pix::Make(30, 30, 28);

private:
    void Shown();
    std::string text_;
    std::string shown_;  // what is drawn: the text, or as many '*'
};

// One row of a list: a highlight while selected, and up to three columns of text in one
// hue. A press reports onSelect, a double click onChoose (with the row's index).
class CListRowGump : public CGump {
public:
    static constexpr int kHeight = 18;
    CListRowGump(int x, int y, CGump* parent, int width, int index);
    bool HitTest(int x, int y) override { return x >= 0 && y >= 0 && x < width && y < height; }
    void Draw(const Rect& clip) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonDoubleClick(int x, int y) override;
    int index;
    bool selected = false;
    int hue = 0;
    std::string columns[3];
    int columnX[3] = {6, 50, 0};
    std::function<void(int)> onSelect, onChoose;
};

// A vertical scroll bar over a list of `count` items of which `shown` are visible: the up
// arrow (art 250) and the down arrow (252) move by one, a click on the track above or below
// the thumb (254) by a page, and dragging the thumb moves to where it is dropped. The track is
// art 256, repeated. onScroll hears every new first item.
class CScrollBarGump : public CGump {
public:
    static constexpr int kUpArt = 250, kDownArt = 252, kThumbArt = 254, kTrackArt = 256;
    CScrollBarGump(int x, int y, CGump* parent, int height);
    bool HitTest(int x, int y) override { return x >= 0 && y >= 0 && x < width && y < height; }
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override { dragging_ = false; }
    void HandleCapturedMouseMove(int x, int y) override;
    void Draw(const Rect& clip) override;
    void SetRange(int count, int shown, int first);
    bool HandleWheel(int steps) override;
    int First() const { return first_; }
    int Last() const { return std::max(0, count_ - shown_); }
    // The thumb's top, local to the bar.
    int ThumbY() const;
    int arrowHeight, thumbHeight;
    std::function<void(int first)> onScroll;

private:
    void ScrollTo(int first);
    int count_ = 0, shown_ = 1, first_ = 0;
    bool dragging_ = false;
    int grab_ = 0;  // where in the thumb it was taken
};

// A dialog: a top-level gump with a background; Tab moves the focus to the next text field
// (in the order the fields were made, wrapping), Enter runs OnEnter, Escape OnEscape. Keys
// that reach the dialog itself (no field focused) are handled the same way.
class CDialogGump : public CGump {
public:
    // The art of AddButton's buttons: at rest, pressed, lit.
    static constexpr int kButtonArt = 239, kButtonPressedArt = 240, kButtonLitArt = 238;
    CDialogGump(int x, int y, int width, int height, int background = CResizePicGump::kStone);
    void HandleTabKey() override;
    void HandleEnterKey() override { OnEnter(); }
    void HandleEscapeKey() override { OnEscape(); }
    void HandleChar(int code) override;
    bool HitTest(int x, int y) override { return x >= 0 && y >= 0 && x < width && y < height; }
    bool IsClosable() const override { return false; }
    // The first text field, focused.
    void FocusFirstEntry();
    virtual void OnEnter() {}
    virtual void OnEscape() {}
    // A label, a field and a button added as children, in one call each.
    CLabelGump* AddLabel(int x, int y, std::string_view text, int width, int hue = 0,
                         CLabelGump::Fit fit = CLabelGump::Fit::Clip);
    CTextEntryGump* AddEntry(int x, int y, int width, int maxLength, bool masked = false);
    CArtButtonGump* AddButton(int x, int y, std::string_view caption, std::function<void()> onClick);
};

// The message window: a text and one OK button, centred on the game area; Enter and Escape
// close it as the button does.
class CMessageGump : public CDialogGump {
public:
    explicit CMessageGump(const char* text);
    void OnEnter() override { delete this; }
    void OnEscape() override { delete this; }
    // Makes one and links it top-level; null when memory is short.
    static CMessageGump* Show(const char* text);
};

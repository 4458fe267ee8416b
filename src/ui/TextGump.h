// The journal window: the journal's entries in a tall scrolling window that follows the newest
// entry until the user scrolls, with arrows, a thumb, paging in the track, a follow button,
// a height resize and a minimized image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/Gump.h"

// The tiled background of the tall windows, composed into s: the top piece `base` from row
// `top`, the middle pieces base + 1 .. base + pieces in turn, then the bottom piece
// base + pieces + 1, keeping `bottomKeep` rows free at the bottom.
void ComposeTiledBackground(const Surface& s, int base, int pieces, int top, int bottomKeep);
// Gump art over what s holds already (transparent pixels leave it as it is).
void BlitGumpArt(const Surface& s, int art, int x, int y);

class CTextGump : public CGump {
public:
    // Art of the window and its children.
    static constexpr int kBackground = 2080;  // top piece; 2081-2082 middle, 2083 bottom
    static constexpr int kUpArrow = 2084, kDownArrow = 2085;
    static constexpr int kDecoration = 2090, kRule = 2091, kFollowArt = 2092;
    static constexpr int kMinimizeArt = 2093, kResizeArt = 2094, kResizeHover = 2095, kMinimizedArt = 2096;
    static constexpr int kThumbArt = 31;
    static constexpr int kInitialHeight = 300, kMinHeight = 220;
    static constexpr int kTextLeft = 38, kTextTop = 68;
    static constexpr int kArrowStep = 6, kPageEntries = 10;

    CTextGump(int x, int y);
    ~CTextGump() override;

    bool IsTextGump() const override { return true; }
    void Draw(const Rect& clip) override;
    bool HitTest(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleCapturedMouseMove(int x, int y) override;
    void UpdateMouseState() override;
    void HandleThumbMove(int position, int range, CGump* thumb) override;
    void HandleResize(int width, int height, int flag) override;
    void HandleButtonPress(int param) override;

    void ScrollToEnd();
    void PlaceThumb();
    void Recompose();
    // After a new journal entry: follows it unless the user scrolled.
    void Refresh();
    // The arrows' steps (as a held arrow repeats them).
    void ScrollUp();
    void ScrollDown();
    // Pages from a press at window y `pressY` in the track.
    void Page(int pressY);
    // The follow button released: the user-scrolled flag flips.
    void ToggleFollow();
    // The largest height the resize allows here: the screen height less y less 20, but never
    // below kMinHeight.
    int MaxHeight() const;

    // The texts drawn in the text area now, top to bottom.
    std::vector<std::string> VisibleTexts() const;

    // Every open journal window refreshes (the journal's listener).
    static void RefreshAll();

    // The view: the top entry (journal sequence number, 0 for none) and its hidden rows.
    uint64_t topEntry = 0;
    int topOffset = 0;
    bool userScrolled = false;
    Rect textArea;  // inclusive right and bottom
    int WrapWidth() const { return textArea.right - textArea.left + 1; }

    CGump* thumb = nullptr;
    CGump* followButton = nullptr;
    CGump* upArrow = nullptr;
    CGump* downArrow = nullptr;
    CGump* resizeHandle = nullptr;
    CGump* minimizeButton = nullptr;
    int thumbMin = 72, thumbMax = 72;

    // The left-button click machine and the paging repeat.
    bool pressed = false, dragged = false, paging = false;
    ClickCount click;
    int pressX = 0, pressY = 0;
    int repeatCounter = 0;

private:
    void ComputeTextArea();
    void LayOutChildren(int dw, int dh);
    int IndexOf(uint64_t sequence) const;  // -1 when not held
    int Height(int index) const;
};

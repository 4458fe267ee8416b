// The dirty-rectangle list of the world view: disjoint game-window rectangles that never
// cross the ring's wrap point, full redraws, and scrolling by the ring offset with only the
// exposed strips marked.
#pragma once
#include <vector>

#include "render/Pixel.h"

inline constexpr int kDirtyCapacity = 256;

// Adds a game-window rectangle, split at the ring's wrap point.
void DirtyRect(const Rect* rect);
inline void DirtyRect(const Rect& rect) { DirtyRect(&rect); }
// Adds one piece that does not cross the wrap point, keeping the list disjoint.
void DirtyRect_Internal(const Rect* rect);
// Asks for a full redraw: ring offset 0, the whole game window dirty, the frame cleared.
void RedrawAll();
// The view content moves by (dx, dy) pixels.
void ScrollView(int dx, int dy);

bool FullRedrawPending();
void ClearFullRedrawPending();
const std::vector<Rect>& DirtyList();
// Hands the list to the gump framework's copy and empties it (end of the world pass).
void FinishDirtyList();
// The rectangles of the last world pass, for the gump framework.
const std::vector<Rect>& GumpDirtyList();

// The background image of the login screens (gump number, -1 for none): drawn over the
// whole screen on a full redraw, and the world is not drawn while it is set.
void SetBackgroundImage(int gump);
int BackgroundImage();

// The frame, shifted so that the rectangle (which must not cross the wrap point) is
// addressed in game-window coordinates.
Surface RingSurfaceFor(const Rect& rect);
// Fills a game-window rectangle of the ring with a value.
void RingFill(const Rect& rect, uint16_t value);
// The game window as a rectangle.
Rect GameWindowRect();

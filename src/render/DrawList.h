// Painting the world view from the draw table: the dirty rectangles of each frame, cell by
// cell in draw order, with the hiding rules, the circle of transparency and the renderer's
// side of the world's draw host (art sizes, drawing and exact picking of each node).
#pragma once
#include "render/Pixel.h"

// The world part of the frame step: paints every dirty rectangle and hands the list on.
void DrawWorld();

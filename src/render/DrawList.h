// Painting the world view from the draw table: the dirty rectangles of each frame, cell by
// cell in draw order, with the hiding rules, the circle of transparency and the renderer's
// side of the world's draw host (art sizes, drawing and exact picking of each node).
#pragma once
#include <cstdint>

#include "render/Pixel.h"

class CDrawItem;

class DrawManager {
public:
    // Logs the begin line, clears the terrain cut and installs the renderer as draw host.
    static void startup();
    static void shutdown();
};

// The camera: the world-screen pixel shown at the game window's top-left. The movement code
// sets it and calls ScrollView with the change.
void SetCamera(int x, int y);
int CameraX();
int CameraY();

// The world part of the frame step: paints every dirty rectangle and hands the list on.
void DrawWorld();
// Paints the visible cells into one game-window clip rectangle of a target addressed in
// game-window coordinates.
void DrawCells(const Rect& clip, const Surface& target);

// Recomputes the ceiling over the player and the see-through state of foliage.
void UpdateCeiling();

// Circle of transparency ("CircleTransRadius", "CircleTransPos"; on with "UseCircleTrans").
void SetCircleRadius(int r);
void SetCirclePosition(int x, int y);
// On entering the world: the centre goes to (game width / 2, game height / 2 - 5).
void ResetCirclePosition();
Rect CircleBox();

// Highlights that change how objects are hued, set by the cursor and targeting code. The
// attack target (hue 53, 368 when also marked) and the marked set (hue 8) are the object
// manager's, from the server.
void SetTargetHighlight(uint32_t serial);               // the item under the targeting cursor
void SetCursorMobile(uint32_t serial, bool highlightOption);  // notoriety hue under the cursor
void SetMarkedMobiles(uint32_t first, uint32_t second);       // notoriety hue

// The lighting pass run after each painted rectangle (the light code installs it).
void SetLightPass(void (*pass)(const Rect& clip, const Surface& target));

// The front-most node whose drawn pixel covers game-window point (x, y), or null.
CDrawItem* HitTest(int x, int y, bool ignoreLand);
// The land tile whose box contains the game-window point and whose box centre is nearest.
CDrawItem* NearestLandTile(int x, int y);

// Procedural pictures of the world's land tiles, items and textures.
#pragma once

#include "Images.h"
#include "World.h"

namespace datagen {

Canvas DrawLandLook(Look look);
// variant selects an animation frame or an alternative colouring.
Canvas DrawItemLook(const ItemTile& tile, int variant);
Canvas DrawTextureLook(Look look, int side);
// Cursor n (0-38) with its hot-spot marks (0x03E0) in the top row and left column.
Canvas DrawCursor(int n);

}  // namespace datagen

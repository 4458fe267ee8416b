// The container placement tables: which gump art a container item opens, and the rectangle
// inside that art where item icons may lie.
#pragma once
#include "render/Pixel.h"

// The container gump art of a container item graphic (9 for any graphic not listed).
int ContainerGumpArt(int itemGraphic);
// The item area (left, top, right, bottom, relative to the gump) of a container gump art.
Rect ContainerItemArea(int gumpArt);

// Painting the world view from the draw table.
#include "render/DrawList.h"

#include "render/DirtyRects.h"

void DrawWorld() { FinishDirtyList(); }

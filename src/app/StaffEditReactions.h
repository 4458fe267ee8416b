// What the client does after a staff edit changed its data: a tile-data group (0x41) may
// turn items into lights or animations and change how tiles look; an art record (0x42)
// changes how a land tile or an item looks. The world, the data cache and the screen follow.
#pragma once

#include "data/TileData.h"

namespace StaffEditReactions {

// Installs the reactions as the data layer's handlers (the client does this at start-up).
void Register();
// Removes them.
void Unregister();

// After a tile-data group was written: rebuilds the light and animation lists when asked,
// drops the cached images of the changed tiles, and redraws the view.
void OnTileDataGroup(bool land, const TileData::GroupChange& change);
// After an art record was stored: a land image marks every land cell of that tile dirty; an
// item image puts every object of the draw table showing it (mobiles aside) out of the draw
// list and back, which measures and draws it again.
void OnArtRecord(int artId);
// Empties the light and animation lists and fills them again from the objects of the world
// by their current tile flags.
void RebuildLightAndAnimationLists();

}  // namespace StaffEditReactions

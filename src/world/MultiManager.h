// Multis: houses, ships and tents the server sends as one object (graphic 0x4000 + multi id),
// expanded from the multi records into component objects that stand in the world like
// statics, move with their multi, leave and come back with the view range, and die with it.
// Also the house-placement preview that follows the cursor.
#pragma once
#include <cstdint>
#include <vector>

class CObj;
class CDynamicObj;

// One shown piece of a multi: its object and its offsets from the multi's position.
struct MultiComponent {
    CObj* obj;
    int16_t dx, dy, dz;
};

// Owned by the multi object.
struct MultiData {
    uint16_t multiId = 0;
    std::vector<MultiComponent> components;
    bool ownedElsewhere = false;  // the components belong to someone else: never released here
    int radius = 0;               // the farthest placed component, in steps
    bool placed = false;
};

// One entry of a placement preview: offsets from the cursor cell and the tile.
struct PreviewPiece {
    int dx, dy, dz;
    uint16_t tileId;
};

namespace MultiManager {

void startup();
// Releases every multi's components (the world is about to be cleared).
void shutdown();

// Expands multi `id` into the object's components (releasing earlier ones). 1 when built, 0
// when the record is missing (the object stays a single item).
int BuildMulti(int id, CDynamicObj& obj);
// Moves a multi object and its components to (x, y, z), building it first when needed.
void PlaceMulti(CDynamicObj& obj, int x, int y, int z, int id);
// Releases the object's multi data and, unless owned elsewhere, its components.
void ReleaseMulti(CDynamicObj& obj);
// Releases every multi's components and data (ClearWorld).
void ReleaseAll();
// Once per step: components that came into view are placed again, those that left are
// taken out of the world (never deleted).
void UpdateVisibility();

// Joins or leaves the multi-component list; false (with a report line) for a bad pointer.
bool AddMultiComp(CObj* comp);
void RemoveMultiComp(CObj* comp);

// The placement preview of packet 0x99: every entry of the record, offsets minus the packet's.
// False when the record is missing.
bool BuildPreview(int id, int xOffset, int yOffset, int zOffset);
// Shows the preview at a cell (ground height `groundZ`), replacing pieces shown elsewhere.
void ShowPreview(int x, int y, int groundZ);
// Destroys the shown pieces (the cursor left the cell).
void HidePreview();
// Forgets the preview list as well.
void ClearPreview();
const std::vector<PreviewPiece>& Preview();

// The multis alive, for the snapshot and tests.
const std::vector<CDynamicObj*>& Multis();

}  // namespace MultiManager

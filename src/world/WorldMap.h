// The world side of the map manager: land tiles and statics for the view window, the draw
// table following the centre, shifts across the wrap line and the height questions the
// map manager asks of the objects.
#pragma once
#include "data/MapManager.h"

class WorldMap : public MapWorld {
public:
    void FollowWindow(int centreX, int centreY) override;
    bool HasLand(int x, int y) override;
    int FindMissingLand(int x, int y, int stepX, int stepY, int count, bool* missing) override;
    void CreateLand(const LandCell& cell) override;
    void CreateStatic(const StaticCell& cell) override;
    void DeleteStaticsOutside(int bx0, int by0) override;
    void ShiftObjects(int dx, int dy) override;
    void ClearLandAndTransient() override;
    void ResetWalk() override;
    bool PlayerUnplaced() override;
    // The view is placed anew: every effect ends and a sequence stops.
    void DestroyEffects() override;
    bool LandZ(int x, int y, int* z) override;
    void UpdateTerrainCut(int centreZ, int landZ) override;
    bool BlocksLine(int x, int y, int z, uint32_t mask) override;

    // Deletes every static object (not multi pieces).
    static void DeleteAllStatics();
    // While set, ClearLandAndTransient takes only land out (a season change keeps the
    // server objects).
    static inline bool landOnly = false;

    // The instance plugged into the map manager.
    static WorldMap& Instance();
    static void Install();
};

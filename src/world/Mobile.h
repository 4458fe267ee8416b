// Mobiles (creatures and characters) and the player's own character: equipment by layer,
// the queue of pending moves, status values and the body class table.
#pragma once
#include <cstdint>
#include <string>

#include "world/Obj.h"

struct QueuedMove {
    int16_t x, y, z;
    uint16_t body;
    uint8_t direction;  // with the running bit 0x80
    uint8_t flags;
};

class CMobile : public CContainerObj {
public:
    static constexpr int kLayers = 30;
    static constexpr int kQueueSize = 4;
    static constexpr int kLayerMount = 25;

    CMobile(uint32_t serial, uint16_t body, uint8_t increment);
    ~CMobile() override;
    void Release() override;
    void ComputeBounds() override;
    void AddToDrawList() override;
    void RemoveFromDrawList() override;
    bool IsMobile() const override { return true; }
    bool IsHidden() const override;
    uint32_t GetTileFlags() const override { return 0; }
    bool IsMovable() const override { return false; }
    bool IsSpellbook() const override { return false; }
    int GetHeight() const override { return 15; }
    int GetWornLightId() const override { return 1; }
    int GetArt() const override { return -1; }  // drawn from its body's animation
    bool IsDrawnAsPile() const override { return false; }
    void GetScreenCentre(int* cx, int* cy) const override;  // 38
    // Slots 39-47.
    virtual void GetDrawnOffset(int* dx, int* dy) const;    // 39
    virtual int GetCurrentAction() const { return action; } // 40
    virtual int GetAnimationType() const;                   // 41: body class
    virtual bool IsGhost() const { return graphic == 402 || graphic == 403; }  // 42
    // Once per world tick: the action under way advances by its delay and ends after its
    // plays; without one the walking and standing cycles count on. A change of the frame
    // drawn re-inserts the mobile, so that both the old and the new picture are repainted.
    virtual void UpdateAnimation();                          // 43
    virtual void SetNotoriety(int value) { notoriety = value; }  // 44
    virtual bool IsInnocent() const { return notoriety == 1 || notoriety == 2; }  // 45
    virtual bool IsCriminal() const { return notoriety >= 3 && notoriety <= 6; }  // 46

    uint16_t Body() const { return graphic; }
    int Direction() const { return lightId & 7; }
    // Foot point in world-screen pixels (lagging by the step in progress).
    void AnchorPoint(int* ax, int* ay) const;
    // Starts a server-requested action (0x6E and the idle animations): frames (0: one),
    // repetitions after the first play when repeat is set, reverse (from the last frame to
    // the first) and a delay of ticks between frames.
    void StartAction(int newAction, int frames, int repeats, bool reverse, bool repeat, int delay);
    // The frame of the action under way, counted from its first frame even when reversed.
    int ActionFrame() const;
    // Releases the items of layers first..last.
    void ReleaseLayers(int first, int last);
    // Sets location, body, direction, hue and flags at once, out of and back into the table.
    void Teleport(int nx, int ny, int nz, uint16_t body, uint8_t direction, uint16_t wireHue, uint8_t flags);

    ObjLink mobileLink;
    CDynamicObj* equipment[kLayers] = {};
    int32_t stepFramesLeft = 0;
    int32_t stepFrames = 1;  // frames per tile of the step under way
    int32_t frameCounter = 0;
    int32_t running = 0;
    uint8_t standing = 1;
    int32_t lastUpdate = 0;
    int32_t warMode = 0;
    QueuedMove moveQueue[kQueueSize] = {};
    int32_t queuedMoves = 0;
    int32_t drawnOffsetX = 0, drawnOffsetY = 0;
    int32_t drawnHeightOffset = 0;
    uint8_t mounted = 0;
    int32_t jumping = 0, drop = 0;
    int32_t holding = 0;
    // Animation state: action (-1 none), frames, repetitions, delay, direction flags.
    int32_t action = -1;
    int32_t actionFrames = 0;
    int32_t actionRepeats = 0;
    int32_t actionDelay = 0;
    int32_t actionDelayCount = 0;  // ticks since the action's last frame change
    uint8_t actionReverse = 0;
    uint8_t actionRepeat = 0;
    int32_t notoriety = 0;
    int32_t dying = 0;
    void* effects = nullptr;
    void* sequence = nullptr;
    // Status from the status packets.
    std::string name;
    int32_t hits = 0, maxHits = 0, mana = 0, maxMana = 0, stamina = 0, maxStamina = 0;
    bool seen = false;  // looked at once for its name
    bool renamable = false;  // the last 0x11 allows renaming it
};

class CPlayerMobile : public CMobile {
public:
    CPlayerMobile(uint32_t serial, uint16_t body, uint8_t increment);
    bool IsPlayer() const override { return true; }
    bool IsWithinRange(int range, int px, int py) const override { return true; }

    int32_t strength = -1, dexterity = -1, intelligence = -1;
    bool following = false;
    uint32_t followSerial = 0;
    uint8_t viewRange = 18;
    // Walk keys from the server (0xBF 1 and 2); each walk request takes the first nonzero.
    uint32_t walkKeys[5] = {};
    // Extended status of the player (0x11).
    uint8_t female = 0;
    int32_t gold = 0, armour = 0, weight = 0;
};

namespace BodyClass {
// Class of a body number (0-3 as listed; 4 for every other body and out-of-range numbers).
int Of(int body);
}

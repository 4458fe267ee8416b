// Graphic effects: the effect list updated once per frame (moving, stationary, carried by a
// mobile, lightning), their draw nodes, the effect packets and the sequence recorder.
#pragma once
#include <cstdint>
#include <vector>

#include "world/DrawItem.h"

class CClientSock;
class CPacketReader;
class CMobile;
class CEffect;

// One effect as a packet (or a recorded sequence item) describes it. Serials are kept, not
// mobiles: an end is a mobile only when its serial names one when the effect is made.
struct EffectParams {
    int type = 0;  // 0 moving, 1 lightning, 2 stationary at a location, 3 on a mobile
    uint32_t sourceSerial = 0, targetSerial = 0;
    uint16_t graphic = 0;
    int16_t sourceX = 0, sourceY = 0, sourceZ = 0;
    int16_t targetX = 0, targetY = 0, targetZ = 0;
    uint8_t speed = 0, duration = 0;
    bool backwards = false, bounce = false, fixedDirection = false, explode = false;
    bool hued = false;
    uint32_t hue = 0, renderMode = 0;
};

namespace EffectPackets {
// 0x70, 0xC0 and 0xC7 (the reader positioned after the id). False for a short packet.
bool Decode(CPacketReader& r, EffectParams* out);
// 0x23: a moving effect of graphic + increment at speed 5 with a fixed direction.
bool DecodeDrag(CPacketReader& r, EffectParams* out);
}  // namespace EffectPackets

// The world part of an effect: a see-through, never-picked node of the draw table at the
// effect's cell, whose bounds are the effect's image around its screen position.
class CMissileItem : public CDrawItem {
public:
    explicit CMissileItem(CEffect* owner) : owner(owner) {}
    ~CMissileItem() override;
    void ComputeBounds() override;
    bool IsTransient() const override { return true; }
    bool IsEffect() const override { return true; }
    uint32_t GetTileFlags() const override { return 0x4; }

    double exactX = 0, exactY = 0, exactZ = 0;
    double stepX = 0, stepY = 0, stepZ = 0;
    CEffect* owner;
};

// What the renderer needs to draw an effect's image.
struct EffectImage {
    uint16_t graphic = 0;  // item graphic, or gump art id when gumpArt
    bool gumpArt = false;
    uint8_t angle = 0;     // 1/256 of a turn; 0 = not rotated
    uint32_t hue = 0, renderMode = 0;
};

class CSequence;

class CEffect {
public:
    ~CEffect();
    EffectImage Image() const;
    bool Moving() const { return !stationary; }
    bool Ended() const { return ended; }
    // One frame's update; false when the effect has ended.
    bool Update();
    // Takes the target mobile's cell and centre as the target and heads for it.
    void Aim(const CMobile& target);

    // Screen position in game-window pixels, and the same with fractions.
    int32_t screenX = 0, screenY = 0;
    double exactX = 0, exactY = 0;
    double stepX = 0, stepY = 0;
    int16_t targetX = 0, targetY = 0, targetZ = 0;
    int32_t targetPointX = 0, targetPointY = 0;
    // The mobile flown to (moving) or carrying the effect (type 3); 0 otherwise.
    uint32_t targetSerial = 0;
    bool carried = false;
    CMissileItem* world = nullptr;
    uint8_t angle = 0;
    bool rotate = false;
    // Steps left (moving to a location) or updates left (stationary, lightning); 32 bits so
    // that a long flight or duration does not wrap.
    int32_t count = 0;
    uint8_t frameDelay = 1;
    uint8_t delayCounter = 0;
    int32_t stepLength = 0;  // (speed + 3) × 2, which a byte would wrap for fast effects
    uint16_t firstGraphic = 0, lastGraphic = 0, currentGraphic = 0;
    bool stationary = false;
    bool backwards = false;
    bool bounce = false;
    bool animDataFrames = false;
    bool gumpArtFrames = false;
    bool explode = false;
    uint32_t hue = 0, renderMode = 0;
    bool inSequence = false;  // the sequence waits for this effect to end
    bool ended = false;

private:
    void End();
    void ReplaceWorld();
    bool Frames();
};

namespace Effects {

constexpr int kSequenceItemCap = 256;
constexpr uint16_t kMobileExplosion = 14027;
constexpr uint16_t kLocationExplosion = 14001;
constexpr uint16_t kLightningFirst = 20000;

void startup();
// Destroys every effect and any sequence.
void shutdown();

// Makes the effect of a packet (or records it while a sequence is recorded). Returns the
// effect made, or null when none was (wrong type, missing mobile, recorded).
CEffect* Create(const EffectParams& spec);
// The same, never recorded: sequence playback and explosions.
CEffect* Make(const EffectParams& spec);

// Once per frame: every effect, then the sequence.
void Update();
// Ends every effect at once (the view placed anew); a sequence playing or recording stops.
void DestroyAll();
// The game window scrolled by (dx, dy): effects keep their place in the world.
void Shift(int dx, int dy);
// The world moved by (dx, dy) cells across the wrap line: effects move their cells with it.
void ShiftCells(int dx, int dy);
// A mobile is going: the effects it carries and those flying to it end.
void DestroyEffectsOf(const CMobile& mobile);

int Count();
// Effects made since start-up (not recorded ones).
int MadeCount();
// The most effects alive together after an update, since start-up.
int MostAtOnce();
const std::vector<CEffect*>& List();
// Effects carried by a mobile, in the order they were added.
template <typename Fn>
void ForEachCarried(uint32_t serial, Fn&& fn) {
    for (CEffect* e : List())
        if (!e->Ended() && e->carried && e->targetSerial == serial) fn(*e);
}

// The handler of 0x70, 0xC0, 0xC7, 0x23 and 0x7B (in the world's packet table).
void HandlePacket(CClientSock& from, CPacketReader& r);

// --- sequences ---------------------------------------------------------------------------
bool Recording();
bool Playing();
// While recording: appends a mobile animation (0x6E) instead of starting it; false when no
// sequence records.
bool RecordAnimation(uint32_t serial, int action, int frames, int repeats, bool reverse, bool repeat, int delay);
// While recording: appends a sound of 0x54 (its number already remapped) instead of playing
// it; false when no sequence records. Playback plays it through the world hooks.
bool RecordSound(int sound, int x, int y, int z);
// 0x7B: 0 begins recording, n > 0 plays the recording n times.
void SequenceCommand(int n);
// Items of the recording (for tests).
int RecordedItems();

// The rotation tables: entry i is trunc(cos / sin(i × 2π / 256) × 65536).
int32_t Cos16(uint8_t i);
int32_t Sin16(uint8_t i);
// The box an image of w × h with its top-left at (left, top) covers when turned by the
// angle about its centre (the image's own box when the angle is 0).
ScreenRect DrawnBox(int left, int top, int w, int h, uint8_t angle);
// The angle of a direction of travel.
uint8_t AngleOf(double stepX, double stepY);

}  // namespace Effects

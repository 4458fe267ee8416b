// Graphic effects: making them from packets, their per-frame movement and frames, their draw
// nodes, and the sequence recorder that plays effects, sounds and animations one by one.
#include "world/Effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "core/ZNReport.h"
#include "data/AnimData.h"
#include "data/TileData.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "world/DrawTable.h"
#include "world/Mobile.h"
#include "world/ObjectManager.h"
#include "world/WorldHooks.h"

using OM = CObjectManager;

// ---- packets ------------------------------------------------------------------------------

bool EffectPackets::Decode(CPacketReader& r, EffectParams* out) {
    // The fields are read into a local copy and written to *out only after the single failure
    // check below, so a short packet leaves the caller's struct untouched. Coordinates are read as
    // unsigned words and bytes, then cast to signed, so a z byte of 0xFF becomes -1.
    EffectParams s;
    s.type = r.Get8();
    s.sourceSerial = r.Get32();
    s.targetSerial = r.Get32();
    s.graphic = r.Get16();
    s.sourceX = int16_t(r.Get16());
    s.sourceY = int16_t(r.Get16());
    s.sourceZ = int8_t(r.Get8());
    s.targetX = int16_t(r.Get16());
    s.targetY = int16_t(r.Get16());
    s.targetZ = int8_t(r.Get8());
    s.speed = r.Get8();
    s.duration = r.Get8();
    s.backwards = r.Get8() != 0;
    s.bounce = r.Get8() != 0;
    s.fixedDirection = r.Get8() != 0;
    s.explode = r.Get8() != 0;
    // Only 0xC0 and 0xC7 carry a hue and a render mode. For 0x70, hued stays false, and Make then
    // gives the effect hue 0 and render mode 0.
    if (r.Id() == 0xC0 || r.Id() == 0xC7) {
        s.hued = true;
        s.hue = r.Get32();
        s.renderMode = r.Get32();
    }
    // 0xC7 carries particle data after the hue (three words, a long and three bytes) that
    // nothing here draws; it is only checked to be there.
    if (r.Id() == 0xC7) r.Skip(13);
    // One check covers every read above, because the reader keeps its failed state across reads.
    if (r.Failed()) return false;
    *out = s;
    return true;
}

bool EffectPackets::DecodeDrag(CPacketReader& r, EffectParams* out) {
    EffectParams s;
    s.graphic = r.Get16();
    // The increment byte is added to the graphic, and the cast wraps the sum at 16 bits: 0xFFFF
    // plus 2 gives 1.
    s.graphic = uint16_t(s.graphic + r.Get8());
    r.Skip(4);
    s.sourceSerial = r.Get32();
    s.sourceX = int16_t(r.Get16());
    s.sourceY = int16_t(r.Get16());
    s.sourceZ = int8_t(r.Get8());
    s.targetSerial = r.Get32();
    s.targetX = int16_t(r.Get16());
    s.targetY = int16_t(r.Get16());
    s.targetZ = int8_t(r.Get8());
    if (r.Failed()) return false;
    // Type 0 makes this a moving effect. Speed 5 gives a step length of (5 + 3) × 2 = 16 pixels
    // toward a mobile, and one step per 20 pixels toward a location. A fixed direction means no
    // rotation and a single frame.
    s.type = 0;
    s.speed = 5;
    s.fixedDirection = true;
    *out = s;
    return true;
}

// ---- rotation -----------------------------------------------------------------------------

namespace {

// The tables are in 16.16 fixed point: entry 0 holds cosine 65536 and sine 0. They are built on
// the first call to Tables, which startup forces.
struct RotationTables {
    std::array<int32_t, 256> cosine{}, sine{};
    RotationTables() {
        for (int i = 0; i < 256; ++i) {
            // The int32_t conversion truncates toward zero, so small negative products become 0.
            cosine[size_t(i)] = int32_t(std::cos(i * 0.024543692606171875) * 65536);
            sine[size_t(i)] = int32_t(std::sin(i * 0.024543692606171875) * 65536);
        }
    }
};

const RotationTables& Tables() {
    static const RotationTables t;
    return t;
}

}  // namespace

int32_t Effects::Cos16(uint8_t i) { return Tables().cosine[i]; }
int32_t Effects::Sin16(uint8_t i) { return Tables().sine[i]; }

// A zero angle or a width of zero or less returns the unturned box at once. Example: a 10 × 10 box
// at (0, 0) turned by 64 has c = 0 and s = 1. Its corners land on 0 and 10, so the result is (-1,
// -1, 11, 11).
ScreenRect Effects::DrawnBox(int left, int top, int w, int h, uint8_t angle) {
    ScreenRect b{left, top, left + w, top + h};
    if (angle == 0 || w <= 0) return b;
    // The box of the four corners turned about the image's centre, a pixel wider each way
    // for the rounding of the inverse mapping.
    const double cx = left + w / 2.0, cy = top + h / 2.0;
    const double c = Cos16(angle) / 65536.0, s = Sin16(angle) / 65536.0;
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (int corner = 0; corner < 4; ++corner) {
        // Bit 0 of the corner number picks right or left, and bit 1 picks bottom or top, so the
        // four values 0 to 3 cover the four corners.
        const double dx = (corner & 1 ? b.right : b.left) - cx, dy = (corner & 2 ? b.bottom : b.top) - cy;
        const double rx = cx + dx * c - dy * s, ry = cy + dx * s + dy * c;
        minX = std::min(minX, rx), maxX = std::max(maxX, rx);
        minY = std::min(minY, ry), maxY = std::max(maxY, ry);
    }
    return {int(std::floor(minX)) - 1, int(std::floor(minY)) - 1, int(std::ceil(maxX)) + 1, int(std::ceil(maxY)) + 1};
}

uint8_t Effects::AngleOf(double stepX, double stepY) {
    // atan2 gives the direction of the step, which is scaled, truncated toward zero and offset by
    // 128. A step straight right (stepY 0, stepX positive) gives 0 + 128 = 128.
    const int a = int(std::trunc(std::atan2(stepY, stepX) * 128.0 * 0.31831724770174946)) + 128;
    // A C++ remainder can be negative, so 256 is added before the second modulo to wrap any value
    // into 0 to 255.
    return uint8_t(((a % 256) + 256) % 256);
}

// ---- the effect list ------------------------------------------------------------------------

namespace {

// Only the fields for the item's kind are used. Effect kinds use effect, kind 7 uses mobile and
// the animation fields, and kind 8 uses sound and x, y, z.
struct SequenceItem {
    int kind = 0;  // 0-6 and 9-15 effects, 7 animation, 8 sound
    EffectParams effect;
    uint32_t mobile = 0;
    int action = 0, frames = 0, repeats = 0, delay = 0;
    bool reverse = false, repeat = false;
    int sound = 0;
    int16_t x = 0, y = 0, z = 0;
};

// The one sequence: recorded items, the item playing and what it waits for.
struct Sequence {
    // current is the index of the next item to play. repeat counts the passes still to play.
    // waitingEffect and waitingMobile hold what the playing item waits on; at most one is set at a
    // time.
    std::vector<SequenceItem> items;
    // A new sequence records first. SequenceCommand with a nonzero count switches it to playing.
    bool recording = true;
    // This flag limits the overflow warning to once per recording.
    bool overflowReported = false;
    size_t current = 0;
    int repeat = 0;
    CEffect* waitingEffect = nullptr;
    uint32_t waitingMobile = 0;
    bool advance = false;  // the item waited for has ended: play on at the next update
};

struct State {
    // The list owns its effects. They are deleted only in Update, after they have ended, or in
    // DestroyAll.
    std::vector<CEffect*> effects;
    std::unique_ptr<Sequence> sequence;
    uint32_t random = 0x1D872B41u;
    // made counts effects created; most is the largest live count seen after an update.
    int made = 0;
    int most = 0;
};

State& S() {
    static State s;
    return s;
}

int Random(int below) {
    State& s = S();
    // This is a linear congruential step that runs on every call, even when below is zero or less.
    // Bits 16 to 30 give 0 to 32767, which is then reduced modulo below.
    s.random = s.random * 1103515245u + 12345u;
    return below > 0 ? int((s.random >> 16) & 0x7FFF) % below : 0;
}

void Camera(int* x, int* y) { GetDrawHost().Camera(x, y); }

// Game-window point of a location (without the lift of 43 for lightning).
void LocationPoint(int x, int y, int z, bool lightning, int32_t* px, int32_t* py) {
    int cx, cy;
    // The cell is projected and shifted by the camera into game-window pixels. Each unit of z
    // raises the point by 4 pixels.
    Camera(&cx, &cy);
    *px = DrawMapThingie::ColumnKey(x, y) * 22 - cx;
    *py = DrawMapThingie::DiagonalSum(x, y) * 22 - 4 * z + (lightning ? 0 : 43) - cy;
}

// The centre of the mobile's bounds, less the camera, gives the same game-window space that
// LocationPoint gives.
void MobilePoint(const CMobile& m, int32_t* px, int32_t* py) {
    int cx, cy;
    Camera(&cx, &cy);
    *px = (m.bounds.left + m.bounds.right) / 2 - cx;
    *py = (m.bounds.top + m.bounds.bottom) / 2 - cy;
}

// First, last and shown graphic from the animation data or the quality byte.
void SetupGraphic(CEffect& e, uint16_t g, bool singleFrame) {
    // With animation data, lastGraphic holds the current frame index, and frameDelay starts at the
    // entry's start phase. MakeMoving then overrides the delay to 1, while MakeStationary keeps
    // it.
    const AnimDataEntry& a = AnimData::Get(g);
    if (a.frameCount != 0) {
        e.animDataFrames = true;
        e.firstGraphic = g;
        e.lastGraphic = 0;  // the frame index
        e.currentGraphic = uint16_t(g + AnimData::FrameOffset(a, 0));
        e.frameDelay = a.startPhase;
        return;
    }
    e.firstGraphic = e.currentGraphic = g;
    const int quality = TileData::Item(g).quality;
    // The quality byte acts as a frame count. Graphic 100 with quality 4 runs from 100 to 103,
    // while a single frame or quality 0 keeps only 100.
    e.lastGraphic = singleFrame || quality == 0 ? g : uint16_t(g + quality - 1);
}

void Place(CEffect& e, int x, int y, int z) {
    // If allocation fails, e.world stays null. Every caller checks this and deletes the effect.
    auto* w = new (std::nothrow) CMissileItem(&e);
    if (!w) return;
    w->x = int16_t(x);
    w->y = int16_t(y);
    w->z = int16_t(z);
    w->exactX = x;
    w->exactY = y;
    w->exactZ = z;
    e.world = w;
}

// End calls this from CEffect code, above its definition in this unit.
void SequenceEffectEnded(CEffect* e);

}  // namespace

CMissileItem::~CMissileItem() {
    RemoveFromDrawList();
    // The owner's link is cleared only while it still points here, so either object can go first.
    if (owner && owner->world == this) owner->world = nullptr;
}

void CMissileItem::ComputeBounds() {
    bounds = {};
    if (!owner) return;
    int w = 0, h = 0;
    // The image is anchored at its bottom centre. With screen (100, 200) and a 44 × 60 image, the
    // box is (78, 140) to (122, 200) before the turn. Adding the camera puts it into the same
    // space as the other draw items.
    const EffectImage img = owner->Image();
    bool have = img.gumpArt ? GetDrawHost().GumpArtSize(img.graphic, &w, &h) : GetDrawHost().ArtSize(img.graphic, &w, &h);
    // If the art size is not known, the box shrinks to the single screen point, still padded by
    // DrawnBox only when it is turned.
    if (!have) w = h = 0;
    const ScreenRect b = Effects::DrawnBox(owner->screenX - w / 2, owner->screenY - h, w, h, img.angle);
    int camX, camY;
    Camera(&camX, &camY);
    bounds = {b.left + camX, b.top + camY, b.right + camX, b.bottom + camY};
}

// ---- CEffect ----------------------------------------------------------------------------------

CEffect::~CEffect() {
    // owner is cleared before Release, so the node's destructor does not write back into this
    // effect.
    if (world) {
        world->owner = nullptr;
        world->Release();
        world = nullptr;
    }
}

EffectImage CEffect::Image() const {
    EffectImage i;
    i.graphic = currentGraphic;
    i.gumpArt = gumpArtFrames;
    i.angle = angle;
    i.hue = hue;
    i.renderMode = renderMode;
    return i;
}

// The ended flag makes End run only once. A carried effect has no world node, so its carrier is
// added to the draw list again to be redrawn without it.
void CEffect::End() {
    if (ended) return;
    ended = true;
    if (world) {
        world->owner = nullptr;
        world->Release();
        world = nullptr;
    }
    if (carried)
        if (CMobile* m = OM::FindMobile(targetSerial))
            if (m->inDrawTable) m->AddToDrawList();
    // The sequence is told last, after the effect is fully taken out of the world.
    if (inSequence) SequenceEffectEnded(this);
}

void CEffect::ReplaceWorld() {
    if (!world) return;
    // The node leaves the draw list before its cell changes and rejoins at the new cell. The cell
    // coordinates truncate toward zero.
    world->RemoveFromDrawList();
    world->x = int16_t(std::trunc(world->exactX));
    world->y = int16_t(std::trunc(world->exactY));
    world->z = int16_t(std::trunc(world->exactZ));
    world->AddToDrawList();
}

void CEffect::Aim(const CMobile& target) {
    targetX = target.x;
    targetY = target.y;
    targetZ = target.z;
    MobilePoint(target, &targetPointX, &targetPointY);
    // The new heading runs from the effect's present screen point, not from where it started.
    const double dx = targetPointX - exactX, dy = targetPointY - exactY;
    const double d = std::sqrt(dx * dx + dy * dy);
    // A target at the effect's own point gives no direction: the effect stands and ends at
    // its next update, being within reach.
    if (d <= 0) {
        stepX = stepY = 0;
        if (world) world->stepX = world->stepY = world->stepZ = 0;
        return;
    }
    // The screen step always has length stepLength. The cell step scales the cell offset by
    // stepLength / d, so cells and pixels reach the target after the same number of steps.
    stepX = dx / d * stepLength;
    stepY = dy / d * stepLength;
    if (world) {
        world->stepX = (targetX - world->exactX) * stepLength / d;
        world->stepY = (targetY - world->exactY) * stepLength / d;
        world->stepZ = (targetZ - world->exactZ) * stepLength / d;
    }
    if (rotate) angle = Effects::AngleOf(stepX, stepY);
}

bool CEffect::Frames() {
    // The frame advances once every frameDelay updates: with a delay of 3, on the 3rd, 6th and
    // later updates. The return value is true only when the shown graphic actually changed, so a
    // single-frame effect always returns false.
    if (++delayCounter != frameDelay) return false;
    delayCounter = 0;
    const uint16_t before = currentGraphic;
    if (animDataFrames) {
        const AnimDataEntry& a = AnimData::Get(firstGraphic);
        int index = lastGraphic + 1;
        // The frame index wraps at the entry's frame count, and each later frame waits the entry's
        // interval.
        if (index >= a.frameCount) index = 0;
        lastGraphic = uint16_t(index);
        currentGraphic = uint16_t(firstGraphic + AnimData::FrameOffset(a, index));
        frameDelay = a.interval;
    } else if (gumpArtFrames) {
        // Gump art frames, used for lightning, show a random frame in the range on each advance.
        currentGraphic = uint16_t(firstGraphic + Random(lastGraphic - firstGraphic + 1));
    } else if (!backwards) {
        if (currentGraphic >= lastGraphic) {
            // With bounce, frames 100 to 103 play 100, 101, 102, 103, 102, 101, 100, 101 and so
            // on. Without bounce they run 100 to 103 and then jump back to 100. A one-frame range
            // never bounces.
            if (bounce && lastGraphic > firstGraphic) {
                currentGraphic = uint16_t(lastGraphic - 1);
                backwards = true;
            } else {
                currentGraphic = firstGraphic;
            }
        } else {
            ++currentGraphic;
        }
    } else {
        if (currentGraphic <= firstGraphic) {
            if (bounce && lastGraphic > firstGraphic) {
                currentGraphic = uint16_t(firstGraphic + 1);
                backwards = false;
            } else {
                currentGraphic = lastGraphic;
            }
        } else {
            --currentGraphic;
        }
    }
    return currentGraphic != before;
}

bool CEffect::Update() {
    if (ended) return false;
    // A carried effect has no world node. Any other effect without one has lost its placement and
    // ends.
    if (!world && !carried) {
        End();
        return false;
    }
    if (!stationary) {
        if (targetSerial) {
            CMobile* target = OM::FindMobile(targetSerial);
            if (!target) {
                End();
                return false;
            }
            // The effect re-aims only when the target has changed cell. A move within the same
            // cell keeps the old heading.
            if (target->x != targetX || target->y != targetY || target->z != targetZ) Aim(*target);
            const double dx = targetPointX - exactX, dy = targetPointY - exactY;
            // Within reach, or nearer than one step: a step longer than the reach must not
            // carry the effect past its target again and again.
            const bool reached = (std::abs(screenX - targetPointX) <= 24 && std::abs(screenY - targetPointY) <= 24) ||
                                 std::sqrt(dx * dx + dy * dy) <= stepLength;
            // The explosion is made during the effect list walk. Effects::Update starts it from
            // the next frame, and its z is one above the target's.
            if (reached) {
                if (explode) {
                    EffectParams x;
                    x.type = 2;
                    x.graphic = Effects::kMobileExplosion;
                    x.sourceX = targetX, x.sourceY = targetY, x.sourceZ = int16_t(targetZ + 1);
                    x.speed = 10, x.duration = 9;
                    x.hue = hue, x.renderMode = renderMode, x.hued = true;
                    Effects::Make(x);
                }
                End();
                return false;
            }
            exactX += stepX;
            exactY += stepY;
            screenX = int32_t(exactX);
            screenY = int32_t(exactY);
        } else {
            exactX += stepX;
            exactY += stepY;
            screenX = int32_t(exactX);
            screenY = int32_t(exactY);
            // A location flight gets count = n + 1. Its screen point reaches the target after n
            // steps, and it ends on update n + 1, exploding there if asked.
            if (--count <= 0) {
                if (explode) {
                    EffectParams x;
                    x.type = 2;
                    x.graphic = Effects::kLocationExplosion;
                    x.sourceX = targetX, x.sourceY = targetY, x.sourceZ = targetZ;
                    x.speed = 10, x.duration = 13;
                    x.hue = hue, x.renderMode = renderMode, x.hued = true;
                    Effects::Make(x);
                }
                End();
                return false;
            }
        }
    }
    // Frames runs for every kind of effect, but only a stationary one redraws just when the frame
    // changes. A moving one is placed again every update.
    const bool changed = Frames();
    if (stationary) {
        // A stationary effect with duration d ends on its d-th update. A duration of 0 or 1 ends
        // on the first update.
        if (--count <= 0) {
            End();
            return false;
        }
        if (!changed) return true;
        if (carried) {
            if (CMobile* m = OM::FindMobile(targetSerial))
                if (m->inDrawTable) m->AddToDrawList();
        } else {
            ReplaceWorld();
        }
        return true;
    }
    // The cell advances by the world step, and ReplaceWorld then moves the node to the truncated
    // cell.
    if (world) {
        world->exactX += world->stepX;
        world->exactY += world->stepY;
        world->exactZ += world->stepZ;
    }
    ReplaceWorld();
    return true;
}

// ---- making effects ---------------------------------------------------------------------------

namespace {

void AddEffect(CEffect* e) {
    // A new effect joins the end of the list, so Update walks effects in the order they were made.
    S().effects.push_back(e);
    if (e->world) e->world->AddToDrawList();
    if (e->carried)
        if (CMobile* m = OM::FindMobile(e->targetSerial))
            if (m->inDrawTable) m->AddToDrawList();
}

// A source mobile gives both the start point (its centre) and the start cell. Otherwise the
// packet's source location is projected.
CEffect* MakeMoving(const EffectParams& s, CMobile* source, CMobile* target) {
    auto* e = new (std::nothrow) CEffect;
    if (!e) return nullptr;
    int32_t px, py;
    int sx = s.sourceX, sy = s.sourceY, sz = s.sourceZ;
    if (source) {
        MobilePoint(*source, &px, &py);
        sx = source->x, sy = source->y, sz = source->z;
    } else {
        LocationPoint(sx, sy, sz, false, &px, &py);
    }
    e->screenX = px, e->screenY = py;
    e->exactX = px, e->exactY = py;
    SetupGraphic(*e, s.graphic, s.fixedDirection);
    e->frameDelay = 1;
    // speed is a byte, so the step ranges from 6 to 516 pixels.
    e->stepLength = (s.speed + 3) * 2;
    e->explode = s.explode;
    e->rotate = !s.fixedDirection;
    Place(*e, sx, sy, sz);
    if (!e->world) {
        delete e;
        return nullptr;
    }
    if (target) {
        e->targetSerial = target->serial;
        e->Aim(*target);
        return e;
    }
    e->targetX = s.targetX, e->targetY = s.targetY, e->targetZ = s.targetZ;
    LocationPoint(s.targetX, s.targetY, s.targetZ, false, &e->targetPointX, &e->targetPointY);
    const double dx = e->targetPointX - px, dy = e->targetPointY - py;
    const int d = int(std::sqrt(dx * dx + dy * dy));
    // The divisor is at least 10 because speed is unsigned. Speed 5 over 200 pixels gives n = 200
    // / 20 = 10 steps of 20 pixels each.
    const int n = d / (2 * s.speed + 10);
    if (n == 0) {
        // Nearer than one step: the effect ends (and explodes) at its first update.
        e->count = 1;
        return e;
    }
    e->stepX = dx / n, e->stepY = dy / n;
    e->count = n + 1;
    e->world->stepX = double(s.targetX - sx) / n;
    e->world->stepY = double(s.targetY - sy) / n;
    e->world->stepZ = double(s.targetZ - sz) / n;
    // The angle is fixed once here, because a flight to a location is never aimed again.
    if (e->rotate) e->angle = Effects::AngleOf(e->stepX, e->stepY);
    return e;
}

CEffect* MakeStationary(const EffectParams& s, CMobile* carrier) {
    auto* e = new (std::nothrow) CEffect;
    if (!e) return nullptr;
    e->stationary = true;
    SetupGraphic(*e, s.graphic, false);
    // An animation-data effect keeps its start phase. Otherwise speed 10 gives a new frame every
    // update and speed 0 every 11th.
    if (!e->animDataFrames) e->frameDelay = uint8_t(11 - s.speed);
    e->count = s.duration;
    e->backwards = s.backwards;
    e->bounce = s.bounce;
    // A carried effect gets no world node and no screen point. It is drawn with its carrier, which
    // ForEachCarried finds through targetSerial.
    if (carrier) {
        e->carried = true;
        e->targetSerial = carrier->serial;
        return e;
    }
    LocationPoint(s.sourceX, s.sourceY, s.sourceZ, false, &e->screenX, &e->screenY);
    e->exactX = e->screenX, e->exactY = e->screenY;
    // The target cell holds the effect's own cell, so that ShiftCells moves it along with the
    // world.
    e->targetX = s.sourceX, e->targetY = s.sourceY, e->targetZ = s.sourceZ;
    Place(*e, s.sourceX, s.sourceY, s.sourceZ);
    if (!e->world) {
        delete e;
        return nullptr;
    }
    return e;
}

CEffect* MakeLightning(const CMobile& m) {
    auto* e = new (std::nothrow) CEffect;
    if (!e) return nullptr;
    e->stationary = true;
    e->gumpArtFrames = true;
    e->firstGraphic = Effects::kLightningFirst;
    e->lastGraphic = Effects::kLightningFirst + 9;
    // Lightning starts on a random one of its ten frames. With a delay of 1, it picks a new random
    // frame on each of its 6 updates, with no lift of 43.
    e->currentGraphic = uint16_t(Effects::kLightningFirst + Random(10));
    e->count = 6;
    e->frameDelay = 1;
    LocationPoint(m.x, m.y, m.z, true, &e->screenX, &e->screenY);
    e->exactX = e->screenX, e->exactY = e->screenY;
    Place(*e, m.x, m.y, m.z);
    if (!e->world) {
        delete e;
        return nullptr;
    }
    return e;
}

}  // namespace

CEffect* Effects::Make(const EffectParams& s) {
    // Each mobile is looked up once, here, so every builder sees the same pointers.
    CMobile* source = s.sourceSerial ? OM::FindMobile(s.sourceSerial) : nullptr;
    CMobile* target = s.targetSerial ? OM::FindMobile(s.targetSerial) : nullptr;
    CEffect* e = nullptr;
    switch (s.type) {
        case 0: e = MakeMoving(s, source, target); break;
        // Lightning and carried effects need a source mobile. Without one, nothing is made and
        // null is returned.
        case 1: e = source ? MakeLightning(*source) : nullptr; break;
        case 2: e = MakeStationary(s, nullptr); break;
        case 3: e = source ? MakeStationary(s, source) : nullptr; break;
        default: break;
    }
    if (!e) return nullptr;
    // An effect without hue data gets hue 0 and render mode 0, whatever the struct holds.
    e->hue = s.hued ? s.hue : 0;
    e->renderMode = s.hued ? s.renderMode : 0;
    AddEffect(e);
    ++S().made;
    return e;
}

// ---- sequences ----------------------------------------------------------------------------------

namespace {

// The kind of a recorded effect: 0 stationary, 1 on a mobile, 2 lightning, 3-6 moving by
// which ends are mobiles; 9-15 the same hued.
int EffectKind(const EffectParams& s) {
    int kind;
    switch (s.type) {
        case 2: kind = 0; break;
        case 3: kind = 1; break;
        case 1: kind = 2; break;
        default: {
            const bool srcMobile = s.sourceSerial && OM::FindMobile(s.sourceSerial);
            const bool dstMobile = s.targetSerial && OM::FindMobile(s.targetSerial);
            // A moving effect whose source is a mobile and whose target is a location gives 3 + 2
            // = 5. Hued, the same effect gives 14.
            kind = 3 + (srcMobile ? 2 : 0) + (dstMobile ? 1 : 0);
        }
    }
    return s.hued ? kind + 9 : kind;
}

bool Append(const SequenceItem& item) {
    Sequence* q = S().sequence.get();
    if (!q || !q->recording) return false;
    // A recording is held to a bounded length; what comes after the cap is dropped.
    if (int(q->items.size()) >= Effects::kSequenceItemCap) {
        if (!q->overflowReported)
            ZNReport::warning("Effects: a sequence recording is full (%d items); further items are dropped.\n",
                              Effects::kSequenceItemCap);
        q->overflowReported = true;
        return true;
    }
    q->items.push_back(item);
    return true;
}

bool RecordEffect(const EffectParams& s) {
    Sequence* q = S().sequence.get();
    if (!q || !q->recording) return false;
    // An unknown type is swallowed while recording, so Create returns null either way.
    if (s.type < 0 || s.type > 3) return true;  // an unknown type is ignored either way
    SequenceItem item;
    item.kind = EffectKind(s);
    item.effect = s;
    // Ends that are not mobiles now are locations when played.
    if (!OM::FindMobile(s.sourceSerial)) item.effect.sourceSerial = 0;
    if (!OM::FindMobile(s.targetSerial)) item.effect.targetSerial = 0;
    return Append(item);
}

// Plays items from the current one until one has to be waited for or the last is done.
// A loop, not recursion: a recording of skipped items or sounds finishes in one call.
void PlayOn() {
    State& st = S();
    Sequence* q = st.sequence.get();
    // Bounded by the repeat count times the recording's length (both capped).
    while (q && !q->recording) {
        if (q->current >= q->items.size()) {
            // A play count of n runs the items n times. With n = 2, the first pass leaves repeat
            // at 1 and restarts, and the second reaches 0 and drops the sequence. q is not touched
            // after reset.
            if (--q->repeat <= 0) {
                st.sequence.reset();
                return;
            }
            q->current = 0;
        }
        const SequenceItem& item = q->items[q->current++];
        if (item.kind == 8) {
            // A sound does not wait, so the next item plays in the same call.
            GetWorldHooks().PlaySoundAt(item.sound, item.x, item.y, item.z, 1.0);
            continue;
        }
        if (item.kind == 7) {
            CMobile* m = OM::FindMobile(item.mobile);
            // An item whose mobile has gone is skipped instead of waited for.
            if (!m) continue;
            m->StartAction(item.action, item.frames, item.repeats, item.reverse, item.repeat, item.delay);
            q->waitingMobile = item.mobile;
            return;
        }
        const EffectParams& s = item.effect;
        // A recorded mobile end that has since disappeared skips the item. Make also returns null
        // for types 1 and 3 without a source, and those items are skipped too.
        const bool missing = (s.sourceSerial && !OM::FindMobile(s.sourceSerial)) ||
                             (s.targetSerial && !OM::FindMobile(s.targetSerial));
        CEffect* e = missing ? nullptr : Effects::Make(s);
        if (!e) continue;
        e->inSequence = true;
        q->waitingEffect = e;
        return;
    }
}

void SequenceEffectEnded(CEffect* e) {
    Sequence* q = S().sequence.get();
    // Only the effect being waited on moves the sequence on. The next item starts in StepSequence,
    // not inside End, which runs during the effect walk.
    if (!q || q->waitingEffect != e) return;
    q->waitingEffect = nullptr;
    q->advance = true;
}

void StepSequence() {
    Sequence* q = S().sequence.get();
    if (!q || q->recording) return;
    if (q->waitingMobile) {
        CMobile* m = OM::FindMobile(q->waitingMobile);
        // The wait lasts while the mobile's action is 0 or more. A mobile that has gone stops the
        // wait.
        if (m && m->action >= 0) return;
        q->waitingMobile = 0;
        q->advance = true;
    }
    if (!q->advance) return;
    q->advance = false;
    PlayOn();
}

}  // namespace

bool Effects::Recording() { return S().sequence && S().sequence->recording; }
bool Effects::Playing() { return S().sequence && !S().sequence->recording; }
int Effects::RecordedItems() { return S().sequence ? int(S().sequence->items.size()) : 0; }

bool Effects::RecordAnimation(uint32_t serial, int action, int frames, int repeats, bool reverse, bool repeat,
                              int delay) {
    // Append checks Recording again, but returning early here saves building the item.
    if (!Recording()) return false;
    SequenceItem item;
    item.kind = 7;
    item.mobile = serial;
    item.action = action, item.frames = frames, item.repeats = repeats, item.delay = delay;
    item.reverse = reverse, item.repeat = repeat;
    return Append(item);
}

void Effects::SequenceCommand(int n) {
    State& st = S();
    if (n == 0) {
        if (Recording()) {
            GetWorldHooks().MessageBox("already sequencing!");
            return;
        }
        // A sequence still playing is replaced by the new recording; its effect plays out
        // on its own.
        if (st.sequence && st.sequence->waitingEffect) st.sequence->waitingEffect->inSequence = false;
        st.sequence = std::make_unique<Sequence>();
        return;
    }
    if (!Recording()) {
        GetWorldHooks().MessageBox("not sequencing!");
        return;
    }
    Sequence* q = st.sequence.get();
    // Finishing a recording that holds no items drops it without playing anything.
    if (q->items.empty()) {
        st.sequence.reset();
        return;
    }
    q->recording = false;
    // A count of 1 plays the recording once. Because repeat is decremented before it is tested,
    // any count of 1 or less also plays it once.
    q->repeat = n;
    q->current = 0;
    PlayOn();
}

// ---- the list -------------------------------------------------------------------------------------

CEffect* Effects::Create(const EffectParams& s) {
    // true means the effect was recorded or dropped, so none is made now.
    if (RecordEffect(s)) return nullptr;
    return Make(s);
}

// This builds the rotation tables before the first frame needs them.
void Effects::startup() { Tables(); }

void Effects::shutdown() {
    DestroyAll();
    S().made = S().most = 0;
}

void Effects::Update() {
    State& st = S();
    // Effects made during the walk (explosions, the next of a sequence) start at the next
    // update.
    const size_t n = st.effects.size();
    // The loop stops at the size taken before the walk. The second test guards against the list
    // becoming shorter.
    for (size_t i = 0; i < n && i < st.effects.size(); ++i) st.effects[i]->Update();
    auto& list = st.effects;
    // The stable partition keeps live effects in their order. Ended ones, including those ended by
    // DestroyEffectsOf, are deleted here.
    auto keep = std::stable_partition(list.begin(), list.end(), [](CEffect* e) { return !e->Ended(); });
    for (auto it = keep; it != list.end(); ++it) delete *it;
    list.erase(keep, list.end());
    // The sequence steps only after the walk, so an effect it makes waits for the next update.
    StepSequence();
    st.most = std::max(st.most, Count());
}

void Effects::DestroyAll() {
    State& st = S();
    // The sequence stops with its effects: nothing plays on into the new view.
    st.sequence.reset();
    std::vector<CEffect*> list;
    // The list is swapped out first, so anything that walks the effects during the deletions sees
    // an empty list.
    list.swap(st.effects);
    for (CEffect* e : list) {
        // Clearing inSequence and setting ended keeps a deleted effect from reporting to the
        // sequence, which was dropped above.
        e->inSequence = false;
        e->ended = true;
        delete e;
    }
}

void Effects::Shift(int dx, int dy) {
    for (CEffect* e : S().effects) {
        // Only screen-space values move here. Cells and world nodes stay as they are.
        e->screenX += dx, e->screenY += dy;
        e->exactX += dx, e->exactY += dy;
        e->targetPointX += dx, e->targetPointY += dy;
    }
}

void Effects::ShiftCells(int dx, int dy) {
    for (CEffect* e : S().effects) {
        e->targetX = int16_t(e->targetX + dx), e->targetY = int16_t(e->targetY + dy);
        if (!e->world) continue;
        // Only the world node's exact cell moves here. Its whole-cell x and y catch up at the next
        // ReplaceWorld.
        e->world->exactX += dx, e->world->exactY += dy;
    }
}

void Effects::DestroyEffectsOf(const CMobile& mobile) {
    for (CEffect* e : S().effects)
        if (!e->Ended() && e->targetSerial == mobile.serial) {
            // The carrier is going: no need to redraw it.
            e->carried = false;
            e->targetSerial = 0;
            e->ended = true;
            if (e->world) {
                e->world->owner = nullptr;
                e->world->Release();
                e->world = nullptr;
            }
            if (e->inSequence) SequenceEffectEnded(e);
        }
    // Deleted at the next update, which never touches an ended effect.
}

int Effects::Count() {
    int n = 0;
    // Ended effects still in the list until the next update are not counted.
    for (CEffect* e : S().effects) n += e->Ended() ? 0 : 1;
    return n;
}

int Effects::MadeCount() { return S().made; }
int Effects::MostAtOnce() { return S().most; }

const std::vector<CEffect*>& Effects::List() { return S().effects; }

// ---- packet handlers ------------------------------------------------------------------------------

namespace {

}  // namespace

bool Effects::RecordSound(int sound, int x, int y, int z) {
    SequenceItem item;
    item.kind = 8;
    item.sound = sound;
    item.x = int16_t(x), item.y = int16_t(y), item.z = int16_t(z);
    // Append returns false when no sequence is recording, so the caller plays the sound itself.
    return Append(item);
}

void Effects::HandlePacket(CClientSock&, CPacketReader& r) {
    EffectParams s;
    switch (r.Id()) {
        case 0x70:
        case 0xC0:
            if (EffectPackets::Decode(r, &s)) Create(s);
            break;
        case 0xC7:
            // An 0xC7 effect whose graphic is 0 or 1 is ignored.
            if (EffectPackets::Decode(r, &s) && s.graphic > 1) Create(s);
            break;
        case 0x23:
            // A drag effect is never recorded.
            if (EffectPackets::DecodeDrag(r, &s)) Make(s);
            break;
        case 0x7B: {
            const int n = r.Get8();
            // The play count is a single byte, from 0 to 255. Zero starts a recording.
            if (!r.Failed()) SequenceCommand(n);
            break;
        }
        default: break;
    }
}

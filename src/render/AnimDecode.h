// Animation records: frames of run-length palette indices drawn at an anchor point (mirrored
// for three directions), their shadows, bounds and pixel hit tests; the record numbering by
// body class and layout; the choice of a mobile's record and frame; "animinfo.mul".
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/ArtDecode.h"
#include "render/Pixel.h"

// One frame of an animation record, checked: the palette, the header fields and the runs
// up to and including the end marker all lie inside the record.
struct AnimFrame {
    const uint8_t* palette = nullptr;  // 256 little-endian 5-5-5 colours
    const uint8_t* runs = nullptr;
    size_t runBytes = 0;
    int centreX = 0, centreY = 0, width = 0, height = 0;
    int number = -1;  // record number, for reports
};

namespace Anim {
inline constexpr uint32_t kEndOfFrame = 0x7FFF7FFF;
inline constexpr int kPaletteBytes = 512;
inline constexpr int kInfoEntries = 1000;
}  // namespace Anim

// The frame count of a record; 0 when the record is damaged or absent.
int AnimFrameCount(const ArtRecord& rec);
// Opens frame `frame` of a record; false when absent (offset 0, frame at or past the count)
// or damaged (reported once).
bool GetAnimFrame(const ArtRecord& rec, int frame, AnimFrame& out);
ArtRecord GetAnimRecord(int n);

// The frame's box for an anchor point.
Rect AnimFrameBounds(const AnimFrame& f, bool mirrored, int anchorX, int anchorY);
// The box of every pixel the frame writes at the anchor and, with the shadow, every pixel its
// shadow darkens: the header's box widened by the runs (the header is only what the file
// claims) and by the shadow, which leans right by up to half the frame's height.
Rect AnimDrawnBounds(const AnimFrame& f, bool mirrored, bool withShadow, int anchorX, int anchorY);
// Draws the frame with a hue value (number, 0x4000 darkening, 0x8000 partial).
void DrawAnimFrame(bool mirrored, uint16_t hue, int anchorX, int anchorY, const Rect& clip, const AnimFrame& f,
                   const Surface& dst);
// The shadow: half height, leaning right above the feet; halves the pixels it covers.
void DrawAnimShadow(bool mirrored, int anchorX, int anchorY, const Rect& clip, const AnimFrame& f,
                    const Surface& dst);
// True when (px, py) falls inside a run of the frame drawn at the anchor.
bool AnimFrameHit(const AnimFrame& f, bool mirrored, int anchorX, int anchorY, int px, int py);

// Stored direction group (0-4) and mirror flag of a direction 0-7.
int StoredDirection(int direction);
bool MirroredDirection(int direction);

// "animinfo.mul": per body, the step intervals while walking and running; defaults (4, 2).
void LoadAnimInfo();
void SetAnimInfo(const uint8_t* data, size_t size);
void AnimInfo(int body, int* walk, int* run);

// Record layouts of the body classes.
struct AnimLayout {
    int base, size, index;
};
enum class LayoutKind : uint8_t { High, Low, People };
LayoutKind LayoutOf(int body);
AnimLayout LayoutFor(int body);
bool InBodyListP(int body);

// What decides a mobile's animation.
struct MobileAnimInput {
    int body = 0;
    int direction = 0;
    int frameCounter = 0;
    int serverAction = -1;  // -1: none
    int serverFrame = 0;
    bool moving = false;
    bool running = false;
    bool warMode = false;
    bool mounted = false;
    bool ghost = false;
    int layer1Anim = -1;  // tile-data animation numbers of the items in layers 1 and 2, -1 empty
    int layer2Anim = -1;
    uint32_t layer2Flags = 0;
};
struct MobileAnimChoice {
    int record = 0;
    int frame = 0;
    bool mirrored = false;
};
MobileAnimChoice ChooseMobileAnimation(const MobileAnimInput& in);

// The mount body of a mount item graphic.
int MountBody(int graphic);

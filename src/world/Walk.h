// The player's own walking: a queue of up to four steps sent to the game server and
// predicted locally, the standing-height rules that decide where a step lands, the
// server's acknowledgements, rejections and forced steps, and the step animation of the
// player once per game tick. Everything here runs on the main thread.
//
// Directions: the callers (game area, keyboard, macros) speak screen directions, 0..7
// clockwise from straight up; the map direction is the screen direction minus 1, mod 8.
#pragma once
#include <cstdint>

class CMobile;

namespace Walk {

void startup();
void shutdown();

// Queues and sends one step or turn in a screen direction. running: 1, 0, or -1 to decide
// by the mouse (the cursor far from the game window's centre) or the AlwaysRun option.
// With check the step is computed from the land, statics and objects. Returns 0 when
// nothing was sent.
int WalkRequest(int screenDirection, int running, bool check = true);
// Mouse walking from the game area: stops following; requests only when no resync is
// pending and every queued step has started.
int WalkTowards(int screenDirection, int running);
// Keyboard walking; keyState bit 30 set means a repeated key.
int WalkByKey(int screenDirection, uint32_t keyState);

// Server replies: 0x22 (acknowledgement), 0x21 (rejection), 0x97 (forced step).
void HandleMoveAck(uint8_t sequence, uint8_t notoriety);
void HandleMoveReject(uint8_t sequence, int x, int y, int z, uint8_t direction);
void HandleServerMove(uint8_t direction);

// Once per game tick, before the other mobiles move.
void UpdatePlayerStep();
// Empties the queue, counters and flags (world entry, map change, player placement).
void ResetWalk();

// Requests sent and not yet acknowledged.
int Unacknowledged();
// True while a resync request waits for the server to place the player again.
bool ResyncPending();
// True when every queued entry has started its animation (a new mouse step may be asked).
bool AllStarted();
// True when a request now would find room in the queue and no resync pending.
bool CanQueue();
// The map direction the player faces once the queued entries are done.
int QueuedFacing();
// The player's position with every unconfirmed queued step applied.
void PredictedPosition(int* x, int* y, int* z);
// The smoothed round trip of a step in milliseconds.
int Latency();

// The ground height at a point of a cell: corners c[0..3] in corner order, flat flag,
// offset 0 (centre) .. 2 (edge), direction 0..7.
int GetZVal(const int corners[4], bool flat, int offset, int direction);

// Stores walk keys from the server (0xBF 1 replaces all five, 0xBF 2 adds one).
void SetWalkKeys(const uint32_t* keys, int count, bool replace);

// ---- the parts other code shares -------------------------------------------------------

// Map direction offsets.
inline constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// What one step in each map direction moves a foot point on the screen, in units of 22
// pixels (x, y).
inline constexpr int kStepPixels[8][2] = {{1, -1}, {2, 0}, {1, 1}, {0, 2}, {-1, 1}, {-2, 0}, {-1, -1}, {0, -2}};

// Ticks a step of this body takes: the walking or running value of the animation
// information, half of it while mounted, more for a fall of `drop` units. Never below 1
// (a body whose value is 0 is reported once).
int StepFrames(uint16_t body, bool mounted, bool running, bool falling, int drop);

// The height at which a walker coming from height z in map direction d stands in the cell
// (x, y), by the player's movement mode; false when the cell cannot be entered.
bool StandingHeight(int x, int y, int z, int direction, int* height);

// The death screen is up: no walking and no step animation until the player is placed
// again.
void SetDeathScreen(bool up);

// Starts an idle animation of a standing mobile now and then (the player, or another
// mobile with no move under way).
void MaybeIdleAnimation(CMobile& mobile, uint32_t now);

// One entry of the walk queue, for inspection.
struct QueueEntry {
    uint8_t direction;  // map direction 0-7
    uint8_t facing;     // direction faced before it: equal for a step, else a turn
    uint8_t sequence;
    int32_t confirmed;  // acknowledged before its animation ended
    uint8_t running;
    uint8_t falling;    // a step down by more than 10
    uint32_t time;      // tick count of the request
    int8_t z;           // height after the entry
};
// The queued entries (count of them) and how many have started their animation.
const QueueEntry* Queue(int* count, int* started);
// The sequence number the next request carries.
uint8_t NextSequence();
// Frames done of the step under way and the frames it takes.
void StepProgress(int* frame, int* framesPerTile);

}  // namespace Walk

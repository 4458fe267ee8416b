// Placeholder until the walk queue lands: nothing is ever sent.
#include "world/Walk.h"

namespace Walk {
void startup() {}
void shutdown() {}
int WalkRequest(int, int, bool) { return 0; }
int WalkTowards(int, int) { return 0; }
int WalkByKey(int, uint32_t) { return 0; }
void HandleMoveAck(uint8_t, uint8_t) {}
void HandleMoveReject(uint8_t, int, int, int, uint8_t) {}
void HandleServerMove(uint8_t) {}
void UpdatePlayerStep() {}
void ResetWalk() {}
int Unacknowledged() { return 0; }
bool ResyncPending() { return false; }
bool AllStarted() { return true; }
void PredictedPosition(int* x, int* y, int* z) { *x = *y = *z = 0; }
int Latency() { return 0; }
int GetZVal(const int corners[4], bool, int, int) { return corners[0]; }
void SetWalkKeys(const uint32_t*, int, bool) {}
}  // namespace Walk

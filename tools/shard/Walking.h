// The player's walk as the shard follows it: position and facing, the sequence numbers of
// the walk requests and the walk keys handed out to the client.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace shard {

// Step offsets by direction: 0 north, 1 north-east, ... 7 north-west.
constexpr int kStepDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kStepDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr size_t kWalkKeySlots = 5;

// One 0x02 request: direction (bit 7 running), sequence, walk key.
struct WalkRequest {
    uint8_t direction;  // 0-7, running bit already taken off
    bool running;
    uint8_t sequence;
    uint32_t key;
};

enum class WalkVerdict {
    Turned,       // the facing changed, no move
    Stepped,      // one cell in the facing
    Blocked,      // the target cell (or, on a diagonal, a neighbour) is blocked
    BadSequence,  // not the sequence number expected
    BadKey,       // a key the shard did not hand out, or one already used
    BadDirection, // not 0-7
    Ignored,      // sent before the client saw the last rejection (its sequence is not 0)
};
const char* WalkVerdictName(WalkVerdict v);
// Whether the verdict is answered with a rejection (0x21).
inline bool IsRejection(WalkVerdict v) {
    return v == WalkVerdict::Blocked || v == WalkVerdict::BadSequence || v == WalkVerdict::BadKey ||
           v == WalkVerdict::BadDirection;
}

// Key rule: the client may send any key the shard handed out and has not seen yet, in any
// order (its five slots refill out of order), each once; the shard hands out a fresh one
// for each key used, so at most five are outstanding. A request without a key (0) is good
// only while none is outstanding.
//
// Sequence rule: after the entry, a rejection (0x21) or a player update (0x20) the next
// request carries 0, then 1..255, then 1 again. Requests still under way when a rejection
// went out carry a nonzero sequence: they are ignored until one carries 0.
class PlayerWalk {
public:
    using CellTest = std::function<bool(int x, int y)>;

    // Puts the player at a place (entry, 0x20 answer); the next request carries sequence 0.
    void Place(int x, int y, int z, uint8_t facing);
    // The client starts over with sequence 0 after a rejection.
    void Rejected();
    // A key handed to the client.
    void GiveKey(uint32_t key) { keys_.push_back(key); }
    const std::vector<uint32_t>& OutstandingKeys() const { return keys_; }

    // Judges and applies one request; blocked says whether a cell cannot be entered.
    WalkVerdict Request(const WalkRequest& r, const CellTest& blocked);
    // A step the shard forces (0x97): the client counts it as a request of its own.
    void Force(uint8_t direction);
    // Whether the last judged request used up one of the shard's keys.
    bool KeyUsed() const { return keyUsed_; }

    int X() const { return x_; }
    int Y() const { return y_; }
    int Z() const { return z_; }
    uint8_t Facing() const { return facing_; }
    uint8_t ExpectedSequence() const { return expected_; }
    // Requests judged since the entry (ignored ones not counted).
    int RequestCount() const { return requests_; }

private:
    void Advance(uint8_t sequence) { expected_ = sequence == 255 ? 1 : static_cast<uint8_t>(sequence + 1); }

    int x_ = 0, y_ = 0, z_ = 0;
    uint8_t facing_ = 0;
    uint8_t expected_ = 0;
    bool awaitingZero_ = false;
    bool keyUsed_ = false;
    int requests_ = 0;
    std::vector<uint32_t> keys_;
};

}  // namespace shard

// The walk rules the shard applies to the player's requests.
#include "Walking.h"

#include <algorithm>

namespace shard {

const char* WalkVerdictName(WalkVerdict v) {
    switch (v) {
    case WalkVerdict::Turned: return "turned";
    case WalkVerdict::Stepped: return "stepped";
    case WalkVerdict::Blocked: return "blocked";
    case WalkVerdict::BadSequence: return "bad sequence";
    case WalkVerdict::BadKey: return "bad walk key";
    case WalkVerdict::BadDirection: return "bad direction";
    case WalkVerdict::Ignored: return "ignored";
    }
    return "?";
}

void PlayerWalk::Place(int x, int y, int z, uint8_t facing) {
    x_ = x, y_ = y, z_ = z;
    facing_ = static_cast<uint8_t>(facing & 7);
    expected_ = 0;
    awaitingZero_ = false;
}

void PlayerWalk::Rejected() {
    expected_ = 0;
    awaitingZero_ = true;
}

WalkVerdict PlayerWalk::Request(const WalkRequest& r, const CellTest& blocked) {
    // Cleared first so that KeyUsed speaks only of this request.
    keyUsed_ = false;
    // Ignored requests return before the count below, so they are never counted.
    if (awaitingZero_ && r.sequence != 0) return WalkVerdict::Ignored;
    awaitingZero_ = false;
    ++requests_;
    // The sequence is checked before the key, so a request with a wrong sequence never uses up a
    // key.
    if (r.sequence != expected_) return WalkVerdict::BadSequence;
    auto key = std::find(keys_.begin(), keys_.end(), r.key);
    // Key 0 passes only while no key is outstanding; any other key must be in the list, and
    // erasing it makes each key good once.
    if (r.key == 0 ? !keys_.empty() : key == keys_.end()) return WalkVerdict::BadKey;
    if (key != keys_.end()) {
        keys_.erase(key);
        keyUsed_ = true;
    }
    if (r.direction > 7) return WalkVerdict::BadDirection;
    // A new direction only turns the player without moving, but it still uses up a sequence
    // number.
    if (r.direction != facing_) {
        facing_ = r.direction;
        Advance(r.sequence);
        return WalkVerdict::Turned;
    }
    int tx = x_ + kStepDx[r.direction], ty = y_ + kStepDy[r.direction];
    bool open = !blocked(tx, ty);
    // A diagonal step needs both straight neighbours open as well: the corner between two
    // blocked cells cannot be cut.
    if (open && (r.direction & 1)) {
        // Example: direction 1 checks directions 0 and 2; direction 7 checks 6 and, through the
        // wrap, 0.
        for (int side : {r.direction - 1, r.direction + 1}) {
            int d = (side + 8) % 8;
            open = open && !blocked(x_ + kStepDx[d], y_ + kStepDy[d]);
        }
    }
    if (!open) return WalkVerdict::Blocked;
    x_ = tx, y_ = ty;
    Advance(r.sequence);
    return WalkVerdict::Stepped;
}

void PlayerWalk::Force(uint8_t direction) {
    direction &= 7;
    // A forced step moves only when the player already faces that way; otherwise it turns.
    // Example: expected sequence 4 becomes 5, as the client counts the step as its own request.
    if (direction == facing_) {
        x_ += kStepDx[direction];
        y_ += kStepDy[direction];
    }
    facing_ = direction;
    awaitingZero_ = false;
    Advance(expected_);
}

}  // namespace shard

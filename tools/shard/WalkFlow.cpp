// The player's walk: move requests (0x02), resynchronisation (0x22), the walk keys, and
// the scenario's timed events (forced steps, target requests) and held-back answers.
#include "Accounts.h"
#include "ServerPackets.h"
#include "Shard.h"
#include "ShardLog.h"
#include "ShardWorld.h"

#include <openssl/rand.h>

namespace shard {

namespace {
constexpr uint8_t kPlayerNotoriety = 1;  // innocent
// A wrong acknowledgement (scenario `badack`) names a sequence half the range away, which
// no queue of unanswered requests can hold.
constexpr uint8_t kWrongSequenceFlip = 0x80;

// Repeats until the key is nonzero, since 0 is what a request carries when it has no key; when the
// random source fails a fixed nonzero key is used.
uint32_t FreshWalkKey() {
    uint32_t key = 0;
    while (key == 0)
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&key), sizeof key) != 1) key = 0x13572468;
    return key;
}

bool Listed(const std::vector<int>& steps, int n) {
    for (int s : steps)
        if (s == n) return true;
    return false;
}
}  // namespace

void Shard::RegisterWalkHandlers() {
    AddRoute(0x02, &Shard::OnWalkRequest, {Stage::InWorld});
    AddRoute(0x22, &Shard::OnWalkResync, {Stage::InWorld});
}

// A fresh walk state drops the sequence, keys and request count of any earlier entry; all five
// keys are given to it and sent in one packet. enteredMs is the zero point of the scenario's timed
// events and messages, which start again from their first entries.
void Shard::StartWalk(Connection& c, const Character& ch) {
    c.walk = PlayerWalk();
    c.walk.Place(ch.x, ch.y, ch.z, scenario_.entryFacing);  // as the login confirmation faces
    c.groundZ = ch.z;
    uint32_t keys[kWalkKeySlots];
    for (uint32_t& k : keys) {
        k = FreshWalkKey();
        c.walk.GiveKey(k);
    }
    c.Send(WalkKeys(keys), log_);
    c.enteredMs = Now();
    c.nextTimed = 0;
    c.nextMessage = 0;
    c.delayed.clear();
}

void Shard::SendWalkAnswer(Connection& c, const Bytes& packet) {
    // Once an answer is waiting, later ones are queued too, even with no delay set, so the client
    // gets walk answers in the order they were made.
    if (scenario_.ackDelayMs <= 0 && c.delayed.empty()) {
        c.Send(packet, log_);
        return;
    }
    c.delayed.push_back({Now() + static_cast<uint64_t>(scenario_.ackDelayMs), packet});
}

bool Shard::OnWalkRequest(Connection& c, PacketReader& r) {
    uint8_t direction = r.Get8();
    uint8_t sequence = r.Get8();
    uint32_t key = r.Get32();
    if (r.Failed()) return false;
    // Bit 7 of the direction byte is the running flag; the low seven bits go to PlayerWalk, which
    // rejects anything above 7.
    WalkRequest request{static_cast<uint8_t>(direction & 0x7F), (direction & 0x80) != 0, sequence, key};
    log_.Line("conn %u: decoded 0x02 dir=%u run=%d seq=%u key=0x%08X", c.Id(), request.direction,
              request.running ? 1 : 0, sequence, key);
    PlayerWalk& walk = c.walk;
    // Kept so that a scenario refusal can put the player back where the shard had them.
    const int fromX = walk.X(), fromY = walk.Y(), fromZ = walk.Z();
    const uint8_t fromFacing = walk.Facing();
    WalkVerdict verdict = walk.Request(request, [this](int x, int y) { return scenario_.IsBlocked(x, y); });
    // The 1-based count of judged requests, this one included; ignored requests leave it
    // unchanged, so scenario step lists count judged requests only.
    int number = walk.RequestCount();
    // A used key is replaced before the verdict's answer and through the same queue, so the client
    // gets a new key even when the step is then rejected.
    if (walk.KeyUsed()) {
        uint32_t fresh = FreshWalkKey();
        walk.GiveKey(fresh);
        SendWalkAnswer(c, AddWalkKey(fresh));
    }
    if (verdict == WalkVerdict::Ignored) {
        log_.Line("conn %u: walk request ignored: the client has not yet seen the last rejection", c.Id());
        return true;
    }
    // Example: with rejectSteps {3} the third judged request is answered with a rejection even
    // when the cell is open, and the position it moved to is undone.
    if (!IsRejection(verdict) && Listed(scenario_.rejectSteps, number)) {
        // The scenario refuses this request: the player stays where the shard had them.
        walk.Place(fromX, fromY, fromZ, fromFacing);
        verdict = WalkVerdict::Blocked;
        log_.Line("conn %u: walk request %d is rejected by the scenario", c.Id(), number);
    }
    if (IsRejection(verdict)) {
        log_.Line("conn %u: walk request %d %s; rejected at %d,%d,%d facing %u", c.Id(), number,
                  WalkVerdictName(verdict), walk.X(), walk.Y(), walk.Z(), walk.Facing());
        // From here the shard expects sequence 0 and ignores nonzero ones, as the client starts
        // over after a 0x21.
        walk.Rejected();
        SendWalkAnswer(c, WalkReject(sequence, walk.X(), walk.Y(), walk.Facing(), walk.Z()));
        return true;
    }
    // Only a step changes height: the new cell's height comes from the scenario, with the
    // connection's ground height passed as well; a turn keeps z.
    if (verdict == WalkVerdict::Stepped) walk.SetZ(scenario_.HeightAt(walk.X(), walk.Y(), c.groundZ));
    uint8_t acked = sequence;
    if (Listed(scenario_.badAckSteps, number)) {
        // Example: sequence 5 is acknowledged as 133.
        acked = static_cast<uint8_t>(sequence ^ kWrongSequenceFlip);
        log_.Line("conn %u: walk request %d is acknowledged with the wrong sequence %u", c.Id(), number, acked);
    }
    log_.Line("conn %u: walk request %d %s; at %d,%d,%d facing %u", c.Id(), number, WalkVerdictName(verdict),
              walk.X(), walk.Y(), walk.Z(), walk.Facing());
    SendWalkAnswer(c, WalkAck(acked, kPlayerNotoriety));
    return true;
}

bool Shard::OnWalkResync(Connection& c, PacketReader& r) {
    uint8_t sequence = r.Get8();
    uint8_t notoriety = r.Get8();
    if (r.Failed()) return false;
    log_.Line("conn %u: decoded 0x22 resync seq=%u value=%u", c.Id(), sequence, notoriety);
    const Character* ch = PlayedCharacter(c);
    if (!ch) return false;
    PlayerWalk& walk = c.walk;
    // Placing at the same spot resets the expected sequence to 0 and ends any wait for a zero
    // sequence, as the client does after a 0x20.
    walk.Place(walk.X(), walk.Y(), walk.Z(), walk.Facing());
    SendWalkAnswer(c, PlayerUpdate(ch->serial, ch->female ? kBodyFemale : kBodyMale, ch->skinHue, 0, walk.X(),
                                   walk.Y(), walk.Facing(), walk.Z()));
    return true;
}

void Shard::RunTimedEvents() {
    uint64_t now = Now();
    for (const auto& conn : connections_) {
        Connection& c = *conn;
        if (c.Closing() || c.stage != Stage::InWorld) continue;
        // Queued walk answers go out before timed events; only the front is checked, since answers
        // are queued in order with one fixed delay.
        while (!c.delayed.empty() && c.delayed.front().dueMs <= now) {
            c.Send(c.delayed.front().packet, log_);
            c.delayed.pop_front();
        }
        // Entries are taken in list order: one whose time has come still waits behind an earlier
        // entry whose time has not.
        while (c.nextTimed < scenario_.timed.size() &&
               c.enteredMs + static_cast<uint64_t>(scenario_.timed[c.nextTimed].atMs) <= now) {
            const ScenarioTimed& t = scenario_.timed[c.nextTimed++];
            if (t.kind == ScenarioTimed::Force) {
                // The shard moves its own walk state as the client will on the 0x97, and the
                // expected sequence moves on by one.
                c.walk.Force(t.direction);
                c.walk.SetZ(scenario_.HeightAt(c.walk.X(), c.walk.Y(), c.groundZ));
                log_.Line("conn %u: forced step %u; at %d,%d,%d facing %u", c.Id(), t.direction, c.walk.X(),
                          c.walk.Y(), c.walk.Z(), c.walk.Facing());
                c.Send(ForcedStep(t.direction), log_);
            } else if (t.kind == ScenarioTimed::Trade) {
                OfferTrade(c, t.mobile);
            } else {
                log_.Line("conn %u: target request type=%u cursor=0x%08X flags=%u", c.Id(), t.targetType, t.cursor,
                          t.flags);
                c.Send(TargetRequest(t.targetType, t.cursor, t.flags), log_);
            }
        }
        while (c.nextMessage < scenario_.messages.size() &&
               c.enteredMs + static_cast<uint64_t>(scenario_.messages[c.nextMessage].atMs) <= now)
            SendScenarioMessage(c, scenario_.messages[c.nextMessage++]);
    }
}

// Milliseconds until the soonest queued answer, timed event or message over all in-world
// connections: 0 when one is already due, -1 when nothing is pending.
int Shard::MsToNextTimedEvent() {
    uint64_t now = Now();
    int64_t best = -1;
    auto consider = [&](uint64_t due) {
        int64_t left = due > now ? static_cast<int64_t>(due - now) : 0;
        if (best < 0 || left < best) best = left;
    };
    for (const auto& c : connections_) {
        if (c->Closing() || c->stage != Stage::InWorld) continue;
        if (!c->delayed.empty()) consider(c->delayed.front().dueMs);
        if (c->nextTimed < scenario_.timed.size())
            consider(c->enteredMs + static_cast<uint64_t>(scenario_.timed[c->nextTimed].atMs));
        if (c->nextMessage < scenario_.messages.size())
            consider(c->enteredMs + static_cast<uint64_t>(scenario_.messages[c->nextMessage].atMs));
    }
    return static_cast<int>(best);
}

}  // namespace shard

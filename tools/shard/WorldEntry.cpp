// Entering the world, and the session requests a client sends once it is there.
#include "Accounts.h"
#include "ServerPackets.h"
#include "Shard.h"
#include "ShardLog.h"
#include "ShardWorld.h"

#include <openssl/rand.h>

#include <ctime>

namespace shard {

namespace {
constexpr uint8_t kDaylight = 0;
constexpr const char* kTips[] = {
    "Welcome to the test shard.",
    "The shard keeps your characters between runs.",
};
}  // namespace

void Shard::RegisterWorldHandlers() {
    auto session = {Stage::CharacterList, Stage::InWorld};
    AddRoute(0xBD, &Shard::OnClientVersion, session);
    AddRoute(0xBE, &Shard::OnVersionAnswer, session);
    AddRoute(0xBF, &Shard::OnGeneralInfo, session);
    AddRoute(0xA7, &Shard::OnTipRequest, {Stage::InWorld});
    // Known requests whose effect in the world comes later: taken note of, no answer.
    for (uint8_t id : {0x02, 0x03, 0x05, 0x06, 0x07, 0x08, 0x09, 0x12, 0x13, 0x22, 0x2C, 0x34, 0x3A, 0x3B,
                       0x56, 0x66, 0x6C, 0x6F, 0x71, 0x72, 0x75, 0x7D, 0x93, 0x95, 0x98, 0x9A, 0x9B, 0x9F,
                       0xAC, 0xAD, 0xB1, 0xB3, 0xB5, 0xB6, 0xB8, 0xBB, 0xC2, 0xC5})
        AddRoute(id, &Shard::OnNoted, {Stage::InWorld});
}

void Shard::EnterWorld(Connection& c, Account& account, int slot) {
    const Character& ch = *account.slots[slot];
    c.stage = Stage::InWorld;
    c.slot = slot;
    log_.Line("conn %u: '%s' enters the world with '%s' (serial %u) at %d,%d,%d", c.Id(), account.name.c_str(),
              ch.name.c_str(), ch.serial, ch.x, ch.y, ch.z);
    c.Send(LoginConfirm(ch), log_);
    for (const WornItem& item : WornItems(ch)) c.Send(WornItemPacket(item, ch.serial), log_);
    c.Send(GlobalLight(kDaylight), log_);
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    c.Send(GameTime(static_cast<uint8_t>(utc.tm_hour), static_cast<uint8_t>(utc.tm_min),
                    static_cast<uint8_t>(utc.tm_sec)),
           log_);
    c.Send(LoginComplete(), log_);
    // A one-byte packet last in a read waits for the next byte on the client side, so
    // the completion is followed at once by the version check.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&c.versionCheck), sizeof c.versionCheck) != 1)
        c.versionCheck = 0x5A5A5A5A;
    c.Send(VersionRequest(c.versionCheck), log_);
}

bool Shard::OnClientVersion(Connection& c, PacketReader& r) {
    std::string version = r.GetText(r.Remaining());
    if (r.Failed()) return false;
    log_.Line("conn %u: client version '%s'", c.Id(), version.c_str());
    return true;
}

bool Shard::OnVersionAnswer(Connection& c, PacketReader& r) {
    uint32_t value = r.Get32();
    std::string version = r.GetText(r.Remaining());
    if (r.Failed()) return false;
    if (c.versionCheck == 0 || value != c.versionCheck)
        log_.Line("conn %u: version answer carries 0x%08X, expected 0x%08X", c.Id(), value, c.versionCheck);
    else
        log_.Line("conn %u: version answer matches, client version '%s'", c.Id(), version.c_str());
    return true;
}

bool Shard::OnGeneralInfo(Connection& c, PacketReader& r) {
    uint16_t sub = r.Get16();
    if (r.Failed()) return false;
    if (sub == 5) {
        uint32_t width = r.Get32(), height = r.Get32();
        if (r.Failed()) return false;
        log_.Line("conn %u: game area %ux%u", c.Id(), width, height);
    } else if (sub == 11) {
        const uint8_t* code = r.GetBytes(4);
        if (r.Failed()) return false;
        log_.Line("conn %u: language '%.3s'", c.Id(), reinterpret_cast<const char*>(code));
    } else {
        log_.Line("conn %u: general information sub-command %u, ignored", c.Id(), sub);
    }
    return true;
}

bool Shard::OnTipRequest(Connection& c, PacketReader& r) {
    uint16_t number = r.Get16();
    uint8_t flag = r.Get8();
    if (r.Failed()) return false;
    constexpr uint16_t count = sizeof kTips / sizeof kTips[0];
    uint16_t next = static_cast<uint16_t>((number + (flag ? 1 : 0)) % count);
    c.Send(TipPacket(0, next, kTips[next]), log_);
    return true;
}

bool Shard::OnNoted(Connection& c, PacketReader& r) {
    log_.Line("conn %u: request 0x%02X (%zu bytes) has no effect yet", c.Id(), r.Id(),
              r.Size());
    return true;
}

}  // namespace shard

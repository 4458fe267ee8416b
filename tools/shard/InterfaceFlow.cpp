// What the player answers to the world's windows: a skill lock (0x3A), the help button
// (0x9B), a menu choice (0x7D), a vendor purchase (0x3B) or sale (0x9F) and a map pin edit
// (0x56). Each is decoded into the log; only the skill lock is kept.
#include <cstdio>
#include <string>

#include "Shard.h"
#include "ShardLog.h"
#include "ShardWorld.h"
#include "Speech.h"

namespace shard {

// These routes take over from the "no effect yet" note of the world entry.
void Shard::RegisterInterfaceHandlers() {
    AddRoute(0x3A, &Shard::OnSkillLock, {Stage::InWorld});
    AddRoute(0x9B, &Shard::OnHelpButton, {Stage::InWorld});
    AddRoute(0x7D, &Shard::OnMenuChoice, {Stage::InWorld});
    AddRoute(0x3B, &Shard::OnBuy, {Stage::InWorld});
    AddRoute(0x9F, &Shard::OnSell, {Stage::InWorld});
    AddRoute(0x56, &Shard::OnMapPin, {Stage::InWorld});
}

bool Shard::OnSkillLock(Connection& c, PacketReader& r) {
    uint16_t skill = r.Get16();
    uint8_t lock = r.Get8();
    if (r.Failed()) return false;
    log_.Line("conn %u: decoded 0x3A skill=%u lock=%u", c.Id(), skill, lock);
    // Kept for the next skill list and skill update of this connection.
    if (skill < CreationRules::kSkillCount && lock <= 2) c.skillLocks[skill] = lock;
    return true;
}

bool Shard::OnHelpButton(Connection& c, PacketReader& r) {
    uint8_t kind = r.Get8();
    const uint8_t* text = r.GetBytes(256);
    if (r.Failed() || !text) return false;
    size_t length = 0;
    while (length < 256 && text[length]) ++length;
    log_.Line("conn %u: decoded 0x9B kind=%u text=%s", c.Id(), kind,
              LogQuoted(std::string(reinterpret_cast<const char*>(text), length)).c_str());
    return true;
}

bool Shard::OnMenuChoice(Connection& c, PacketReader& r) {
    uint32_t serial = r.Get32();
    uint16_t menu = r.Get16();
    uint16_t entry = r.Get16();
    uint16_t graphic = r.Get16();
    uint16_t hue = r.Get16();
    if (r.Failed()) return false;
    log_.Line("conn %u: decoded 0x7D serial=0x%08X menu=%u entry=%u graphic=0x%04X hue=%u", c.Id(), serial, menu,
              entry, graphic, hue);
    return true;
}

bool Shard::OnBuy(Connection& c, PacketReader& r) {
    uint32_t vendor = r.Get32();
    uint8_t flag = r.Get8();
    if (r.Failed()) return false;
    std::string items;
    while (r.Remaining() > 0) {
        uint8_t kept = r.Get8();
        uint32_t serial = r.Get32();
        uint16_t amount = r.Get16();
        if (r.Failed()) return false;
        char one[64];
        std::snprintf(one, sizeof one, "%s%u:0x%08X:%u", items.empty() ? "" : ",", kept, serial, amount);
        items += one;
    }
    log_.Line("conn %u: decoded 0x3B vendor=0x%08X flag=%u items=[%s]", c.Id(), vendor, flag, items.c_str());
    return true;
}

bool Shard::OnSell(Connection& c, PacketReader& r) {
    uint32_t vendor = r.Get32();
    uint16_t count = r.Get16();
    if (r.Failed()) return false;
    std::string items;
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t serial = r.Get32();
        uint16_t amount = r.Get16();
        if (r.Failed()) return false;
        char one[48];
        std::snprintf(one, sizeof one, "%s0x%08X:%u", items.empty() ? "" : ",", serial, amount);
        items += one;
    }
    log_.Line("conn %u: decoded 0x9F vendor=0x%08X count=%u items=[%s]", c.Id(), vendor, count, items.c_str());
    return true;
}

bool Shard::OnMapPin(Connection& c, PacketReader& r) {
    uint32_t serial = r.Get32();
    uint8_t action = r.Get8();
    uint8_t pin = r.Get8();
    uint16_t x = r.Get16();
    uint16_t y = r.Get16();
    if (r.Failed()) return false;
    log_.Line("conn %u: decoded 0x56 serial=0x%08X action=%u pin=%u x=%u y=%u", c.Id(), serial, action, pin, x, y);
    return true;
}

}  // namespace shard

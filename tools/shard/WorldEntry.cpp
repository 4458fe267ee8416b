// Entering the world, and the session requests a client sends once it is there.
#include "Accounts.h"
#include "ServerPackets.h"
#include "Shard.h"
#include "ShardLog.h"
#include "ShardWorld.h"
#include "Speech.h"

#include <openssl/rand.h>

#include <ctime>

namespace shard {

namespace {
// Light level sent at entry when the scenario has no light event at tick 0.
constexpr uint8_t kDaylight = 0;
constexpr uint16_t kGraphicGold = 0x0EED;
constexpr uint16_t kMobileHits = 25;  // hits of every scenario mobile, full
constexpr const char* kTips[] = {
    "Welcome to the test shard.",
    "The shard keeps your characters between runs.",
};
}  // namespace

void Shard::RegisterWorldHandlers() {
    // Version and general-information packets are taken both at the character list and in the
    // world.
    auto session = {Stage::CharacterList, Stage::InWorld};
    AddRoute(0xBD, &Shard::OnClientVersion, session);
    AddRoute(0xBE, &Shard::OnVersionAnswer, session);
    AddRoute(0xBF, &Shard::OnGeneralInfo, session);
    AddRoute(0xA7, &Shard::OnTipRequest, {Stage::InWorld});
    // Known requests whose effect in the world comes later: taken note of, no answer.
    AddRoute(0x34, &Shard::OnStatusRequest, {Stage::InWorld});
    AddRoute(0x72, &Shard::OnWarMode, {Stage::InWorld});
    AddRoute(0x75, &Shard::OnRename, {Stage::InWorld});
    // These ids are only logged by OnNoted.
    for (uint8_t id : {0x03, 0x2C, 0x3A, 0x3B,
                       0x56, 0x66, 0x6F, 0x71, 0x7D, 0x93, 0x95, 0x98, 0x9F,
                       0xAC, 0xB1, 0xB3, 0xB5, 0xB8, 0xBB, 0xC5})
        AddRoute(id, &Shard::OnNoted, {Stage::InWorld});
}

void Shard::EnterWorld(Connection& c, Account& account, int slot) {
    // The slot must hold a character, as it is dereferenced. Order: login confirmation, the
    // world's objects, the walk keys, the carried items, the time of day, login completion, then
    // the version request.
    const Character& ch = *account.slots[slot];
    c.stage = Stage::InWorld;
    c.slot = slot;
    log_.Line("conn %u: '%s' enters the world with '%s' (serial %u) at %d,%d,%d", c.Id(), account.name.c_str(),
              ch.name.c_str(), ch.serial, ch.x, ch.y, ch.z);
    c.Send(LoginConfirm(ch, scenario_.entryFacing, scenario_.ghost), log_);
    SendWorld(c, ch);
    StartWalk(c, ch);
    c.items.Load(ch, scenario_);
    // The time of day is sent from the current UTC hour, minute and second.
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

namespace {

// The player's status at a scenario tick: maxima from the character's stats, current values
// coming back one point a tick from the scenario's wounds.
MobileStatusValues PlayerStatus(const Character& ch, const Scenario& world, int tick) {
    auto current = [tick](int maximum, int wound) {
        // Example: maximum 50, wound 10: tick 0 gives 40, tick 3 gives 43, tick 10 and later give
        // 50; a wound above the maximum starts the value at 0.
        int v = maximum - (wound < maximum ? wound : maximum) + tick;
        return static_cast<uint16_t>(v < maximum ? v : maximum);
    };
    MobileStatusValues v;
    v.maxHits = ch.strength, v.maxMana = ch.intelligence, v.maxStamina = ch.dexterity;
    v.hits = current(v.maxHits, world.woundHits);
    v.mana = current(v.maxMana, world.woundMana);
    v.stamina = current(v.maxStamina, world.woundStamina);
    v.extended = true;
    v.female = ch.female;
    v.strength = ch.strength, v.dexterity = ch.dexterity, v.intelligence = ch.intelligence;
    // Gold counts every carried item with the gold graphic, whichever container holds it.
    for (const ScenarioCarried& item : world.carried)
        if (item.graphic == kGraphicGold) v.gold += item.amount;
    return v;
}

bool Present(const ScenarioMobile& m, int tick) {
    // Arrival tick included, leave tick excluded; a leave tick of 0 means the mobile never leaves.
    return tick >= m.arriveTick && (m.leaveTick == 0 || tick < m.leaveTick);
}

// The mobile's walk is counted from its arrival tick, not from the entry.
WalkPoint MobileAt(const ScenarioMobile& m, int tick) { return WalkPosition(m, tick - m.arriveTick); }

}  // namespace

const Character* Shard::PlayedCharacter(const Connection& c) {
    Account* account = accounts_.Find(c.account);
    // Null when the account is gone, the slot is out of range or the slot is empty.
    if (!account || c.slot < 0 || c.slot >= kCharacterSlots || !account->slots[c.slot]) return nullptr;
    return &*account->slots[c.slot];
}

void Shard::SendWorld(Connection& c, const Character& ch) {
    const Scenario& world = scenario_;
    // Worn first: the backpack must exist before its contents.
    for (const WornItem& item : WornItems(ch)) c.Send(WornItemPacket(item, ch.serial), log_);
    // The scenario's worn items get serials derived from the character's serial and their own
    // numbers.
    for (const ScenarioWorn& w : world.worn)
        c.Send(WornItemPacket({OwnedItemSerial(ch.serial, w.number), w.graphic, w.layer, w.hue}, ch.serial), log_);
    // The backpack's contents, then each carried container's, parents before children as
    // the scenario lists them.
    const uint32_t backpack = WornItems(ch).front().serial;
    // Sends one packet listing every carried item whose container is the given number, and nothing
    // when there are none.
    auto contentsOf = [&](uint32_t number, uint32_t containerSerial) {
        std::vector<ContainedItem> items;
        for (const ScenarioCarried& i : world.carried)
            if (i.container == number)
                items.push_back({OwnedItemSerial(ch.serial, i.number), i.graphic, i.amount, i.x, i.y,
                                 containerSerial, i.hue});
        if (!items.empty()) c.Send(ContainerContents(items), log_);
    };
    // Container number 0 stands for the backpack.
    contentsOf(0, backpack);
    // Every carried item is tried as a container, so nested contents follow in the scenario's
    // order.
    for (const ScenarioCarried& i : world.carried) contentsOf(i.number, OwnedItemSerial(ch.serial, i.number));
    c.Send(MobileStatus(ch.serial, ch.name, PlayerStatus(ch, world, 0)), log_);
    for (const ScenarioGroundItem& g : world.ground) c.Send(ObjectInfo(g), log_);
    for (const ScenarioMobile& m : world.mobiles)
        if (Present(m, 0)) c.Send(MobileIncoming(m, MobileAt(m, 0)), log_);
    bool light = false;
    // Events of tick 0 are sent now and later ones by WorldTick; without a tick-0 light event
    // daylight is sent.
    for (const ScenarioEvent& e : world.events) {
        if (e.tick != 0) continue;
        light |= e.kind == ScenarioEvent::Light;
        c.Send(e.kind == ScenarioEvent::Light ? GlobalLight(e.value) : SeasonChange(e.value), log_);
    }
    if (!light) c.Send(GlobalLight(kDaylight), log_);
    // The tick count restarts, and the first tick comes one interval after entry.
    c.worldTick = 0;
    c.nextWorldTickMs = Now() + settings_.worldTickMs;
}

void Shard::WorldTick(Connection& c) {
    const Character* ch = PlayedCharacter(c);
    if (!ch) return;
    const Scenario& world = scenario_;
    int tick = ++c.worldTick;
    // Stats are compared between the previous tick and this one, so only values that changed are
    // sent.
    MobileStatusValues before = PlayerStatus(*ch, world, tick - 1), now = PlayerStatus(*ch, world, tick);
    if (now.hits != before.hits) c.Send(StatValue(0xA1, ch->serial, now.maxHits, now.hits), log_);
    if (now.mana != before.mana) c.Send(StatValue(0xA2, ch->serial, now.maxMana, now.mana), log_);
    if (now.stamina != before.stamina) c.Send(StatValue(0xA3, ch->serial, now.maxStamina, now.stamina), log_);
    for (const ScenarioMobile& m : world.mobiles) {
        // Leaving is checked first, so a mobile with equal arrive and leave ticks is only deleted
        // at that tick.
        if (m.leaveTick == tick) {
            c.Send(DeleteObject(m.serial), log_);
            log_.Line("conn %u: world tick %d: '%s' leaves", c.Id(), tick, m.name.c_str());
        } else if (m.arriveTick == tick) {
            c.Send(MobileIncoming(m, MobileAt(m, tick)), log_);
            log_.Line("conn %u: world tick %d: '%s' arrives", c.Id(), tick, m.name.c_str());
        } else if (m.walk > 0 && Present(m, tick)) {
            c.Send(MobileMoving(m, MobileAt(m, tick)), log_);
        }
    }
    for (const ScenarioEvent& e : world.events)
        if (e.tick == tick) c.Send(e.kind == ScenarioEvent::Light ? GlobalLight(e.value) : SeasonChange(e.value), log_);
}

void Shard::RunWorldTicks() {
    uint64_t now = Now();
    for (const auto& c : connections_) {
        if (c->Closing() || c->stage != Stage::InWorld || now < c->nextWorldTickMs) continue;
        // One tick per pass: a shard that fell behind does not send a burst of old steps.
        c->nextWorldTickMs = now + settings_.worldTickMs;
        WorldTick(*c);
    }
}

// Milliseconds to the soonest due world tick over in-world connections: 0 when overdue, -1 when
// none is in the world.
int Shard::MsToNextWorldTick() {
    uint64_t now = Now();
    int64_t best = -1;
    for (const auto& c : connections_) {
        if (c->Closing() || c->stage != Stage::InWorld) continue;
        int64_t left = c->nextWorldTickMs > now ? static_cast<int64_t>(c->nextWorldTickMs - now) : 0;
        if (best < 0 || left < best) best = left;
    }
    return static_cast<int>(best);
}

bool Shard::OnStatusRequest(Connection& c, PacketReader& r) {
    r.Get32();  // 0xEDEDEDED
    uint8_t kind = r.Get8();
    uint32_t serial = r.Get32();
    if (r.Failed()) return false;
    log_.Line("conn %u: decoded 0x34 kind=%u serial=0x%08X", c.Id(), kind, serial);
    const Character* ch = PlayedCharacter(c);
    if (!ch) return false;
    // Kind 5 for the player gets the skill list, kind 4 the status at the current world tick; kind
    // 4 for a scenario mobile present at that tick gets full fixed hits.
    if (kind == 5 && serial == ch->serial) {
        c.Send(SkillList(*ch, c.skillLocks), log_);
    } else if (kind == 4 && serial == ch->serial) {
        c.Send(MobileStatus(ch->serial, ch->name, PlayerStatus(*ch, scenario_, c.worldTick)), log_);
    } else if (const ScenarioMobile* m = scenario_.FindMobile(serial); kind == 4 && m && Present(*m, c.worldTick)) {
        MobileStatusValues v;
        v.hits = v.maxHits = kMobileHits;
        v.renamable = m->renamable;
        c.Send(MobileStatus(m->serial, m->name, v), log_);
    } else {
        log_.Line("conn %u: status request of kind %u for 0x%08X, nothing to answer", c.Id(), kind, serial);
    }
    return true;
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
    // A check value of 0 or a different value is only logged as a mismatch.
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
    } else if (sub == 12) {
        uint32_t serial = r.Get32();
        if (r.Failed()) return false;
        log_.Line("conn %u: decoded 0xBF 12 serial=0x%08X", c.Id(), serial);
    } else if (sub == 11) {
        const uint8_t* code = r.GetBytes(4);
        if (r.Failed()) return false;
        // At most three bytes of the language code are printed.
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
    // Count is 2 here: number 1 with the flag set gives tip 0, and with the flag clear tip 1.
    uint16_t next = static_cast<uint16_t>((number + (flag ? 1 : 0)) % count);
    c.Send(TipPacket(0, next, kTips[next]), log_);
    return true;
}

// War mode (0x72): the shard agrees to every change and echoes the mode back.
bool Shard::OnWarMode(Connection& c, PacketReader& r) {
    uint8_t war = r.Get8();
    // The three bytes after the flag are read and dropped, so a short packet fails.
    r.Get8(), r.Get8(), r.Get8();
    if (r.Failed()) return false;
    log_.Line("conn %u: decoded 0x72 war=%u", c.Id(), war);
    c.Send(WarModeEcho(war ? 1 : 0), log_);
    return true;
}

bool Shard::OnRename(Connection& c, PacketReader& r) {
    uint32_t serial = r.Get32();
    // The name is a 30-byte field; only logged.
    std::string name = r.GetText(30);
    if (r.Failed()) return false;
    log_.Line("conn %u: decoded 0x75 serial=0x%08X name=%s", c.Id(), serial, LogQuoted(name).c_str());
    return true;
}


bool Shard::OnNoted(Connection& c, PacketReader& r) {
    // Logs the packet id and size only.
    log_.Line("conn %u: request 0x%02X (%zu bytes) has no effect yet", c.Id(), r.Id(),
              r.Size());
    return true;
}

}  // namespace shard

// The character list's requests: play, create and delete.
#include "Accounts.h"
#include "ServerPackets.h"
#include "Shard.h"
#include "ShardLog.h"
#include "ShardWorld.h"

namespace shard {

namespace {

// Play and create requests must start with this mark; otherwise the handler logs it and returns
// false. Text fields are 30 bytes, and the 30-byte client record that follows the name is read and
// ignored.
constexpr uint32_t kRequestMark = 0xEDEDEDED;
constexpr size_t kTextField = 30, kClientRecord = 30;

// The choices of a create request (hues as sent: hue + 1).
struct CreateRequest {
    // Filled in wire order by OnCreateCharacter; nothing is checked until CheckCreation and the
    // slot and name tests that follow it.
    std::string name;
    bool female;
    uint8_t stats[3];
    SkillChoice skills[3];
    uint16_t skin, hair, hairHue, beard, beardHue, shirt, pants;
    uint8_t serverIndex, city;
    uint32_t slot;
};

// Why a create request cannot be granted, or null.
const char* CheckCreation(const CreateRequest& q) {
    using R = CreationRules;
    if (!IsValidCharacterName(q.name)) return "unacceptable name";
    int total = 0;
    for (uint8_t s : q.stats) {
        if (s < R::kMinStat || s > R::kMaxStat) return "a stat out of range";
        total += s;
    }
    if (total > R::kMaxStatTotal) return "stats above their total";
    total = 0;
    for (int i = 0; i < 3; ++i) {
        if (q.skills[i].skill >= R::kSkillCount || q.skills[i].value > R::kMaxSkillValue) return "a skill out of range";
        for (int j = 0; j < i; ++j)
            if (q.skills[j].skill == q.skills[i].skill) return "a skill chosen twice";
        total += q.skills[i].value;
    }
    if (total > R::kMaxSkillTotal) return "skill values above their total";
    // The limit is kMaxHue + 1 because these are hues as sent, one above the real hue; the hair
    // and beard styles are not hues and are checked against the style limit below.
    for (uint16_t hue : {q.skin, q.hairHue, q.beardHue, q.shirt, q.pants})
        if (hue > R::kMaxHue + 1) return "a hue out of range";
    if (q.hair > R::kMaxStyleGraphic || q.beard > R::kMaxStyleGraphic) return "a style out of range";
    if (q.female && q.beard != 0) return "facial hair on a female character";
    // City 255 passes here and is mapped to city 0 when the character is built.
    if (q.city != 255 && q.city >= StartingCities().size()) return "an unknown starting city";
    return nullptr;
}

// A sent 0 stays 0 instead of wrapping to 0xFFFF; sent 1 also gives 0, and sent 0x0003 gives 2.
uint16_t Hue(uint16_t sent) { return sent ? static_cast<uint16_t>(sent - 1) : 0; }

}  // namespace

// All three requests are accepted only while the connection is at the character list.
void Shard::RegisterCharacterHandlers() {
    AddRoute(0x5D, &Shard::OnPlayCharacter, {Stage::CharacterList});
    AddRoute(0x00, &Shard::OnCreateCharacter, {Stage::CharacterList});
    AddRoute(0x83, &Shard::OnDeleteCharacter, {Stage::CharacterList});
}

// On failure, callers undo their in-memory change so the store matches the file that was last
// written.
bool Shard::SaveAccounts() {
    std::string error;
    if (accounts_.Save(error)) return true;
    log_.Line("Shard::SaveAccounts: %s", error.c_str());
    return false;
}

// Returns false for a malformed request, a wrong mark or an unknown account; a refusal the client
// can be told about is sent as LoginRefused and returns true.
bool Shard::OnPlayCharacter(Connection& c, PacketReader& r) {
    uint32_t mark = r.Get32();
    std::string name = r.GetText(kTextField);
    r.GetBytes(kClientRecord);
    uint32_t slot = r.Get32();
    r.Get32();  // the client's address
    // Every field is read first and Failed is tested once, so a short packet is caught in one
    // place.
    if (r.Failed()) return false;
    if (mark != kRequestMark) {
        log_.Line("conn %u: play request without its 0x%08X mark", c.Id(), kRequestMark);
        return false;
    }
    Account* account = accounts_.Find(c.account);
    if (!account) return false;
    // The slot bound is tested before indexing slots; the slot is unsigned, so a negative wire
    // value is a large number and is refused here.
    if (slot >= kCharacterSlots || !account->slots[slot] || !EqualsIgnoreCase(account->slots[slot]->name, name)) {
        log_.Line("conn %u: play of '%s' in slot %u refused: no such character", c.Id(), name.c_str(), slot);
        c.Send(LoginRefused(kRefusedNoCharacter), log_);
        return true;
    }
    // A negative result is treated as no character of the account in the world; playing the slot
    // already in the world again is allowed.
    int online = OnlineSlot(account->name);
    if (online >= 0 && online != static_cast<int>(slot)) {
        log_.Line("conn %u: play of '%s' refused: slot %d of the account is in the world", c.Id(), name.c_str(), online);
        c.Send(LoginRefused(kRefusedOtherOnline), log_);
        return true;
    }
    // The same character left behind by an earlier connection is taken over.
    std::erase_if(lingering_, [&](const Lingering& l) { return EqualsIgnoreCase(l.account, account->name); });
    EnterWorld(c, *account, static_cast<int>(slot));
    return true;
}

// Fields are read in wire order: the shirt and pants hues come after the client's address, not
// beside the other hues.
bool Shard::OnCreateCharacter(Connection& c, PacketReader& r) {
    uint32_t mark = r.Get32();
    uint32_t pattern = r.Get32();
    uint8_t zero = r.Get8();
    CreateRequest q{};
    q.name = r.GetText(kTextField);
    r.GetBytes(kClientRecord);
    q.female = r.Get8() != 0;
    for (uint8_t& s : q.stats) s = r.Get8();
    for (SkillChoice& k : q.skills) {
        k.skill = r.Get8();
        k.value = r.Get8();
    }
    q.skin = r.Get16();
    q.hair = r.Get16();
    q.hairHue = r.Get16();
    q.beard = r.Get16();
    q.beardHue = r.Get16();
    q.serverIndex = r.Get8();
    q.city = r.Get8();
    q.slot = r.Get32();
    r.Get32();  // the client's address
    q.shirt = r.Get16();
    q.pants = r.Get16();
    if (r.Failed()) return false;
    // Besides the mark, a create request must carry an all-ones word and a zero byte.
    if (mark != kRequestMark || pattern != 0xFFFFFFFF || zero != 0) {
        log_.Line("conn %u: create request with bad marks (0x%08X 0x%08X %u)", c.Id(), mark, pattern, zero);
        return false;
    }
    Account* account = accounts_.Find(c.account);
    if (!account) return false;
    const char* problem = CheckCreation(q);
    // Only a taken name has its own refusal code; every other problem is refused as cannot-create.
    uint8_t reason = kRefusedCannotCreate;
    // Tested only when CheckCreation found nothing; the bound test comes before indexing slots.
    if (!problem && (q.slot >= kCharacterSlots || account->slots[q.slot])) problem = "the slot is not free";
    if (!problem && accounts_.CharacterNameTaken(q.name)) {
        problem = "the name is taken";
        reason = kRefusedNameTaken;
    }
    if (problem) {
        log_.Line("conn %u: creation of '%s' refused: %s", c.Id(), q.name.c_str(), problem);
        c.Send(LoginRefused(reason), log_);
        return true;
    }
    Character ch;
    ch.name = q.name;
    ch.serial = accounts_.NextCharacterSerial();
    ch.female = q.female;
    ch.strength = q.stats[0];
    ch.dexterity = q.stats[1];
    ch.intelligence = q.stats[2];
    for (int i = 0; i < 3; ++i) ch.skills[i] = q.skills[i];
    ch.skinHue = Hue(q.skin);
    ch.hairStyle = q.hair;
    ch.hairHue = Hue(q.hairHue);
    ch.beardStyle = q.beard;
    ch.beardHue = Hue(q.beardHue);
    ch.shirtHue = Hue(q.shirt);
    ch.pantsHue = Hue(q.pants);
    // CheckCreation already required any other city to be below StartingCities().size(), so this
    // index is in range.
    ch.city = q.city == 255 ? 0 : q.city;
    const StartingCity& city = StartingCities()[ch.city];
    ch.x = city.x;
    ch.y = city.y;
    ch.z = city.z;
    // The character is stored before saving so that Save writes it, and it is removed again if the
    // save fails.
    account->slots[q.slot] = ch;
    if (!SaveAccounts()) {
        account->slots[q.slot].reset();
        c.Send(LoginRefused(kRefusedCannotCreate), log_);
        return true;
    }
    // The server index is only logged; creation goes ahead whatever it names.
    if (q.serverIndex != 0 && !FindShard(q.serverIndex))
        log_.Line("conn %u: create request names server %u, which is not in the list", c.Id(), q.serverIndex);
    log_.Line("conn %u: '%s' created '%s' (serial %u) in slot %u at %s", c.Id(), account->name.c_str(),
              ch.name.c_str(), ch.serial, q.slot, city.name);
    EnterWorld(c, *account, static_cast<int>(q.slot));
    return true;
}

// The slot is freed in memory, saved, and restored if the save fails; a character in the world
// cannot be deleted.
bool Shard::OnDeleteCharacter(Connection& c, PacketReader& r) {
    r.GetBytes(kTextField);  // password field: no character passwords here, not read
    uint32_t slot = r.Get32();
    r.Get32();  // the client's address
    if (r.Failed()) return false;
    Account* account = accounts_.Find(c.account);
    if (!account) return false;
    if (slot >= kCharacterSlots || !account->slots[slot]) {
        log_.Line("conn %u: delete of slot %u refused: no character", c.Id(), slot);
        c.Send(DeleteRefused(kDeleteNoCharacter), log_);
        return true;
    }
    if (IsCharacterOnline(account->name, static_cast<int>(slot))) {
        log_.Line("conn %u: delete of slot %u refused: the character is in the world", c.Id(), slot);
        c.Send(DeleteRefused(kDeleteBeingPlayed), log_);
        return true;
    }
    // The copy serves both the rollback and the log line below.
    std::optional<Character> removed = account->slots[slot];
    account->slots[slot].reset();
    if (!SaveAccounts()) {
        account->slots[slot] = removed;
        c.Send(DeleteRefused(kDeleteFailed), log_);
        return true;
    }
    log_.Line("conn %u: '%s' deleted '%s' from slot %u", c.Id(), account->name.c_str(), removed->name.c_str(), slot);
    // On success the client gets the updated character list rather than entering the world.
    c.Send(CharacterListUpdate(*account), log_);
    return true;
}

}  // namespace shard

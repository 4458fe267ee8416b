// Server packet layouts: offsets count from the id byte, integers are big-endian.
#include "ServerPackets.h"

namespace shard {

namespace {

constexpr size_t kNameField = 30, kCityField = 31, kShardNameField = 32;

void PutSlots(PacketWriter& w, const Account& account) {
    w.Put8(kCharacterSlots);
    for (const auto& slot : account.slots) {
        w.PutText(slot ? std::string_view(slot->name) : std::string_view(), kNameField);
        w.PutZeros(kNameField);  // character passwords are never sent
    }
}

}  // namespace

Bytes LoginDenied(uint8_t reason) { return PacketWriter(0x82).Put8(reason).Finish(); }

Bytes ServerListPacket(uint8_t nextLoginKey, uint32_t address) {
    PacketWriter w(0xA8);
    w.Put8(nextLoginKey).Put16(static_cast<uint16_t>(ShardList().size()));
    for (const ShardEntry& e : ShardList()) {
        w.Put16(e.index).PutText(e.name, kShardNameField).Put8(e.percentFull);
        w.Put8(static_cast<uint8_t>(e.timeZone)).Put32(address);
    }
    return w.Finish();
}

Bytes RelayPacket(uint32_t address, uint16_t port, uint32_t key) {
    return PacketWriter(0x8C).Put32(address).Put16(port).Put32(key).Finish();
}

Bytes CharacterListPacket(const Account& account) {
    PacketWriter w(0xA9);
    PutSlots(w, account);
    w.Put8(static_cast<uint8_t>(StartingCities().size()));
    uint8_t index = 0;
    for (const StartingCity& c : StartingCities())
        w.Put8(index++).PutText(c.name, kCityField).PutText(c.area, kCityField);
    return w.Finish();
}

Bytes CharacterListUpdate(const Account& account) {
    PacketWriter w(0x86);
    PutSlots(w, account);
    return w.Finish();
}

Bytes DeleteRefused(uint8_t code) { return PacketWriter(0x85).Put8(code).Finish(); }

Bytes LoginRefused(uint8_t reason) { return PacketWriter(0x53).Put8(reason).Finish(); }

Bytes LoginConfirm(const Character& c) {
    PacketWriter w(0x1B);
    w.Put32(c.serial).Put32(0);
    w.Put16(c.female ? kBodyFemale : kBodyMale);
    w.Put16(static_cast<uint16_t>(c.x)).Put16(static_cast<uint16_t>(c.y));
    w.Put16(static_cast<uint16_t>(static_cast<int16_t>(c.z)));
    w.Put8(0).Put8(0);  // direction north, server id 0
    w.Put32(0);
    w.Put16(0).Put16(0).Put16(kMapWidth).Put16(kMapHeight);  // server area
    w.PutZeros(6);
    return w.Finish();
}

Bytes WornItemPacket(const WornItem& item, uint32_t mobile) {
    PacketWriter w(0x2E);
    w.Put32(item.serial).Put16(item.graphic).Put8(0).Put8(item.layer).Put32(mobile).Put16(item.hue);
    return w.Finish();
}

Bytes GlobalLight(uint8_t level) { return PacketWriter(0x4F).Put8(level).Finish(); }

Bytes GameTime(uint8_t hour, uint8_t minute, uint8_t second) {
    return PacketWriter(0x5B).Put8(hour).Put8(minute).Put8(second).Finish();
}

Bytes LoginComplete() { return PacketWriter(0x55).Finish(); }

Bytes FeatureFlags(uint16_t flags) { return PacketWriter(0xB9).Put16(flags).Finish(); }

Bytes VersionRequest(uint32_t value) { return PacketWriter(0xBE).Put32(value).Finish(); }

Bytes TipPacket(uint8_t kind, uint32_t number, std::string_view text) {
    PacketWriter w(0xA6);
    w.Put8(kind).Put32(number).Put16(static_cast<uint16_t>(text.size()));
    for (char c : text) w.Put8(static_cast<uint8_t>(c));
    return w.Finish();
}

Bytes PingReply(uint8_t value) { return PacketWriter(0x73).Put8(value).Finish(); }

}  // namespace shard

// Server packet layouts: offsets count from the id byte, integers are big-endian.
#include "ServerPackets.h"

#include "Speech.h"

namespace shard {

namespace {

// Widths in bytes of the fixed-size text fields: character names take 30, starting city names and
// areas 31 each, and shard names 32.
constexpr size_t kNameField = 30, kCityField = 31, kShardNameField = 32;

// Writes the slot count, then one 60-byte record per account slot: the name, padded to 30 bytes
// and left empty when the slot holds no character, followed by 30 zero bytes.
void PutSlots(PacketWriter& w, const Account& account) {
    w.Put8(kCharacterSlots);
    for (const auto& slot : account.slots) {
        w.PutText(slot ? std::string_view(slot->name) : std::string_view(), kNameField);
        w.PutZeros(kNameField);  // character passwords are never sent
    }
}

}  // namespace

Bytes LoginDenied(uint8_t reason) { return PacketWriter(0x82).Put8(reason).Finish(); }

// After the key and a 16-bit entry count, each shard entry takes 40 bytes: index (2), name (32),
// percent full (1), time zone (1) and address (4). Every entry carries the same `address` passed
// in.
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

// The slot records come first, as in 0x86. Then come the city count and, for each city, a 0-based
// index byte followed by its name and area, 31 bytes each.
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

// The body is the sex's base body plus 2 for a ghost. The height is cast through int16_t so a
// negative z keeps its two's complement: -5 is sent as 0xFFFB. The direction is masked to its low
// three bits, so 9 is sent as 1.
Bytes LoginConfirm(const Character& c, uint8_t direction, bool ghost) {
    PacketWriter w(0x1B);
    w.Put32(c.serial).Put32(0);
    w.Put16(static_cast<uint16_t>((c.female ? kBodyFemale : kBodyMale) + (ghost ? 2 : 0)));
    w.Put16(static_cast<uint16_t>(c.x)).Put16(static_cast<uint16_t>(c.y));
    w.Put16(static_cast<uint16_t>(static_cast<int16_t>(c.z)));
    w.Put8(direction & 7).Put8(0);  // direction, server id 0
    w.Put32(0);
    w.Put16(0).Put16(0).Put16(kMapWidth).Put16(kMapHeight);  // server area
    w.PutZeros(6);
    return w.Finish();
}

// The zero byte sits between the graphic and the layer; `mobile` is the wearer's serial.
Bytes WornItemPacket(const WornItem& item, uint32_t mobile) {
    PacketWriter w(0x2E);
    w.Put32(item.serial).Put16(item.graphic).Put8(0).Put8(item.layer).Put32(mobile).Put16(item.hue);
    return w.Finish();
}

Bytes GlobalLight(uint8_t level) { return PacketWriter(0x4F).Put8(level).Finish(); }

Bytes PersonalLight(uint32_t serial, uint8_t level) { return PacketWriter(0x4E).Put32(serial).Put8(level).Finish(); }

Bytes GameTime(uint8_t hour, uint8_t minute, uint8_t second) {
    return PacketWriter(0x5B).Put8(hour).Put8(minute).Put8(second).Finish();
}

Bytes LoginComplete() { return PacketWriter(0x55).Finish(); }

Bytes FeatureFlags(uint16_t flags) { return PacketWriter(0xB9).Put16(flags).Finish(); }

Bytes VersionRequest(uint32_t value) { return PacketWriter(0xBE).Put32(value).Finish(); }

// The text length goes out as 16 bits, then each char as one byte, with no terminator.
Bytes TipPacket(uint8_t kind, uint32_t number, std::string_view text) {
    PacketWriter w(0xA6);
    w.Put8(kind).Put32(number).Put16(static_cast<uint16_t>(text.size()));
    for (char c : text) w.Put8(static_cast<uint8_t>(c));
    return w.Finish();
}

Bytes PingReply(uint8_t value) { return PacketWriter(0x73).Put8(value).Finish(); }

}  // namespace shard

namespace shard {

// Optional fields are flagged by high bits. An amount other than 1 sets bit 31 of the serial, and
// a nonzero hue sets bit 15 of y. Example: serial 0x40000010, amount 5, y 100, hue 0x21 gives
// 0xC0000010, then 5, and y 0x8064 followed by 0x0021. An amount of 1 and a hue of 0 are simply
// omitted.
Bytes ObjectInfo(const ScenarioGroundItem& item) {
    PacketWriter w(0x1A);
    bool amount = item.amount != 1;
    w.Put32(item.serial | (amount ? 0x80000000u : 0));
    w.Put16(item.graphic);
    if (amount) w.Put16(item.amount);
    w.Put16(static_cast<uint16_t>(item.x));
    w.Put16(static_cast<uint16_t>(item.y | (item.hue ? 0x8000 : 0)));
    w.Put8(static_cast<uint8_t>(static_cast<int8_t>(item.z)));
    if (item.hue) w.Put16(item.hue);
    return w.Finish();
}

Bytes DeleteObject(uint32_t serial) { return PacketWriter(0x1D).Put32(serial).Finish(); }

// After a 16-bit count, each item takes 19 bytes: serial 4, graphic 2, a zero byte, amount 2, x 2,
// y 2, container 4, hue 2.
Bytes ContainerContents(const std::vector<ContainedItem>& items) {
    PacketWriter w(0x3C);
    w.Put16(static_cast<uint16_t>(items.size()));
    for (const ContainedItem& i : items) {
        w.Put32(i.serial).Put16(i.graphic).Put8(0).Put16(i.amount);
        w.Put16(static_cast<uint16_t>(i.x)).Put16(static_cast<uint16_t>(i.y)).Put32(i.container).Put16(i.hue);
    }
    return w.Finish();
}

namespace {

// Fields shared by 0x77 and 0x78 after the serial: body, place, direction, hue, flags, notoriety.
void PutMobileState(PacketWriter& w, const ScenarioMobile& m, const WalkPoint& at) {
    // The position and direction come from the walk point, not from the mobile's own x and y. The
    // height is always m.z, sent as a signed byte, and the flags byte is always 0.
    w.Put16(m.body).Put16(static_cast<uint16_t>(at.x)).Put16(static_cast<uint16_t>(at.y));
    w.Put8(static_cast<uint8_t>(static_cast<int8_t>(m.z))).Put8(at.direction).Put16(m.hue).Put8(0).Put8(m.notoriety);
}

}  // namespace

// Each equipment entry flags its hue in bit 15 of the graphic, and the hue follows only when it is
// nonzero. A zero serial ends the list.
Bytes MobileIncoming(const ScenarioMobile& m, const WalkPoint& at) {
    PacketWriter w(0x78);
    w.Put32(m.serial);
    PutMobileState(w, m, at);
    for (const ScenarioEquipment& e : m.equipment) {
        w.Put32(e.serial).Put16(static_cast<uint16_t>(e.graphic | (e.hue ? 0x8000 : 0))).Put8(e.layer);
        if (e.hue) w.Put16(e.hue);
    }
    w.Put32(0);
    return w.Finish();
}

Bytes MobileMoving(const ScenarioMobile& m, const WalkPoint& at) {
    PacketWriter w(0x77);
    w.Put32(m.serial);
    PutMobileState(w, m, at);
    return w.Finish();
}

// The name takes 30 bytes. The extended part follows only when `extended` is set, and its armour
// and weight are always zero.
Bytes MobileStatus(uint32_t serial, std::string_view name, const MobileStatusValues& v) {
    PacketWriter w(0x11);
    w.Put32(serial).PutText(name, kNameField).Put16(v.hits).Put16(v.maxHits).Put8(v.renamable ? 1 : 0).Put8(v.extended ? 1 : 0);
    if (v.extended) {
        w.Put8(v.female ? 1 : 0).Put16(v.strength).Put16(v.dexterity).Put16(v.intelligence);
        w.Put16(v.stamina).Put16(v.maxStamina).Put16(v.mana).Put16(v.maxMana).Put32(v.gold);
        w.Put16(0).Put16(0);  // armour, weight
    }
    return w.Finish();
}

// The same layout serves hits, mana and stamina; only the packet id tells them apart.
Bytes StatValue(uint8_t id, uint32_t serial, uint16_t maximum, uint16_t current) {
    return PacketWriter(id).Put32(serial).Put16(maximum).Put16(current).Finish();
}

// The war byte is followed by three fixed bytes.
Bytes WarModeEcho(uint8_t war) { return PacketWriter(0x72).Put8(war).Put8(0).Put8(0x32).Put8(0).Finish(); }

Bytes SeasonChange(uint8_t season) { return PacketWriter(0xBC).Put8(season).Put8(1).Finish(); }

// Each chosen skill goes out with a 1-based number, its value times ten sent twice (value and
// base), and its lock, 0 when absent from `locks`. For example, skill 4 at 50 becomes number 5
// with 500 and 500. Then every lock entry whose skill is not among the chosen ones and whose lock
// is nonzero is added with value 0, in ascending skill order. A 16-bit zero ends the list.
Bytes SkillList(const Character& c, const std::map<int, uint8_t>& locks) {
    PacketWriter w(0x3A);
    w.Put8(0);
    auto lockOf = [&](int skill) {
        auto it = locks.find(skill);
        return it == locks.end() ? uint8_t(0) : it->second;
    };
    std::map<int, bool> listed;
    for (const SkillChoice& s : c.skills) {
        uint16_t tenths = static_cast<uint16_t>(s.value * 10);
        w.Put16(static_cast<uint16_t>(s.skill + 1)).Put16(tenths).Put16(tenths).Put8(lockOf(s.skill));
        listed[s.skill] = true;
    }
    for (const auto& [skill, lock] : locks)
        if (!listed.count(skill) && lock != 0) w.Put16(static_cast<uint16_t>(skill + 1)).Put16(0).Put16(0).Put8(lock);
    w.Put16(0);
    return w.Finish();
}

// Sub-command 1, then the five keys in array order.
Bytes WalkKeys(const uint32_t (&keys)[5]) {
    PacketWriter w(0xBF);
    w.Put16(1);
    for (uint32_t k : keys) w.Put32(k);
    return w.Finish();
}

Bytes AddWalkKey(uint32_t key) { return PacketWriter(0xBF).Put16(2).Put32(key).Finish(); }

Bytes WalkAck(uint8_t sequence, uint8_t notoriety) { return PacketWriter(0x22).Put8(sequence).Put8(notoriety).Finish(); }

// The height is sent as a signed byte, so -5 becomes 0xFB.
Bytes WalkReject(uint8_t sequence, int x, int y, uint8_t direction, int z) {
    PacketWriter w(0x21);
    w.Put8(sequence).Put16(static_cast<uint16_t>(x)).Put16(static_cast<uint16_t>(y)).Put8(direction);
    w.Put8(static_cast<uint8_t>(static_cast<int8_t>(z)));
    return w.Finish();
}

// A zero byte follows the body, and the 16-bit zero after x and y is the server id.
Bytes PlayerUpdate(uint32_t serial, uint16_t body, uint16_t hue, uint8_t flags, int x, int y, uint8_t direction, int z) {
    PacketWriter w(0x20);
    w.Put32(serial).Put16(body).Put8(0).Put16(hue).Put8(flags);
    w.Put16(static_cast<uint16_t>(x)).Put16(static_cast<uint16_t>(y)).Put16(0);  // server id
    w.Put8(direction).Put8(static_cast<uint8_t>(static_cast<int8_t>(z)));
    return w.Finish();
}

Bytes ForcedStep(uint8_t direction) { return PacketWriter(0x97).Put8(direction).Finish(); }

Bytes TargetRequest(uint8_t type, uint32_t cursor, uint8_t flags) {
    PacketWriter w(0x6C);
    w.Put8(type).Put32(cursor).Put8(flags);
    w.PutZeros(12);
    return w.Finish();
}

namespace {
// Type, hue and font given to every object label.
constexpr uint8_t kLabelType = 6;
constexpr uint16_t kLabelHue = 0x03B2, kLabelFont = 3;
constexpr size_t kTitleField = 60;
}  // namespace

Bytes PickUpRefused(uint8_t reason) { return PacketWriter(0x27).Put8(reason).Finish(); }

Bytes AddToContainer(const ContainedItem& i) {
    PacketWriter w(0x25);
    w.Put32(i.serial).Put16(i.graphic).Put8(0).Put16(i.amount);
    w.Put16(static_cast<uint16_t>(i.x)).Put16(static_cast<uint16_t>(i.y)).Put32(i.container).Put16(i.hue);
    return w.Finish();
}

Bytes OpenContainer(uint32_t serial, uint16_t gump) { return PacketWriter(0x24).Put32(serial).Put16(gump).Finish(); }

Bytes DropApproved() { return PacketWriter(0x29).Finish(); }

// Action 0, partner, the player's container, the partner's container, a byte of 1, then the name
// with a terminator.
Bytes SecureTradeOffer(uint32_t partner, uint32_t mine, uint32_t theirs, std::string_view name) {
    PacketWriter w(0x6F);
    w.Put8(0).Put32(partner).Put32(mine).Put32(theirs).Put8(1).PutTerminated(name);
    return w.Finish();
}

Bytes OpenPaperdoll(uint32_t serial, std::string_view title, uint8_t flags) {
    return PacketWriter(0x88).Put32(serial).PutText(title, kTitleField).Put8(flags).Finish();
}

// The label is an ordinary 0x1C speech line with a fixed type, hue and font, built by filling a
// SpeechLine and passing it to SpeechPacket.
Bytes ObjectLabel(uint32_t serial, uint16_t graphic, std::string_view name, std::string_view text) {
    SpeechLine s;
    s.serial = serial;
    s.graphic = graphic;
    s.type = kLabelType;
    s.hue = kLabelHue;
    s.font = kLabelFont;
    s.name = name;
    s.text = text;
    return SpeechPacket(s);
}

// The text goes through UpToZero before it is written with a terminator, so what is sent depends
// on UpToZero's result, not on the raw string length.
Bytes SpeechPacket(const SpeechLine& s) {
    PacketWriter w(0x1C);
    w.Put32(s.serial).Put16(s.graphic).Put8(s.type).Put16(s.hue).Put16(s.font);
    w.PutText(s.name, kNameField).PutTerminated(UpToZero(reinterpret_cast<const uint8_t*>(s.text.data()), s.text.size()));
    return w.Finish();
}

namespace {
constexpr size_t kLanguageField = 4;

// Each UTF-16 unit goes out in the chosen byte order: 'A' is 00 41 big-endian and 41 00
// little-endian. The closing zero unit reads the same either way.
void PutUtf16(PacketWriter& w, std::string_view text, bool bigEndian) {
    for (char16_t u : Utf8ToUtf16(text)) {
        if (bigEndian) w.Put16(u);
        else w.Put8(static_cast<uint8_t>(u)).Put8(static_cast<uint8_t>(u >> 8));
    }
    w.Put16(0);
}
}  // namespace

// The language takes 4 bytes, the name 30, then the text in big-endian UTF-16.
Bytes UnicodeSpeechPacket(const SpeechLine& s) {
    PacketWriter w(0xAE);
    w.Put32(s.serial).Put16(s.graphic).Put8(s.type).Put16(s.hue).Put16(s.font);
    w.PutText(s.language, kLanguageField).PutText(s.name, kNameField);
    PutUtf16(w, s.text, true);
    return w.Finish();
}

Bytes PromptPacket(uint32_t serial, uint32_t id, uint32_t type, std::string_view text) {
    PacketWriter w(0x9A);
    w.Put32(serial).Put32(id).Put32(type).PutTerminated(text);
    return w.Finish();
}

// Unlike 0xAE, this packet writes its text little-endian.
Bytes UnicodePromptPacket(uint32_t serial, uint32_t id, uint32_t type, std::string_view language,
                          std::string_view text) {
    PacketWriter w(0xC2);
    w.Put32(serial).Put32(id).Put32(type).PutText(language, kLanguageField);
    PutUtf16(w, text, false);
    return w.Finish();
}

// Type 0xFF marks a single skill. Here the number is written as given, with no +1 as in SkillList.
Bytes SkillUpdate(uint16_t skill, uint16_t value, uint16_t base, uint8_t lock) {
    PacketWriter w(0x3A);
    w.Put8(0xFF).Put16(skill).Put16(value).Put16(base).Put8(lock);
    return w.Finish();
}

// Each char is widened through uint8_t to a 16-bit unit, so byte 0xE9 becomes 0x00E9 rather than a
// sign-extended value. No length or terminator is written.
Bytes HelpText(uint32_t serial, std::string_view text) {
    PacketWriter w(0xB7);
    w.Put32(serial);
    for (char c : text) w.Put16(static_cast<uint8_t>(c));
    return w.Finish();
}

// The layout length counts bytes. Each text's length counts UTF-16 units, so a character outside
// the Basic Multilingual Plane adds 2.
Bytes DialogPacket(uint32_t serial, uint32_t id, int32_t x, int32_t y, std::string_view layout,
                   const std::vector<std::string>& texts) {
    PacketWriter w(0xB0);
    w.Put32(serial).Put32(id).Put32(static_cast<uint32_t>(x)).Put32(static_cast<uint32_t>(y));
    w.Put16(static_cast<uint16_t>(layout.size()));
    for (char ch : layout) w.Put8(static_cast<uint8_t>(ch));
    w.Put16(static_cast<uint16_t>(texts.size()));
    for (const std::string& t : texts) {
        const std::u16string units = Utf8ToUtf16(t);
        w.Put16(static_cast<uint16_t>(units.size()));
        for (char16_t u : units) w.Put16(u);
    }
    return w.Finish();
}

// Sub-command 4, then the dialog id and the button reported as pressed.
Bytes CloseDialogPacket(uint32_t id, uint32_t button) {
    PacketWriter w(0xBF);
    w.Put16(4).Put32(id).Put32(button);
    return w.Finish();
}

}  // namespace shard

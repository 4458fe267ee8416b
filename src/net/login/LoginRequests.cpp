// Layouts of the login and character requests.
#include "net/login/LoginRequests.h"

#include "net/ClientSock.h"
#include "net/PacketManager.h"
#include "net/PacketWriter.h"

// Value-initialised, so every byte not set below is zero. Bits of the mask above 16 are dropped.
// For example, mapMask 0x1F3 gives r[5]=0xF3 and r[6]=0x01, and loginCount 5 gives bytes 10-13 of
// 00 00 00 05.
ClientRecord BuildClientRecord(uint32_t mapMask, uint32_t loginCount, bool withCount) {
    ClientRecord r{};
    r[5] = uint8_t(mapMask);
    r[6] = uint8_t(mapMask >> 8);
    if (withCount) {
        r[10] = uint8_t(loginCount >> 24);
        r[11] = uint8_t(loginCount >> 16);
        r[12] = uint8_t(loginCount >> 8);
        r[13] = uint8_t(loginCount);
    }
    return r;
}

namespace LoginRequests {

namespace {
// Every request goes out through PacketManager::Send, and its result is what each function
// returns.
bool send(CClientSock* s, CPacketWriter& w) { return PacketManager::Send(s, w); }
}  // namespace

// The account and the password each take a fixed 30-byte field, followed by the one-byte key.
bool AccountLogin(CClientSock* s, std::string_view account, std::string_view password, uint8_t key) {
    CPacketWriter w(0x80);
    w.PutText(account, 30);
    w.PutText(password, 30);
    w.Put8(key);
    return send(s, w);
}

bool SelectServer(CClientSock* s, uint16_t index) {
    CPacketWriter w(0xA0);
    w.Put16(index);
    return send(s, w);
}

bool GameServerLogin(CClientSock* s, uint32_t key, std::string_view account, std::string_view password) {
    CPacketWriter w(0x91);
    w.Put32(key);
    w.PutText(account, 30);
    w.PutText(password, 30);
    return send(s, w);
}

bool DisconnectNotice(CClientSock* s) {
    CPacketWriter w(0x01);
    w.Put32(0xFFFFFFFF);
    return send(s, w);
}

bool PlayCharacter(CClientSock* s, std::string_view name, const ClientRecord& record, uint32_t slot, uint32_t address) {
    CPacketWriter w(0x5D);
    w.Put32(0xEDEDEDED);
    w.PutText(name, 30);
    // The 30-byte record follows the name directly, then the 32-bit slot and address.
    w.PutBytes(record.data(), record.size());
    w.Put32(slot);
    w.Put32(address);
    return send(s, w);
}

bool CreateCharacter(CClientSock* s, const CharacterChoices& c, const ClientRecord& record, uint8_t serverLow,
                     uint8_t cityIndex, uint32_t slot, uint32_t address) {
    CPacketWriter w(0x00);
    w.Put32(0xEDEDEDED);
    w.Put16(0xFFFF);
    w.Put16(0xFFFF);
    w.Put8(0);
    w.PutText(c.name, 30);
    w.PutBytes(record.data(), record.size());
    w.Put8(c.female ? 1 : 0);
    w.Put8(c.strength);
    w.Put8(c.dexterity);
    w.Put8(c.intelligence);
    // The three skills are interleaved, each id followed by its value.
    for (int i = 0; i < 3; ++i) {
        w.Put8(c.skills[i]);
        w.Put8(c.skillValues[i]);
    }
    // Hues go out one above the chosen value, so a skin hue of 0x3EA is sent as 0x3EB. A female
    // character always sends facial hair style 0, whatever was chosen.
    w.Put16(uint16_t(c.skinHue + 1));
    w.Put16(c.hairStyle);
    w.Put16(uint16_t(c.hairHue + 1));
    w.Put16(c.female ? 0 : c.facialHairStyle);
    w.Put16(uint16_t(c.facialHairHue + 1));
    w.Put8(serverLow);
    w.Put8(cityIndex);
    w.Put32(slot);
    w.Put32(address);
    w.Put16(uint16_t(c.shirtHue + 1));
    w.Put16(uint16_t(c.pantsHue + 1));
    return send(s, w);
}

bool DeleteCharacter(CClientSock* s, uint32_t slot, uint32_t address) {
    CPacketWriter w(0x83);
    // The password field carries nothing: the confirmation asks for no password, and a
    // character password never leaves the client.
    w.PutZeros(30);
    w.Put32(slot);
    w.Put32(address);
    return send(s, w);
}

bool TipRequest(CClientSock* s, uint16_t tip) {
    CPacketWriter w(0xA7);
    w.Put16(tip);
    w.Put8(1);
    return send(s, w);
}

bool AccountIdentification(CClientSock* s, uint32_t serial) {
    CPacketWriter w(0xBB);
    // The same serial is written twice in a row.
    w.Put32(serial);
    w.Put32(serial);
    return send(s, w);
}

bool ClientVersion(CClientSock* s, std::string_view version) {
    CPacketWriter w(0xBD);
    // Unlike the text fields above, the version is given no fixed width here.
    w.PutString(version);
    return send(s, w);
}

bool VersionAnswer(CClientSock* s, uint32_t value, std::string_view version) {
    CPacketWriter w(0xBE);
    w.Put32(value);
    w.PutString(version);
    return send(s, w);
}

}  // namespace LoginRequests

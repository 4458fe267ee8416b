// The requests of the login sequence and of character selection: each builds the exact
// bytes of one request and appends it to the given connection. False when there is no
// connection or the request could not be built.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

class CClientSock;

// The 30-byte client record of the play and create requests.
using ClientRecord = std::array<uint8_t, 30>;
// Map availability mask in bytes 5 and 6 (low byte first); the login count, big-endian, in
// bytes 10-13 when withCount is set.
ClientRecord BuildClientRecord(uint32_t mapMask, uint32_t loginCount, bool withCount);

// The choices of the character creation windows, hues as chosen (without the + 1).
struct CharacterChoices {
    std::string_view name;
    bool female = false;
    uint8_t strength = 0, dexterity = 0, intelligence = 0;
    uint8_t skills[3] = {0, 0, 0};
    uint8_t skillValues[3] = {0, 0, 0};
    uint16_t skinHue = 0, hairStyle = 0, hairHue = 0, facialHairStyle = 0, facialHairHue = 0;
    uint16_t shirtHue = 0, pantsHue = 0;
    int city = -1;  // position in the city list; negative: the first city
};

namespace LoginRequests {

bool AccountLogin(CClientSock* s, std::string_view account, std::string_view password, uint8_t key);  // 0x80
bool SelectServer(CClientSock* s, uint16_t index);                                                 // 0xA0
bool GameServerLogin(CClientSock* s, uint32_t key, std::string_view account, std::string_view password);  // 0x91
bool DisconnectNotice(CClientSock* s);                                                             // 0x01
bool PlayCharacter(CClientSock* s, std::string_view name, const ClientRecord& record, uint32_t slot,
                   uint32_t address);                                                              // 0x5D
// cityIndex: the index byte of the chosen city, 255 without a city list.
bool CreateCharacter(CClientSock* s, const CharacterChoices& c, const ClientRecord& record, uint8_t serverLow,
                     uint8_t cityIndex, uint32_t slot, uint32_t address);                          // 0x00
bool DeleteCharacter(CClientSock* s, uint32_t slot, uint32_t address);                             // 0x83
bool TipRequest(CClientSock* s, uint16_t tip);                                                     // 0xA7
bool AccountIdentification(CClientSock* s, uint32_t serial);                                       // 0xBB
bool ClientVersion(CClientSock* s, std::string_view version);                                      // 0xBD
bool VersionAnswer(CClientSock* s, uint32_t value, std::string_view version);                      // 0xBE

}  // namespace LoginRequests

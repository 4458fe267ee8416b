// Builders of the packets the shard sends, one function per packet.
#pragma once

#include "Accounts.h"
#include "PacketWriter.h"
#include "Scenario.h"
#include "ShardWorld.h"

#include <map>
#include <string>
#include <string_view>

namespace shard {

// Reasons of the login refusal (0x82).
enum : uint8_t {
    kDeniedBadPassword = 0, kDeniedInUse = 1, kDeniedBlocked = 2, kDeniedBadCredentials = 3,
    kDeniedCommunication = 4,
};
// Reasons of the game server's refusal (0x53).
enum : uint8_t {
    kRefusedBadPassword = 0, kRefusedNoCharacter = 1, kRefusedNameTaken = 2, kRefusedCannotCreate = 4,
    kRefusedOtherOnline = 5,
};
// Codes of the deletion refusal (0x85).
enum : uint8_t {
    kDeleteNoCharacter = 1, kDeleteBeingPlayed = 2, kDeleteFailed = 5,
};

Bytes LoginDenied(uint8_t reason);
Bytes ServerListPacket(uint8_t nextLoginKey, uint32_t address);
Bytes RelayPacket(uint32_t address, uint16_t port, uint32_t key);
Bytes CharacterListPacket(const Account& account);
Bytes CharacterListUpdate(const Account& account);
Bytes DeleteRefused(uint8_t code);
Bytes LoginRefused(uint8_t reason);
// A ghost enters with the ghost body of the character's sex (402 or 403).
Bytes LoginConfirm(const Character& c, uint8_t direction, bool ghost = false);
Bytes WornItemPacket(const WornItem& item, uint32_t mobile);
Bytes GlobalLight(uint8_t level);
// 0x4E: one mobile's own light level.
Bytes PersonalLight(uint32_t serial, uint8_t level);
Bytes GameTime(uint8_t hour, uint8_t minute, uint8_t second);
Bytes LoginComplete();
Bytes FeatureFlags(uint16_t flags);
Bytes VersionRequest(uint32_t value);
Bytes TipPacket(uint8_t kind, uint32_t number, std::string_view text);
Bytes PingReply(uint8_t value);

// The world around the player.
struct ContainedItem {
    uint32_t serial;
    uint16_t graphic;
    uint16_t amount;
    int x, y;
    uint32_t container;
    uint16_t hue;
};
// Status values of a mobile; the extended part (0x11) is sent for the player only.
struct MobileStatusValues {
    uint16_t hits = 0, maxHits = 0, mana = 0, maxMana = 0, stamina = 0, maxStamina = 0;
    bool extended = false;
    bool female = false;
    bool renamable = false;
    uint16_t strength = 0, dexterity = 0, intelligence = 0;
    uint32_t gold = 0;
};
Bytes ObjectInfo(const ScenarioGroundItem& item);
Bytes DeleteObject(uint32_t serial);
Bytes ContainerContents(const std::vector<ContainedItem>& items);
Bytes MobileIncoming(const ScenarioMobile& m, const WalkPoint& at);
Bytes MobileMoving(const ScenarioMobile& m, const WalkPoint& at);
Bytes MobileStatus(uint32_t serial, std::string_view name, const MobileStatusValues& v);
// 0xA1 hits, 0xA2 mana, 0xA3 stamina.
Bytes StatValue(uint8_t id, uint32_t serial, uint16_t maximum, uint16_t current);
// War mode (0x72): the mode, then the three bytes the client echoes in its requests.
Bytes WarModeEcho(uint8_t war);
Bytes SeasonChange(uint8_t season);
// The full skill list (0x3A type 0) of a character's three skills.
// The character's skills as a full list (0x3A type 0); `locks` (by 0-based skill number) gives
// the lock of a listed skill and adds a locked skill the character has not chosen at 0.
Bytes SkillList(const Character& c, const std::map<int, uint8_t>& locks = {});

// Walking.
Bytes WalkKeys(const uint32_t (&keys)[5]);  // 0xBF sub-command 1
Bytes AddWalkKey(uint32_t key);             // 0xBF sub-command 2
Bytes WalkAck(uint8_t sequence, uint8_t notoriety);
Bytes WalkReject(uint8_t sequence, int x, int y, uint8_t direction, int z);
Bytes PlayerUpdate(uint32_t serial, uint16_t body, uint16_t hue, uint8_t flags, int x, int y, uint8_t direction, int z);
Bytes ForcedStep(uint8_t direction);  // 0x97
// Target request (0x6C): bytes 1-6, the rest zero.
Bytes TargetRequest(uint8_t type, uint32_t cursor, uint8_t flags);

// Items and clicks.
Bytes PickUpRefused(uint8_t reason);  // 0x27
Bytes AddToContainer(const ContainedItem& item);  // 0x25
Bytes OpenContainer(uint32_t serial, uint16_t gump);  // 0x24
Bytes DropApproved();  // 0x29
// 0x6F action 0: the partner, the two trade containers (the player's first), the name.
Bytes SecureTradeOffer(uint32_t partner, uint32_t mine, uint32_t theirs, std::string_view name);
Bytes OpenPaperdoll(uint32_t serial, std::string_view title, uint8_t flags);  // 0x88
// A label over an object (0x1C, type 6): serial, graphic, hue, font, name, text.
Bytes ObjectLabel(uint32_t serial, uint16_t graphic, std::string_view name, std::string_view text);
Bytes HelpText(uint32_t serial, std::string_view text);  // 0xB7, 16-bit characters

// Speech and prompts.
struct SpeechLine {
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint8_t type = 0;
    uint16_t hue = 0, font = 0;
    std::string name;      // cut to 29 bytes
    std::string text;      // UTF-8
    std::string language = "enu";
};
// 0x1C: the text as 8-bit bytes, zero-terminated.
Bytes SpeechPacket(const SpeechLine& s);
// 0xAE: the language, then the text in big-endian UTF-16, zero-terminated.
Bytes UnicodeSpeechPacket(const SpeechLine& s);
// 0x9A: serial, prompt id, type, zero-terminated text.
Bytes PromptPacket(uint32_t serial, uint32_t id, uint32_t type, std::string_view text);
// 0xC2: serial, prompt id, type, language, little-endian UTF-16 text with a zero unit.
Bytes UnicodePromptPacket(uint32_t serial, uint32_t id, uint32_t type, std::string_view language,
                          std::string_view text);
// 0x3A type 255: one skill's value, base value (tenths) and lock; the number is 0-based.
Bytes SkillUpdate(uint16_t skill, uint16_t value, uint16_t base, uint8_t lock);

// 0xB0: a server dialog: serial, dialog id, x, y, the layout (8-bit, with its length), the
// texts (each: its length in characters, then big-endian UTF-16).
Bytes DialogPacket(uint32_t serial, uint32_t id, int32_t x, int32_t y, std::string_view layout,
                   const std::vector<std::string>& texts);
// 0xBF sub-command 4: the server closes the dialog with this id as if the button were pressed.
Bytes CloseDialogPacket(uint32_t id, uint32_t button);

}  // namespace shard

// Builders of the packets the shard sends, one function per packet.
#pragma once

#include "Accounts.h"
#include "PacketWriter.h"
#include "ShardWorld.h"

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
Bytes LoginConfirm(const Character& c);
Bytes WornItemPacket(const WornItem& item, uint32_t mobile);
Bytes GlobalLight(uint8_t level);
Bytes GameTime(uint8_t hour, uint8_t minute, uint8_t second);
Bytes LoginComplete();
Bytes FeatureFlags(uint16_t flags);
Bytes VersionRequest(uint32_t value);
Bytes TipPacket(uint8_t kind, uint32_t number, std::string_view text);
Bytes PingReply(uint8_t value);

}  // namespace shard

// The login server's requests: account login, server selection, the hardware report,
// and the game server login that the relay leads to.
#include "Accounts.h"
#include "PasswordHash.h"
#include "ServerPackets.h"
#include "Shard.h"
#include "ShardLog.h"
#include "ShardWorld.h"

#include <openssl/rand.h>

namespace shard {

namespace {

// Width of the name and password fields in 0x80 and 0x91, read with GetText.
constexpr size_t kTextField = 30;

// A hash that no password matches, checked when the account does not exist so that an
// unknown name takes as long to refuse as a wrong password.
const std::string& DecoyHash() {
    // Computed once on the first call and kept for the life of the process.
    static const std::string hash = HashPassword("decoy password", kDefaultHashIterations);
    return hash;
}

}  // namespace

// The stage lists decide where each request is accepted: 0xA4 in three login stages, 0x91 in
// AwaitGameLogin or Relayed, and 0x01 and 0x73 in every stage named in all.
void Shard::RegisterLoginHandlers() {
    AddRoute(0x80, &Shard::OnAccountLogin, {Stage::AwaitAccountLogin});
    AddRoute(0xA0, &Shard::OnSelectServer, {Stage::ServerList});
    AddRoute(0xA4, &Shard::OnSystemInfo, {Stage::AwaitAccountLogin, Stage::ServerList, Stage::Relayed});
    AddRoute(0x91, &Shard::OnGameLogin, {Stage::AwaitGameLogin, Stage::Relayed});
    auto all = {Stage::AwaitAccountLogin, Stage::ServerList, Stage::Relayed, Stage::AwaitGameLogin,
                Stage::CharacterList, Stage::InWorld};
    AddRoute(0x01, &Shard::OnDisconnectNotice, all);
    AddRoute(0x73, &Shard::OnPing, all);
}

bool Shard::OnAccountLogin(Connection& c, PacketReader& r) {
    std::string name = r.GetText(kTextField);
    std::string password = r.GetText(kTextField);
    uint8_t nextKey = r.Get8();
    if (r.Failed()) return false;
    Account* account = accounts_.Find(name);
    // The hash is checked even when the account is missing, so a bad name and a bad password take
    // one path and send the same kDeniedBadPassword.
    bool passwordOk = VerifyPassword(password, account ? account->passwordHash : DecoyHash());
    if (!account || !passwordOk) {
        log_.Line("conn %u: login of '%s' refused: bad account name or password", c.Id(), name.c_str());
        c.Send(LoginDenied(kDeniedBadPassword), log_);
        return true;
    }
    // The checks run in order: credentials, then blocked, then in use. Each refusal leaves the
    // stage unchanged.
    if (account->blocked) {
        log_.Line("conn %u: login of '%s' refused: account blocked", c.Id(), account->name.c_str());
        c.Send(LoginDenied(kDeniedBlocked), log_);
        return true;
    }
    if (AccountInUse(account->name, &c, true)) {
        log_.Line("conn %u: login of '%s' refused: account in use", c.Id(), account->name.c_str());
        c.Send(LoginDenied(kDeniedInUse), log_);
        return true;
    }
    // Only a login that passes all three checks records the account and moves to ServerList, the
    // only stage in which 0xA0 is routed.
    c.account = account->name;
    c.stage = Stage::ServerList;
    uint8_t newKey = 0;
    // newKey is a random byte sent in the server list; the client's nextKey is only logged.
    RAND_bytes(&newKey, 1);
    log_.Line("conn %u: account '%s' logged in (next login key %u, new %u)", c.Id(), c.account.c_str(), nextKey,
              newKey);
    c.Send(ServerListPacket(newKey, RelayAddress()), log_);
    return true;
}

bool Shard::OnSelectServer(Connection& c, PacketReader& r) {
    uint16_t index = r.Get16();
    if (r.Failed()) return false;
    const ShardEntry* entry = FindShard(index);
    if (!entry) {
        c.Send(LoginDenied(kDeniedCommunication), log_);
        // An unknown index is answered with a denial, and the handler then returns Refuse's
        // result.
        return Refuse(c, ("server " + std::to_string(index) + " is not in the list").c_str());
    }
    if (entry->full) {
        log_.Line("conn %u: '%s' chose %s, which is full", c.Id(), c.account.c_str(), entry->name);
        // A full shard gets a relay to address 0, port 0, key 0, and the connection stays in
        // ServerList, where 0xA0 is still accepted.
        c.Send(RelayPacket(0, 0, 0), log_);
        return true;
    }
    uint32_t key = keys_.Issue(c.account, index, Now());
    // Issue gives 0 when it cannot make a key.
    if (key == 0) {
        c.Send(LoginDenied(kDeniedCommunication), log_);
        return Refuse(c, "no relay key could be made");
    }
    // A configured relayPort overrides the port the game listener actually holds.
    uint16_t port = settings_.relayPort ? settings_.relayPort : game_.Port();
    log_.Line("conn %u: '%s' relayed to %s (%s:%u)", c.Id(), c.account.c_str(), entry->name,
              FormatAddress(RelayAddress()).c_str(), port);
    c.Send(RelayPacket(RelayAddress(), port, key), log_);
    // The stage moves only after the relay packet is queued; Relayed accepts 0xA4 and 0x91, so the
    // game login may also come on this same connection.
    c.stage = Stage::Relayed;
    return true;
}

bool Shard::OnSystemInfo(Connection& c, PacketReader& r) {
    uint8_t processor = r.Get8();
    uint16_t clock = r.Get16();
    uint8_t count = r.Get8();
    if (r.Failed()) return false;
    log_.Line("conn %u: hardware report: processor kind %u, %u MHz, %u processors", c.Id(), processor, clock, count);
    return true;
}

bool Shard::OnGameLogin(Connection& c, PacketReader& r) {
    // The client decodes everything after its 0x91 as the compressed stream, refusals too.
    c.SetCompressed();
    uint32_t key = r.Get32();
    std::string name = r.GetText(kTextField);
    std::string password = r.GetText(kTextField);
    if (r.Failed()) return false;
    int shardIndex = 0;
    // Redeem gets the key, the name and the current time; the shard index it fills is logged once
    // the login is accepted.
    KeyCheck check = keys_.Redeem(key, name, Now(), &shardIndex);
    if (check != KeyCheck::Accepted) {
        c.Send(LoginDenied(kDeniedBadCredentials), log_);
        return Refuse(c, ("game login of '" + name + "' refused: " + KeyCheckText(check)).c_str());
    }
    // On a new connection the seed is the key the relay gave; in the own-address case the
    // login connection carries on and its seed was sent long before.
    if (c.Kind() == ConnectionKind::Game && c.seed != key) {
        c.Send(LoginDenied(kDeniedBadCredentials), log_);
        return Refuse(c, "game login refused: the seed is not the relay key");
    }
    Account* account = accounts_.Find(name);
    // Unlike 0x80, a missing account skips the hash and is refused at once.
    if (!account || !VerifyPassword(password, account->passwordHash)) {
        c.Send(LoginDenied(kDeniedBadPassword), log_);
        return Refuse(c, ("game login of '" + name + "' refused: bad password").c_str());
    }
    if (account->blocked) {
        c.Send(LoginDenied(kDeniedBlocked), log_);
        return Refuse(c, ("game login of '" + name + "' refused: account blocked").c_str());
    }
    if (AccountInUse(account->name, &c, false)) {
        c.Send(LoginDenied(kDeniedInUse), log_);
        return Refuse(c, ("game login of '" + name + "' refused: account in use").c_str());
    }
    c.account = account->name;
    c.stage = Stage::CharacterList;
    log_.Line("conn %u: game login of '%s' on shard %d accepted", c.Id(), c.account.c_str(), shardIndex);
    // Feature flags of 0 go out before the account's character list.
    c.Send(FeatureFlags(0), log_);
    c.Send(CharacterListPacket(*account), log_);
    return true;
}

bool Shard::OnDisconnectNotice(Connection& c, PacketReader& r) {
    r.Get32();
    if (r.Failed()) return false;
    // The four-byte field is read and dropped; a complete notice returns whatever Refuse returns.
    return Refuse(c, "the client said goodbye");
}

bool Shard::OnPing(Connection& c, PacketReader& r) {
    uint8_t value = r.Get8();
    if (r.Failed()) return false;
    // The ping byte is echoed back unchanged.
    c.Send(PingReply(value), log_);
    return true;
}

}  // namespace shard

// The relay key table.
#include "RelayKeys.h"

#include "Accounts.h"

#include <openssl/rand.h>

#include <algorithm>

namespace shard {

const char* KeyCheckText(KeyCheck check) {
    switch (check) {
    case KeyCheck::Accepted: return "accepted";
    case KeyCheck::Unknown: return "unknown key";
    case KeyCheck::AlreadyUsed: return "key already used";
    case KeyCheck::Expired: return "key expired";
    case KeyCheck::WrongAccount: return "key issued to another account";
    }
    return "?";
}

uint32_t RelayKeys::Issue(std::string_view account, int shardIndex, uint64_t nowMs) {
    Expire(nowMs);
    for (int attempt = 0; attempt < 8; ++attempt) {
        uint32_t key = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&key), sizeof key) != 1) return 0;
        bool clash = std::any_of(keys_.begin(), keys_.end(), [&](const Entry& e) { return e.key == key; });
        if (key == 0 || clash) continue;
        keys_.push_back({key, std::string(account), shardIndex, nowMs, false});
        return key;
    }
    return 0;
}

KeyCheck RelayKeys::Redeem(uint32_t key, std::string_view account, uint64_t nowMs, int* shardIndex) {
    for (Entry& e : keys_) {
        if (e.key != key) continue;
        if (nowMs - e.issuedMs >= lifetimeMs_) return KeyCheck::Expired;
        if (e.used) return KeyCheck::AlreadyUsed;
        // A key is used up by any presentation, so it cannot be tried against other accounts.
        e.used = true;
        if (!EqualsIgnoreCase(e.account, account)) return KeyCheck::WrongAccount;
        if (shardIndex) *shardIndex = e.shardIndex;
        return KeyCheck::Accepted;
    }
    return KeyCheck::Unknown;
}

void RelayKeys::Expire(uint64_t nowMs) {
    // Keys are kept one lifetime past their end so a late replay still reads "expired".
    keys_.erase(std::remove_if(keys_.begin(), keys_.end(),
                               [&](const Entry& e) { return nowMs - e.issuedMs >= 2 * lifetimeMs_; }),
                keys_.end());
}

}  // namespace shard

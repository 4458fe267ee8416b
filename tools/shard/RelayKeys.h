// One-time keys that carry a login from the login server to the game server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shard {

enum class KeyCheck { Accepted, Unknown, AlreadyUsed, Expired, WrongAccount };
const char* KeyCheckText(KeyCheck check);

class RelayKeys {
public:
    explicit RelayKeys(uint64_t lifetimeMs = 30000) : lifetimeMs_(lifetimeMs) {}

    // A fresh non-zero random key bound to the account and the shard; 0 when the random
    // source fails.
    uint32_t Issue(std::string_view account, int shardIndex, uint64_t nowMs);
    // Checks a key presented with a game login and, when it is accepted, uses it up.
    // A used key stays known (as used) until it would have expired, so a replay is told
    // apart from a key that never existed.
    KeyCheck Redeem(uint32_t key, std::string_view account, uint64_t nowMs, int* shardIndex = nullptr);
    // Forgets keys past their lifetime.
    void Expire(uint64_t nowMs);
    size_t Size() const { return keys_.size(); }

private:
    struct Entry {
        uint32_t key;
        std::string account;
        int shardIndex;
        uint64_t issuedMs;
        bool used;
    };
    uint64_t lifetimeMs_;
    std::vector<Entry> keys_;
};

}  // namespace shard

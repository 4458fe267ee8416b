// Salted PBKDF2-HMAC-SHA256 password hashes in the form "pbkdf2-sha256$ITER$SALT$HASH".
#pragma once

#include <string>
#include <string_view>

namespace shard {

constexpr int kDefaultHashIterations = 100000;

// A new hash of password with a fresh random salt; empty when the random source fails.
std::string HashPassword(std::string_view password, int iterations = kDefaultHashIterations);
// Whether password matches stored; a malformed stored form matches nothing. The digests
// are compared in constant time.
bool VerifyPassword(std::string_view password, std::string_view stored);
bool IsWellFormedHash(std::string_view stored);

}  // namespace shard

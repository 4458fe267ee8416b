// Password hashing with OpenSSL's PBKDF2 and a constant-time digest comparison.
#include "PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <vector>

namespace shard {

namespace {

// Every stored hash must start with this tag in its first '$'-separated field: HashPassword writes
// it, and Parse rejects any other tag.
constexpr std::string_view kScheme = "pbkdf2-sha256";
// A new hash gets a 16-byte salt. The digest is always 32 bytes, the length Derive asks of
// SHA-256, and Parse accepts no other digest length.
constexpr size_t kSaltBytes = 16, kDigestBytes = 32;
// Bounds on a stored iteration count, so a damaged file cannot stall the loop for minutes.
constexpr long kMinIterations = 1, kMaxIterations = 5000000;

// Holds the decoded fields of a stored hash. Parse fills it, and callers read it only after Parse
// returns true.
struct ParsedHash {
    long iterations = 0;
    std::vector<uint8_t> salt, digest;
};

// Writes two lowercase digits per byte, high nibble first, so 0xA7 becomes "a7" and the result is
// 2 * n characters long.
std::string Hex(const uint8_t* p, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

// Accepts digits of either case. An odd length fails before any output. out is cleared first, and
// a bad digit returns false with out only partly filled.
bool Unhex(std::string_view s, std::vector<uint8_t>& out) {
    if (s.size() % 2 != 0) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    out.clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = nibble(s[i]), lo = nibble(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

// Splits on every '$' and keeps empty pieces, so a trailing '$' adds a fifth, empty part and the
// form is rejected. An empty string yields one part, so an empty result of HashPassword never
// verifies.
bool Parse(std::string_view stored, ParsedHash& out) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t end = stored.find('$', start);
        parts.push_back(stored.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    // Seven digits at most keeps the value below 10,000,000, so the loop cannot overflow before
    // the range check. No sign is accepted.
    if (parts[1].empty() || parts[1].size() > 7) return false;
    long iterations = 0;
    for (char c : parts[1]) {
        if (c < '0' || c > '9') return false;
        iterations = iterations * 10 + (c - '0');
    }
    if (iterations < kMinIterations || iterations > kMaxIterations) return false;
    out.iterations = iterations;
    // The salt may hold 8 to 64 bytes (16 to 128 hex digits), so stored salts need not have the 16
    // bytes HashPassword writes.
    if (!Unhex(parts[2], out.salt) || out.salt.size() < 8 || out.salt.size() > 64) return false;
    return Unhex(parts[3], out.digest) && out.digest.size() == kDigestBytes;
}

// The sizes and the count are cast to int for OpenSSL. Both callers bound the count by
// kMaxIterations first. Success means OpenSSL returned exactly 1.
bool Derive(std::string_view password, const std::vector<uint8_t>& salt, long iterations, uint8_t* digest) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                             static_cast<int>(kDigestBytes), digest) == 1;
}

}  // namespace

std::string HashPassword(std::string_view password, int iterations) {
    if (iterations < kMinIterations || iterations > kMaxIterations) return {};
    std::vector<uint8_t> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return {};
    uint8_t digest[kDigestBytes];
    if (!Derive(password, salt, iterations, digest)) return {};
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + Hex(salt.data(), salt.size()) +
           "$" + Hex(digest, kDigestBytes);
}

// Re-derives the digest with the stored salt and count. Parse has already checked that the stored
// digest is exactly kDigestBytes long, so the comparison stays inside it.
bool VerifyPassword(std::string_view password, std::string_view stored) {
    ParsedHash parsed;
    if (!Parse(stored, parsed)) return false;
    uint8_t digest[kDigestBytes];
    if (!Derive(password, parsed.salt, parsed.iterations, digest)) return false;
    return CRYPTO_memcmp(digest, parsed.digest.data(), kDigestBytes) == 0;
}

// Runs the same checks as the first step of VerifyPassword but derives nothing, so it costs no
// PBKDF2 rounds.
bool IsWellFormedHash(std::string_view stored) {
    ParsedHash parsed;
    return Parse(stored, parsed);
}

}  // namespace shard

// Password protection with OpenSSL's AES-256-GCM and a per-user key file.
#include "core/SecretStore.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/ZNReport.h"
#include "platform/FileSystem.h"
#include "platform/Settings.h"

namespace SecretStore {
namespace {

// A 32-byte key for AES-256, a 12-byte nonce and a 16-byte tag. A stored value decodes to nonce,
// then ciphertext, then tag, so its minimum decoded size is 28 bytes.
constexpr size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;
using Key = std::array<unsigned char, kKeySize>;

// The cached key is tagged with the folder it came from. loadKey rereads the key whenever
// KeyFolder changes, and SetKeyFolder also drops the cache.
std::string folderOverride;
std::string cachedFolder;
std::optional<Key> cachedKey;

// The key file is read only as a regular file of exactly the key's size, never through a
// symbolic link. A file that cannot be opened at all is not reported here: the caller
// reports what that means for it.
bool readKey(const std::string& path, Key& key) {
    std::vector<uint8_t> bytes;
    platform::FileResult result = platform::ReadFile(path, kKeySize, bytes);
    if (result == platform::FileResult::CannotOpen) return false;
    // A read failure other than CannotOpen, or a file of any size but 32 bytes, counts as damaged
    // and is reported. The caller then gives up rather than making a new key.
    if (result != platform::FileResult::Ok || bytes.size() != kKeySize) {
        ZNReport::error("SecretStore::key: key file '%s' is not a key.\n", path.c_str());
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return true;
}

// The key of this user, created on first use. A key file that exists but is damaged is
// left alone: replacing it would make every stored password unreadable for good.
std::optional<Key> loadKey() {
    std::string folder = KeyFolder();
    if (cachedKey && cachedFolder == folder) return cachedKey;
    if (folder.empty()) {
        ZNReport::error("SecretStore::key: no config folder for the key file.\n");
        return std::nullopt;
    }
    std::string path = folder + "/secret.key";
    Key key;
    // An existing key file is only ever read here; every failure on it returns no key and never
    // overwrites it.
    if (platform::PathExists(path)) {
        if (!readKey(path, key)) return std::nullopt;
    } else {
        if (RAND_bytes(key.data(), int(kKeySize)) != 1) {
            ZNReport::error("SecretStore::key: no random bytes for a key.\n");
            return std::nullopt;
        }
        std::string_view bytes(reinterpret_cast<const char*>(key.data()), kKeySize);
        // Creation fails with Exists instead of replacing the file. When two clients start at
        // once, the loser reads the winner's key, and both end up protecting with the same key.
        platform::FileResult made = platform::CreateNewFile(path, bytes, true);
        if (made == platform::FileResult::Exists) {
            // Another process made it first: use that one.
            if (!readKey(path, key)) {
                ZNReport::error("SecretStore::key: cannot create key file '%s'.\n", path.c_str());
                return std::nullopt;
            }
        } else if (made == platform::FileResult::CannotOpen) {
            ZNReport::error("SecretStore::key: cannot create key file '%s'.\n", path.c_str());
            return std::nullopt;
        } else if (made != platform::FileResult::Ok) {
            ZNReport::error("SecretStore::key: cannot write key file '%s'.\n", path.c_str());
            return std::nullopt;
        }
    }
    // The key is cached only on success, so a failed attempt is retried in full on the next
    // Protect or Unprotect.
    cachedFolder = folder;
    cachedKey = key;
    return key;
}

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

std::string base64Encode(const std::vector<unsigned char>& bytes) {
    // Four characters per three bytes, rounded up, plus one for the terminator that
    // EVP_EncodeBlock writes. For 30 bytes the buffer is 41 characters, n is 40, and the
    // terminator is cut off by the resize.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), int(bytes.size()));
    out.resize(size_t(n));
    return out;
}

bool base64Decode(const std::string& text, std::vector<unsigned char>& bytes) {
    // Protect always writes padded base64, so a valid value has a length that is a multiple of 4.
    if (text.empty() || text.size() % 4 != 0) return false;
    bytes.assign(text.size() / 4 * 3, 0);
    int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0) return false;
    // The block decoder counts the padding as zero bytes.
    size_t padding = text.back() == '=' ? (text[text.size() - 2] == '=' ? 2 : 1) : 0;
    // For 28 bytes, the encoding is 40 characters ending in "==". DecodeBlock returns 30, and
    // subtracting the padding of 2 gives back 28.
    bytes.resize(size_t(n) - padding);
    return true;
}

}  // namespace

void SetKeyFolder(const std::string& folder) {
    folderOverride = folder;
    cachedKey.reset();
}

std::string KeyFolder() { return folderOverride.empty() ? platform::ConfigFolder() : folderOverride; }

// rfind with position 0 matches only at the start, so this is a starts-with test.
bool IsProtected(const std::string& stored) { return stored.rfind(kPrefix, 0) == 0; }

std::string Protect(const std::string& plain) {
    // An empty password stays empty, and Unprotect maps an empty stored value back to an empty
    // password.
    if (plain.empty()) return {};
    auto key = loadKey();
    if (!key) {
        ZNReport::error("SecretStore::Protect: no key; the password is not stored.\n");
        return {};
    }
    std::vector<unsigned char> out(kNonceSize + plain.size() + kTagSize);
    unsigned char* nonce = out.data();
    unsigned char* cipher = nonce + kNonceSize;
    // GCM ciphertext is as long as the plaintext, so the tag starts right after plain.size() bytes
    // of ciphertext.
    unsigned char* tag = cipher + plain.size();
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0, finalLen = 0;
    // A fresh random nonce is drawn for each call, so protecting the same password twice gives
    // different values. The chain stops at the first failing step.
    bool ok = ctx && RAND_bytes(nonce, int(kNonceSize)) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), cipher, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                                int(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), cipher + len, &finalLen) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kTagSize), tag) == 1;
    if (!ok) {
        ZNReport::error("SecretStore::Protect: encryption failed; the password is not stored.\n");
        return {};
    }
    return kPrefix + base64Encode(out);
}

bool Unprotect(const std::string& stored, std::string& plain, int legacyRotation) {
    plain.clear();
    if (stored.empty()) return true;
    if (!IsProtected(stored)) {
        // Negating the rotation undoes a LegacyRotate(plain, legacyRotation) that produced the
        // stored value.
        plain = LegacyRotate(stored, -legacyRotation);
        return true;
    }
    std::vector<unsigned char> bytes;
    if (!base64Decode(stored.substr(std::char_traits<char>::length(kPrefix)), bytes) ||
        bytes.size() < kNonceSize + kTagSize) {
        ZNReport::warning("SecretStore::Unprotect: damaged protected value.\n");
        return false;
    }
    // The key is fetched only after the value has passed the format checks. When no key file
    // exists, loadKey creates a new key, and the tag check below then fails.
    auto key = loadKey();
    if (!key) return false;
    size_t cipherSize = bytes.size() - kNonceSize - kTagSize;
    unsigned char* nonce = bytes.data();
    unsigned char* cipher = nonce + kNonceSize;
    unsigned char* tag = cipher + cipherSize;
    std::string out(cipherSize, '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0, finalLen = 0;
    // For GCM, DecryptFinal writes no plaintext; it is the step that compares the tag. A wrong key
    // or any altered byte fails here.
    unsigned char scratch[16];
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
              EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len, cipher,
                                int(cipherSize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kTagSize), tag) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), scratch, &finalLen) == 1;
    if (!ok) {
        ZNReport::warning("SecretStore::Unprotect: the value cannot be opened with this user's key.\n");
        return false;
    }
    // The password is assigned only after the tag has been verified, so every failure leaves plain
    // empty, as cleared on entry.
    plain = out;
    return true;
}

std::string LegacyRotate(const std::string& text, int amount) {
    // Folds any amount, negative included, into 0..94. For amount -3, -3 % 95 is -3, plus 95 is
    // 92, and 92 % 95 is 92: a backward rotation by 3. Rotating '~' (126) by 1 gives 32 + (94 + 1)
    // % 95 = 32, a space.
    int shift = ((amount % 95) + 95) % 95;
    std::string out = text;
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 32 && u <= 126) c = char(32 + (u - 32 + shift) % 95);
    }
    return out;
}

}  // namespace SecretStore

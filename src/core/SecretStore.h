// Protection of the passwords kept in the configuration files: AES-256-GCM under a random
// per-user key in a 0600 file of the user's config folder. A stored value is "enc1:"
// followed by the base64 of nonce, ciphertext and tag. Values without that prefix are the
// legacy form (printable characters rotated within 32..126), read for migration only.
#pragma once
#include <string>

namespace SecretStore {

constexpr const char* kPrefix = "enc1:";

// The protected form of a password; empty for an empty password, and empty (with an error
// report) when no key can be had: a password is never stored in the clear.
std::string Protect(const std::string& plain);
// The password of a stored value, in either form (a legacy value is rotated back by
// legacyRotation). False (and an empty result) when a protected value cannot be opened
// with this user's key.
bool Unprotect(const std::string& stored, std::string& plain, int legacyRotation);
bool IsProtected(const std::string& stored);

// Rotates each character of 32..126 by amount places within those 95 characters (a
// negative amount rotates backward); other characters are kept.
std::string LegacyRotate(const std::string& text, int amount);

// The folder of the key file "secret.key"; the user's config folder unless set (tests).
void SetKeyFolder(const std::string& folder);
std::string KeyFolder();

}  // namespace SecretStore

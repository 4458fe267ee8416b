// Accounts and their characters, kept in a text file that every change rewrites.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <deque>

namespace shard {

class ShardLog;

constexpr int kCharacterSlots = 5;
constexpr size_t kMaxNameLength = 29;  // 30-byte wire fields keep a terminating zero

struct SkillChoice {
    uint8_t skill = 0;
    uint8_t value = 0;
};

// What a character is made of: the create request's choices, where it stands and the
// serial it has in the world. Hues are the real hues (the request carries hue + 1).
struct Character {
    std::string name;
    uint32_t serial = 0;
    bool female = false;
    uint8_t strength = 0, dexterity = 0, intelligence = 0;
    std::array<SkillChoice, 3> skills{};
    uint16_t skinHue = 0, hairStyle = 0, hairHue = 0, beardStyle = 0, beardHue = 0;
    uint16_t shirtHue = 0, pantsHue = 0;
    uint8_t city = 0;
    int x = 0, y = 0, z = 0;
};

struct Account {
    std::string name;
    std::string passwordHash;
    bool blocked = false;
    std::array<std::optional<Character>, kCharacterSlots> slots;
};

class AccountStore {
public:
    // Reads path; a missing file is an empty store. Bad lines are logged and skipped.
    // False only when the file exists but cannot be read.
    bool Load(const std::string& path, ShardLog& log);
    // Writes the whole store to a temporary file beside path and renames it over path.
    bool Save(std::string& error) const;
    void SetPath(const std::string& path) { path_ = path; }
    const std::string& Path() const { return path_; }

    // Lookup ignores ASCII case.
    Account* Find(std::string_view name);
    // Adds an account or replaces the password of an existing one (its characters stay).
    bool SetAccount(std::string_view name, std::string_view password, int iterations, std::string& error);
    Account* Add(Account account);

    // Whether any account holds a character of this name (ignoring ASCII case).
    bool CharacterNameTaken(std::string_view name) const;
    uint32_t NextCharacterSerial() const;
    size_t Size() const { return accounts_.size(); }

private:
    std::string path_;
    std::deque<Account> accounts_;  // a deque: Account pointers stay valid across Add
};

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// An account name: 1..29 printable ASCII characters without spaces.
bool IsValidAccountName(std::string_view name);

}  // namespace shard

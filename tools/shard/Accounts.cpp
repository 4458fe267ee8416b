// The account file: "account NAME HASH [blocked]" lines, each followed by the
// "character SLOT ... NAME" lines of that account's characters.
#include "Accounts.h"

#include "PasswordHash.h"
#include "ShardLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace shard {

namespace {

// Lowers ASCII letters only and leaves every other byte unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Reads one unsigned decimal token in [0, max]; false on anything else.
bool ReadNumber(std::istringstream& in, long max, long& out) {
    // A token over 10 characters, or one containing any non-digit (a sign included), fails and
    // leaves out unchanged.
    std::string token;
    if (!(in >> token) || token.empty() || token.size() > 10) return false;
    long v = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > max) return false;
    out = v;
    return true;
}

// Accepts one optional leading minus. The magnitude is read against the larger of max and -min,
// then the signed value is range-checked. For -128..127, "-128" passes, "128" and "-129" fail, and
// a lone "-" fails because nothing follows it.
bool ReadSigned(std::istringstream& in, long min, long max, long& out) {
    std::string token;
    if (!(in >> token) || token.empty() || token.size() > 10) return false;
    bool negative = token[0] == '-';
    std::istringstream rest(negative ? token.substr(1) : token);
    long v = 0;
    if (!ReadNumber(rest, max > -min ? max : -min, v)) return false;
    v = negative ? -v : v;
    if (v < min || v > max) return false;
    out = v;
    return true;
}

// Reads 22 unsigned fields in Save's order (slot, serial, female 0/1, three stats, three
// skill/value pairs, seven looks, city, x, y), then a signed z, then the rest of the line as the
// name.
bool ParseCharacter(std::istringstream& in, int& slot, Character& c) {
    long v[24];
    static const long kMax[23] = {kCharacterSlots - 1, 0x03FFFFFF, 1, 255, 255, 255, 255, 255, 255, 255, 255,
                                  255, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 255, 0xFFFF, 0xFFFF};
    for (int i = 0; i < 22; ++i)
        if (!ReadNumber(in, kMax[i], v[i])) return false;
    if (!ReadSigned(in, -128, 127, v[22])) return false;
    // Serial 0 is refused.
    if (v[1] == 0) return false;
    std::string name;
    // The name is everything after the z value, so it may contain spaces. It must be 1 to
    // kMaxNameLength characters long.
    std::getline(in >> std::ws, name);
    if (name.empty() || name.size() > kMaxNameLength) return false;
    // Nothing is stored until every field has passed, so on failure slot and c are left unchanged.
    slot = static_cast<int>(v[0]);
    c.serial = static_cast<uint32_t>(v[1]);
    c.female = v[2] != 0;
    c.strength = static_cast<uint8_t>(v[3]);
    c.dexterity = static_cast<uint8_t>(v[4]);
    c.intelligence = static_cast<uint8_t>(v[5]);
    for (int k = 0; k < 3; ++k) {
        c.skills[k].skill = static_cast<uint8_t>(v[6 + 2 * k]);
        c.skills[k].value = static_cast<uint8_t>(v[7 + 2 * k]);
    }
    c.skinHue = static_cast<uint16_t>(v[12]);
    c.hairStyle = static_cast<uint16_t>(v[13]);
    c.hairHue = static_cast<uint16_t>(v[14]);
    c.beardStyle = static_cast<uint16_t>(v[15]);
    c.beardHue = static_cast<uint16_t>(v[16]);
    c.shirtHue = static_cast<uint16_t>(v[17]);
    c.pantsHue = static_cast<uint16_t>(v[18]);
    c.city = static_cast<uint8_t>(v[19]);
    c.x = static_cast<int>(v[20]);
    c.y = static_cast<int>(v[21]);
    c.z = static_cast<int>(v[22]);
    c.name = name;
    return true;
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Allows only bytes 0x21 to 0x7E, so spaces, control characters and non-ASCII bytes are refused.
bool IsValidAccountName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    for (char c : name)
        if (c <= ' ' || c > '~') return false;
    return true;
}

// Load replaces the path and all accounts held. A missing file counts as success with no accounts,
// while any other open failure returns false.
bool AccountStore::Load(const std::string& path, ShardLog& log) {
    path_ = path;
    accounts_.clear();
    std::ifstream file(path);
    if (!file) {
        if (errno == ENOENT) {
            log.Line("AccountStore::Load: no account file %s, starting with no accounts", path.c_str());
            return true;
        }
        log.Line("AccountStore::Load: cannot read %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    std::string line;
    int number = 0;
    Account* current = nullptr;
    // The line number counts every line, comments and blank lines included, so the log matches the
    // file.
    while (std::getline(file, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "account") {
            Account a;
            std::string flag;
            in >> a.name >> a.passwordHash >> flag;
            // A refused account line, including a name already present in another letter case,
            // also clears current. Its character lines are then skipped instead of being attached
            // to the previous account.
            if (!IsValidAccountName(a.name) || !IsWellFormedHash(a.passwordHash) ||
                (!flag.empty() && flag != "blocked") || Find(a.name)) {
                log.Line("AccountStore::Load: %s line %d: bad account line, skipped", path.c_str(), number);
                current = nullptr;
                continue;
            }
            a.blocked = flag == "blocked";
            current = Add(std::move(a));
        } else if (kind == "character") {
            int slot = 0;
            Character c;
            // A character needs an accepted account before it, a free slot and a name not used by
            // any character in any account. The slot is indexed only after ParseCharacter has
            // bounded it to kCharacterSlots - 1.
            if (!current || !ParseCharacter(in, slot, c) || current->slots[slot] || CharacterNameTaken(c.name)) {
                log.Line("AccountStore::Load: %s line %d: bad character line, skipped", path.c_str(), number);
                continue;
            }
            current->slots[slot] = c;
        } else {
            log.Line("AccountStore::Load: %s line %d: unknown line, skipped", path.c_str(), number);
        }
    }
    // Skipped lines do not make the load fail. They are only logged.
    log.Line("AccountStore::Load: %zu accounts from %s", accounts_.size(), path.c_str());
    return true;
}

// Writes filled slots only, in the field order ParseCharacter expects, so the saved file loads
// back to the same store.
bool AccountStore::Save(std::string& error) const {
    std::ostringstream out;
    out << "# zn-shard accounts: account NAME HASH [blocked], then its characters:\n"
           "# character SLOT SERIAL FEMALE STR DEX INT SKILL VALUE SKILL VALUE SKILL VALUE SKIN HAIR "
           "HAIRHUE BEARD BEARDHUE SHIRT PANTS CITY X Y Z NAME\n";
    for (const Account& a : accounts_) {
        out << "account " << a.name << ' ' << a.passwordHash << (a.blocked ? " blocked" : "") << '\n';
        for (int s = 0; s < kCharacterSlots; ++s) {
            if (!a.slots[s]) continue;
            const Character& c = *a.slots[s];
            out << "character " << s << ' ' << c.serial << ' ' << (c.female ? 1 : 0) << ' ' << int(c.strength) << ' '
                << int(c.dexterity) << ' ' << int(c.intelligence);
            for (const SkillChoice& k : c.skills) out << ' ' << int(k.skill) << ' ' << int(k.value);
            out << ' ' << c.skinHue << ' ' << c.hairStyle << ' ' << c.hairHue << ' ' << c.beardStyle << ' '
                << c.beardHue << ' ' << c.shirtHue << ' ' << c.pantsHue << ' ' << int(c.city) << ' ' << c.x << ' '
                << c.y << ' ' << c.z << ' ' << c.name << '\n';
        }
    }
    std::string text = out.str();
    // The text goes to PATH.tmp and is flushed, synced and closed, then renamed over the account
    // file. If any step fails, the temporary file is removed and the old file stays in place.
    std::string temp = path_ + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    // The file holds password hashes: readable by the owner only.
    fchmod(fileno(f), 0600);
    // Each step runs even if an earlier one failed, so the file is always closed. ok records
    // whether any step failed.
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path_.c_str()) != 0) {
        error = "cannot write " + path_ + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// Returns the first account whose name matches, ignoring case.
Account* AccountStore::Find(std::string_view name) {
    for (Account& a : accounts_)
        if (EqualsIgnoreCase(a.name, name)) return &a;
    return nullptr;
}

// For an existing account, only the password hash changes, and its characters and blocked flag are
// kept. Nothing is written to disk here, because Save does that.
bool AccountStore::SetAccount(std::string_view name, std::string_view password, int iterations, std::string& error) {
    if (!IsValidAccountName(name)) {
        error = "an account name is 1 to 29 printable characters without spaces";
        return false;
    }
    // Passwords use the same length bound as names.
    if (password.empty() || password.size() > kMaxNameLength) {
        error = "a password is 1 to 29 characters";
        return false;
    }
    std::string hash = HashPassword(password, iterations);
    if (hash.empty()) {
        error = "password hashing failed";
        return false;
    }
    if (Account* a = Find(name)) {
        a->passwordHash = hash;
        return true;
    }
    Account a;
    a.name = std::string(name);
    a.passwordHash = hash;
    Add(std::move(a));
    return true;
}

Account* AccountStore::Add(Account account) {
    accounts_.push_back(std::move(account));
    return &accounts_.back();
}

bool AccountStore::CharacterNameTaken(std::string_view name) const {
    for (const Account& a : accounts_)
        for (const auto& slot : a.slots)
            if (slot && EqualsIgnoreCase(slot->name, name)) return true;
    return false;
}

// Returns one above the highest serial held in any slot, or 1 when there are none.
uint32_t AccountStore::NextCharacterSerial() const {
    uint32_t highest = 0;
    for (const Account& a : accounts_)
        for (const auto& slot : a.slots)
            if (slot && slot->serial > highest) highest = slot->serial;
    return highest + 1;
}

}  // namespace shard

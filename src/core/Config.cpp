// The directive table, the rules that apply one directive line, and the value parsers.
#include "core/Config.h"
#include "core/ConfigOptions.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/FileManager.h"
#include "core/SecretStore.h"
#include "core/ZNReport.h"
#include "platform/Socket.h"

namespace {

// Records the C++ type of a row's field, so that BoolSetting and IntSetting hand out a pointer
// only when the type matches; None marks rows with no field.
enum class Kind : uint8_t { None, Bool, Int, Text, Address, List, Point };

// The overload is chosen by the type of the Config member's address, so a row's kind always
// matches its field; a member of any other type fails to compile in the table.
constexpr Kind kindOf(bool*) { return Kind::Bool; }
constexpr Kind kindOf(int*) { return Kind::Int; }
constexpr Kind kindOf(std::string*) { return Kind::Text; }
constexpr Kind kindOf(ServerAddress*) { return Kind::Address; }
constexpr Kind kindOf(std::vector<ServerAddress>*) { return Kind::List; }
constexpr Kind kindOf(ScreenPoint*) { return Kind::Point; }

// One row per directive. The meaning of lo and hi depends on the form: a clamp range for Int, an
// accepted range for Slot, and a length limit for Text and Secret. reset restores the member's
// default.
struct DirectiveInfo {
    int number;
    const char* key;
    ConfigForm form;
    Kind kind;
    void* field;
    int lo, hi;
    void (*reset)();
};

// Each entry of ZN_CONFIG_DIRECTIVES becomes a row whose key is the stringized Config member name,
// so a directive's spelling and its field's name are the same.
#define ZN_CONFIG_ROW(number, key, form, type, def, lo, hi) \
    {number, #key, ConfigForm::form, kindOf(&Config::key), &Config::key, lo, hi, [] { Config::key = def; }},
// Bare rows carry no field and no reset, so ResetToDefaults skips them and the typed lookups
// return null for them.
#define ZN_CONFIG_BARE_ROW(number, key, form) {number, #key, ConfigForm::form, Kind::None, nullptr, 0, 0, nullptr},
const DirectiveInfo kDirectives[] = {ZN_CONFIG_DIRECTIVES(ZN_CONFIG_ROW, ZN_CONFIG_BARE_ROW)};
#undef ZN_CONFIG_ROW
#undef ZN_CONFIG_BARE_ROW

// A linear search of the table; the first row with the number wins.
const DirectiveInfo* findByNumber(int number) {
    for (auto& info : kDirectives)
        if (info.number == number) return &info;
    return nullptr;
}

// Directives kept only in the main file: a per-character file never sets them.
constexpr int kMainOnly[] = {Directive::FullScreen,
                             Directive::RememberAcctPW,
                             Directive::GlobalQueue,
                             Directive::AcctPassword,
                             Directive::NextLoginKey,
                             Directive::TranslationServer,
                             Directive::TranslationServerIPAddress,
                             Directive::TranslationServerTranslatorName,
                             Directive::TranslationServerSystranNFWMarker,
                             Directive::TranslationServerSystranTopicalGlossaries,
                             Directive::TranslationServerSystranDocumentType,
                             Directive::NumPassTries,
                             Directive::ClientLogin};

// strcasecmp compares ignoring ASCII case, so "ON", "On" and "on" all match "on".
bool equalsNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

bool isOneOf(const std::string& value, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (equalsNoCase(value, word)) return true;
    return false;
}

// Longest value the reader keeps: text settings without a field size of their own would
// otherwise hold whatever a file gives them.
constexpr size_t kMaxValueLength = 4096;

enum class NumberRead { Ok, Malformed, OutOfRange };

// Decimal: leading and trailing spaces allowed, an optional sign, then digits and nothing
// else. A value outside [lo, hi] is OutOfRange (read without overflow however long it is).
NumberRead readDecimal(const std::string& text, long long lo, long long hi, long long& out) {
    size_t i = 0, end = text.size();
    while (i < end && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    while (end > i && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // An empty string, or a sign with no digits after it, is Malformed.
    if (i == end) return NumberRead::Malformed;
    constexpr long long kCap = 1LL << 62;  // beyond any range asked for; stops growing here
    long long value = 0;
    for (; i < end; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return NumberRead::Malformed;
        if (value < kCap) value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    // The range is checked only after the sign is applied, so "-5" with lo 0 is OutOfRange rather
    // than Malformed.
    if (value < lo || value > hi) return NumberRead::OutOfRange;
    out = value;
    return NumberRead::Ok;
}

// The same parse as readIntValue but with no report; ParseColourValue uses it for negative colour
// values.
bool readInt(const std::string& text, int& out) {
    long long value = 0;
    if (readDecimal(text, INT_MIN, INT_MAX, value) != NumberRead::Ok) return false;
    out = int(value);
    return true;
}

// A number the reader cannot take: the line is reported and skipped, so the setting keeps
// its value.
void reportBadValue(const char* key, const std::string& value, const char* why) {
    // %.64s limits how much of a long bad value is echoed into the report.
    ZNReport::warning("CApp::readConfig: the value '%.64s' of '%s' %s; the line is skipped.\n", value.c_str(), key,
                      why);
}

// Reads an integer directive value, reporting a malformed or out-of-range one.
bool readIntValue(const char* key, const std::string& value, int& out) {
    long long number = 0;
    switch (readDecimal(value, INT_MIN, INT_MAX, number)) {
    case NumberRead::Ok: out = int(number); return true;
    case NumberRead::Malformed: reportBadValue(key, value, "is not a number"); return false;
    case NumberRead::OutOfRange: reportBadValue(key, value, "is out of range"); return false;
    }
    return false;
}

// Only spaces and tabs are removed; other trailing whitespace stays.
std::string trimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// Every form except BoolNotFalse is false for an unknown word. BoolNotFalse is true for any word
// outside its list, so "maybe" gives true. BoolOnlyOn can turn a flag on but never off. BoolOnOff
// keeps the current value for an unknown word.
bool parseBool(ConfigForm form, const std::string& value, bool current) {
    switch (form) {
    case ConfigForm::BoolTrue: return isOneOf(value, {"on", "yes", "true"});
    case ConfigForm::BoolTrue1: return isOneOf(value, {"on", "yes", "true", "1"});
    case ConfigForm::BoolFast: return isOneOf(value, {"on", "yes", "fast"});
    case ConfigForm::BoolNotFalse: return !isOneOf(value, {"no", "off", "false", "0"});
    case ConfigForm::BoolOnlyOn: return current || isOneOf(value, {"on", "yes"});
    case ConfigForm::BoolOnOff:
        if (isOneOf(value, {"on", "yes", "true", "1"})) return true;
        if (isOneOf(value, {"off", "no", "false", "0"})) return false;
        return current;
    default: return isOneOf(value, {"on", "yes"});
    }
}

// A numeric "a.b.c.d,port" value is parsed now; any other value is kept as a host name for
// ResolveAddress to look up. An out-of-range numeric value returns a default ServerAddress, which
// the login-list case drops through its set flag.
ServerAddress addressFrom(const std::string& value) {
    ServerAddress result;
    result.set = true;
    if (IsNumericAddress(value.c_str())) {
        result.numeric = true;
        if (!ParseNumericAddress(value, result.address, result.port)) {
            ZNReport::warning("CApp::readConfig: address '%s' is out of range.\n", value.c_str());
            return {};
        }
    } else {
        result.host = value;
    }
    return result;
}

void applySpecial(const DirectiveInfo& info, const std::string& value) {
    switch (info.number) {
    case Directive::PageFlip:
        // "gdi" turns page flipping off and also turns GDIFullScreen on, unless a GDIFullScreen
        // line was already read; a GDIFullScreen line read later still overrides it.
        if (isOneOf(value, {"on", "yes"})) {
            Config::PageFlip = true;
        } else if (equalsNoCase(value, "gdi")) {
            Config::PageFlip = false;
            if (!Config::GDIFullScreenGiven) Config::GDIFullScreen = true;
        } else {
            Config::PageFlip = false;
        }
        break;
    case Directive::GDIFullScreen:
        Config::GDIFullScreen = parseBool(ConfigForm::Bool, value, false);
        Config::GDIFullScreenGiven = true;
        break;
    // Splits the value at commas and trims each word; the flag is true only if some word is
    // "startup" in any case. For example "foo, Startup " gives true and "foo" gives false. The
    // loop ends when pos passes the end, so a trailing empty word is checked too.
    case Directive::OrderCache: {
        bool startup = false;
        size_t pos = 0;
        while (pos <= value.size()) {
            size_t comma = value.find(',', pos);
            if (comma == std::string::npos) comma = value.size();
            std::string word = value.substr(pos, comma - pos);
            size_t first = word.find_first_not_of(" \t");
            word = first == std::string::npos ? std::string() : trimRight(word.substr(first));
            if (equalsNoCase(word, "startup")) startup = true;
            pos = comma + 1;
        }
        Config::OrderCacheOnStartup = startup;
        break;
    }
    // Words other than "slow" and "fast" leave MouseThread as it was.
    case Directive::Mouse:
        if (equalsNoCase(value, "slow")) Config::MouseThread = false;
        else if (equalsNoCase(value, "fast")) Config::MouseThread = true;
        break;
    // Naming a journal file also turns journal saving on.
    case Directive::JournalSaveFile:
        Config::JournalSaveFile = value;
        Config::SaveJournal = true;
        break;
    // Expects "x,y", for example "120,80". Both halves must parse as integers, or the setting is
    // left unchanged; a success also sets the point's third member to true.
    case Directive::CircleTransPos: {
        size_t comma = value.find(',');
        int x = 0, y = 0;
        if (comma == std::string::npos) reportBadValue(info.key, value, "is not two numbers \"x,y\"");
        else if (readIntValue(info.key, value.substr(0, comma), x) && readIntValue(info.key, value.substr(comma + 1), y))
            Config::CircleTransPos = {x, y, true};
        break;
    }
    case Directive::PopupHelpEnabled:
        Config::PopupHelpEnabled = parseBool(ConfigForm::BoolTrue1, value, false);
        Config::PopupHelpEnabledGiven = true;
        break;
    // This case can only turn translationBridgeOn on; ResetToDefaults is what clears it.
    case Directive::TranslationServer:
        Config::TranslationServer = parseBool(ConfigForm::BoolTrue1, value, false);
        if (Config::TranslationServer) Config::translationBridgeOn = true;
        break;
    case Directive::TranslationServerIPAddress: {
        ServerAddress address;
        address.set = address.numeric = true;
        if (!ParseNumericAddress(value, address.address, address.port)) {
            address.address = 0x7F000001;  // loopback
            address.port = 28888;
        }
        Config::TranslationServerIPAddress = address;
        break;
    }
    // Each such line adds one more search path; lines are never merged.
    case Directive::FileManagerAddSearchPath: FileManager::addSearchPath(value); break;
    default: break;
    }
}

void apply(const DirectiveInfo& info, const std::string& rawValue, bool loginFile) {
    // Text and Secret values keep trailing spaces, which may belong to a name or password; other
    // forms are trimmed. An empty value leaves the setting untouched.
    bool keepSpaces = info.form == ConfigForm::Text || info.form == ConfigForm::Secret;
    std::string value = keepSpaces ? rawValue : trimRight(rawValue);
    if (value.empty()) return;
    // Values are truncated to 4096 characters before any parsing, so a longer number is parsed
    // from its first 4096 characters only.
    if (value.size() > kMaxValueLength) {
        ZNReport::warning("CApp::readConfig: the value of '%s' is %zu characters long; only the first %zu are kept.\n",
                          info.key, value.size(), kMaxValueLength);
        value.resize(kMaxValueLength);
    }
    switch (info.form) {
    case ConfigForm::Ignored: return;
    case ConfigForm::Bool:
    case ConfigForm::BoolTrue:
    case ConfigForm::BoolTrue1:
    case ConfigForm::BoolFast:
    case ConfigForm::BoolNotFalse:
    case ConfigForm::BoolOnlyOn:
    case ConfigForm::BoolOnOff: {
        bool* flag = static_cast<bool*>(info.field);
        *flag = parseBool(info.form, value, *flag);
        return;
    }
    case ConfigForm::Int: {
        int v = 0;
        if (!readIntValue(info.key, value, v)) return;
        // lo and hi both 0 mean no bounds; otherwise the value is clamped, so with lo 0 and hi 100
        // a value of "150" stores 100.
        if (info.lo != 0 || info.hi != 0) v = v < info.lo ? info.lo : v > info.hi ? info.hi : v;
        *static_cast<int*>(info.field) = v;
        return;
    }
    case ConfigForm::Slot: {
        int v = 0;
        // Unlike Int, a Slot value outside [lo, hi] is dropped silently and the setting keeps its
        // value.
        if (readIntValue(info.key, value, v) && v >= info.lo && v <= info.hi) *static_cast<int*>(info.field) = v;
        return;
    }
    case ConfigForm::Byte:
    case ConfigForm::Hue: {
        int v = 0;
        // Byte keeps the low 8 bits (300 becomes 44); Hue stores the number as read.
        if (readIntValue(info.key, value, v)) *static_cast<int*>(info.field) = info.form == ConfigForm::Byte ? v & 0xFF : v;
        return;
    }
    case ConfigForm::Colour: {
        int v = 0;
        if (ParseColourValue(value, v)) *static_cast<int*>(info.field) = v;
        else reportBadValue(info.key, value, "is not a colour (\"#rrggbb\" or a number up to 16777215)");
        return;
    }
    case ConfigForm::Text:
        if (info.number == Directive::PlayerName) {
            // The player name is cut to 31 characters regardless of the row's hi; other Text rows
            // are cut to hi only when hi is positive.
            Config::PlayerName = value.substr(0, 31);
            return;
        }
        *static_cast<std::string*>(info.field) = info.hi > 0 ? value.substr(0, size_t(info.hi)) : value;
        return;
    case ConfigForm::Secret: {
        // With dontRememberPassword set, a stored account password is not read back; the cut to hi
        // bounds the decoded length.
        if (info.number == Directive::AcctPassword && Config::dontRememberPassword) return;
        std::string plain;
        // A value that cannot be opened leaves the password empty: the user types it again.
        SecretStore::Unprotect(value, plain, Config::LegacyPasswordRotation);
        *static_cast<std::string*>(info.field) = plain.substr(0, size_t(info.hi));
        return;
    }
    case ConfigForm::Address: *static_cast<ServerAddress*>(info.field) = addressFrom(value); return;
    case ConfigForm::NumericAddress:
        // A host-name value is ignored here and the previous address stays.
        if (IsNumericAddress(value.c_str())) *static_cast<ServerAddress*>(info.field) = addressFrom(value);
        return;
    case ConfigForm::LoginList: {
        // Login lists are filled only while a login file is read and hold at most kMaxLoginServers
        // entries; the first LoginServer entry makes server 0 the current one.
        if (!loginFile) return;
        auto& list = *static_cast<std::vector<ServerAddress>*>(info.field);
        if (list.size() >= Config::kMaxLoginServers) {
            ZNReport::warning("CApp::readConfig: more than %d '%s' entries; '%s' ignored.\n",
                              int(Config::kMaxLoginServers), info.key, value.c_str());
            return;
        }
        ServerAddress address = addressFrom(value);
        if (!address.set) return;
        list.push_back(address);
        if (info.number == Directive::LoginServer && Config::currentLoginServ < 0) Config::currentLoginServ = 0;
        return;
    }
    case ConfigForm::Special: applySpecial(info, value); return;
    }
}

}  // namespace

// The table's resets run first; the lines after them restore state that no table row covers.
void Config::ResetToDefaults() {
    for (auto& info : kDirectives)
        if (info.reset) info.reset();
    PlayerName = "ZN Player";
    Language = "English";
    GDIFullScreenGiven = PopupHelpEnabledGiven = translationBridgeOn = false;
    gamePlayWindowSizeChanged = dontRememberPassword = false;
    currentLoginServ = -1;
    charSpeechHues.fill(690);
    charEmoteHues.fill(549);
    LegacyPasswordRotation = 7;
    firstReadRuleDone = false;
    for (auto& option : ConfigOptions::RestartOptions()) option.pendingSet = option.pending = false;
}

// Keys match case-insensitively; an unknown key gives -1.
int Config::FindDirective(const std::string& key) {
    for (auto& info : kDirectives)
        if (equalsNoCase(key, info.key)) return info.number;
    return -1;
}

const char* Config::DirectiveKey(int number) {
    const DirectiveInfo* info = findByNumber(number);
    // An unknown number gives an empty key rather than null.
    return info ? info->key : "";
}

bool Config::IsSecretDirective(int number) {
    const DirectiveInfo* info = findByNumber(number);
    return info && info->form == ConfigForm::Secret;
}

bool* Config::BoolSetting(const std::string& key) {
    const DirectiveInfo* info = findByNumber(FindDirective(key));
    // Null when the key is unknown or its field is not a bool, so callers must check before
    // dereferencing.
    return info && info->kind == Kind::Bool ? static_cast<bool*>(info->field) : nullptr;
}

int* Config::IntSetting(const std::string& key) {
    const DirectiveInfo* info = findByNumber(FindDirective(key));
    return info && info->kind == Kind::Int ? static_cast<int*>(info->field) : nullptr;
}

// The key ends at whitespace or '='. A line of only separators is false; a key with nothing after
// it is true with an empty value. For example "  Sound = on off\tx" gives the key "Sound" and the
// value "on off".
bool Config::SplitDirectiveLine(const std::string& line, std::string& key, std::string& value) {
    static const char* kKeySeparators = " \t\n\r\f=";
    size_t start = line.find_first_not_of(kKeySeparators);
    if (start == std::string::npos) return false;
    size_t end = line.find_first_of(kKeySeparators, start);
    if (end == std::string::npos) end = line.size();
    key = line.substr(start, end - start);
    // After the key and its "=" the value runs to the end of the line; a tab, line end or
    // form feed ends it, a space does not.
    size_t pos = end;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\f')) ++pos;
    if (pos < line.size() && line[pos] == '=') ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\f')) ++pos;
    size_t valueEnd = line.find_first_of("\t\n\r\f", pos);
    if (valueEnd == std::string::npos) valueEnd = line.size();
    value = pos < line.size() ? line.substr(pos, valueEnd - pos) : std::string();
    return true;
}

void applyConfigLine(const std::string& line, bool perCharacterFile, bool loginFile) {
    std::string key, value;
    // Unknown keys are skipped without a report.
    if (!Config::SplitDirectiveLine(line, key, value)) return;
    int number = Config::FindDirective(key);
    if (number < 0) return;
    // A per-character file cannot set the main-only directives; such lines are dropped.
    if (perCharacterFile)
        for (int mainOnly : kMainOnly)
            if (mainOnly == number) return;
    apply(*findByNumber(number), value, loginFile);
}

// Each run of allowed characters is followed by "_", and runs of forbidden characters collapse
// away; for example "a.b" becomes "a_b_". A trailing space is replaced with "_".
std::string SanitizeCharacterName(const std::string& name) {
    static const char* kForbidden = "\\/:*?\"<>|.";
    std::string result;
    if (name.find_first_of(kForbidden) == std::string::npos) {
        result = name;
    } else {
        size_t pos = 0;
        while (pos < name.size()) {
            size_t end = name.find_first_of(kForbidden, pos);
            if (end == std::string::npos) end = name.size();
            if (end > pos) result += name.substr(pos, end - pos) + "_";
            pos = end + 1;
        }
    }
    if (!result.empty() && result.back() == ' ') result.back() = '_';
    return result;
}

// Returns empty for any control character, and for a name made only of forbidden characters, which
// sanitises to empty.
std::string SafePathPart(const std::string& part) {
    for (char c : part)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};
    std::string safe = SanitizeCharacterName(part);
    if (safe.empty() || safe == "." || safe == "..") return {};
    return safe;
}

bool IsNumericAddress(const char* value) {
    if (!value) ZNReport::fatal("FILE:%s, Function: IsNumericAddress: val == 0.\n", "client/src/shared/base/config");
    const char* p = value;
    for (int group = 0; group < 4; ++group) {
        int digits = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p, ++digits;
        if (digits < 1 || digits > 3) return false;
        if (*p++ != (group < 3 ? '.' : ',')) return false;
    }
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p, ++digits;
    return (digits == 4 || digits == 5) && *p == '\0';
}

bool ParseNumericAddress(const std::string& value, uint32_t& address, uint16_t& port) {
    if (!IsNumericAddress(value.c_str())) return false;
    int a, b, c, d, p;
    if (std::sscanf(value.c_str(), "%d.%d.%d.%d,%d", &a, &b, &c, &d, &p) != 5) return false;
    // The digit counts allow 999 and 99999; such values name no address.
    if (a > 255 || b > 255 || c > 255 || d > 255 || p > 65535) return false;
    address = uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d);
    port = uint16_t(p);
    return true;
}

// For a host name the port after the comma must be 0 to 65535; a missing or bad port becomes 0
// while the lookup still goes ahead.
bool ResolveAddress(const std::string& value, uint32_t& address, uint16_t& port) {
    if (IsNumericAddress(value.c_str())) return ParseNumericAddress(value, address, port);
    size_t comma = value.find(',');
    std::string host = value.substr(0, comma);
    long long p = 0;
    if (comma == std::string::npos || readDecimal(value.substr(comma + 1), 0, 65535, p) != NumberRead::Ok) p = 0;
    port = uint16_t(p);
    std::vector<uint32_t> addresses = platform::SocketLookupAllAddresses(host.c_str());
    if (addresses.empty()) {
        ZNReport::warning("ResolveAddress: cannot resolve '%s'.\n", host.c_str());
        return false;
    }
    address = TakeRotatedAddress(addresses);
    return true;
}

uint32_t TakeRotatedAddress(const std::vector<uint32_t>& addresses) {
    // When the rotation index runs past a shorter list it restarts at the first address.
    static size_t rotation = 0;  // shared by every name: successive lookups take the next address
    if (addresses.empty()) return 0;
    if (rotation >= addresses.size()) rotation = 0;
    return addresses[rotation++];
}

// A leading '-' stores the signed number as read, without conversion. Otherwise "#rrggbb" or a
// decimal up to 16777215 is reduced to 5 bits per channel, red highest: "#FF8000" gives 31 << 10 |
// 16 << 5, which is 32256.
bool ParseColourValue(const std::string& value, int& colour) {
    if (!value.empty() && value[0] == '-') return readInt(value, colour);
    long long rgb = 0;
    if (!value.empty() && value[0] == '#') {
        if (value.size() != 7) return false;
        for (size_t i = 1; i < 7; ++i) {
            char c = char(std::tolower(static_cast<unsigned char>(value[i])));
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) return false;
            rgb = rgb << 4 | digit;
        }
    } else if (readDecimal(value, 0, 0xFFFFFF, rgb) != NumberRead::Ok) {
        return false;
    }
    unsigned r = unsigned(rgb >> 16) & 0xFF, g = unsigned(rgb >> 8) & 0xFF, b = unsigned(rgb) & 0xFF;
    colour = int((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    return true;
}

// A failed parse gives 0, the same value as black, so callers cannot tell the two apart.
int ParseColourValue(const std::string& value) {
    int colour = 0;
    return ParseColourValue(value, colour) ? colour : 0;
}

// The macro table: reading and writing "macros.txt" and "keynames.txt".
#include "ui/Macros.h"

#include <array>

#include "core/Config.h"
#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "platform/FileSystem.h"
#include "platform/KeyCodes.h"

namespace Macros {
namespace {

// Indexed by MacroActionId, so entry 0 is the empty word of kMacroNone and the 37 entries run in
// the enum's order; ActionName and ActionNumber both rely on this alignment, and FormatMacros
// writes these exact words back.
constexpr std::array<std::string_view, kMacroActionCount + 1> kActionNames = {
    "",          "Say",        "Emote",      "Whisper",    "Yell",        "Walk",       "War/Peace",
    "Paste",     "Open",       "Close",      "Minimize",   "Maximize",    "OpenDoor",   "UseSkill",
    "LastSkill", "CastSpell",  "LastSpell",  "LastObject", "Bow",         "Salute",     "QuitGame",
    "AllNames",  "LastTarget", "TargetSelf", "Arm/Disarm", "WaitForTarg", "TargetNext", "AttackLast",
    "Delay",     "CircleTrans", "Command",   "CloseGumps", "AlwaysRun",   "SaveDesktop", "KillGumpOpen",
    "WresDisarm", "WresStun",
};

// The position of a name here is the number stored for Open, Close, Minimize and Maximize;
// matching is exact and case-sensitive, so "journal" yields -1.
constexpr std::array<std::string_view, kGumpNameCount> kGumpNames = {
    "Configuration", "Paperdoll", "Status", "Journal",      "Skills",        "Spellbook",
    "Chat",          "Backpack",  "Overview", "Mail",       "PartyManifest", "PartyChat",
};

// A Walk parameter's index here is its screen direction: "NW" gives 0, "E" gives 3 and "W" gives
// 7.
constexpr std::array<std::string_view, 8> kDirections = {"NW", "N", "NE", "E", "SE", "S", "SW", "W"};

// A function-local static, created on first use; Table, SetTable, Find, LoadMacros and SaveMacros
// all share this one vector.
std::vector<Macro>& TableRef() {
    static std::vector<Macro> table;
    return table;
}

// Splits the text into lines without their line ends.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Only one trailing '\r' is removed, so "a\r\nb" gives "a" and "b".
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

// A linear, case-sensitive search; the first equal entry wins, and -1 means no match.
int IndexIn(std::string_view word, const std::string_view* names, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (names[i] == word) return int(i);
    return -1;
}

// Reads only leading digits and stops at the first other character, so "250ms" gives 250, and "-5"
// or "" gives 0.
int ParseNumber(std::string_view text) {
    int value = 0;
    bool any = false;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        any = true;
        // Growth stops once the value reaches 1000000, so it stays within int: "12345678" gives
        // 1234567.
        if (value < 1000000) value = value * 10 + (c - '0');
    }
    return any ? value : 0;
}

// Walk and the gump actions give -1 for an unmatched word; Arm/Disarm gives 0 for anything other
// than the two hand names; all other actions give 0.
int NumberOf(uint8_t action, std::string_view text) {
    switch (action) {
    case kMacroWalk: return IndexIn(text, kDirections.data(), kDirections.size());
    case kMacroOpen:
    case kMacroClose:
    case kMacroMinimize:
    case kMacroMaximize: return IndexIn(text, kGumpNames.data(), kGumpNames.size());
    case kMacroArmDisarm: return text == "RightHand" ? 1 : text == "LeftHand" ? 2 : 0;
    case kMacroDelay: return ParseNumber(text);
    default: return 0;
    }
}

bool IsFlag(char c) { return c == '0' || c == '1'; }

// "NAME c a s": the key name and the three flags; false when the line is no header.
bool ParseHeader(std::string_view line, std::string_view& name, bool& ctrl, bool& alt, bool& shift) {
    // The last six characters must be exactly " c a s", with each flag '0' or '1'; the minimum of
    // 7 leaves a name of at least one character. For example, "F1 0 1 0" gives the name "F1" with
    // only alt set.
    size_t n = line.size();
    if (n < 7) return false;
    if (!IsFlag(line[n - 5]) || !IsFlag(line[n - 3]) || !IsFlag(line[n - 1])) return false;
    if (line[n - 6] != ' ' || line[n - 4] != ' ' || line[n - 2] != ' ') return false;
    name = line.substr(0, n - 6);
    ctrl = line[n - 5] == '1';
    alt = line[n - 3] == '1';
    shift = line[n - 1] == '1';
    return true;
}

}  // namespace

std::string_view ActionName(uint8_t action) {
    return action < kActionNames.size() ? kActionNames[action] : std::string_view();
}

// The index > 0 test keeps the empty entry 0 from being returned as a match.
uint8_t ActionNumber(std::string_view word) {
    if (word.empty()) return kMacroNone;
    int index = IndexIn(word, kActionNames.data(), kActionNames.size());
    return index > 0 ? uint8_t(index) : uint8_t(kMacroNone);
}

int ParameterNumber(uint8_t action, std::string_view text) { return NumberOf(action, text); }

std::string_view GumpName(size_t index) {
    return index < kGumpNames.size() ? kGumpNames[index] : std::string_view();
}

// The 0-based line number of a name is the scan code ParseMacros assigns to it; blank lines still
// take a number, and each name is cut to 64 characters.
std::vector<std::string> ParseKeyNames(std::string_view text) {
    std::vector<std::string> names;
    for (std::string_view line : Lines(text)) {
        if (names.size() >= kMaxKeyNames) break;
        names.emplace_back(line.substr(0, 64));
    }
    return names;
}

// A macro is kept only when a '#' line closes it after its header, so a header directly followed
// by '#' gives a macro with no actions. A '#' line while in Header state, such as a second
// separator, only resets.
std::vector<Macro> ParseMacros(std::string_view text, const std::vector<std::string>& keyNames) {
    std::vector<Macro> macros;
    enum class State { Header, Actions, Skipping } state = State::Header;
    Macro current;
    bool overflowReported = false;
    size_t lineNumber = 0;
    for (std::string_view line : Lines(text)) {
        ++lineNumber;
        if (line.empty()) continue;
        if (line[0] == '#') {
            if (state == State::Actions) {
                // Every macro past the 512th gets its own warning, and it is not stored.
                if (macros.size() < kMaxMacros) macros.push_back(std::move(current));
                else ZNReport::warning("Macros: more than %zu macros; line %zu and later are ignored.\n",
                                       kMaxMacros, lineNumber);
            }
            current = Macro();
            state = State::Header;
            continue;
        }
        if (state == State::Skipping) continue;
        if (state == State::Header) {
            std::string_view name;
            bool ctrl, alt, shift;
            if (!ParseHeader(line, name, ctrl, alt, shift)) {
                ZNReport::warning("Macros: line %zu is no macro header; skipped up to the next '#' line.\n",
                                  lineNumber);
                // Skipping ignores every line until the next '#' line, so the action lines of a
                // rejected header can never join another macro.
                state = State::Skipping;
                continue;
            }
            int scan = -1;
            // The first non-empty key name equal to the header's name gives the scan code; empty
            // names never match. With no "keynames.txt", every header fails here and the table
            // stays empty.
            for (size_t i = 0; i < keyNames.size() && i < kMaxKeyNames; ++i)
                if (!keyNames[i].empty() && keyNames[i] == name) {
                    scan = int(i);
                    break;
                }
            uint16_t vk = scan >= 0 ? platform::VirtualKeyFromScanCode(uint8_t(scan), false) : 0;
            if (vk == 0) {
                ZNReport::warning("Macros: line %zu names an unknown key; the macro is skipped.\n", lineNumber);
                state = State::Skipping;
                continue;
            }
            current = Macro();
            current.vk = vk;
            // Holds the scan code in bits 16 to 23; vk keeps the virtual key that Find matches
            // against.
            current.keyData = uint32_t(scan) << 16;
            current.ctrl = ctrl;
            current.alt = alt;
            current.shift = shift;
            // Resets the overflow report so each macro warns at most once about extra actions.
            overflowReported = false;
            state = State::Actions;
            continue;
        }
        if (current.actions.size() >= kMaxActions) {
            if (!overflowReported)
                ZNReport::warning("Macros: line %zu: a macro holds at most %zu actions; the rest are refused.\n",
                                  lineNumber, kMaxActions);
            overflowReported = true;
            continue;
        }
        // The action word ends at the first space, and the parameter is everything after it,
        // spaces included: "Say hello there" gives the parameter "hello there". With no space, the
        // parameter is empty.
        size_t space = line.find(' ');
        std::string_view word = line.substr(0, space);
        std::string_view parameter = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        if (parameter.size() > kMaxParameter) {
            ZNReport::warning("Macros: line %zu: the parameter is cut to %zu characters.\n", lineNumber, kMaxParameter);
            parameter = parameter.substr(0, kMaxParameter);
        }
        MacroAction action;
        action.action = ActionNumber(word);
        // An unknown word is still stored as kMacroNone and counts toward the ten-action limit;
        // FormatMacros leaves such actions out, so they vanish on the next save.
        if (action.action == kMacroNone)
            ZNReport::warning("Macros: line %zu: unknown action; it does nothing.\n", lineNumber);
        action.text = std::string(parameter);
        action.number = NumberOf(action.action, parameter);
        current.actions.push_back(std::move(action));
    }
    // Only a macro in progress is lost here; one under Skipping was already rejected.
    if (state == State::Actions)
        ZNReport::warning("Macros: the last macro has no '#' line; it is dropped.\n");
    return macros;
}

// Each macro is written as its header, its actions and a "########" line, whose leading '#' is
// what ParseMacros needs to commit the macro. The key name comes from platform::KeyName, but
// reading looks names up in "keynames.txt", so a macro survives a reload only when that file holds
// the same name.
std::string FormatMacros(const std::vector<Macro>& macros) {
    std::string out;
    for (const Macro& macro : macros) {
        uint8_t scan = 0;
        bool extended = false;
        const char* name = "";
        if (platform::ScanCodeFromVirtualKey(macro.vk, scan, extended)) name = platform::KeyName(scan, extended);
        // A macro whose key has no name is left out of the file.
        if (!name || !*name) continue;
        char flags[16];
        // " 1 1 1\n" is 7 characters plus the terminator, well within the 16-byte buffer.
        std::snprintf(flags, sizeof flags, " %d %d %d\n", macro.ctrl ? 1 : 0, macro.alt ? 1 : 0, macro.shift ? 1 : 0);
        out += name;
        out += flags;
        for (const MacroAction& action : macro.actions) {
            if (action.action == kMacroNone) continue;
            out += ActionName(action.action);
            // A single space separates action and text, matching the split at the first space when
            // the file is read.
            if (!action.text.empty()) out += ' ' + action.text;
            out += '\n';
        }
        out += "########\n";
    }
    return out;
}

const std::vector<Macro>& Table() { return TableRef(); }

void SetTable(std::vector<Macro> macros) {
    // Excess macros are cut from the end, so the first 512 in order remain.
    if (macros.size() > kMaxMacros) macros.resize(kMaxMacros);
    TableRef() = std::move(macros);
}

// Returns the first match in table order, so a later macro bound to the same key and modifiers is
// never started.
const Macro* Find(uint16_t vk, bool ctrl, bool alt, bool shift) {
    for (const Macro& macro : TableRef())
        if (macro.vk == vk && macro.ctrl == ctrl && macro.alt == alt && macro.shift == shift) return &macro;
    return nullptr;
}

void LoadMacros() {
    std::vector<uint8_t> bytes;
    std::vector<std::string> keyNames;
    if (FileManager::load("keynames.txt", bytes) > 0)
        keyNames = ParseKeyNames(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    bytes.clear();
    std::string path = CharacterFilePath("macros.txt");
    // When there is no per-character path or its file does not load, the common file is read; if
    // that also fails, the bytes stay empty and the table becomes empty.
    if (path.empty() || FileManager::load(path, bytes) <= 0) {
        bytes.clear();
        FileManager::load("macros.txt", bytes);
    }
    SetTable(ParseMacros(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), keyNames));
}

bool SaveMacros() {
    std::string relative = CharacterFilePath("macros.txt");
    // With no character path, or when the character folder cannot be created, the common file is
    // written instead.
    if (relative.empty() || !CreateCharacterFolder()) relative = "macros.txt";
    std::string path = FileManager::getHDPath() + relative;
    if (platform::WriteFileAtomically(path, FormatMacros(TableRef()), false) != platform::FileResult::Ok) {
        ZNReport::warning("CApp::SaveMacros: cannot open file 'macros.txt' for writing.\n");
        return false;
    }
    return true;
}

}  // namespace Macros

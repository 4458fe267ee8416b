// The macro table: key bindings read from "macros.txt" (keys named through "keynames.txt"),
// each running up to ten actions, and the file written back. The table is bounded: a header
// line that is too short or malformed, or whose key name is unknown, is skipped with its
// action lines up to the next '#' line; actions past the tenth are refused.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Action numbers (the words of "macros.txt", in order from 1).
enum MacroActionId : uint8_t {
    kMacroNone = 0,
    kMacroSay = 1,
    kMacroEmote,
    kMacroWhisper,
    kMacroYell,
    kMacroWalk,
    kMacroWarPeace,
    kMacroPaste,
    kMacroOpen,
    kMacroClose,
    kMacroMinimize,
    kMacroMaximize,
    kMacroOpenDoor,
    kMacroUseSkill,
    kMacroLastSkill,
    kMacroCastSpell,
    kMacroLastSpell,
    kMacroLastObject,
    kMacroBow,
    kMacroSalute,
    kMacroQuitGame,
    kMacroAllNames,
    kMacroLastTarget,
    kMacroTargetSelf,
    kMacroArmDisarm,
    kMacroWaitForTarg,
    kMacroTargetNext,
    kMacroAttackLast,
    kMacroDelay,
    kMacroCircleTrans,
    kMacroCommand,
    kMacroCloseGumps,
    kMacroAlwaysRun,
    kMacroSaveDesktop,
    kMacroKillGumpOpen,
    kMacroWresDisarm,
    kMacroWresStun,
    kMacroActionCount = kMacroWresStun,
};

struct MacroAction {
    uint8_t action = kMacroNone;
    // Walk: screen direction 0-7; Open/Close/Minimize/Maximize: gump index 0-11; Arm/Disarm:
    // the hand's layer (1 right, 2 left, 0 neither); Delay: the number; otherwise 0. -1 when
    // the parameter names nothing.
    int number = 0;
    std::string text;
};

struct Macro {
    uint16_t vk = 0;
    uint32_t keyData = 0;  // the scan code in the high half
    bool ctrl = false, alt = false, shift = false;
    std::vector<MacroAction> actions;
};

namespace Macros {

constexpr size_t kMaxActions = 10;
constexpr size_t kMaxKeyNames = 89;
constexpr size_t kMaxMacros = 512;
constexpr size_t kMaxParameter = 256;
constexpr size_t kGumpNameCount = 12;

// The action's word, "" for none.
std::string_view ActionName(uint8_t action);
// The action number of a word, kMacroNone when it names none.
uint8_t ActionNumber(std::string_view word);
// The number an action's parameter text stands for (see MacroAction::number).
int ParameterNumber(uint8_t action, std::string_view text);
// The gump names of Open/Close/Minimize/Maximize, by index.
std::string_view GumpName(size_t index);

// One key name per line, at most 89.
std::vector<std::string> ParseKeyNames(std::string_view text);
// The macros of a "macros.txt" text; problems become report lines.
std::vector<Macro> ParseMacros(std::string_view text, const std::vector<std::string>& keyNames);
// The file text of a table.
std::string FormatMacros(const std::vector<Macro>& macros);

// The loaded table (read by LoadMacros, written by SaveMacros).
const std::vector<Macro>& Table();
void SetTable(std::vector<Macro> macros);
// The first macro bound to the key and modifier state; null when none.
const Macro* Find(uint16_t vk, bool ctrl, bool alt, bool shift);

// Reads "keynames.txt" and "macros.txt" (the per-character file when there is one and it
// opens, else the common one) into the table.
void LoadMacros();
// Writes the table to the per-character "macros.txt" (else the common one) through a
// temporary file and a rename; false when it cannot be written.
bool SaveMacros();

}  // namespace Macros

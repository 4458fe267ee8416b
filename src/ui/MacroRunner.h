// The macro runner: a key starts the first macro bound to it, and the runner advances it one
// action per update (after the movement update). A Delay pauses for its number of updates
// plus one, WaitForTarg waits for a target cursor (at most 100 updates), and a LastTarget
// without a target cursor is retried; more than 10 failures in a run stop the macro.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/Macros.h"

struct MacroPlayer {
    uint32_t serial = 0;
    int x = 0, y = 0, z = 0;
    uint16_t body = 0;
};

// Where pasted text goes: the speech line (no gump has the focus), a focused text field, or
// another focused gump.
enum class PasteTarget : uint8_t { SpeechLine, TextField, Gump };

// What the runner needs from the rest of the client; an unset hook does nothing.
struct MacroHooks {
    std::function<bool()> inGame;
    // One walk step in a screen direction (0-7).
    std::function<void(int direction)> walk;
    std::function<void()> toggleWarMode;
    // Opens a gump of the gump manager by type (7 the journal, 5000 the options, 5010 the radar).
    std::function<void(int type)> openGump;
    // The player's serial, place and body; false when there is no player.
    std::function<bool(MacroPlayer& out)> player;
    // Whether a server object with the serial exists.
    std::function<bool(uint32_t serial)> objectExists;
    // The serial of the item the player wears on a layer (21 the backpack), 0 when none.
    std::function<uint32_t(int layer)> equipped;
    std::function<void()> saveDesktop;
    // The clipboard's text, where it goes, and one character fed to the keyboard input.
    std::function<std::u16string()> clipboard;
    std::function<PasteTarget()> pasteTarget;
    std::function<void(char16_t ch)> typeChar;
    // The 0-based number of a skill and the number of a spell by name; -1 when unknown.
    std::function<int(const std::string& name)> skillNumber;
    std::function<int(const std::string& name)> spellNumber;
    // The mobiles on screen but the player, in a stable order (TargetNext), and the same with
    // the corpses on screen (AllNames).
    std::function<std::vector<uint32_t>()> mobilesOnScreen;
    std::function<std::vector<uint32_t>()> namesOnScreen;
    // TargetNext chose a mobile as the current target.
    std::function<void(uint32_t serial)> targetSelected;
    // Leaves the game (the quit question was answered yes).
    std::function<void()> quit;
    // The game area needs drawing again (the circle of transparency changed).
    std::function<void()> redraw;
    // Opens the player's status gump.
    std::function<void()> openStatus;
    std::function<void(const std::string& text)> systemText;
};

namespace MacroRunner {

constexpr int kMaxWaitForTarget = 100;
constexpr int kMaxFailures = 10;
constexpr int kArmCooldown = 22;

// The characters of the clipboard text that a paste feeds: at most 240 up to the first
// carriage return for the speech line, 80 up to it for a text field, 1000 for another gump;
// other control characters are dropped.
std::u16string PastedText(std::u16string_view clipboard, PasteTarget target);

void startup();
void shutdown();
void SetHooks(MacroHooks hooks);

// Starts the first macro bound to the key and modifiers; false when none is.
bool StartForKey(uint16_t vk, bool ctrl, bool alt, bool shift);
// Starts a macro, unless one runs: then a pending Delay or WaitForTarg of it ends at once.
void Start(const Macro& macro);
// Sends the skill-use request (0x12 type 36, "<skill> 0") and remembers the skill as the
// one LastSkill uses again; a negative skill does nothing.
void UseSkill(int skill);
// The skill LastSkill uses; -1 before any.
int LastSkill();
// Advances the running macro once (and the Arm/Disarm cooldown).
void Update();
bool Running();
// The mobile TargetNext chose last; 0 for none.
uint32_t SelectedTarget();

}  // namespace MacroRunner

// The macro runner and the actions it runs.
#include "ui/MacroRunner.h"

#include <cstdio>
#include <new>

#include "core/Config.h"
#include "net/ClientRequests.h"
#include "ui/Gump.h"
#include "ui/GumpManager.h"
#include "ui/MapGump.h"
#include "world/Obj.h"
#include "world/Skills.h"
#include "ui/SpeechLine.h"
#include "ui/Targeting.h"

namespace MacroRunner {
namespace {

// This is the runner's single shared state. Update reads it every tick, and Start and Stop reset
// parts of it.
struct State {
    MacroHooks hooks;
    bool running = false;
    Macro macro;
    // The index of the action to run next. It moves forward only when Run reports success.
    size_t next = 0;
    bool delaying = false;
    int delayCount = 0, delayLimit = 0;
    bool waiting = false;
    int waitCount = 0;
    // Failed runs are counted across the whole macro. Only Start and Stop reset the count, not a
    // later success.
    int failures = 0;
    // This counts down once per Update call, whether a macro is running or not.
    int armCooldown = 0;
    int lastSkill = -1, lastSpell = -1;
    uint32_t selected = 0;
    // Index 0 is never used. Layers 1 and 2 index the array directly.
    uint32_t rememberedWeapon[3] = {};  // by hand layer (1 right, 2 left)
};

State& S() {
    static State state;
    return state;
}

// A missing hook counts as not in game, so game actions are skipped rather than retried.
bool InGame() { return S().hooks.inGame && S().hooks.inGame(); }

bool Player(MacroPlayer& out) { return S().hooks.player && S().hooks.player(out); }

uint32_t PlayerSerial() {
    MacroPlayer p;
    return Player(p) ? p.serial : 0;
}

// Returns 0 when there is no hook, which every caller treats as an empty layer.
uint32_t Equipped(int layer) { return S().hooks.equipped ? S().hooks.equipped(layer) : 0; }

void Say(const std::string& text) {
    if (S().hooks.systemText) S().hooks.systemText(text);
}

std::u16string Widen(const std::string& text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (char c : text) wide.push_back(char16_t(uint8_t(c)));
    return wide;
}

// Gump types of the gump manager that the Open action opens directly.
int OpenedGumpType(int index) {
    // Indexes 0, 3 and 8 go to the openGump hook with these gump types. The value 0 sends every
    // other index to Open's switch.
    switch (index) {
    case 0: return 5000;
    case 3: return 7;
    case 8: return 5010;
    default: return 0;
    }
}

constexpr int kBackpackLayer = 21;

// The open gump that a gump name of Close, Minimize and Maximize finds; null when none.
CGump* FindNamedGump(int index) {
    const uint32_t player = PlayerSerial();
    const uint32_t backpack = Equipped(kBackpackLayer);
    for (CGump* g = CGumpManager::first; g; g = g->next) {
        const uint32_t owner = g->object ? g->object->serial : 0;
        switch (index) {
        case 0: if (g->IsOptionsGump()) return g; break;
        case 1: if (g->IsPaperdollGump() && player && owner == player) return g; break;
        case 2: if (g->IsStatusGump() && player && owner == player) return g; break;
        case 3: if (g->IsTextGump()) return g; break;
        case 4: if (g->IsSkillGump()) return g; break;
        case 5: if (g->IsSpellbookGump()) return g; break;
        case 7: if (g->IsContainerGump() && backpack && owner == backpack) return g; break;
        case 8: if (g->IsRadarGump()) return g; break;
        case 10: if (g->IsPartyGump()) return g; break;
        // An unknown index returns null on the first gump. Indexes 6 and 9 therefore never find
        // anything.
        default: return nullptr;
        }
    }
    return nullptr;
}

void Open(int index) {
    State& s = S();
    if (int type = OpenedGumpType(index); type != 0) {
        if (s.hooks.openGump) s.hooks.openGump(type);
        return;
    }
    uint32_t player = PlayerSerial();
    switch (index) {
    case 1:
        // The request uses the player's serial with its top bit set.
        if (player) ClientRequests::Use(player | 0x80000000u);
        break;
    case 2:
        if (player) {
            if (s.hooks.openStatus) s.hooks.openStatus();
            // The window is opened first and the status request follows, so the window exists
            // before any reply arrives.
            ClientRequests::StatusRequest(ClientRequests::kStatus, player);
        }
        break;
    case 4:
        // The skills list that answers opens the skills window.
        Skills::RequestWindow();
        if (player) ClientRequests::StatusRequest(ClientRequests::kSkills, player);
        break;
    case 7:
        if (uint32_t backpack = Equipped(kBackpackLayer); backpack != 0) ClientRequests::Use(backpack);
        break;
    case 5: ClientRequests::TextCommand(67, ""); break;
    default: break;
    }
}

// The last target as the answer to the cursor up now; false when no cursor is up.
bool AnswerLastTarget() {
    if (!Targeting::Active()) return false;
    const Targeting::LastTarget& last = Targeting::Last();
    if (last.kind == Targeting::kSerial)
        ClientRequests::TargetResponse(Targeting::kObject, Targeting::CursorId(), Targeting::TargetFlags(), last.serial,
                                       uint16_t(last.x), uint16_t(last.y), int16_t(last.z), last.graphic);
    else if (last.kind == Targeting::kLand || last.kind == Targeting::kStatic)
        ClientRequests::TargetResponse(Targeting::kLocation, Targeting::CursorId(), Targeting::TargetFlags(), 0,
                                       uint16_t(last.x), uint16_t(last.y), int16_t(last.z),
                                       last.kind == Targeting::kStatic ? last.graphic : 0);
    else
        return true;  // nothing remembered: the cursor stays
    Targeting::End();
    return true;
}

bool AnswerSelf() {
    MacroPlayer p;
    // Returns true even with no cursor or no player, so Target Self is never retried.
    if (!Targeting::Active() || !Player(p)) return true;
    ClientRequests::TargetResponse(Targeting::kObject, Targeting::CursorId(), Targeting::TargetFlags(), p.serial,
                                   uint16_t(p.x), uint16_t(p.y), int16_t(p.z), p.body);
    Targeting::End();
    return true;
}

// Takes the weapon out of a hand into the backpack, or puts the remembered one back.
void ArmDisarm(int layer) {
    State& s = S();
    if (s.armCooldown > 0) {
        Say("You must wait to perform another action.");
        return;
    }
    // The cooldown starts on every call that passes the check above, before the layer is
    // validated. Update lowers it by one per call.
    s.armCooldown = kArmCooldown;
    if (layer != 1 && layer != 2) {
        Say("You must select the right or left arm in the macro options.");
        return;
    }
    uint32_t player = PlayerSerial();
    if (uint32_t held = Equipped(layer); held != 0) {
        uint32_t backpack = Equipped(kBackpackLayer);
        if (!backpack) return;
        ClientRequests::PickUp(held, 1);
        // The weapon is picked up and dropped into the backpack. Its serial is remembered for that
        // hand so the next call can equip it again.
        ClientRequests::Drop(held, 0xFFFF, 0xFFFF, 0, backpack);
        s.rememberedWeapon[layer] = held;
    } else if (uint32_t weapon = s.rememberedWeapon[layer]; weapon != 0 && player != 0) {
        ClientRequests::PickUp(weapon, 1);
        ClientRequests::Equip(weapon, uint8_t(layer), player);
    } else {
        Say("You must first disarm a weapon in order to arm one.");
    }
}

// This is declared early because Run calls it before its definition below.
void Paste();

// The mobile after the selected one (the first when the selected one is not on screen).
void TargetNext() {
    State& s = S();
    std::vector<uint32_t> mobiles = s.hooks.mobilesOnScreen ? s.hooks.mobilesOnScreen() : std::vector<uint32_t>();
    if (mobiles.empty()) {
        Say("There are no mobiles on screen to select.");
        return;
    }
    size_t next = 0;
    for (size_t i = 0; i < mobiles.size(); ++i)
        if (mobiles[i] == s.selected) {
            // This wraps to the front. For example, with [A, B, C] and C selected, (2 + 1) % 3 = 0
            // selects A. A selection missing from the list also gives A.
            next = (i + 1) % mobiles.size();
            break;
        }
    s.selected = mobiles[next];
    if (s.hooks.targetSelected) s.hooks.targetSelected(s.selected);
}

void CastSpell(int spell) {
    if (spell < 0) return;
    char text[16];
    // Spell numbers are 0-based here and sent 1-based. For example, spell 3 is sent as "4".
    std::snprintf(text, sizeof text, "%d", spell + 1);
    ClientRequests::TextCommand(86, text);
    // Only a spell that was actually sent becomes the last spell.
    S().lastSpell = spell;
}

int Lookup(const std::function<int(const std::string&)>& hook, const std::string& name) {
    // Returns -1 when there is no hook, which CastSpell and UseSkill treat as nothing to do.
    return hook ? hook(name) : -1;
}

// Runs one action; false when it failed and is to be retried.
bool Run(const MacroAction& action) {
    State& s = S();
    // These ranges depend on the action constants from Say to WarPeace, and from Open to
    // ArmDisarm, being contiguous.
    const bool needsGame = (action.action >= kMacroSay && action.action <= kMacroWarPeace) ||
                           (action.action >= kMacroOpen && action.action <= kMacroArmDisarm);
    // Out of game these actions count as done, so the macro moves past them instead of stalling.
    if (needsGame && !InGame()) return true;
    switch (action.action) {
    case kMacroSay: Speech::SendSpeech(Widen(action.text), kSpeechRegular); break;
    case kMacroEmote: Speech::SendSpeech(Widen(action.text), kSpeechEmote); break;
    case kMacroWhisper: Speech::SendSpeech(Widen(action.text), kSpeechWhisper); break;
    case kMacroYell: Speech::SendSpeech(Widen(action.text), kSpeechYell); break;
    case kMacroWalk:
        if (action.number >= 0 && s.hooks.walk) s.hooks.walk(action.number);
        break;
    case kMacroWarPeace:
        if (s.hooks.toggleWarMode) s.hooks.toggleWarMode();
        break;
    case kMacroOpen:
        if (action.number >= 0) Open(action.number);
        break;
    case kMacroClose:
        // Child gumps, which have a parent, are never closed this way.
        if (CGump* g = FindNamedGump(action.number); g && !g->parent) delete g;
        break;
    case kMacroMinimize:
        if (CGump* g = FindNamedGump(action.number); g && !g->minimized) g->Minimize();
        break;
    case kMacroMaximize:
        if (CGump* g = FindNamedGump(action.number); g && g->minimized) g->Restore();
        break;
    case kMacroCloseGumps: CGumpManager::CloseAllClosable(); break;
    case kMacroPaste: Paste(); break;
    case kMacroUseSkill: UseSkill(Lookup(s.hooks.skillNumber, action.text)); break;
    case kMacroLastSkill: UseSkill(s.lastSkill); break;
    case kMacroCastSpell: CastSpell(Lookup(s.hooks.spellNumber, action.text)); break;
    case kMacroLastSpell: CastSpell(s.lastSpell); break;
    case kMacroQuitGame:
        if (!CGumpManager::modal) {
            // The quit hook is copied into the callback, so the dialog does not read the runner's
            // state when it is answered later.
            std::function<void()> quit = s.hooks.quit;
            new (std::nothrow) CYesNoGump("Quit" + std::string(9, ' ') + "Velmar Online?", [quit] {
                if (quit) quit();
            }, nullptr);
        }
        break;
    case kMacroCircleTrans:
        Config::UseCircleTrans = !Config::UseCircleTrans;
        if (s.hooks.redraw) s.hooks.redraw();
        break;
    case kMacroKillGumpOpen: Say("Cancelled opening containers."); break;
    case kMacroOpenDoor: ClientRequests::TextCommand(88, ""); break;
    case kMacroBow: ClientRequests::TextCommand(199, "bow"); break;
    case kMacroSalute: ClientRequests::TextCommand(199, "salute"); break;
    case kMacroLastObject:
        if (uint32_t object = CMapGump::lastObjectSerial;
            object != 0 && s.hooks.objectExists && s.hooks.objectExists(object))
            ClientRequests::Use(object);
        break;
    case kMacroAllNames:
        if (s.hooks.namesOnScreen)
            for (uint32_t serial : s.hooks.namesOnScreen()) ClientRequests::Look(serial);
        break;
    case kMacroTargetNext: TargetNext(); break;
    case kMacroLastTarget: return AnswerLastTarget();
    case kMacroTargetSelf: return AnswerSelf();
    case kMacroArmDisarm: ArmDisarm(action.number); break;
    case kMacroAlwaysRun:
        Config::AlwaysRun = !Config::AlwaysRun;
        Say(Config::AlwaysRun ? "Always Run is now on." : "Always Run is now off.");
        break;
    case kMacroSaveDesktop:
        if (s.hooks.saveDesktop) s.hooks.saveDesktop();
        Say("Done saving desktop.");
        break;
    case kMacroWaitForTarg:
        // The action itself succeeds right away. Update then holds the macro until a cursor
        // appears or kMaxWaitForTarget ticks pass.
        s.waiting = true;
        s.waitCount = 0;
        break;
    case kMacroAttackLast:
        if (Targeting::Last().kind == Targeting::kSerial) ClientRequests::Attack(Targeting::Last().serial);
        else Say("You have no last target set.");
        break;
    case kMacroDelay:
        s.delaying = true;
        s.delayCount = 0;
        // Counted in Update calls. For example, a number of 3 holds for four calls, and the next
        // action runs on the fifth.
        s.delayLimit = action.number;
        break;
    case kMacroWresDisarm: ClientRequests::Disarm(); break;
    case kMacroWresStun: ClientRequests::Stun(); break;
    default: break;  // Command, unknown words and the actions not kept here do nothing
    }
    return true;
}

void Paste() {
    State& s = S();
    if (!s.hooks.clipboard || !s.hooks.typeChar) return;
    // When there is no target hook, the text goes to the speech line with its limits.
    const PasteTarget target = s.hooks.pasteTarget ? s.hooks.pasteTarget() : PasteTarget::SpeechLine;
    for (char16_t ch : PastedText(s.hooks.clipboard(), target)) s.hooks.typeChar(ch);
}

void Stop() {
    State& s = S();
    s.running = false;
    s.macro = Macro();
    s.next = 0;
    s.delaying = s.waiting = false;
    s.failures = 0;
}

}  // namespace

std::u16string PastedText(std::u16string_view clipboard, PasteTarget target) {
    // For example, "ab\r\ncd" gives "ab" on the speech line but "abcd" in a gump, where the
    // carriage return and line feed are dropped as controls.
    const size_t limit = target == PasteTarget::SpeechLine ? 240 : target == PasteTarget::TextField ? 80 : 1000;
    const bool stopAtReturn = target != PasteTarget::Gump;
    std::u16string out;
    for (char16_t ch : clipboard) {
        if (out.size() >= limit) break;
        if (ch == u'\r' && stopAtReturn) break;
        if (ch < 0x20 || ch == 0x7F) continue;
        out.push_back(ch);
    }
    return out;
}

void UseSkill(int skill) {
    if (skill < 0) return;
    char text[32];
    // Skills are sent as the skill number followed by 0. Only a skill that was actually sent
    // becomes the last skill.
    std::snprintf(text, sizeof text, "%d %d", skill, 0);
    ClientRequests::TextCommand(36, text);
    S().lastSkill = skill;
}

int LastSkill() { return S().lastSkill; }

void startup() {
    // The hooks outlive a restart, and everything else, including the last skill, spell and
    // remembered weapons, is reset.
    MacroHooks hooks = std::move(S().hooks);
    S() = State();
    S().hooks = std::move(hooks);
}

// Unlike startup, this also clears the hooks.
void shutdown() { S() = State(); }

void SetHooks(MacroHooks hooks) { S().hooks = std::move(hooks); }

bool StartForKey(uint16_t vk, bool ctrl, bool alt, bool shift) {
    const Macro* macro = Macros::Find(vk, ctrl, alt, shift);
    if (!macro) return false;
    Start(*macro);
    return true;
}

void Start(const Macro& macro) {
    State& s = S();
    // A second start does not restart a running macro. It cuts short its current delay or wait, so
    // its next action runs on the next Update.
    if (s.running) {
        s.delaying = false;
        s.waiting = false;
        return;
    }
    s.running = true;
    s.macro = macro;
    s.next = 0;
    s.failures = 0;
}

void Update() {
    State& s = S();
    if (s.armCooldown > 0) --s.armCooldown;
    if (!s.running) return;
    if (s.delaying) {
        if (++s.delayCount > s.delayLimit) s.delaying = false;
        return;
    }
    if (s.waiting) {
        // The wait also ends once a cursor is up.
        if (++s.waitCount > kMaxWaitForTarget || Targeting::Active()) s.waiting = false;
        return;
    }
    if (s.next >= s.macro.actions.size()) {
        Stop();
        return;
    }
    if (Run(s.macro.actions[s.next])) {
        ++s.next;
    } else if (++s.failures > kMaxFailures) {
        Stop();
        return;
    }
    // The macro stops on the same tick as its last action unless that action began a delay or a
    // wait, so Running() turns false without an extra tick.
    if (s.next >= s.macro.actions.size() && !s.delaying && !s.waiting) Stop();
}

bool Running() { return S().running; }

uint32_t SelectedTarget() { return S().selected; }

}  // namespace MacroRunner

// The options writer: the user's own lines stay above the separator, and the managed
// options below it are regenerated on every save.
#include "core/ConfigOptions.h"

#include <strings.h>

#include <cstdio>

#include "core/ConfigFile.h"
#include "core/ZNReport.h"

namespace ConfigOptions {
namespace {

// Divides the file's own lines from the generated section. rewrite drops every line equal to it
// and writes exactly one, so repeated saves keep a single separator.
constexpr const char* kSeparator = ";------------------------------";

// Each switch option that Config::BoolSetting knows is written on every save as on or off,
// whatever its value. Only a per-character file leaves out RememberAcctPW.
constexpr const char* kSwitchOptions[] = {
    "Sound", "Music", "Footsteps", "AllowPathfind", "HoldTabForCombat", "OffsetGumps", "AutoArrangeMinimized",
    "AssumePlayAsGhost", "UseCircleTrans", "ScaleBarkTimes", "FrameSkipping", "NotorietyQuery", "ShowIntroAnim",
    "OrderCacheOnStartup", "SaveJournal", "JournalSaveUnicode", "RememberAcctPW", "GlobalQueue", "FilterPWOn",
    "ObscenityFilter", "FullScreen", "UseToolTips", "PopupHelpEnabled", "PopupHelpSticky", "PopupHelpPersistant",
    "TranslationServer", "TranslationServerAutomatic", "ColoredLighting", "ShadedFonts", "ShowIncomingNames",
    "StatReport", "DarkNights", "AlwaysRun", "NewbieDesktop", "TreeCanopies", "Desolation", "CombatMusic"};

// Not const, because SetPendingRestartOption records a value chosen while running. The section
// writes that pending value instead of the one in force, so a change waiting for a restart is
// saved.
Config::RestartOption restartOptions[] = {
    {"Sound8Bit", &Config::Sound8Bit, false, false, false},
    {"ReverseSpeakers", &Config::ReverseSpeakers, false, false, false},
    {"UnicodeSpeech", &Config::UnicodeSpeech, false, false, false},
    {"MouseThread", &Config::MouseThread, true, false, false},
    {"PageFlip", &Config::PageFlip, true, false, false},
    {"GDIFullScreen", &Config::GDIFullScreen, false, false, false},
    {"Use565", &Config::use565, false, false, false},
    {"EnableMessenger", &Config::EnableMessenger, true, false, false},
    {"ZNMessengerPing", &Config::ZNMessengerPing, true, false, false},
};

// Written only when the setting differs from its default. A non-hue value is a 15-bit colour with
// five bits each for red, green and blue, red highest.
constexpr ColourOption kColourOptions[] = {
    {"ChatColorSelfText", 0x7FFF, false},
    {"ChatColorSelfName", 0x3DEF, false},
    {"ChatColorOpsText", 0x7C1F, false},
    {"ChatColorOpsName", 0x3C0F, false},
    {"ChatColorMutedText", 0x001F, false},
    {"ChatColorMutedName", 0x000F, false},
    {"ChatColorText", 0x7FE0, false},
    {"ChatColorName", 0x3DE0, false},
    {"ChatColorMenuOption", 0x7FE0, false},
    {"ChatColorInput", 0x7BDE, false},
    {"ChatColorSystemMessage", 0x03E0, false},
    {"ChatColorConferenceMenuBackground", 0x0C63, false},
    {"ChatColorCommandMenuBackground", 0x0C63, false},
    {"ChatColorUserListBackground", 0, false},
    {"ChatColorTextBackground", 0, false},
    {"ChatColorInputBackground", 0, false},
    {"ChatColorDialogBackground", 0, false},
    {"ToolTipTextColor", 0x7FFF, false},
    {"HighlightColorInnocent", 89, true},
    {"HighlightColorFriend", 63, true},
    {"HighlightColorCanAttack", 946, true},
    {"HighlightColorCriminal", 946, true},
    {"HighlightColorEnemy", 144, true},
    {"HighlightColorMurderer", 34, true},
    {"PopupHelpTextColor", 0x7FFF, false},
    // The recorded default differs from the one in force, so the party hue is always written.
    {"PartyMessageColor", 144, true},
};

// Written in decimal, and only when the value differs from the default.
constexpr NumberOption kNumberOptions[] = {
    {"SkillReportDiff", 1},      {"SoundVol", 255},       {"MusicVol", 255},         {"BarkTimeModifier", 100},
    {"CircleTransRadius", 64},   {"ToolTipPreDelay", 1000}, {"PopupHelpPreDelay", 1000}, {"ChatFontNumber", 2},
    {"BarkFontNumber", 0},       {"PopupHelpTextFont", 1}, {"ToolTipFont", 1},
};

// Each entry points at the Config string it writes and is compared with its default exactly, case
// included.
const TextOption kTextOptions[] = {
    {"FullScreenRes", &Config::FullScreenRes, "640x480"},
    {"GamePlayWindowSize", &Config::GamePlayWindowSize, "640x480"},
    {"Language", &Config::Language, "English"},
};

// Compares whole keys without regard to case.
bool equalsNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The same three directives as the single-directive writer in ConfigIO.cpp.
bool isPasswordLine(int number) {
    return number == Directive::AcctPassword || number == Directive::RememberAcctPW ||
           number == Directive::NumPassTries;
}

// Every generated line ends in \r\n.
void appendOption(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += "=";
    out += value;
    out += "\r\n";
}

// The file's own lines without the managed options, then the regenerated section.
std::string rewrite(const std::string& old, bool perCharacterFile) {
    std::vector<std::string> kept;
    for (auto& line : ConfigFile::SplitLines(old)) {
        // Only a line exactly equal to the separator is dropped.
        if (line == kSeparator) continue;
        std::string key, value;
        // Lines that do not split into a key and a value, such as comments or blank lines, are
        // kept as they are.
        if (Config::SplitDirectiveLine(line, key, value)) {
            // A managed option is dropped even when the user wrote it above the separator. The
            // section re-adds it only when it differs from its default, so an option left at its
            // default disappears from the file.
            if (IsManagedKey(key)) continue;
            // An unknown key gives -1, which is no password line.
            if (isPasswordLine(Config::FindDirective(key)) && (perCharacterFile || Config::dontRememberPassword))
                continue;
        }
        kept.push_back(line);
    }
    ZNReport::message("SaveConfigOptionsOldWay: strip any trailing empty lines.\n");
    while (!kept.empty() && kept.back().find_first_not_of(" \t\f") == std::string::npos) kept.pop_back();
    std::string out;
    // Every kept line is written back with \r\n, whatever line end it had.
    for (auto& line : kept) out += line + "\r\n";
    out += std::string(kSeparator) + "\r\n";
    return out + OptionSection(perCharacterFile);
}

}  // namespace

std::span<const char* const> SwitchOptions() { return kSwitchOptions; }
std::span<Config::RestartOption> RestartOptions() { return restartOptions; }
std::span<const ColourOption> ColourOptions() { return kColourOptions; }
std::span<const NumberOption> NumberOptions() { return kNumberOptions; }
std::span<const TextOption> TextOptions() { return kTextOptions; }

// Matches without regard to case; for the restart option Sound8Bit, both "sound8bit" and
// "SOUND8BIT$" count as managed.
bool IsManagedKey(const std::string& key) {
    for (const char* option : kSwitchOptions)
        if (equalsNoCase(key, option)) return true;
    for (auto& option : restartOptions)
        if (equalsNoCase(key, option.key) || equalsNoCase(key, (std::string(option.key) + "$").c_str())) return true;
    for (auto& option : kColourOptions)
        if (equalsNoCase(key, option.key)) return true;
    for (auto& option : kNumberOptions)
        if (equalsNoCase(key, option.key)) return true;
    for (auto& option : kTextOptions)
        if (equalsNoCase(key, option.key)) return true;
    return equalsNoCase(key, "%SpeechHue") || equalsNoCase(key, "%EmoteHue") || equalsNoCase(key, "%PartyMessageColor");
}

// Options are written in table order: switch, restart, colour, number and text.
std::string OptionSection(bool perCharacterFile) {
    std::string out;
    for (const char* key : kSwitchOptions) {
        if (perCharacterFile && equalsNoCase(key, "RememberAcctPW")) continue;
        // A switch that Config::BoolSetting does not know is left out.
        if (bool* flag = Config::BoolSetting(key)) appendOption(out, key, *flag ? "on" : "off");
    }
    for (auto& option : restartOptions) {
        // A pending value wins over the one in force.
        bool value = option.pendingSet ? option.pending : *option.value;
        if (value != option.defaultValue) appendOption(out, option.key, value ? "on" : "off");
    }
    for (auto& option : kColourOptions) {
        int* setting = Config::IntSetting(option.key);
        // A colour with no setting, or at its default, is left out.
        if (!setting || *setting == option.defaultValue) continue;
        char text[16];
        int v = *setting;
        if (option.hue) std::snprintf(text, sizeof text, "%d", v);
        else std::snprintf(text, sizeof text, "#%02x%02x%02x", (v >> 7) & 0xF8, (v >> 2) & 0xF8, (v & 0x1F) << 3);
        appendOption(out, option.key, text);
    }
    for (auto& option : kNumberOptions) {
        int* setting = Config::IntSetting(option.key);
        if (setting && *setting != option.defaultValue) appendOption(out, option.key, std::to_string(*setting));
    }
    for (auto& option : kTextOptions) {
        if (*option.value == option.defaultValue) continue;
        // A line break would split the value into further lines of the file.
        if (option.value->find_first_of("\r\n") != std::string::npos) {
            ZNReport::error("SaveConfigOptionsOldWay: the value of '%s' holds a line break; not saved.\n", option.key);
            continue;
        }
        appendOption(out, option.key, *option.value);
    }
    return out;
}

}  // namespace ConfigOptions

// Looks the key up without regard to case and returns Config::BoolSetting for the table's own
// spelling. A key that is not a switch option gives null.
bool* Config::SwitchOption(const std::string& key) {
    for (const char* option : ConfigOptions::SwitchOptions())
        if (strcasecmp(key.c_str(), option) == 0) return BoolSetting(option);
    return nullptr;
}

// The pointer is into the static table and stays valid for the whole run.
Config::RestartOption* Config::FindRestartOption(const std::string& key) {
    for (auto& option : ConfigOptions::RestartOptions())
        if (strcasecmp(key.c_str(), option.key) == 0) return &option;
    return nullptr;
}

// A key that names no restart option is ignored. The setting in force is not changed; only
// OptionSection sees the pending value.
void Config::SetPendingRestartOption(const std::string& key, bool value) {
    if (RestartOption* option = FindRestartOption(key)) {
        option->pendingSet = true;
        option->pending = value;
    }
}

// Rewrites the main file only, beginning it empty when it exists nowhere.
void SaveConfigOptionsOldWay() {
    ConfigFile::Text text;
    if (!ConfigFile::ReadMain(text, "SaveConfigOptionsOldWay")) return;
    ConfigFile::Replace(text.path, ConfigOptions::rewrite(text.content, false), "SaveConfigOptionsOldWay");
}

// Saves the main file, then the character data, then the character's copy of the main file. The
// character data is saved even when no shard or character is known.
void SaveConfigOptions() {
    ZNReport::message("SaveConfigOptionsOldWay Start ---.\n");
    SaveConfigOptionsOldWay();
    ZNReport::message("SaveConfigOptionsOldWay End ---.\n");
    ZNReport::message("SaveConfigOptions: save character specific info.\n");
    CApp::SaveCharData();
    ZNReport::message("SaveConfigOptions: saved character specific info.\n");
    if (CApp::shardName.empty() || CApp::name.empty()) {
        ZNReport::message("Servername or CApp::name no good, returning.\n");
        return;
    }
    // The per-character file is rewritten only when it exists; it is not created here.
    std::string path = CharacterFilePath(ConfigFile::kMainFile);
    ConfigFile::Text text;
    if (path.empty() || !ConfigFile::Read(path, text)) return;
    ConfigFile::Replace(text.path, ConfigOptions::rewrite(text.content, true), "SaveConfigOptions");
}

void SetSavedRadioConfigOption(const char* name, const char* rawValue) {
    if (!name || !rawValue) return;
    // Values longer than 511 characters are cut to 511.
    std::string value = std::string(rawValue).substr(0, 511);
    if (strcasecmp(name, "GamePlayWindowSize") == 0) {
        // The change flag compares without regard to case, but the new spelling is stored either
        // way.
        if (strcasecmp(value.c_str(), Config::GamePlayWindowSize.c_str()) != 0) Config::gamePlayWindowSizeChanged = true;
        Config::GamePlayWindowSize = value;
    } else if (strcasecmp(name, "FullScreenRes") == 0) {
        bool changed = value != Config::FullScreenRes;
        Config::FullScreenRes = value;
        // The callback runs only on a real change, in full screen, and when a callback is set.
        if (changed && Config::FullScreen && Config::fullScreenResChanged) Config::fullScreenResChanged();
    } else if (strcasecmp(name, "Language") == 0) {
        Config::Language = value;
    } else {
        ZNReport::warning("SetSavedRadioConfigOption: '%s' is not a radio option.\n", name);
        return;
    }
    // The inner call sets FullScreenRes to 800x600, so this test fails there and the recursion
    // stops after one level.
    if (Config::FullScreenRes == "640x480" && Config::GamePlayWindowSize == "800x600") {
        ZNReport::warning("SetSavedRadioConfigOption: cannot set 'GamePlayWindowSize' to '800x600' unless 'FullScreenRes' is at least '800x600'. Setting 'FullScreenRes=800x600'\n");
        SetSavedRadioConfigOption("FullScreenRes", "800x600");
    }
}

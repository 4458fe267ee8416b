// The options the options writer manages: switch, restart, colour, number and text options,
// each with the default below which it is not written.
#pragma once
#include <span>
#include <string>

#include "core/Config.h"

namespace ConfigOptions {

struct ColourOption {
    const char* key;
    int defaultValue;
    bool hue;  // written as a decimal hue number, else as "#rrggbb"
};
struct NumberOption {
    const char* key;
    int defaultValue;
};
struct TextOption {
    const char* key;
    std::string* value;
    const char* defaultValue;
};

std::span<const char* const> SwitchOptions();
std::span<Config::RestartOption> RestartOptions();
std::span<const ColourOption> ColourOptions();
std::span<const NumberOption> NumberOptions();
std::span<const TextOption> TextOptions();

// Whether a line's key names a managed option (a restart option also with a trailing "$",
// and the options window's hue items "%SpeechHue", "%EmoteHue", "%PartyMessageColor").
bool IsManagedKey(const std::string& key);

// The option section written below the separator, in the writer's order; a per-character
// file gets no "RememberAcctPW".
std::string OptionSection(bool perCharacterFile);

}  // namespace ConfigOptions

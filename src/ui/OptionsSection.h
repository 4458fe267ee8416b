// The grammar of the localized section "options": string 0 is the restart notice; then tab
// headers ("##", "#TAB<digit>", title, description) and items (a label and its
// description: a keyword, an optional "[...]" argument and the directive key after the
// first "%"), up to "#END". Reading stops at the first entry that does not fit; items whose
// key names no option of their kind are skipped.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace OptionsSection {

inline constexpr int kTabs = 10;
inline constexpr size_t kMaxChoices = 12;

enum class ItemKind : uint8_t { Checkbox, Colour, Radio, Font, Slider, Label };

struct Tab {
    std::u16string title, description;
};

struct ItemSpec {
    int tab = 0;
    ItemKind kind = ItemKind::Label;
    std::u16string label;
    std::string key;       // without a restart option's trailing "$"
    bool restart = false;  // a checkbox of a restart option
    bool hue = false;      // a colour item that holds a hue number
    int minimum = 0, maximum = 0;
    std::vector<std::u16string> choices;
};

struct Parsed {
    std::u16string notice;
    std::array<Tab, kTabs> tabs;
    std::vector<ItemSpec> items;
    // Where reading stopped early, and why (empty when the list ended at "#END" or at the
    // last string).
    std::string stop;
};

// Which keys name an option of each kind; the defaults ask the configuration.
struct KeyCheck {
    std::function<bool(const std::string&)> isSwitch, isRestart, isColour, isNumber, isText;
};
KeyCheck ConfigKeys();

// Reads the strings of the section. `sliderTrackWidth` is the width of the slider track
// art: a slider cannot be drawn or clicked on a track without width.
Parsed Parse(const std::vector<std::u16string>& strings, const KeyCheck& keys, int sliderTrackWidth);

}  // namespace OptionsSection

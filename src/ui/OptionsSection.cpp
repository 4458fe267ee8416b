// Reading the "options" section into tabs and item entries.
#include "ui/OptionsSection.h"

#include <strings.h>

#include "core/Config.h"
#include "core/ConfigOptions.h"

namespace OptionsSection {
namespace {

// Compares without regard to ASCII case, so a key written in any case in the section still matches
// the option tables.
bool SameKey(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// An entry is ASCII; anything else cannot name a keyword or a key.
std::string Narrow(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    // Each UTF-16 unit becomes exactly one char, so the result is as long as the input. An offset
    // found in the narrowed text therefore also points to the same place in the wide one.
    for (char16_t c : text) out += c < 128 ? char(c) : '?';
    return out;
}

// Decimal digits only, without sign; false for an empty text or one past a million.
bool Number(const std::string& text, int& out) {
    // Seven digits at most keeps value * 10 + digit inside int range, so the loop cannot overflow.
    if (text.empty() || text.size() > 7) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

}  // namespace

// Each predicate answers whether the configuration knows a key of that kind; Parse drops items
// whose key fails its kind's predicate.
KeyCheck ConfigKeys() {
    KeyCheck k;
    k.isSwitch = [](const std::string& key) { return Config::SwitchOption(key) != nullptr; };
    k.isRestart = [](const std::string& key) { return Config::FindRestartOption(key) != nullptr; };
    k.isColour = [](const std::string& key) {
        for (const auto& option : ConfigOptions::ColourOptions())
            if (SameKey(key, option.key)) return true;
        return SameKey(key, "%SpeechHue") || SameKey(key, "%EmoteHue") || SameKey(key, "%PartyMessageColor");
    };
    k.isNumber = [](const std::string& key) {
        for (const auto& option : ConfigOptions::NumberOptions())
            if (SameKey(key, option.key)) return Config::IntSetting(option.key) != nullptr;
        return false;
    };
    k.isText = [](const std::string& key) {
        for (const auto& option : ConfigOptions::TextOptions())
            if (SameKey(key, option.key)) return true;
        return false;
    };
    return k;
}

Parsed Parse(const std::vector<std::u16string>& strings, const KeyCheck& keys, int sliderTrackWidth) {
    Parsed p;
    if (strings.empty()) return p;
    p.notice = strings[0];
    // An empty predicate counts as false, so a KeyCheck without it drops every item of that kind.
    auto has = [](const std::function<bool(const std::string&)>& f, const std::string& key) { return f && f(key); };
    int tab = -1;
    size_t i = 1;
    const size_t n = strings.size();
    while (i < n) {
        const std::u16string& s = strings[i];
        if (s == u"#END") return p;
        if (s == u"##") {
            // A header takes four strings: "##", the #TAB name, then the two texts stored for the
            // tab.
            if (n - i < 4) return p.stop = "a tab header is cut short", p;
            const std::u16string& name = strings[i + 1];
            // The digit is the fifth character: a shorter name has none.
            if (name.size() < 5 || name.compare(0, 4, u"#TAB") != 0) return p.stop = "a tab header without #TAB<digit>", p;
            if (name[4] < u'0' || name[4] > u'9') return p.stop = "a tab number outside 0-9", p;
            tab = name[4] - u'0';
            // A later header with the same digit overwrites that tab's texts, and the items that
            // follow go to it again.
            p.tabs[size_t(tab)] = {strings[i + 2], strings[i + 3]};
            i += 4;
            continue;
        }
        // The comma returns p with stop set, keeping every tab and item parsed before the bad
        // entry.
        if (tab < 0) return p.stop = "an item before the first tab header", p;
        if (n - i < 2) return p.stop = "an item without its keyword and key", p;
        const std::u16string& wide = strings[i + 1];
        // Offsets found in spec are reused on wide to cut radio choices, so non-ASCII choice text
        // survives.
        const std::string spec = Narrow(wide);
        ItemSpec item;
        item.tab = tab;
        item.label = s;
        i += 2;

        const size_t percent = spec.find('%');
        const std::string head = spec.substr(0, percent);
        // Example: "#SLIDER[0-255]%Volume" gives head "#SLIDER[0-255]" and key "Volume"; without
        // '%', head is the whole spec and key is empty.
        std::string key = percent == std::string::npos ? std::string() : spec.substr(percent + 1);
        const size_t open = head.find('[');
        const std::string keyword = head.substr(0, open);
        // The argument between "[" and "]", when the head has one.
        bool hasArgument = false;
        size_t argFrom = 0, argTo = 0;
        if (open != std::string::npos) {
            const size_t close = head.find(']', open);
            if (close == std::string::npos) return p.stop = "an argument without its closing bracket", p;
            hasArgument = true;
            argFrom = open + 1;
            argTo = close;
        }

        if (keyword == "#CHECKBOX") {
            // A trailing '$' marks a restart option: "#CHECKBOX%Foo$" checks "Foo" against the
            // restart options instead of the switches.
            if (!key.empty() && key.back() == '$') {
                key.pop_back();
                // Skipping is safe here because i has already moved past the label and spec.
                if (!has(keys.isRestart, key)) continue;
                item.restart = true;
            } else if (!has(keys.isSwitch, key)) {
                continue;
            }
            item.kind = ItemKind::Checkbox;
        } else if (keyword == "#COLOR" || keyword == "#HUE") {
            if (!has(keys.isColour, key)) continue;
            item.kind = ItemKind::Colour;
            item.hue = keyword == "#HUE";
        } else if (keyword == "#RADIO") {
            if (!hasArgument || argTo == argFrom) return p.stop = "a radio item without choices", p;
            size_t from = argFrom;
            // Trace "#RADIO[A|B]%K": argFrom 7, argTo 10; the first pass cuts "A" and sets from to
            // 9, the second finds no bar before 10 and cuts "B". Empty pieces, as in "[A||B]",
            // become empty choices.
            while (from <= argTo) {
                size_t bar = spec.find('|', from);
                if (bar == std::string::npos || bar > argTo) bar = argTo;
                // Choices past the twelfth are dropped: the item draws twelve rows at most.
                if (item.choices.size() < kMaxChoices) item.choices.push_back(wide.substr(from, bar - from));
                from = bar + 1;
            }
            if (!has(keys.isText, key)) continue;
            item.kind = ItemKind::Radio;
        } else if (keyword == "#UNIFONT") {
            if (!has(keys.isNumber, key)) continue;
            item.kind = ItemKind::Font;
        } else if (keyword == "#SLIDER") {
            const std::string arg = hasArgument ? spec.substr(argFrom, argTo - argFrom) : std::string();
            const size_t dash = arg.find('-');
            // "[1-10]" gives minimum 1 and maximum 10; a leading minus fails because the text
            // before the dash is then empty.
            if (dash == std::string::npos || !Number(arg.substr(0, dash), item.minimum) ||
                !Number(arg.substr(dash + 1), item.maximum))
                return p.stop = "a slider without [minimum-maximum]", p;
            // Positions divide by the range and by the track's width.
            if (item.maximum <= item.minimum) return p.stop = "a slider whose maximum is not above its minimum", p;
            if (sliderTrackWidth <= 0) return p.stop = "a slider without track art", p;
            if (!has(keys.isNumber, key)) continue;
            item.kind = ItemKind::Slider;
        } else if (keyword == "#DUMMY") {
            item.kind = ItemKind::Label;
            // A label keeps no key and is never checked, so every #DUMMY entry is added.
            key.clear();
        } else {
            return p.stop = "an unknown keyword", p;
        }
        item.key = key;
        p.items.push_back(std::move(item));
    }
    return p;
}

}  // namespace OptionsSection

// The grammar of the "options" section: tab headers, the item keywords and their arguments,
// the end of the list, and where a malformed section stops (the items before it stay).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/Config.h"
#include "ui/OptionsSection.h"

namespace {

using OptionsSection::ItemKind;

// Widens each byte to one UTF-16 unit, so it is only right for ASCII text.
std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::vector<std::u16string> Strings(const std::vector<std::string>& s) {
    std::vector<std::u16string> out;
    for (const auto& x : s) out.push_back(W(x));
    return out;
}

// A fixed vocabulary, so that the grammar is proved apart from the configuration's tables.
OptionsSection::KeyCheck TestKeys() {
    // Returns a predicate that holds its own copy of the key set and answers whether a key is in
    // it.
    auto in = [](std::set<std::string> keys) {
        return [keys](const std::string& k) { return keys.count(k) != 0; };
    };
    OptionsSection::KeyCheck k;
    // A key is looked up only in the set for its item's kind. "#CHECKBOX%Sound$" is therefore
    // rejected, because Sound is a switch and not a restart key.
    k.isSwitch = in({"Sound", "AlwaysRun"});
    k.isRestart = in({"ReverseSpeakers"});
    // "%SpeechHue" keeps its leading percent sign, because "#HUE%%SpeechHue" yields the key after
    // the first '%'.
    k.isColour = in({"ToolTipTextColor", "%SpeechHue"});
    k.isNumber = in({"SoundVol", "ChatFontNumber"});
    k.isText = in({"FullScreenRes"});
    return k;
}

// The track width handed to Parse. A width of 0 makes any slider stop the list, as
// ASliderWithoutTrackArtStopsTheList shows.
constexpr int kTrack = 100;

// One parse scenario: the lines after the notice, how many items must be read, and whether a stop
// message must be set.
struct Case {
    const char* name;
    std::vector<std::string> body;  // after the notice
    size_t items;                   // items read
    bool stopped;                   // reading stopped at a malformed entry
};

// The smallest valid tab header: the "##" marker, "#TAB0", a title and a description.
const std::vector<std::string> kTab0 = {"##", "#TAB0", "Title", "Text"};

// Puts the items after the tab-0 header, so a case only has to list its label/keyword pairs.
std::vector<std::string> With(std::vector<std::string> tail) {
    std::vector<std::string> out = kTab0;
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Prepends a notice line. The table cases do not use it, because GoodAndMalformedSections adds its
// own notice.
std::vector<std::string> Noticed(std::vector<std::string> body) {
    body.insert(body.begin(), "notice");
    return body;
}

// Unknown keys, a restart key without its "$" and a switch with one are skipped silently, so the
// list reads on. A malformed tab header, an unknown keyword or a bad bracket argument stops it,
// keeping the items already read. A slider needs its minimum below its maximum, so [5-5] and [9-3]
// both stop.
const Case kCases[] = {
    {"empty list", {}, 0, false},
    {"#END ends the list", With({"A", "#CHECKBOX%Sound", "#END", "B", "#CHECKBOX%AlwaysRun"}), 1, false},
    {"every kind", With({"a", "#CHECKBOX%Sound", "b", "#CHECKBOX%ReverseSpeakers$", "c", "#COLOR%ToolTipTextColor",
                         "d", "#HUE%%SpeechHue", "e", "#RADIO[640x480|800x600]%FullScreenRes", "f",
                         "#UNIFONT%ChatFontNumber", "g", "#SLIDER[0-255]%SoundVol", "h", "#DUMMY"}),
     8, false},
    {"unknown keys are skipped", With({"a", "#CHECKBOX%NoSuch", "b", "#COLOR%NoSuch", "c", "#SLIDER[0-9]%NoSuch",
                                       "d", "#CHECKBOX%Sound"}),
     1, false},
    {"a restart option needs its $", With({"a", "#CHECKBOX%ReverseSpeakers", "b", "#CHECKBOX%Sound$"}), 0, false},
    {"an item before the first tab", {"a", "#CHECKBOX%Sound"}, 0, true},
    {"a label without its keyword and key", With({"a"}), 0, true},
    {"an unknown keyword", With({"a", "#CHECKBOX%Sound", "b", "#BUTTON%Sound", "c", "#CHECKBOX%AlwaysRun"}), 1, true},
    {"a short #TAB", With({"a", "#CHECKBOX%Sound", "##", "#TAB", "T", "D", "b", "#CHECKBOX%AlwaysRun"}), 1, true},
    {"a tab header cut short", With({"a", "#CHECKBOX%Sound", "##", "#TAB1", "T"}), 1, true},
    {"a tab digit that is none", With({"##", "#TABx", "T", "D", "a", "#CHECKBOX%Sound"}), 0, true},
    {"a name that is not #TAB", With({"##", "#TOP1", "T", "D"}), 0, true},
    {"a slider [5-5]", With({"a", "#CHECKBOX%Sound", "b", "#SLIDER[5-5]%SoundVol", "c", "#CHECKBOX%AlwaysRun"}), 1,
     true},
    {"a slider [9-3]", With({"b", "#SLIDER[9-3]%SoundVol"}), 0, true},
    {"a slider without range", With({"b", "#SLIDER%SoundVol"}), 0, true},
    {"a slider range not a number", With({"b", "#SLIDER[a-9]%SoundVol"}), 0, true},
    {"a radio without choices", With({"b", "#RADIO[]%FullScreenRes"}), 0, true},
    {"a bracket never closed", With({"b", "#RADIO[640x480%FullScreenRes"}), 0, true},
};

// Each body is parsed after the same notice line. The notice must come back unchanged whether or
// not reading stopped, and a stop counts as a non-empty stop message.
TEST(OptionsSectionTest, GoodAndMalformedSections) {
    for (const Case& c : kCases) {
        std::vector<std::string> all = {"Restart to see the change."};
        all.insert(all.end(), c.body.begin(), c.body.end());
        const OptionsSection::Parsed p = OptionsSection::Parse(Strings(all), TestKeys(), kTrack);
        EXPECT_EQ(p.items.size(), c.items) << c.name;
        EXPECT_EQ(!p.stop.empty(), c.stopped) << c.name << ": " << p.stop;
        EXPECT_EQ(p.notice, u"Restart to see the change.") << c.name;
    }
}

// Tab numbers need not be consecutive: items follow the last header, so tabs 3 and 7 hold their
// own titles and an empty description is allowed. "#DUMMY%Sound" yields a Label with an empty key,
// and "#HUE" gives a Colour item with hue set.
TEST(OptionsSectionTest, ItemsCarryTheirTabKeyAndArguments) {
    const auto p = OptionsSection::Parse(
        Strings({"n", "##", "#TAB3", "Display", "About the display", "Size", "#RADIO[640x480|800x600]%FullScreenRes",
                 "##", "#TAB7", "Sound", "", "Volume", "#SLIDER[10-200]%SoundVol", "Back", "#CHECKBOX%ReverseSpeakers$",
                 "Speech", "#HUE%%SpeechHue", "Note", "#DUMMY%Sound"}),
        TestKeys(), kTrack);
    ASSERT_EQ(p.items.size(), 5u);
    EXPECT_EQ(p.items[4].kind, ItemKind::Label);
    EXPECT_EQ(p.items[4].key, "") << "a plain label edits nothing";
    EXPECT_EQ(p.tabs[3].title, u"Display");
    EXPECT_EQ(p.tabs[3].description, u"About the display");
    EXPECT_EQ(p.tabs[7].title, u"Sound");
    EXPECT_EQ(p.items[0].tab, 3);
    EXPECT_EQ(p.items[0].kind, ItemKind::Radio);
    EXPECT_EQ(p.items[0].key, "FullScreenRes");
    EXPECT_EQ(p.items[0].choices, (std::vector<std::u16string>{u"640x480", u"800x600"}));
    EXPECT_EQ(p.items[1].tab, 7);
    EXPECT_EQ(p.items[1].kind, ItemKind::Slider);
    EXPECT_EQ(p.items[1].minimum, 10);
    EXPECT_EQ(p.items[1].maximum, 200);
    EXPECT_EQ(p.items[2].kind, ItemKind::Checkbox);
    EXPECT_TRUE(p.items[2].restart);
    EXPECT_EQ(p.items[2].key, "ReverseSpeakers");
    EXPECT_EQ(p.items[3].kind, ItemKind::Colour);
    EXPECT_TRUE(p.items[3].hue);
    EXPECT_EQ(p.items[3].key, "%SpeechHue");
    EXPECT_EQ(p.items[3].label, u"Speech");
}

// Fifteen choices "0" to "14" are given, and only the first twelve are kept, so the last one read
// is "11".
TEST(OptionsSectionTest, RadioChoicesAreCappedAtTwelve) {
    std::string choices;
    for (int i = 0; i < 15; ++i) choices += (i ? "|" : "") + std::to_string(i);
    const auto p = OptionsSection::Parse(Strings(Noticed(With({"a", "#RADIO[" + choices + "]%FullScreenRes"}))), TestKeys(),
                                         kTrack);
    ASSERT_EQ(p.items.size(), 1u);
    EXPECT_EQ(p.items[0].choices.size(), 12u);
    EXPECT_EQ(p.items[0].choices.back(), u"11");
}

// With a track width of 0, the slider stops the list. The checkbox before it stays and the one
// after it is never read.
TEST(OptionsSectionTest, ASliderWithoutTrackArtStopsTheList) {
    const auto p = OptionsSection::Parse(
        Strings(Noticed(With({"a", "#CHECKBOX%Sound", "b", "#SLIDER[0-255]%SoundVol", "c", "#CHECKBOX%AlwaysRun"}))), TestKeys(),
        0);
    EXPECT_EQ(p.items.size(), 1u);
    EXPECT_FALSE(p.stop.empty());
}

// Uses the configuration's own key tables. Eight items are listed but only six are read:
// CdRomDataPath is a text directive and cannot be a checkbox, and AlwaysRun is a switch and cannot
// be a colour. MouseThread with "$" is read as a restart option.
TEST(OptionsSectionTest, TheConfigurationNamesTheKeys) {
    const auto p = OptionsSection::Parse(
        Strings(Noticed(With({"a", "#CHECKBOX%AlwaysRun", "b", "#CHECKBOX%MouseThread$", "c", "#HUE%%EmoteHue", "d",
                              "#COLOR%PopupHelpTextColor", "e", "#SLIDER[32-200]%CircleTransRadius", "f",
                              "#RADIO[English|Deutsch]%Language", "g", "#CHECKBOX%CdRomDataPath", "h",
                              "#COLOR%AlwaysRun"}))),
        OptionsSection::ConfigKeys(), kTrack);
    ASSERT_EQ(p.items.size(), 6u) << "a text directive is no switch, a switch no colour";
    EXPECT_TRUE(p.items[1].restart);
}

}  // namespace

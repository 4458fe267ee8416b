// The name filter: which names of letters and joining characters pass, and the obscenity
// words found anywhere in a name whatever the case.
#include "core/NameFilter.h"

#include <gtest/gtest.h>

namespace {

TEST(NameFilter, NamesOfWordsPassAndOtherCharactersDoNot) {
    const std::vector<std::u16string> none;
    struct {
        const char* name;
        bool ok;
    } cases[] = {
        {"Bryn", true},       {"Ayla of Eastgate", true}, {"O'Neil", true},  {"Anne-Marie", true},
        {"", false},          {" Bryn", false},           {"Bryn ", false},  {"Bryn  Ash", false},
        {"Br1n", false},      {"Bryn!", false},           {"Bryn\tAsh", false}, {"Bryn'-Ash", false},
        {"-Bryn", false},     {"Bryn\xE9", false},        {"Bryn\nAsh", false},
    };
    for (auto c : cases) EXPECT_EQ(NameFilter::Acceptable(c.name, none), c.ok) << c.name;
}

TEST(NameFilter, ObscenityWordsAreFoundInsideNamesWhateverTheCase) {
    const std::vector<std::u16string> words = {u"grim", u"", u"\u00E9clat"};
    EXPECT_FALSE(NameFilter::Acceptable("Grimwald", words));
    EXPECT_FALSE(NameFilter::Acceptable("Old GRIM", words));
    EXPECT_FALSE(NameFilter::Acceptable("Agrima", words));
    EXPECT_TRUE(NameFilter::Acceptable("Gri Mwald", words));
    EXPECT_TRUE(NameFilter::Acceptable("Eclat", words));  // an empty or non-ASCII word refuses nothing
}

}  // namespace

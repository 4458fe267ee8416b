// The name filter.
#include "core/NameFilter.h"

#include <cctype>

#include "core/StartupLists.h"

namespace NameFilter {

namespace {

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsJoiner(char c) { return c == ' ' || c == '\'' || c == '-'; }

// The word occurs in the name without regard to case. Words with characters outside ASCII
// cannot occur in an accepted name, which is ASCII only.
bool Contains(std::string_view name, const std::u16string& word) {
    if (word.empty() || word.size() > name.size()) return false;
    for (char16_t c : word)
        if (c >= 128) return false;
    for (size_t at = 0; at + word.size() <= name.size(); ++at) {
        size_t i = 0;
        while (i < word.size() && std::tolower(static_cast<unsigned char>(name[at + i])) ==
                                      std::tolower(static_cast<unsigned char>(word[i])))
            ++i;
        if (i == word.size()) return true;
    }
    return false;
}

}  // namespace

bool Acceptable(std::string_view name, const std::vector<std::u16string>& obsceneWords) {
    if (name.empty() || !IsLetter(name.front()) || !IsLetter(name.back())) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (IsLetter(name[i])) continue;
        // A joining character stands alone between letters.
        if (!IsJoiner(name[i]) || !IsLetter(name[i + 1])) return false;
    }
    for (const std::u16string& word : obsceneWords)
        if (Contains(name, word)) return false;
    return true;
}

bool Acceptable(std::string_view name) { return Acceptable(name, StartupLists::Current().obsceneWords); }

}  // namespace NameFilter

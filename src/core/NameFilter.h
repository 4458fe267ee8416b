// Whether a name a player gives (a new character, a pet's rename) may be sent: words of
// letters with single spaces, apostrophes or hyphens between them, and no word of the
// obscenity list inside it, whatever the case.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace NameFilter {

bool Acceptable(std::string_view name, const std::vector<std::u16string>& obsceneWords);
// With the obscenity list of the running client.
bool Acceptable(std::string_view name);

}  // namespace NameFilter

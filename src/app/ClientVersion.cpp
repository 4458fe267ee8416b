// The client's version.
#include "app/ClientVersion.h"

#include <cstdlib>

#include "core/ZNReport.h"
#include "platform/Services.h"
#include "platform/Settings.h"

#ifndef ZN_BUILD_VERSION
#error "ZN_BUILD_VERSION comes from the project version (src/app/CMakeLists.txt)"
#endif

namespace ClientVersion {
namespace {

// Longer texts are not versions; the answer packet carries a short text.
constexpr size_t kMaxLength = 32;

// Accepts only a value of 1 to 32 characters, so a 33-character value is passed over; the warning
// prints at most 40 characters of it, so a very long value still gives a short report line.
bool Usable(const std::string& value, const char* from) {
    if (!value.empty() && value.size() <= kMaxLength) return true;
    ZNReport::warning("ClientVersion::Current: the %s value '%.40s' is not a version; it is passed over.\n", from,
                      value.c_str());
    return false;
}

}  // namespace

const char* Build() { return ZN_BUILD_VERSION; }

std::string Current() {
    // The environment variable is tried first, so it wins over the setting; an unusable variable
    // falls through to the setting, not straight to the build's version.
    if (const char* env = std::getenv("ZN_CLIENT_VERSION"); env && Usable(env, "ZN_CLIENT_VERSION")) return env;
    if (auto setting = platform::GetSettings().Get("ClientVersion"); setting && Usable(*setting, "ClientVersion"))
        return *setting;
    return Build();
}

}  // namespace ClientVersion

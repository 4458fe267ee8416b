// The client's version: the one the build was made as, unless a setting names another for
// servers that check it. Sent in the client version answers (0xBD) and shown at start-up.
#pragma once
#include <string>

namespace ClientVersion {

// The build's own version, "major.minor.patch".
const char* Build();
// The version to report: the environment variable ZN_CLIENT_VERSION, else the setting
// "ClientVersion", else the build's version. An empty or over-long value (the answer is a
// short text) is passed over with a warning.
std::string Current();

}  // namespace ClientVersion

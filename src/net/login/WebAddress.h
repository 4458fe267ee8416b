// Web addresses sent by a server (0xA5): which ones the client opens, and the opening
// through the desktop's URL opener.
#pragma once
#include <string>

namespace WebAddress {

constexpr size_t kMaxLength = 2048;

// An absolute "http://" or "https://" address of at most 2048 bytes without control
// characters or spaces; anything else (file paths, other schemes, options) is refused.
bool IsAcceptable(const std::string& address);

// Starts the desktop's URL opener ("xdg-open") with the address as its one argument, never
// through a shell; false when the address is refused or no opener can be started.
bool Open(const std::string& address);

}  // namespace WebAddress

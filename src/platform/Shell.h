// Handing things to the desktop: opening a web address in the user's browser.
#pragma once
#include <string>

namespace platform {

// Starts the desktop's URL opener ("xdg-open", looked up in the absolute folders of PATH)
// with the address as its one argument, never through a shell, and does not wait for it.
// False when no opener is found or it cannot be started. The caller vets the address.
bool OpenWebAddress(const std::string& address);

}  // namespace platform

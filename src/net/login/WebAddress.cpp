// Opening a server's web address: the address is vetted here, the opener is started by
// the platform's shell service.
#include "net/login/WebAddress.h"

#include <strings.h>

#include "core/ZNReport.h"
#include "platform/Shell.h"

namespace WebAddress {

bool IsAcceptable(const std::string& address) {
    if (address.empty() || address.size() > kMaxLength) return false;
    for (char c : address)
        if (uint8_t(c) <= 0x20 || c == 0x7F) return false;
    auto startsWith = [&](const char* scheme) {
        size_t n = std::char_traits<char>::length(scheme);
        return address.size() > n && strncasecmp(address.c_str(), scheme, n) == 0;
    };
    return startsWith("http://") || startsWith("https://");
}

bool Open(const std::string& address) {
    if (!IsAcceptable(address)) {
        ZNReport::warning("WebAddress::Open: refused a web address of %zu bytes.\n", address.size());
        return false;
    }
    return platform::OpenWebAddress(address);
}

}  // namespace WebAddress

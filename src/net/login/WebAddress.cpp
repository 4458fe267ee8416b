// Opening a server's web address. The process start lives here rather than behind a
// platform service because it is the only one the client makes; it uses POSIX calls only.
#include "net/login/WebAddress.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <strings.h>

#include "app/core/ZNReport.h"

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

namespace {
// The opener on the PATH, or "" when there is none.
std::string findOpener() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/') {
            std::string candidate = dir + "/xdg-open";
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return "";
}
}  // namespace

bool Open(const std::string& address) {
    if (!IsAcceptable(address)) {
        ZNReport::warning("WebAddress::Open: refused a web address of %zu bytes.\n", address.size());
        return false;
    }
    std::string opener = findOpener();
    if (opener.empty()) return false;
    // Two forks: the opener is adopted by init when it ends, so no child is left to reap.
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        pid_t grandchild = fork();
        if (grandchild == 0) {
            char* const argv[] = {const_cast<char*>(opener.c_str()), const_cast<char*>(address.c_str()), nullptr};
            execv(opener.c_str(), argv);
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    pid_t r;
    do {
        r = waitpid(child, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace WebAddress

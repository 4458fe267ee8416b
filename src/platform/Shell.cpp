// The URL opener started with posix_spawn; a detached thread reaps it so that no zombie
// is left however long the opener runs.
#include "platform/Shell.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

extern char** environ;

namespace platform {
namespace {

// The opener in the first absolute PATH folder that holds an executable one, or "" when
// there is none. Relative entries are skipped: the working folder is not a place to take
// a program from.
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
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return "";
}

}  // namespace

bool OpenWebAddress(const std::string& address) {
    std::string opener = findOpener();
    if (opener.empty()) return false;
    char* const argv[] = {const_cast<char*>(opener.c_str()), const_cast<char*>(address.c_str()), nullptr};
    pid_t child = -1;
    // The path is absolute, so no search takes place; the spawn fails when the exec does.
    if (::posix_spawnp(&child, opener.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    try {
        std::thread([child] {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread for the reaping: the opener has started all the same, and what is left
        // of it when it ends is one zombie entry until the client exits.
    }
    return true;
}

}  // namespace platform

// The /proc and environment backend of the system information.
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/SystemInfo.h"

namespace platform {

std::string ProgramNameFromProc(const std::string& procFolder) {
    char buf[4096];
    ssize_t n = readlink((procFolder + "/exe").c_str(), buf, sizeof buf - 1);
    if (n > 0) {
        std::string path(buf, size_t(n));
        // A program replaced on disk while running reads "<path> (deleted)".
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        auto slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    // Another user's process hides its "exe"; its "comm" (the name cut to 15 bytes) is
    // still readable.
    std::ifstream comm(procFolder + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

namespace {

class ProcSystemInfo final : public SystemInfo {
public:
    std::string LauncherName() override { return ProgramNameFromProc("/proc/" + std::to_string(getppid())); }

    std::string LocaleName() override {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
            if (const char* value = std::getenv(name); value && *value) return value;
        return {};
    }
};

}  // namespace

SystemInfo& PosixSystemInfo() {
    static ProcSystemInfo info;
    return info;
}

}  // namespace platform

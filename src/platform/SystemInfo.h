// Facts about the process and the user's environment: the program that started the client
// (for the launcher report) and the user's locale name (the language manager maps it to a
// language code).
#pragma once
#include <string>

namespace platform {

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    // The file name of the parent process's program ("bash", "steam"), "" when unknown.
    virtual std::string LauncherName() = 0;
    // The user's message locale: LC_ALL, else LC_MESSAGES, else LANG, the first that is set
    // and not empty ("de_DE.UTF-8", "C"); "" when none is.
    virtual std::string LocaleName() = 0;
};

// /proc and the environment.
SystemInfo& PosixSystemInfo();

// The parent's program name from a /proc folder ("/proc/<pid>"): the target of "exe" cut
// to its file name, else the first line of "comm"; "" when neither can be read.
std::string ProgramNameFromProc(const std::string& procFolder);

class FixedSystemInfo final : public SystemInfo {
public:
    std::string LauncherName() override { return launcher; }
    std::string LocaleName() override { return locale; }
    std::string launcher, locale;
};

}  // namespace platform

// The shard's command line.
#pragma once

#include "Shard.h"

#include <string>

namespace shard {

struct CommandLine {
    ShardSettings settings;
    std::string accountsPath;  // empty: "accounts.cfg" in the data folder, else in the current folder
    std::string dataDir;
    std::string logPath;       // empty or "stderr": standard error
    std::string worldPath;     // empty: the built-in world (world.txt)
    // One-shot commands that change the account file and exit.
    bool createAccount = false;
    std::string accountName, accountPassword;  // password "-" is read from standard input
    bool blockAccount = false;
    bool help = false;
};

// False with a message on a bad option.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);
std::string UsageText();
// The accounts file the options name.
std::string AccountsPath(const CommandLine& cl);

}  // namespace shard

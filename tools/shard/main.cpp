// zn-shard: the local test shard. Prints "zn-shard: login port N" and
// "zn-shard: game port N" on standard output once it listens.
#include "Accounts.h"
#include "CommandLine.h"
#include "PasswordHash.h"
#include "Shard.h"
#include "ShardClock.h"
#include "ShardLog.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Written only by the signal handler and read by the main loop; volatile sig_atomic_t makes that
// write visible to the loop.
volatile std::sig_atomic_t gStop = 0;

// Only sets the flag; shutdown happens in main once the current PollOnce returns.
void OnSignal(int) { gStop = 1; }

// Either sets an account's password (creating the account if needed) or blocks an existing
// account, then saves the file. Any failure returns exit code 1 after a message on stderr.
int EditAccounts(const shard::CommandLine& cl, shard::ShardLog& log) {
    shard::AccountStore accounts;
    std::string path = shard::AccountsPath(cl);
    if (!accounts.Load(path, log)) return 1;
    std::string error;
    if (cl.createAccount) {
        std::string password = cl.accountPassword;
        // "-" keeps the password off the command line (and out of the process list).
        if (password == "-" && !std::getline(std::cin, password)) {
            std::fprintf(stderr, "zn-shard: no password on standard input\n");
            return 1;
        }
        // On failure SetAccount fills error, and its text is printed as is.
        if (!accounts.SetAccount(cl.accountName, password, shard::kDefaultHashIterations, error)) {
            std::fprintf(stderr, "zn-shard: %s\n", error.c_str());
            return 1;
        }
    } else {
        shard::Account* a = accounts.Find(cl.accountName);
        if (!a) {
            std::fprintf(stderr, "zn-shard: no account '%s' in %s\n", cl.accountName.c_str(), path.c_str());
            return 1;
        }
        // The flag only reaches the file through the Save below.
        a->blocked = true;
    }
    if (!accounts.Save(error)) {
        std::fprintf(stderr, "zn-shard: %s\n", error.c_str());
        return 1;
    }
    std::printf("zn-shard: account %s written to %s\n", cl.accountName.c_str(), path.c_str());
    return 0;
}

}  // namespace

// Exit codes: 2 for bad arguments, 0 for help or a clean stop, 1 for any other failure.
int main(int argc, char** argv) {
    shard::CommandLine cl;
    std::string error;
    if (!shard::ParseCommandLine(argc, argv, cl, error)) {
        std::fprintf(stderr, "zn-shard: %s\n%s", error.c_str(), shard::UsageText().c_str());
        return 2;
    }
    if (cl.help) {
        std::fputs(shard::UsageText().c_str(), stdout);
        return 0;
    }
    // An empty log path or the literal "stderr" logs to standard error; any other path is opened
    // for appending.
    std::FILE* logFile = stderr;
    if (!cl.logPath.empty() && cl.logPath != "stderr") {
        logFile = std::fopen(cl.logPath.c_str(), "a");
        if (!logFile) {
            std::fprintf(stderr, "zn-shard: cannot open the log %s\n", cl.logPath.c_str());
            return 1;
        }
    }
    shard::ShardLog log(logFile);
    // Account editing exits here, before the account store or the server is set up for play.
    if (cl.createAccount || cl.blockAccount) return EditAccounts(cl, log);

    shard::AccountStore accounts;
    if (!accounts.Load(shard::AccountsPath(cl), log)) return 1;
    shard::SteadyClock clock;
    shard::Shard server(cl.settings, accounts, log, clock);
    // A world file is optional; when one is given and fails to load, the program exits before
    // starting.
    if (!cl.worldPath.empty()) {
        shard::Scenario world;
        if (!shard::LoadScenario(cl.worldPath, world, error)) {
            std::fprintf(stderr, "zn-shard: %s\n", error.c_str());
            return 1;
        }
        server.SetScenario(std::move(world));
    }
    if (!server.Start(error)) {
        std::fprintf(stderr, "zn-shard: %s\n", error.c_str());
        return 1;
    }
    // Printed only after Start succeeds, and flushed so a process reading a pipe sees the ports at
    // once.
    std::printf("zn-shard: login port %u\nzn-shard: game port %u\n", server.LoginPort(), server.GamePort());
    std::fflush(stdout);

    // SIGPIPE is ignored so that writing to a closed peer does not end the process.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    while (!gStop) server.PollOnce(200);
    log.Line("zn-shard: stopping");
    return 0;
}

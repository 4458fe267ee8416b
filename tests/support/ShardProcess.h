// The test shard as a child process on loopback: started with free ports and a log file,
// its ports read from its standard output, stopped with SIGTERM.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ZnProcess.h"

namespace zntest {

inline const std::string kShard = std::string(ZN_BINARY_DIR) + "/tools/shard/zn-shard";

// In a forked child: sends standard output and error to `fd` and runs the program.
[[noreturn]] inline void ExecWithOutput(const std::vector<std::string>& args, int fd) {
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Runs a program to its end; returns its exit code (-1 when it could not run).
inline int RunToEnd(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) ExecWithOutput(args, open("/dev/null", O_WRONLY));
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ShardProcess {
public:
    ShardProcess(const std::string& folder, const std::vector<std::string>& extra)
        : out_(folder + "/shard.out"), log_(folder + "/shard.log") {
        std::vector<std::string> args = {kShard, "--login-port", "0", "--game-port", "0", "--accounts",
                                         folder + "/accounts.cfg", "--log", log_};
        args.insert(args.end(), extra.begin(), extra.end());
        // A shard started before in the same folder left its ports there: they must not be read
        // as this one's.
        unlink(out_.c_str());
        pid_ = fork();
        if (pid_ == 0) ExecWithOutput(args, open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        for (int waited = 0; waited < 5000 && (loginPort == 0 || gamePort == 0); waited += 5) {
            std::string out = ReadWhole(out_);
            loginPort = portAfter(out, "zn-shard: login port ");
            gamePort = portAfter(out, "zn-shard: game port ");
            if (loginPort == 0 || gamePort == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~ShardProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    static bool CreateAccount(const std::string& folder, const std::string& name, const std::string& password) {
        return RunToEnd({kShard, "--accounts", folder + "/accounts.cfg", "--create-account", name, password}) == 0;
    }
    static bool BlockAccount(const std::string& folder, const std::string& name) {
        return RunToEnd({kShard, "--accounts", folder + "/accounts.cfg", "--block-account", name}) == 0;
    }

    std::string Log() const { return ReadWhole(log_); }
    bool WaitForLog(const std::string& text, int ms = 4000) const {
        for (int waited = 0; waited < ms; waited += 5) {
            if (Log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // The ids of the requests the shard received, in order, from the log ("recv 0xNN").
    std::vector<int> ReceivedIds() const {
        std::vector<int> ids;
        std::istringstream in(Log());
        std::string line;
        while (std::getline(in, line)) {
            size_t at = line.find(" recv 0x");
            if (at != std::string::npos) ids.push_back(std::stoi(line.substr(at + 8, 2), nullptr, 16));
        }
        return ids;
    }

    uint16_t loginPort = 0, gamePort = 0;

private:
    static uint16_t portAfter(const std::string& text, const std::string& prefix) {
        size_t at = text.find(prefix);
        return at == std::string::npos ? 0 : uint16_t(std::atoi(text.c_str() + at + prefix.size()));
    }
    std::string out_, log_;
    pid_t pid_ = -1;
};

}  // namespace zntest

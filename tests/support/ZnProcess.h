// The real zn binary as a child process for end-to-end tests: headless (SDL's dummy
// drivers), its report lines traced to a file, its install folder a synthetic data set made
// by zn-datagen, and every per-user folder inside the test's temporary folder.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace zntest {

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the synthetic data set into `folder` (its zn.cfg gets `extraConfig` appended),
// with one kind of damage when `damaged` names one; false when zn-datagen fails.
inline bool MakeDataSet(const std::string& folder, const std::string& extraConfig = "",
                        const std::string& damaged = "") {
    std::string datagen = std::string(ZN_BINARY_DIR) + "/tools/datagen/zn-datagen";
    std::string option = damaged.empty() ? std::string() : " --damaged " + damaged;
    std::string command = "'" + datagen + "'" + option + " '" + folder + "' > /dev/null";
    if (std::system(command.c_str()) != 0) return false;
    std::ofstream(folder + "/zn.cfg", std::ios::app) << "\r\n" << extraConfig;
    return true;
}

class ZnProcess {
public:
    // Runs zn with the data folder `folder`/data; `name` names its output file.
    ZnProcess(const std::string& folder, const std::string& name, const std::map<std::string, std::string>& env = {})
        : log_(folder + "/" + name + ".out") {
        // Emptied before the child exists, so that a wait for a line never reads what an
        // earlier run under the same name left there.
        close(open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        pid_ = fork();
        if (pid_ == 0) {
            int fd = open(log_.c_str(), O_WRONLY | O_APPEND);
            dup2(fd, 1);
            dup2(fd, 2);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ZN_TRACE", "1", 1);
            setenv("ZN_EXEPATH", (folder + "/data/zn").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
            setenv("ZN_LOG_DIR", (folder + "/log").c_str(), 1);
            for (const auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
            std::string zn = std::string(ZN_BINARY_DIR) + "/src/app/zn";
            execl(zn.c_str(), zn.c_str(), nullptr);
            _exit(127);
        }
    }
    ~ZnProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ZnProcess(const ZnProcess&) = delete;
    ZnProcess& operator=(const ZnProcess&) = delete;

    std::string Output() const { return ReadWhole(log_); }
    // How many times the text appears in the output so far.
    size_t Count(const std::string& text) const {
        const std::string out = Output();
        size_t n = 0;
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++n;
        return n;
    }
    // Waits until the text has appeared at least `times` times (at most ms).
    bool WaitForOutput(const std::string& text, int ms = 10000, size_t times = 1) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (Count(text) >= times) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Sends a signal that the client answers with a report line and waits for that line to
    // appear once more than before: proof that the main loop has made a pass since.
    bool Roundtrip(int sig, const std::string& answer, int ms = 10000) {
        size_t before = Count(answer);
        Signal(sig);
        return WaitForOutput(answer, ms, before + 1);
    }
    // The exit code (128 + the signal when a signal ended it), or -1 when the process did
    // not end in time.
    int Wait(int ms = 10000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    pid_t Pid() const { return pid_; }
    void Signal(int sig) { kill(pid_, sig); }

private:
    std::string log_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

}  // namespace zntest

// A virtual X display for end-to-end tests that run the client in a real window system:
// Xvfb on the first free display number (it writes the number it took to a pipe), stopped
// with the object. Running() is false when Xvfb is not installed or did not start.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace zntest {

class XvfbProcess {
public:
    XvfbProcess() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        // The display number and a line break, once the server accepts clients.
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c = 0;
            if (read(fds[0], &c, 1) != 1) break;
            if (c == '\n') {
                if (!number.empty()) display_ = ":" + number;
                break;
            }
            if (c >= '0' && c <= '9') number += c;
        }
        close(fds[0]);
    }
    ~XvfbProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int waited = 0; waited < 5000; waited += 10) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            usleep(10000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    XvfbProcess(const XvfbProcess&) = delete;
    XvfbProcess& operator=(const XvfbProcess&) = delete;

    bool Running() const { return !display_.empty(); }
    // The value of DISPLAY for the client (":N").
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace zntest

// The real zn binary, headless with the automatic login windows, against the test shard:
// it logs in with the remembered account, creates a character, enters the world and quits
// cleanly on a termination request.
#include <gtest/gtest.h>

#include <filesystem>

#include "ShardProcess.h"

namespace {

using zntest::ShardProcess;

const std::string kZn = std::string(ZN_BINARY_DIR) + "/src/app/zn";

class ZnProcess {
public:
    ZnProcess(const std::string& folder) : log_(folder + "/zn.out") {
        pid_ = fork();
        if (pid_ == 0) {
            int fd = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ZN_TRACE", "1", 1);
            setenv("ZN_AUTOLOGIN", "1", 1);
            setenv("ZN_EXEPATH", (folder + "/zn/zn").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
            setenv("ZN_LOG_DIR", (folder + "/log").c_str(), 1);
            execl(kZn.c_str(), kZn.c_str(), nullptr);
            _exit(127);
        }
    }
    ~ZnProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string Output() const { return zntest::ReadWhole(log_); }
    bool WaitForOutput(const std::string& text, int ms = 8000) const {
        for (int waited = 0; waited < ms; waited += 10) {
            if (Output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    int Wait(int ms = 8000) {
        for (int waited = 0; waited < ms; waited += 10) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    void Signal(int sig) { kill(pid_, sig); }

private:
    std::string log_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

TEST(ZnAutoLoginTest, TheClientEntersTheWorldAndQuitsCleanly) {
    char pattern[] = "/tmp/zn-autologin-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    for (const char* sub : {"/zn", "/config", "/run", "/log"}) std::filesystem::create_directories(folder + sub);
    ASSERT_TRUE(ShardProcess::CreateAccount(folder, "demo", "demo"));
    {
        ShardProcess shard(folder, {});
        ASSERT_NE(shard.loginPort, 0);
        // The remembered password in the legacy rotated form the client reads ("demo").
        std::ofstream(folder + "/zn/zn.cfg") << "ClientLogin=5\r\nAcctID=demo\r\nRememberAcctPW=on\r\nAcctPassword=kltv\r\n";
        std::ofstream(folder + "/zn/login.cfg") << "LoginServer=127.0.0.1," << shard.loginPort << "\r\n";

        ZnProcess zn(folder);
        ASSERT_TRUE(zn.WaitForOutput("CLoginSession::LoginComplete: entered the world as 'Demo' on 'Test Shard'."))
            << zn.Output() << shard.Log();
        EXPECT_TRUE(shard.WaitForLog("'demo' enters the world with 'Demo'"));
        zn.Signal(SIGTERM);
        EXPECT_EQ(zn.Wait(), 0) << zn.Output();
        EXPECT_TRUE(shard.WaitForLog("conn 1: dropped")) << shard.Log().substr(shard.Log().size() > 600 ? shard.Log().size() - 600 : 0);
        const std::string out = zn.Output();
        EXPECT_NE(out.find("WinMain: main program loop ended with code 0."), std::string::npos);
        EXPECT_EQ(out.find("wonder"), std::string::npos);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

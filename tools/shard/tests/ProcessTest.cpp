// The zn-shard program: account creation from the command line, the printed ports,
// and a login over loopback against the child process.
#include "ShardTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace shardtest {
namespace {

class ShardProcess : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zn-shard-process-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (out) fclose(out);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    int RunToEnd(const std::string& args) {
        return std::system((std::string(ZN_SHARD_EXE) + " " + args + " >/dev/null 2>&1").c_str());
    }
    // Starts the shard with its standard output on a pipe.
    void Start(const std::vector<std::string>& args) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(ZN_SHARD_EXE));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(ZN_SHARD_EXE, argv.data());
            _exit(127);
        }
        close(fds[1]);
        out = fdopen(fds[0], "r");
    }
    std::string dir;
    pid_t pid = -1;
    FILE* out = nullptr;
};

TEST_F(ShardProcess, CreatesAnAccountThenServesALogin) {
    std::string accounts = dir + "/accounts.cfg";
    ASSERT_EQ(RunToEnd("--accounts " + accounts + " --create-account demo demo"), 0);
    std::ifstream file(accounts);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("account demo pbkdf2-sha256$"), std::string::npos);
    EXPECT_NE(RunToEnd("--accounts " + accounts + " --create-account 'bad name' x"), 0);
    EXPECT_NE(RunToEnd("--no-such-option"), 0);

    std::string logPath = dir + "/shard.log";
    Start({"--login-port", "0", "--game-port", "0", "--accounts", accounts, "--log", logPath});
    unsigned loginPort = 0, gamePort = 0;
    char line[128];
    ASSERT_TRUE(fgets(line, sizeof line, out));
    ASSERT_EQ(sscanf(line, "zn-shard: login port %u", &loginPort), 1) << line;
    ASSERT_TRUE(fgets(line, sizeof line, out));
    ASSERT_EQ(sscanf(line, "zn-shard: game port %u", &gamePort), 1) << line;
    EXPECT_NE(loginPort, 0u);
    EXPECT_NE(gamePort, 0u);

    TestClient c([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    ASSERT_TRUE(c.Connect(static_cast<uint16_t>(loginPort)));
    c.SendSeed(0x7F000001);
    c.Send(AccountLogin("demo", "demo"));
    auto list = c.Read(10000);
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)[0], 0xA8);
    c.Send(SelectServer(1));
    auto relay = c.Read(5000);
    ASSERT_TRUE(relay);
    EXPECT_EQ(Be16(*relay, 5), gamePort);

    // On to the world through the program's compressed stream, with a new character.
    TestClient game([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    ASSERT_TRUE(game.Connect(static_cast<uint16_t>(gamePort)));
    game.SendSeed(Be32(*relay, 7));
    game.Send(GameLogin(Be32(*relay, 7), "demo", "demo"));
    game.SetCompressed();
    ASSERT_TRUE(game.ReadUntil(0xA9, 10000));
    game.Send(CreateCharacter(CreateChoices()));
    ASSERT_TRUE(game.ReadUntil(0x55, 5000));
    std::ifstream saved(accounts);
    std::stringstream savedText;
    savedText << saved.rdbuf();
    EXPECT_NE(savedText.str().find(" Arden Vale\n"), std::string::npos);

    std::ifstream logFile(logPath);
    std::stringstream logText;
    logText << logFile.rdbuf();
    EXPECT_NE(logText.str().find("enters the world with 'Arden Vale'"), std::string::npos);
    EXPECT_EQ(logText.str().find("64 65 6D 6F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                 "00 00 64 65 6D 6F"),
              std::string::npos);  // the password right after the account name
}

TEST_F(ShardProcess, BlockedAccountIsRefused) {
    std::string accounts = dir + "/accounts.cfg";
    ASSERT_EQ(RunToEnd("--accounts " + accounts + " --create-account demo demo"), 0);
    ASSERT_EQ(RunToEnd("--accounts " + accounts + " --block-account demo"), 0);
    EXPECT_NE(RunToEnd("--accounts " + accounts + " --block-account nobody"), 0);
    Start({"--login-port", "0", "--game-port", "0", "--accounts", accounts, "--log", dir + "/shard.log"});
    char line[128];
    unsigned loginPort = 0;
    ASSERT_TRUE(fgets(line, sizeof line, out));
    ASSERT_EQ(sscanf(line, "zn-shard: login port %u", &loginPort), 1) << line;
    TestClient c([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    ASSERT_TRUE(c.Connect(static_cast<uint16_t>(loginPort)));
    c.SendSeed(1);
    c.Send(AccountLogin("demo", "demo"));
    auto denied = c.Read(10000);
    ASSERT_TRUE(denied);
    EXPECT_EQ(*denied, Bytes({0x82, 2}));
}

TEST_F(ShardProcess, AMalformedWorldFileStopsTheStart) {
    std::ofstream(dir + "/world.txt") << "ground 0x4F000001 0x0EED 130 132 0\nmobile 5 1 1 1\n";
    std::string err = dir + "/err.txt";
    int code = std::system((std::string(ZN_SHARD_EXE) + " --login-port 0 --game-port 0 --accounts " + dir +
                            "/accounts.cfg --world " + dir + "/world.txt 2>" + err + " >/dev/null")
                               .c_str());
    EXPECT_EQ(WEXITSTATUS(code), 1);
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("world.txt: line 2: 'mobile' takes 6 fields, not 4"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace shardtest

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

// Runs the built program as a child process in a fresh temporary folder; TearDown stops any child
// that Start launched.
class ShardProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters with a unique name, creates the folder and writes
        // the name back into pattern.
        char pattern[] = "/tmp/zn-shard-process-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // SIGTERM, then waitpid, so the child is reaped and cannot outlive the test or keep its
        // ports.
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        // Closing out also closes the pipe's read end, which fdopen took over.
        if (out) fclose(out);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Runs the program through the shell with all output discarded. The result is std::system's
    // status, so callers only compare zero against nonzero.
    int RunToEnd(const std::string& args) {
        return std::system((std::string(ZN_SHARD_EXE) + " " + args + " >/dev/null 2>&1").c_str());
    }
    // Starts the shard with its standard output on a pipe.
    void Start(const std::vector<std::string>& args) {
        // fds[1] becomes the child's standard output and the parent keeps only fds[0], so reading
        // out reaches end of file once the child ends.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        // In the child, the argument pointers come from args, which the child's copy of the
        // address space still holds when execv runs.
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(ZN_SHARD_EXE));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(ZN_SHARD_EXE, argv.data());
            // If execv fails, _exit keeps the child from running the rest of the test or gtest's
            // exit handlers.
            _exit(127);
        }
        close(fds[1]);
        out = fdopen(fds[0], "r");
    }
    // The temporary folder; pid is the child from Start (-1 when there is none), and out is the
    // child's standard output.
    std::string dir;
    pid_t pid = -1;
    FILE* out = nullptr;
};

// Creates an account with the command-line option and checks the stored hash form and two refused
// invocations. It then serves a login through the program all the way to a new character.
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
    // Ports 0 let the system pick. The program prints the login port line first and the game port
    // line second, the order the two sscanf patterns expect.
    Start({"--login-port", "0", "--game-port", "0", "--accounts", accounts, "--log", logPath});
    unsigned loginPort = 0, gamePort = 0;
    char line[128];
    ASSERT_TRUE(fgets(line, sizeof line, out));
    ASSERT_EQ(sscanf(line, "zn-shard: login port %u", &loginPort), 1) << line;
    ASSERT_TRUE(fgets(line, sizeof line, out));
    ASSERT_EQ(sscanf(line, "zn-shard: game port %u", &gamePort), 1) << line;
    EXPECT_NE(loginPort, 0u);
    EXPECT_NE(gamePort, 0u);

    // The shard runs in its own process, so the pump callback only sleeps 2 ms between socket
    // polls.
    TestClient c([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    ASSERT_TRUE(c.Connect(static_cast<uint16_t>(loginPort)));
    c.SendSeed(0x7F000001);
    c.Send(AccountLogin("demo", "demo"));
    // The long wait covers the child's password check.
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
    // A new character from CreateChoices' defaults; its name must then appear in the saved
    // accounts file, ended by a line break.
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
    // The pattern is the 30-byte name field (4 name bytes and 26 zero bytes) directly followed by
    // the password bytes, as an unmasked log would print them.
    EXPECT_EQ(logText.str().find("64 65 6D 6F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                 "00 00 64 65 6D 6F"),
              std::string::npos);  // the password right after the account name
}

// Blocking works only on an existing account, and the blocked account's login gets reason 2.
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
    // The second world line gives mobile 4 fields. The program must exit with status 1 and name
    // the file, the line and both field counts on standard error.
    std::ofstream(dir + "/world.txt") << "ground 0x4F000001 0x0EED 130 132 0\nmobile 5 1 1 1\n";
    std::string err = dir + "/err.txt";
    int code = std::system((std::string(ZN_SHARD_EXE) + " --login-port 0 --game-port 0 --accounts " + dir +
                            "/accounts.cfg --world " + dir + "/world.txt 2>" + err + " >/dev/null")
                               .c_str());
    // WEXITSTATUS takes the program's exit code out of the status that std::system returns.
    EXPECT_EQ(WEXITSTATUS(code), 1);
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("world.txt: line 2: 'mobile' takes 6 fields, not 4"), std::string::npos) << text.str();
}

// Sends a walk and a target answer to the program and checks the decoded forms of both in its log.
TEST_F(ShardProcess, WalkRequestsAndTargetResponsesReachTheLogDecoded) {
    std::string accounts = dir + "/accounts.cfg", logPath = dir + "/shard.log";
    ASSERT_EQ(RunToEnd("--accounts " + accounts + " --create-account demo demo"), 0);
    // A block at 127,132, west of the start cell, and a target request at time 0 with type 1, id
    // 0x77 and flags 2.
    std::ofstream(dir + "/world.txt") << "block 127 132\ntarget at=0 type=1 id=0x77 flags=2\n";
    Start({"--login-port", "0", "--game-port", "0", "--accounts", accounts, "--log", logPath, "--world",
           dir + "/world.txt"});
    unsigned loginPort = 0, gamePort = 0;
    char line[128];
    ASSERT_TRUE(fgets(line, sizeof line, out));
    ASSERT_EQ(sscanf(line, "zn-shard: login port %u", &loginPort), 1) << line;
    ASSERT_TRUE(fgets(line, sizeof line, out));
    ASSERT_EQ(sscanf(line, "zn-shard: game port %u", &gamePort), 1) << line;
    auto wait = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
    TestClient c(wait);
    ASSERT_TRUE(c.Connect(static_cast<uint16_t>(loginPort)));
    c.SendSeed(0x7F000001);
    c.Send(AccountLogin("demo", "demo"));
    ASSERT_TRUE(c.ReadUntil(0xA8, 10000));
    c.Send(SelectServer(1));
    auto relay = c.ReadUntil(0x8C, 5000);
    ASSERT_TRUE(relay);
    TestClient game(wait);
    ASSERT_TRUE(game.Connect(static_cast<uint16_t>(gamePort)));
    game.SendSeed(Be32(*relay, 7));
    game.Send(GameLogin(Be32(*relay, 7), "demo", "demo"));
    game.SetCompressed();
    ASSERT_TRUE(game.ReadUntil(0xA9, 10000));
    game.Send(CreateCharacter(CreateChoices()));
    ASSERT_TRUE(game.ReadUntil(0x55, 5000));
    uint32_t key = 0;
    // Among the packets passed over before 0x55, the 25-byte 0xBF carries the first walk key at
    // offset 5.
    for (const Bytes& p : game.skipped)
        if (p[0] == 0xBF && p.size() == 25) key = Be32(p, 5);
    ASSERT_NE(key, 0u);
    // The world's target line arrives as 0x6C: type 1 at 1, id 0x77 at 2–5, flags 2 at 6, and the
    // rest zero.
    auto target = game.ReadUntil(0x6C, 5000);
    ASSERT_TRUE(target);
    EXPECT_EQ(*target, Bytes({0x6C, 1, 0, 0, 0, 0x77, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A turn west, then a step into the blocked cell west of the start.
    game.Send(Req(0x02).U8(6).U8(0).U32(key).Done());
    // The turn is answered with 0x22, and the 9-byte 0xBF skipped before it carries the next key.
    ASSERT_TRUE(game.ReadUntil(0x22, 5000));
    uint32_t fresh = 0;
    for (const Bytes& p : game.skipped)
        if (p[0] == 0xBF && p.size() == 9) fresh = Be32(p, 5);
    ASSERT_NE(fresh, 0u);
    // Sequence 1, direction 6 again, now a step onto 127,132, which the world blocks.
    game.Send(Req(0x02).U8(6).U8(1).U32(fresh).Done());
    auto rejected = game.ReadUntil(0x21, 5000);
    ASSERT_TRUE(rejected);
    // The refusal names sequence 1, x 128, y 132, direction 6 and z 0, so the start cell is
    // unchanged.
    EXPECT_EQ(*rejected, Bytes({0x21, 1, 0, 128, 0, 132, 6, 0}));
    // A target answer at 129,133 for id 0x77. The ping after it is waited for so that the log
    // holds everything sent before reading it.
    game.Send(Req(0x6C).U8(1).U32(0x77).U8(2).U32(0).U16(129).U16(133).U16(0).U16(0).Done());
    game.Send(Req(0x73).U8(1).Done());
    ASSERT_TRUE(game.ReadUntil(0x73, 5000));

    std::ifstream logFile(logPath);
    std::stringstream logText;
    logText << logFile.rdbuf();
    char step[64];
    // The expected log line for the turn, with the key printed as eight hex digits.
    std::snprintf(step, sizeof step, "decoded 0x02 dir=6 run=0 seq=0 key=0x%08X", key);
    for (const std::string& expected :
         {std::string(step), std::string("walk request 2 blocked; rejected at 128,132,0 facing 6"),
          std::string("decoded 0x6C type=1 cursor=0x00000077 flags=2 serial=0x00000000 x=129 y=133 z=0 graphic=0x0000")})
        EXPECT_NE(logText.str().find(expected), std::string::npos) << expected << "\n" << logText.str();
}

}  // namespace
}  // namespace shardtest

// One end-to-end session of the real client against the test shard: a fresh folder with a
// generated data set, an account "demo" with one character, a world file, the shard, and zn
// logged in automatically with an input script and a world snapshot.
//
//   zntest::ClientSession s("dialog");
//   ASSERT_TRUE(s.Prepare("mobile 0x00100003 400 125 134 0 Tomas\n"));
//   ASSERT_TRUE(s.Run("until entered the world\nwait 500\nkey F7\nwait 600\ndump\n"));
//   EXPECT_NE(s.shard->Log().find("decoded 0xAD"), std::string::npos);
//   s.Stop();
//
// The folder is removed when the session ends, unless ZN_KEEP_TEST_FOLDER is set.
#pragma once
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "support/ShardProcess.h"
#include "support/ZnProcess.h"

namespace zntest {

// The character line of the account "demo": a human at 128,132 with the usual stats.
inline const std::string kDemoCharacterLine =
    "character 0 77 0 30 30 20 1 40 2 30 3 30 1002 8251 1102 8267 1102 53 1152 0 128 132 0 Wanderer\n";

class ClientSession {
public:
    explicit ClientSession(const std::string& name) {
        std::string pattern = "/tmp/zn-" + name + "-XXXXXX";
        folder = mkdtemp(pattern.data());
        for (const char* sub : {"/config", "/run", "/log"}) std::filesystem::create_directories(folder + sub);
        dump = folder + "/world.snapshot";
        script = folder + "/input.txt";
    }
    ~ClientSession() {
        Stop();
        if (!std::getenv("ZN_KEEP_TEST_FOLDER")) std::filesystem::remove_all(folder);
    }

    // Generates the data set (with `extraConfig` appended to zn.cfg), the account and the
    // world file. False when any step fails.
    bool Prepare(const std::string& world, const std::string& extraConfig = "",
                 const std::string& characterLine = kDemoCharacterLine) {
        if (!MakeDataSet(folder + "/data", "AcctID=demo\r\nRememberAcctPW=on\r\nAcctPassword=kltv\r\n" + extraConfig))
            return false;
        if (!ShardProcess::CreateAccount(folder, "demo", "demo")) return false;
        std::ofstream(folder + "/accounts.cfg", std::ios::app) << characterLine;
        std::ofstream(folder + "/world.txt") << (world.empty() ? "# an empty world\n" : world);
        return true;
    }

    // Starts the shard and the client with `input` as its script, and waits until the script's
    // first "dump" is written (when `waitForDump`). False when the shard does not start or the
    // dump does not come within `timeoutMs`.
    bool Run(const std::string& input, bool waitForDump = true, int timeoutMs = 30000,
             const std::map<std::string, std::string>& extraEnv = {}) {
        std::ofstream(script) << input;
        shard = std::make_unique<ShardProcess>(folder, std::vector<std::string>{"--world", folder + "/world.txt"});
        if (shard->loginPort == 0) return false;
        std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << shard->loginPort << "\r\n";
        std::map<std::string, std::string> env = {
            {"ZN_AUTOLOGIN", "1"}, {"ZN_INPUT_SCRIPT", script}, {"ZN_WORLD_DUMP", dump}};
        for (const auto& [k, v] : extraEnv) env[k] = v;
        zn = std::make_unique<ZnProcess>(folder, "zn", env);
        return !waitForDump || zn->WaitForOutput("ClientHooks::DumpWorld: wrote ", timeoutMs);
    }

    std::string Snapshot() const { return ReadWhole(dump); }
    std::string ShardLog() const { return shard ? shard->Log() : std::string(); }
    std::string ClientOutput() const { return zn ? zn->Output() : std::string(); }
    // Everything a failing assertion should show.
    std::string Diagnostics() const {
        return "--- zn output\n" + ClientOutput() + "--- shard log\n" + ShardLog() + "--- snapshot\n" + Snapshot();
    }

    // Ends the client with SIGTERM and returns its exit status (0 when it was not running),
    // then stops the shard.
    int Stop() {
        int status = 0;
        if (zn) {
            zn->Signal(SIGTERM);
            status = zn->Wait();
            zn.reset();
        }
        shard.reset();
        return status;
    }

    std::string folder, dump, script;
    std::unique_ptr<ShardProcess> shard;
    std::unique_ptr<ZnProcess> zn;
};

}  // namespace zntest

// The real zn binary against the test shard: the client version answer (0xBD) carries the
// project's version, unless the settings file or the environment names another; the
// start-up report shows the version in use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/ShardProcess.h"
#include "support/ZnProcess.h"

namespace {

using zntest::ShardProcess;
using zntest::ZnProcess;

// "major.minor.patch" of the project's declaration in the top CMakeLists.txt, patch 0 when
// it names none.
std::string ProjectVersion() {
    const std::string text = zntest::ReadWhole(std::string(ZN_SOURCE_DIR) + "/CMakeLists.txt");
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(R"(project\(\s*ZN\s+VERSION\s+(\d+)\.(\d+)(?:\.(\d+))?)")))
        return "";
    return m[1].str() + "." + m[2].str() + "." + (m[3].matched ? m[3].str() : "0");
}

struct VersionCase {
    const char* setting;      // ClientVersion in the settings file, or null
    const char* environment;  // ZN_CLIENT_VERSION, or null
    std::string expected;     // empty: the project's version
};

TEST(ClientVersion, TheAnswerCarriesTheBuildsVersionOrTheSettingsOne) {
    const std::string project = ProjectVersion();
    ASSERT_FALSE(project.empty());
    const VersionCase cases[] = {
        {nullptr, nullptr, ""},
        {"7.0.15", nullptr, "7.0.15"},
        {"7.0.15", "4.0.11c", "4.0.11c"},
    };
    for (const VersionCase& c : cases) {
        const std::string expected = c.expected.empty() ? project : c.expected;
        char pattern[] = "/tmp/zn-version-XXXXXX";
        const std::string folder = mkdtemp(pattern);
        for (const char* sub : {"/config/zn", "/run", "/log"}) std::filesystem::create_directories(folder + sub);
        ASSERT_TRUE(zntest::MakeDataSet(folder + "/data", "AcctID=demo\r\nRememberAcctPW=on\r\nAcctPassword=kltv\r\n"));
        ASSERT_TRUE(ShardProcess::CreateAccount(folder, "demo", "demo"));
        if (c.setting) std::ofstream(folder + "/config/zn/settings.cfg") << "ClientVersion=" << c.setting << "\n";
        {
            ShardProcess shard(folder, {});
            ASSERT_NE(shard.loginPort, 0);
            std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << shard.loginPort << "\r\n";
            std::map<std::string, std::string> env = {{"ZN_AUTOLOGIN", "1"}};
            if (c.environment) env["ZN_CLIENT_VERSION"] = c.environment;
            ZnProcess zn(folder, "zn", env);
            EXPECT_TRUE(shard.WaitForLog("client version '" + expected + "'", 10000)) << expected << "\n" << shard.Log();
            EXPECT_TRUE(zn.WaitForOutput("WinMain: client version " + expected + " (build " + project + ").")) << expected;
            zn.Signal(SIGTERM);
            EXPECT_EQ(zn.Wait(), 0);
        }
        std::filesystem::remove_all(folder);
    }
}

}  // namespace

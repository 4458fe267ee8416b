// The real zn binary, headless with the automatic login windows, against the test shard:
// it logs in with the remembered account, creates a character, enters the world, draws it
// (a screenshot shows the land around the player), and quits cleanly on a termination
// request.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/ShardProcess.h"
#include "support/Png.h"
#include "support/WorldSnapshot.h"
#include "support/ZnProcess.h"

namespace {

using zntest::ShardProcess;

using zntest::ZnProcess;

// The account of these tests and its password, remembered by the client in the legacy
// rotated form it reads (every character moved 7 places along the printable range).
constexpr const char* kPassword = "peachkin";
constexpr const char* kRememberedAccount = "AcctID=demo\r\nRememberAcctPW=on\r\nAcctPassword=wlhjorpu\r\n";

// The share of pure black pixels and the number of colours of a screenshot.
struct FrameLook {
    size_t black = 0, pixels = 0, colours = 0;
    int width = 0, height = 0;
    bool Drawn() const { return pixels > 0 && black < pixels / 100 && colours > 16; }
};

bool LookAt(const std::string& path, FrameLook& look) {
    std::vector<uint32_t> argb;
    if (!zntest::LoadPng(path, argb, look.width, look.height)) return false;
    std::set<uint32_t> colours;
    look.black = 0;
    for (uint32_t p : argb) {
        if ((p & 0xFFFFFF) == 0) ++look.black;
        colours.insert(p & 0xFFFFFF);
    }
    look.pixels = argb.size();
    look.colours = colours.size();
    return true;
}

// Takes screenshots until one shows a drawn world (at most ms); the last one is described
// in `look`.
bool WaitForDrawnFrame(ZnProcess& zn, const std::string& folder, FrameLook& look, int ms = 10000) {
    const std::string saved = "ClientHooks::Screenshot: saved";
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        size_t shots = zn.Count(saved);
        if (!zn.Roundtrip(SIGUSR1, saved)) return false;
        const std::string path = folder + "/log/ZNShot" + std::to_string(shots) + ".png";
        if (LookAt(path, look) && look.Drawn()) return true;
    }
    return false;
}

TEST(ZnAutoLoginTest, TheClientEntersTheWorldAndQuitsCleanly) {
    char pattern[] = "/tmp/zn-autologin-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    for (const char* sub : {"/config", "/run", "/log"}) std::filesystem::create_directories(folder + sub);
    ASSERT_TRUE(ShardProcess::CreateAccount(folder, "demo", kPassword));
    {
        ShardProcess shard(folder, {});
        ASSERT_NE(shard.loginPort, 0);
        ASSERT_TRUE(zntest::MakeDataSet(folder + "/data", kRememberedAccount));
        std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << shard.loginPort << "\r\n";

        ZnProcess zn(folder, "zn", {{"ZN_AUTOLOGIN", "1"}});
        ASSERT_TRUE(zn.WaitForOutput("CLoginSession::LoginComplete: entered the world as 'Demo' on 'Test Shard'."))
            << zn.Output() << shard.Log();
        EXPECT_TRUE(shard.WaitForLog("'demo' enters the world with 'Demo'"));

        // Soon the world is on the screen: grass land and more around the player, nothing
        // left black.
        FrameLook look;
        EXPECT_TRUE(WaitForDrawnFrame(zn, folder, look))
            << "the frame is not drawn: " << look.black << " of " << look.pixels << " pixels black, " << look.colours
            << " colours\n" << zn.Output();
        EXPECT_EQ(look.width, 640);
        EXPECT_EQ(look.height, 480);

        zn.Signal(SIGTERM);
        EXPECT_EQ(zn.Wait(), 0) << zn.Output();
        EXPECT_TRUE(shard.WaitForLog("conn 1: dropped")) << shard.Log().substr(shard.Log().size() > 600 ? shard.Log().size() - 600 : 0);
        const std::string out = zn.Output();
        EXPECT_NE(out.find("WinMain: main program loop ended with code 0."), std::string::npos);
        // The password never reaches the output.
        EXPECT_EQ(out.find(kPassword), std::string::npos);
    }
    std::filesystem::remove_all(folder);
}

// Damaged data files never crash the client: with truncated files, index records that point
// past their content and absurd sizes it still enters the world and quits cleanly; a missing
// data file ends it with its fatal report and a failing exit code.
TEST(ZnAutoLoginTest, DamagedDataNeverCrashesTheClient) {
    struct Case {
        const char* damage;
        bool entersWorld;
    } cases[] = {{"truncated", true}, {"badindex", true}, {"absurd", true}, {"missing", false}};
    for (const auto& c : cases) {
        char pattern[] = "/tmp/zn-damaged-XXXXXX";
        const std::string folder = mkdtemp(pattern);
        for (const char* sub : {"/config", "/run", "/log"}) std::filesystem::create_directories(folder + sub);
        ASSERT_TRUE(ShardProcess::CreateAccount(folder, "demo", kPassword));
        {
            ShardProcess shard(folder, {});
            ASSERT_NE(shard.loginPort, 0);
            ASSERT_TRUE(zntest::MakeDataSet(folder + "/data", kRememberedAccount, c.damage));
            std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << shard.loginPort << "\r\n";
            const std::string dump = folder + "/world.snapshot";
            ZnProcess zn(folder, "zn", {{"ZN_AUTOLOGIN", "1"}, {"ZN_WORLD_DUMP", dump}});
            if (c.entersWorld) {
                EXPECT_TRUE(zn.WaitForOutput("CLoginSession::LoginComplete: entered the world")) << c.damage;
                // Frames are drawn from the damaged data: a few world steps (each 76 ms, two
                // ticks or more) run after the entry.
                zntest::WorldSnapshot s;
                ASSERT_TRUE(zntest::PollWorldSnapshot(zn, dump, s, [](const zntest::WorldSnapshot&) { return true; }))
                    << c.damage;
                const long long entered = s.header["ticks"];
                EXPECT_TRUE(zntest::PollWorldSnapshot(
                    zn, dump, s, [&](const zntest::WorldSnapshot& w) { return w.header["ticks"] >= entered + 6; }))
                    << c.damage << "\n" << s.text;
                zn.Signal(SIGTERM);
                EXPECT_EQ(zn.Wait(), 0) << c.damage << "\n" << zn.Output().substr(zn.Output().size() > 2000 ? zn.Output().size() - 2000 : 0);
            } else {
                EXPECT_EQ(zn.Wait(), 1) << c.damage;
                EXPECT_NE(zn.Output().find("ZNReport::fatal: "), std::string::npos) << c.damage;
            }
        }
        std::filesystem::remove_all(folder);
    }
}

}  // namespace

// The login-time windows as the player sees them. The real zn binary, driven by an input
// script against the test shard (and, for the status window, against a server that takes the
// connection and never answers), takes a screenshot of each window; every picture must show
// the window's frame where the window stands, with the corners of its background art, and
// light text where its texts stand, while its plain parts hold none. The same runs go on
// SDL's headless display and on a real X server (Xvfb; skipped when it is not installed).
// A mouse resting on the Log In button shows its tooltip after the delay, with no other
// input to cause a picture.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "render/ArtDecode.h"
#include "support/Png.h"
#include "support/ShardProcess.h"
#include "support/XvfbProcess.h"
#include "support/ZnProcess.h"

namespace {

using zntest::ShardProcess;
using zntest::ZnProcess;

const std::string kCharacterLine =
    "character 0 77 0 30 30 20 1 40 2 30 3 30 1002 8251 1102 8267 1102 53 1152 0 128 132 0 Wanderer\n";

enum class Display { Headless, X11 };

struct Box {
    int x, y, w, h;
};

// A screenshot: 0xAARRGGBB words.
struct Picture {
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    uint32_t At(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? argb[size_t(y) * width + x] : 0;
    }
};

int Channel(uint32_t p, int shift) { return int(p >> shift & 0xFF); }

// Two colours match when no channel differs by more than a 5-bit step would (the picture may
// have gone through a 5-6-5 frame).
bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > 8) return false;
    return true;
}

// The fonts' glyph face: a light grey (the dialogs' backgrounds, fields and buttons are dark
// or coloured; a button's bright bevel lies outside the caption boxes below).
bool TextPixel(uint32_t p) {
    const int r = Channel(p, 16), g = Channel(p, 8), b = Channel(p, 0);
    return std::min({r, g, b}) >= 200 && std::max({r, g, b}) - std::min({r, g, b}) <= 24;
}

int TextPixels(const Picture& pic, const Box& b) {
    int n = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x) n += TextPixel(pic.At(x, y));
    return n;
}

// 5-5-5 to 0xAARRGGBB as the presenters widen it.
uint32_t Widen(uint16_t p) {
    auto wide = [](int c) { return uint32_t(c << 3 | c >> 2); };
    return 0xFF000000u | wide(p >> 10 & 31) << 16 | wide(p >> 5 & 31) << 8 | wide(p & 31);
}

// The dialogs' stone background (nine pieces from this art number) and the message boxes'
// plain grey border.
constexpr int kStoneArt = 2600;
const uint32_t kBoxBorder = Widen(uint16_t(20 << 10 | 20 << 5 | 20));

// What one picture must show: a window (its screen box; the height may be unknown, 0, for a
// box that grows with its text), the kind of its frame, boxes (relative to the window) with
// text, and boxes without.
struct Window {
    const char* what;
    Box at;
    bool stone;
    std::vector<Box> texts;
    std::vector<Box> blank;
};

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LoginScreenshotsTest : public ::testing::TestWithParam<Display> {
protected:
    void SetUp() override {
        if (GetParam() == Display::X11) {
            xvfb = std::make_unique<zntest::XvfbProcess>();
            if (!xvfb->Running()) GTEST_SKIP() << "no Xvfb to run the client in";
        }
        char pattern[] = "/tmp/zn-login-shots-XXXXXX";
        folder = mkdtemp(pattern);
        for (const char* sub : {"/config", "/run", "/log"}) std::filesystem::create_directories(folder + sub);
        script = folder + "/input.txt";
        ASSERT_TRUE(zntest::MakeDataSet(folder + "/data"));
        ASSERT_TRUE(ShardProcess::CreateAccount(folder, "demo", "demo"));
        std::ofstream(folder + "/accounts.cfg", std::ios::app) << kCharacterLine;
        // The corners of the stone background, read from the data set's own art.
        std::vector<std::vector<uint8_t>> files(DataFile::Count);
        files[DataFile::GumpIdx] = ReadAll(folder + "/data/gumpidx.mul");
        files[DataFile::GumpArt] = ReadAll(folder + "/data/gumpart.mul");
        CDHDCache::shutdown();
        CDHDCache::InitInMemory(files, {});
        const int pieces[4] = {0, 2, 6, 8};  // top left, top right, bottom left, bottom right
        for (int i = 0; i < 4; ++i) {
            const ArtRecord rec = GetGumpArt(kStoneArt + pieces[i]);
            int w = 0, h = 0;
            ASSERT_TRUE(GumpRecordSize(rec, &w, &h)) << kStoneArt + pieces[i];
            stoneCorner[i] = Widen(GumpRecordPixelAt(rec, i % 2 ? w - 1 : 0, i / 2 ? h - 1 : 0));
        }
        CDHDCache::shutdown();
    }
    void TearDown() override {
        if (!folder.empty() && !std::getenv("ZN_KEEP_TEST_FOLDER")) std::filesystem::remove_all(folder);
    }

    std::map<std::string, std::string> Environment() const {
        std::map<std::string, std::string> env = {{"ZN_AUTOLOGIN", "0"}, {"ZN_INPUT_SCRIPT", script}};
        if (xvfb) {
            env["DISPLAY"] = xvfb->Display();
            env["SDL_VIDEODRIVER"] = "x11";
        }
        return env;
    }

    bool Load(int number, Picture& pic) const {
        return zntest::LoadPng(folder + "/log/ZNShot" + std::to_string(number) + ".png", pic.argb, pic.width,
                               pic.height);
    }

    // The picture shows the window: its corners, its texts and its plain parts.
    void ExpectShows(const Picture& pic, const Window& w) {
        SCOPED_TRACE(w.what);
        ASSERT_EQ(pic.width, 640);
        ASSERT_EQ(pic.height, 480);
        const Box& b = w.at;
        if (w.stone) {
            EXPECT_TRUE(Near(pic.At(b.x, b.y), stoneCorner[0])) << std::hex << pic.At(b.x, b.y);
            EXPECT_TRUE(Near(pic.At(b.x + b.w - 1, b.y), stoneCorner[1])) << std::hex << pic.At(b.x + b.w - 1, b.y);
            EXPECT_TRUE(Near(pic.At(b.x, b.y + b.h - 1), stoneCorner[2]));
            EXPECT_TRUE(Near(pic.At(b.x + b.w - 1, b.y + b.h - 1), stoneCorner[3]));
        } else {
            EXPECT_TRUE(Near(pic.At(b.x, b.y), kBoxBorder)) << std::hex << pic.At(b.x, b.y);
            EXPECT_TRUE(Near(pic.At(b.x + b.w - 1, b.y), kBoxBorder)) << std::hex << pic.At(b.x + b.w - 1, b.y);
        }
        // Just outside the top-left corner the frame is not: the window stands where it should.
        EXPECT_FALSE(Near(pic.At(b.x - 1, b.y - 1), pic.At(b.x, b.y)) && Near(pic.At(b.x - 1, b.y), pic.At(b.x, b.y)));
        for (const Box& t : w.texts)
            EXPECT_GE(TextPixels(pic, {b.x + t.x, b.y + t.y, t.w, t.h}), 12)
                << "no text at " << t.x << "," << t.y << " " << t.w << "x" << t.h;
        for (const Box& t : w.blank)
            EXPECT_EQ(TextPixels(pic, {b.x + t.x, b.y + t.y, t.w, t.h}), 0)
                << "text at " << t.x << "," << t.y << " " << t.w << "x" << t.h;
    }

    std::unique_ptr<zntest::XvfbProcess> xvfb;
    std::string folder, script;
    uint32_t stoneCorner[4] = {};
};

// The windows stand centred on the 640 x 480 login stage. Button captions are looked for
// inside the buttons' bevels; an empty field is looked at right of where its caret stands.
const Window kLogin = {"login window", {160, 122, 320, 236}, true,
                       {{100, 12, 120, 18}, {24, 44, 110, 14}, {24, 92, 80, 14}, {52, 146, 150, 14},
                        {60, 192, 72, 16}, {188, 192, 72, 16}},
                       {{32, 62, 260, 16}, {32, 110, 260, 16}, {24, 166, 272, 18}}};
const Window kStatus = {"status window", {170, 190, 300, 100}, false, {{10, 8, 280, 20}, {112, 70, 76, 20}}, {}};
const Window kMessage = {"message window", {170, 190, 300, 0}, false, {{10, 8, 280, 80}}, {}};
const Window kShardList = {"shard list", {120, 49, 400, 382}, true,
                           {{16, 12, 200, 18}, {16, 48, 368, 18}, {16, 66, 368, 18}, {162, 348, 76, 20}},
                           {{16, 90, 368, 200}}};
const Window kCharacterList = {"character list", {140, 141, 360, 198}, true,
                               {{100, 12, 160, 18}, {20, 40, 320, 18}, {12, 162, 72, 16}, {270, 162, 72, 16}},
                               {{20, 60, 320, 80}}};
const Window kYesNo = {"yes/no question", {160, 170, 320, 140}, true,
                       {{16, 12, 288, 20}, {44, 104, 72, 16}, {204, 104, 72, 16}},
                       {{16, 40, 288, 50}}};
const Window kCreation = {"first creation window", {110, 75, 420, 330}, true,
                          {{100, 10, 220, 18}, {20, 104, 110, 70}, {20, 204, 380, 36}, {64, 290, 72, 16}},
                          {{144, 38, 190, 16}, {20, 250, 380, 30}}};
const Window kCreationSecond = {"second creation window", {110, 75, 420, 330}, true,
                                {{100, 10, 220, 18}, {20, 42, 110, 70}, {44, 146, 300, 40}, {324, 290, 72, 16}},
                                {{20, 200, 380, 80}}};

// Before a picture the pointer goes to the bottom-right corner, outside every window: the
// picture shows the cursor as the player sees it, and it must not stand on a plain part.
std::string PointerAside(const std::string& script) {
    std::string out;
    for (size_t at = 0, end; at < script.size(); at = end + 1) {
        end = script.find('\n', at);
        if (end == std::string::npos) end = script.size();
        const std::string line = script.substr(at, end - at);
        if (line == "shot") out += "move 636 476\nwait 100\n";
        out += line + "\n";
    }
    return out;
}

// The Log In button, and the first row of the shard list.
const std::string kLogIn = "move 246 320\n";
const std::string kFirstShard = "move 236 105\n";

TEST_P(LoginScreenshotsTest, TheLoginAndStatusWindowsWhileTheServerIsSilent) {
    // A server that takes the connection (the kernel completes it) and never answers: the
    // status window stays up.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << ntohs(address.sin_port) << "\r\n";
    std::ofstream(script) << PointerAside("until WinMain: just before main program loop.\n"
                             "shot\n"
                             "type demo\n"
                             "key Tab\n"
                             "type demo\n"
                             "key Enter\n"
                             "until opened gump CLoginBox 'login status gump'\n"
                             "shot\n");
    ZnProcess zn(folder, "zn", Environment());
    ASSERT_TRUE(zn.WaitForOutput("ClientHooks::Screenshot: saved", 30000, 2)) << zn.Output();

    Picture login, status;
    ASSERT_TRUE(Load(0, login));
    ExpectShows(login, kLogin);
    ASSERT_TRUE(Load(1, status));
    ExpectShows(status, kStatus);
    zn.Signal(SIGTERM);
    EXPECT_EQ(zn.Wait(), 0) << zn.Output();
    close(silent);
}

TEST_P(LoginScreenshotsTest, EveryWindowOnTheWayToANewCharacter) {
    std::ofstream(script) << PointerAside("until WinMain: just before main program loop.\n"
                             "type demo\n"
                             "key Tab\n"
                             "type wrong\n" +
                                 kLogIn +
                                 "click\n"
                                 "until opened gump CLoginBox 'message gump'\n"
                                 "shot\n"
                                 "key Enter\n"
                                 "until closed gump CLoginBox\n"
                                 "type demo\n"
                                 "key Enter\n"
                                 "until opened gump CServerListGump\n"
                                 "shot\n" +
                                 kFirstShard +
                                 "dclick\n"
                                 "until opened gump CPlayCharGump\n"
                                 "shot\n"
                                 "move 360 311\n"
                                 "click\n"
                                 "until opened gump CQueryGump\n"
                                 "shot\n"
                                 "key Escape\n"
                                 "until closed gump CQueryGump\n"
                                 "move 274 311\n"
                                 "click\n"
                                 "until opened gump CCharCreationGump\n"
                                 "shot\n"
                                 "type Ayla\n"
                                 "key Enter\n"
                                 "shot\n");
    ShardProcess shard(folder, {});
    ASSERT_NE(shard.loginPort, 0) << zntest::ReadWhole(folder + "/shard.out");
    std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << shard.loginPort << "\r\n";
    ZnProcess zn(folder, "zn", Environment());
    ASSERT_TRUE(zn.WaitForOutput("ClientHooks::Screenshot: saved", 60000, 6)) << zn.Output();

    const Window* expected[] = {&kMessage, &kShardList, &kCharacterList, &kYesNo, &kCreation, &kCreationSecond};
    for (int i = 0; i < 6; ++i) {
        Picture pic;
        ASSERT_TRUE(Load(i, pic)) << i;
        ExpectShows(pic, *expected[i]);
    }
    zn.Signal(SIGTERM);
    EXPECT_EQ(zn.Wait(), 0) << zn.Output();
}

TEST_P(LoginScreenshotsTest, ATooltipShowsWhileTheMouseRestsOnLogIn) {
    // The mouse comes to rest on Log In and nothing else happens; after more than the delay
    // the picture on the screen is taken as it stands (no frame is asked for).
    std::ofstream(script) << "until WinMain: just before main program loop.\n" + kLogIn +
                                 "wait 2000\n"
                                 "dump\n";
    ZnProcess zn(folder, "zn", Environment());
    ASSERT_TRUE(zn.WaitForOutput("ClientHooks::DumpWorld:", 30000)) << zn.Output();
    ASSERT_TRUE(zn.Roundtrip(SIGUSR1, "ClientHooks::Screenshot: saved")) << zn.Output();
    Picture pic;
    ASSERT_TRUE(Load(0, pic));
    // The tooltip stands above and right of the mouse (246, 320), past the cursor's image: a
    // grey-bordered box whose bottom edge is the row above the mouse, with its light text
    // inside.
    const uint32_t grey = Widen(uint16_t(16 << 10 | 16 << 5 | 16));
    int left = 247;
    while (left < 246 + 250 && !Near(pic.At(left, 319), grey)) ++left;
    int border = 0;
    for (int x = left; x < left + 20; ++x) border += Near(pic.At(x, 319), grey);
    EXPECT_EQ(border, 20) << "left edge at " << left;
    EXPECT_GE(TextPixels(pic, {left + 1, 298, 80, 20}), 12);
    zn.Signal(SIGTERM);
    EXPECT_EQ(zn.Wait(), 0) << zn.Output();
}

INSTANTIATE_TEST_SUITE_P(Displays, LoginScreenshotsTest, ::testing::Values(Display::Headless, Display::X11),
                         [](const ::testing::TestParamInfo<Display>& info) {
                             return info.param == Display::Headless ? std::string("Headless") : std::string("Xvfb");
                         });

}  // namespace

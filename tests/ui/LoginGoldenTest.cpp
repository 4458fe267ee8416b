// The login window as the player sees it, drawn with the synthetic data set's gump art and
// fonts: its pixels against a checksum and against the reviewed picture in golden/; the data
// set holds every art the login windows use; text fields stretch their art and show the
// focused art while focused. Skipped when zn-datagen is not built, or when it took its glyphs
// from another font than the one the picture was made with.
//
// ZN_WRITE_GOLDEN=1 writes the picture (and prints the checksum) instead of comparing.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "UiFixtures.h"
#include "platform/Screenshot.h"
#include "render/FontManager.h"
#include "render/ArtDecode.h"
#include "support/Png.h"
#include "ui/GumpInput.h"
#include "ui/GumpLoginWindows.h"
#include "ui/GumpWidgets.h"

using namespace uitest;

namespace {

const std::string kDatagen = std::string(ZN_BINARY_DIR) + "/tools/datagen/zn-datagen";
const std::string kGolden = std::string(ZN_SOURCE_DIR) + "/tests/ui/golden/login-window.png";
constexpr uint64_t kLoginChecksum = 0x62794476f5dfd9e7ull;
const char* const kGlyphSource = "glyph_source GNU Unifont";

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct NoCommands : LoginCommands {
    void Login(const std::string&, const std::string&, bool) override {}
    void SelectServer(int) override {}
    void SortServers(ServerList::SortKey) override {}
    void PlayCharacter(int) override {}
    void NewCharacter() override {}
    void DeleteCharacter(int) override {}
    void CancelCharacterList() override {}
    void CreateCharacter(const CharacterChoices&) override {}
    void ReturnToLogin() override {}
    void Quit() override {}
};

// 5-5-5 to 0xAARRGGBB, each channel widened by repeating its high bits.
uint32_t ToArgb(uint16_t p) {
    auto wide = [](int c) { return uint32_t(c << 3 | c >> 2); };
    return 0xFF000000u | wide(Pix::Red(p)) << 16 | wide(Pix::Green(p)) << 8 | wide(Pix::Blue(p));
}

class LoginGoldenTest : public GumpTest {
protected:
    std::string dir;
    void SetUp() override {
        if (!std::filesystem::exists(kDatagen)) GTEST_SKIP() << "zn-datagen is not built";
        dir = std::string(ZN_BINARY_DIR) + "/ui-golden-set-" + std::to_string(::getpid());
        std::filesystem::create_directories(dir);
        ASSERT_EQ(std::system((kDatagen + " " + dir + " > /dev/null").c_str()), 0);
        const std::vector<uint8_t> manifest = ReadAll(dir + "/manifest.txt");
        if (std::string(manifest.begin(), manifest.end()).find(kGlyphSource) == std::string::npos)
            GTEST_SKIP() << "the data set's glyphs come from another font";
        StartScreen(640, 480);
        std::vector<std::vector<uint8_t>> files(DataFile::Count);
        files[DataFile::GumpIdx] = ReadAll(dir + "/gumpidx.mul");
        files[DataFile::GumpArt] = ReadAll(dir + "/gumpart.mul");
        CDHDCache::shutdown();
        CDHDCache::setOptions(CDHDCache::Options{});
        CDHDCache::InitInMemory(files, {});
        const std::vector<uint8_t> fonts = ReadAll(dir + "/fonts.mul");
        ASSERT_GT(FontManager::Load(fonts.data(), fonts.size()), GumpWidgets::kFont);
        GumpInput::startup();
    }
    void TearDown() override {
        GumpInput::shutdown();
        GumpTest::TearDown();
        FontManager::Load(nullptr, 0);
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

TEST_F(LoginGoldenTest, TheLoginWindowWithATypedPasswordMatchesThePicture) {
    NoCommands commands;
    GumpLoginWindows windows(commands);
    windows.OpenLogin("wanderer", true);
    GumpInput::Text("secret");  // the password field has the focus
    const uint16_t background = Pix::Make(3, 4, 6);
    for (int y = 0; y < ScreenHeight(); ++y)
        for (int x = 0; x < ScreenWidth(); ++x) FramePixels()[RingIndex(x, y)] = background;
    CGumpManager::DrawAllGumps({0, 0, ScreenWidth(), ScreenHeight()}, false);

    const std::vector<uint16_t> screen = Screen();
    uint64_t sum = 0xcbf29ce484222325ull;  // FNV-1a over the pixels, low byte first
    for (uint16_t p : screen)
        for (int b = 0; b < 2; ++b) sum = (sum ^ uint8_t(p >> (8 * b))) * 0x100000001b3ull;
    std::vector<uint32_t> argb;
    for (uint16_t p : screen) argb.push_back(ToArgb(p));

    if (std::getenv("ZN_WRITE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(kGolden).parent_path());
        ASSERT_TRUE(platform::SavePng(kGolden, argb, ScreenWidth(), ScreenHeight()));
        std::printf("login window checksum 0x%016llx\n", static_cast<unsigned long long>(sum));
        return;
    }
    EXPECT_EQ(sum, kLoginChecksum);
    std::vector<uint32_t> golden;
    int w = 0, h = 0;
    ASSERT_TRUE(zntest::LoadPng(kGolden, golden, w, h));
    ASSERT_EQ(w, ScreenWidth());
    ASSERT_EQ(h, ScreenHeight());
    size_t differing = 0;
    for (size_t i = 0; i < argb.size(); ++i) differing += (golden[i] | 0xFF000000u) != argb[i];
    EXPECT_EQ(differing, 0u);
}

// Every piece of art the login windows are built from is in the synthetic data set, so the
// windows look the same with it as with the real files.
TEST_F(LoginGoldenTest, EveryArtTheLoginWindowsUseIsInTheDataSet) {
    std::vector<int> arts = {CTextEntryGump::kArt,      CTextEntryGump::kFocusedArt, CToggleGump::kCheckOff,
                             CToggleGump::kCheckOn,     CToggleGump::kRadioOff,      CToggleGump::kRadioOn,
                             CScrollBarGump::kUpArt,    CScrollBarGump::kDownArt,    CScrollBarGump::kThumbArt,
                             CScrollBarGump::kTrackArt, CDialogGump::kButtonArt,     CDialogGump::kButtonPressedArt,
                             CDialogGump::kButtonLitArt};
    for (int i = 0; i < 9; ++i) arts.push_back(CResizePicGump::kStone + i);
    for (int art : arts) {
        int w = 0, h = 0;
        GumpArtSize(art, &w, &h);
        EXPECT_GT(w, 0) << art;
        EXPECT_GT(h, 0) << art;
    }
}

// A text field is drawn from its art stretched to its size, and shows the focused art while
// it has the keyboard focus.
TEST_F(LoginGoldenTest, TextFieldsShowTheirArtAndTheFocusedArtWhileFocused) {
    auto* dialog = new CDialogGump(0, 0, 400, 100);
    CTextEntryGump* a = dialog->AddEntry(10, 10, 300, 20);
    CTextEntryGump* b = dialog->AddEntry(10, 40, 30, 20);
    CGumpManager::SetFocus(a);
    EXPECT_EQ(a->currentFrame, 1);
    EXPECT_EQ(b->currentFrame, 0);
    dialog->HandleTabKey();
    EXPECT_EQ(CGumpManager::focus, b);
    EXPECT_EQ(a->currentFrame, 0);
    EXPECT_EQ(b->currentFrame, 1);
    CGumpManager::ReleaseFocus();
    EXPECT_EQ(b->currentFrame, 0);
    // Corners and edge middles come from the art's corners and edges, wider or narrower
    // than the art.
    for (const CTextEntryGump* f : {a, b})
        for (int frame = 0; frame < 2; ++frame) {
            const ArtRecord rec = GetGumpArt(frame ? CTextEntryGump::kFocusedArt : CTextEntryGump::kArt);
            int aw = 0, ah = 0;
            ASSERT_TRUE(GumpRecordSize(rec, &aw, &ah));
            const uint16_t* image = f->FramePixels(frame);
            ASSERT_NE(image, nullptr);
            const int pitch = f->frames[frame].rowPitch, w = f->width, h = f->height;
            const struct {
                int x, y, ax, ay;
            } points[] = {{0, 0, 0, 0},           {w - 1, 0, aw - 1, 0},       {0, h - 1, 0, ah - 1},
                          {w - 1, h - 1, aw - 1, ah - 1}, {w / 2, 0, aw / 2, 0}, {w - 1, h / 2, aw - 1, ah / 2},
                          {w / 2, h / 2, aw / 2, ah / 2}};
            for (const auto& p : points)
                EXPECT_EQ(image[size_t(p.y) * pitch + p.x], GumpRecordPixelAt(rec, p.ax, p.ay))
                    << "frame " << frame << " at " << p.x << "," << p.y << " of " << w << "x" << h;
        }
    delete dialog;
}

}  // namespace

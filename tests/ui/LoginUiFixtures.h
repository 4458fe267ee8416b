// Fixture of the widget and login window tests: a 640 x 480 screen, the art the controls
// use (nine-piece backgrounds, buttons with a transparent corner, check boxes, radio
// buttons, scroll bar arrows, thumb and track), a font in which every character has a colour of its own (so that the screen
// tells which characters were drawn), a fake of the session's commands, and input helpers.
#pragma once
#include <string>
#include <vector>

#include "UiFixtures.h"
#include "render/FontManager.h"
#include "ui/GumpInput.h"
#include "ui/GumpLoginWindows.h"
#include "ui/GumpWidgets.h"

namespace uitest {

// The test font: printable characters are 5 x 7 blocks (one row of descent) of their own
// colour; the space is 3 wide and empty; code 200 is missing (no glyph).
inline uint16_t GlyphColour(int code) { return uint16_t(0x0400 + code); }
inline constexpr int kGlyphW = 5, kGlyphH = 7, kMissingCode = 200;

inline std::vector<uint8_t> TestFontFile() {
    std::vector<uint8_t> body;
    for (int code = 32; code < 256; ++code) {
        int w = kGlyphW, h = kGlyphH, d = 1;
        if (code == ' ') w = 3, h = 0, d = 0;
        if (code == kMissingCode) w = h = d = 0;
        body.push_back(uint8_t(w));
        body.push_back(uint8_t(h));
        body.push_back(uint8_t(d));
        for (int i = 0; i < w * h; ++i) fixture::Put16(body, GlyphColour(code));
    }
    std::vector<uint8_t> file;
    for (int slot = 0; slot < 2; ++slot) {  // fonts 0 and 1
        file.push_back(1);
        file.insert(file.end(), body.begin(), body.end());
    }
    return file;
}

// Art colours: backgrounds, buttons (normal, pressed, lit) and toggles (off, on).
inline constexpr uint16_t kPieceColour = 0x2108, kButtonColour[3] = {0x1111, 0x2222, 0x3333};
inline constexpr uint16_t kToggleColour[2] = {0x0F0F, 0x7070};
inline constexpr uint16_t kArrowColour = 0x0123, kThumbColour = 0x0456, kTrackColour = 0x0789;

class LoginUiTest : public GumpTest {
protected:
    void SetUp() override {
        StartScreen(640, 480);
        InstallLoginArt();
        const std::vector<uint8_t> font = TestFontFile();
        ASSERT_EQ(FontManager::Load(font.data(), font.size()), 2);
        GumpInput::startup();
    }
    void TearDown() override {
        GumpInput::shutdown();
        GumpTest::TearDown();
        FontManager::Load(nullptr, 0);
    }

    static fixture::Image Solid(int w, int h, uint16_t c) {
        fixture::Image img(w, h);
        for (auto& p : img.px) p = c;
        return img;
    }
    void InstallLoginArt() {
        std::map<int, fixture::Image> art;
        for (int k = 0; k < 9; ++k) {
            const int w = k % 3 == 1 ? 32 : 16, h = k / 3 == 1 ? 32 : 16;
            art.emplace(2600 + k, Solid(w, h, uint16_t(kPieceColour + k)));
        }
        // Buttons 239 (normal), 240 (pressed), 238 (lit): 80 x 24 with a transparent top-left corner.
        const int buttonArt[3] = {239, 240, 238};
        for (int i = 0; i < 3; ++i) {
            fixture::Image b = Solid(80, 24, kButtonColour[i]);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) b.at(x, y) = 0;
            art.emplace(buttonArt[i], b);
        }
        art.emplace(250, Solid(16, 16, kArrowColour));
        art.emplace(252, Solid(16, 16, kArrowColour));
        art.emplace(254, Solid(16, 16, kThumbColour));
        art.emplace(256, Solid(16, 40, kTrackColour));
        art.emplace(210, Solid(20, 20, kToggleColour[0]));
        art.emplace(211, Solid(20, 20, kToggleColour[1]));
        art.emplace(208, Solid(20, 20, kToggleColour[0]));
        art.emplace(209, Solid(20, 20, kToggleColour[1]));
        InstallArt(art);
    }

public:
    // Input in screen coordinates, at a gump's local point.
    static void ScreenPoint(const CGump* g, int lx, int ly, int* sx, int* sy) {
        *sx = lx;
        *sy = ly;
        g->GumpToScreenCoords(sx, sy);
    }
    static void Click(const CGump* g, int lx = 10, int ly = 10, int clicks = 1) {
        int sx = 0, sy = 0;
        ScreenPoint(g, lx, ly, &sx, &sy);
        GumpInput::MouseMove(sx, sy);
        GumpInput::MouseDown(GumpInput::kLeft, sx, sy, clicks);
        GumpInput::MouseUp(GumpInput::kLeft, sx, sy);
    }
    static void DoubleClick(const CGump* g, int lx = 10, int ly = 10) {
        int sx = 0, sy = 0;
        ScreenPoint(g, lx, ly, &sx, &sy);
        Click(g, lx, ly, 1);
        GumpInput::MouseDown(GumpInput::kLeft, sx, sy, 2);
        GumpInput::MouseUp(GumpInput::kLeft, sx, sy);
    }

    // Children of a gump of one class, in the order they were made.
    template <typename T>
    static std::vector<T*> ChildrenOf(const CGump* g) {
        std::vector<T*> out;
        for (CGump* c = g ? g->lastChild : nullptr; c; c = c->previous)
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    static std::vector<std::string> LabelsOf(const CGump* g) {
        std::vector<std::string> out;
        for (auto* l : ChildrenOf<CLabelGump>(g)) out.push_back(l->Text());
        return out;
    }
    // The button of a window with the caption.
    static CArtButtonGump* Button(const CGump* g, const std::string& caption) {
        for (auto* b : ChildrenOf<CArtButtonGump>(g)) {
            auto labels = LabelsOf(b);
            if (!labels.empty() && labels[0] == caption) return b;
        }
        ADD_FAILURE() << "no button " << caption;
        return nullptr;
    }

    static void DrawScreen() {
        PaintWorld();
        CGumpManager::DrawAllGumps({0, 0, ScreenWidth(), ScreenHeight()}, false);
    }
    // How many screen pixels inside a screen rectangle have the colour.
    static int CountColour(uint16_t colour, const Rect& r = {0, 0, 640, 480}) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += ScreenAt(x, y) == colour;
        return n;
    }
    // The screen pixels of each character's colour, for the characters of a text.
    static std::vector<int> GlyphPixels(const std::string& text) {
        std::vector<int> out;
        for (char c : text) out.push_back(CountColour(GlyphColour(uint8_t(c))));
        return out;
    }
};

// The session's side, recorded one line per call.
struct FakeCommands : LoginCommands {
    std::vector<std::string> calls;
    CharacterChoices created;
    std::string createdName;
    void Login(const std::string& a, const std::string& p, bool r) override {
        calls.push_back("Login " + a + " " + p + " " + (r ? "1" : "0"));
    }
    void SelectServer(int n) override { calls.push_back("SelectServer " + std::to_string(n)); }
    void SortServers(ServerList::SortKey k) override { calls.push_back("SortServers " + std::to_string(int(k))); }
    void PlayCharacter(int s) override { calls.push_back("PlayCharacter " + std::to_string(s)); }
    void NewCharacter() override { calls.push_back("NewCharacter"); }
    void DeleteCharacter(int s) override { calls.push_back("DeleteCharacter " + std::to_string(s)); }
    void CancelCharacterList() override { calls.push_back("CancelCharacterList"); }
    void CreateCharacter(const CharacterChoices& c) override {
        created = c;
        createdName = std::string(c.name);
        created.name = createdName;
        calls.push_back("CreateCharacter " + createdName);
    }
    void ReturnToLogin() override { calls.push_back("ReturnToLogin"); }
    void Quit() override { calls.push_back("Quit"); }
};

}  // namespace uitest

// Fixture of the server dialog tests: the gump framework on a small screen, solid gump art
// served through the data cache, a Unicode font of block glyphs, and an unconnected main
// socket that keeps what is sent.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/PacketManager.h"
#include "render/UnicodeFont.h"
#include "ui/GenericGump.h"
#include "ui/GeneralInfoUi.h"
#include "ui/GumpInput.h"
#include "UiFixtures.h"

namespace gumptest {

using Bytes = std::vector<uint8_t>;

inline Bytes Be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
inline Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline Bytes Utf16Be(const std::u16string& s) {
    Bytes out;
    for (char16_t c : s) {
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c));
    }
    return out;
}

// Art of the tests: nine 4 x 4 frame pieces from kFrame (piece i in colour kPieceColour + i),
// a 20 x 10 button (up, pressed), 8 x 8 switch art (off, on).
inline constexpr int kFrame = 100, kButtonUp = 200, kButtonDown = 201, kSwitchOff = 210, kSwitchOn = 211;
inline constexpr uint16_t kPieceColour = 0x0100, kUpColour = 0x1111, kDownColour = 0x2222;
inline constexpr uint16_t kOffColour = 0x0A0A, kOnColour = 0x0B0B;

inline fixture::Image Solid(int w, int h, uint16_t colour) {
    fixture::Image img(w, h);
    for (auto& p : img.px) p = colour;
    return img;
}

// A Unicode font glyph: 4 x 6 solid block.
inline Bytes BlockFont(const std::u16string& codes) {
    Bytes out(65536 * 4, 0);
    for (char16_t code : codes) {
        const uint32_t at = uint32_t(out.size());
        for (int i = 0; i < 4; ++i) out[size_t(code) * 4 + size_t(i)] = uint8_t(at >> (8 * i));
        for (uint8_t b : {0, 0, 4, 6}) out.push_back(b);
        for (int r = 0; r < 6; ++r) out.push_back(0xF0);
    }
    return out;
}

class DialogTest : public uitest::GumpTest {
protected:
    void SetUp() override {
        StartScreen(640, 480);
        Config::ChatAntiAlias = false;
        std::map<int, fixture::Image> art;
        for (int i = 0; i < 9; ++i) art.emplace(kFrame + i, Solid(4, 4, uint16_t(kPieceColour + i)));
        art.emplace(kButtonUp, Solid(20, 10, kUpColour));
        art.emplace(kButtonDown, Solid(20, 10, kDownColour));
        art.emplace(kSwitchOff, Solid(8, 8, kOffColour));
        art.emplace(kSwitchOn, Solid(8, 8, kOnColour));
        InstallArt(art);
        const Bytes font = BlockFont(u"abcdefghijklmnopqrstuvwxyz_.ABC0123456789");
        for (int f = 0; f < Unicode::kFonts; ++f) SetUnicodeFontImage(f, font);
        UnicodeSetSpaceWidth(4);
        ConnectionList::Reset();
        PacketManager::UnregisterAll();
        UiGeneralInfo::Clear();
        ConnectionList::mainSocket = &socket;
        socket.plainSendFlag = 1;
        GumpInput::startup();
    }
    void TearDown() override {
        GumpInput::shutdown();
        PacketManager::UnregisterAll();
        UiGeneralInfo::Clear();
        ConnectionList::mainSocket = nullptr;
        for (int f = 0; f < Unicode::kFonts; ++f) SetUnicodeFontImage(f, {});
        uitest::GumpTest::TearDown();
        Config::ResetToDefaults();
    }

    // The bytes sent since the last call.
    Bytes Sent() {
        Bytes out(socket.SendBuffer() + taken, socket.SendBuffer() + socket.SendLength());
        taken = socket.SendLength();
        return out;
    }
    void Receive(const Bytes& packet) { PacketManager::Handle(socket, packet.data(), packet.size()); }

    static GenericGump* Open(const std::string& layout, std::vector<std::u16string> texts = {},
                             uint32_t serial = 0x1234, uint32_t id = 7, int x = 0, int y = 0) {
        return new GenericGump(x, y, layout, std::move(texts), serial, id);
    }
    // A click at a point local to the dialog, through the framework's input path.
    static void Click(const CGump* g, int x, int y, int button = GumpInput::kLeft) {
        Press(g, x, y, button);
        Release(g, x, y, button);
    }
    static void Press(const CGump* g, int x, int y, int button = GumpInput::kLeft) {
        GumpInput::MouseDown(button, g->x + x, g->y + y);
    }
    static void Release(const CGump* g, int x, int y, int button = GumpInput::kLeft) {
        GumpInput::MouseUp(button, g->x + x, g->y + y);
    }
    static void Type(const std::string& text) { GumpInput::Text(text); }
    static uint16_t ImageAt(const CGump* g, int x, int y) {
        return g->FramePixels(0)[size_t(y) * g->frames[0].rowPitch + x];
    }
    static int GenericCount() {
        int n = 0;
        for (CGump* g = CGumpManager::first; g; g = g->next) n += g->IsGenericGump();
        return n;
    }

    CClientSock socket;
    size_t taken = 0;
};

}  // namespace gumptest

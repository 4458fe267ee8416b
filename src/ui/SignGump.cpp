// The sign window: made once per sign, closed with a right click, Escape, Enter or its button.
#include "ui/SignGump.h"

#include <algorithm>
#include <new>

#include "net/PacketReader.h"
#include "render/FontManager.h"
#include "ui/ServerWindows.h"

namespace {

// Returns art when GumpArtSize reports a positive width and height, with w and h holding that
// size; otherwise w and h become kWidth by kHeight (300 by 200) and fallback is returned, so a
// caller passing -1 can tell a missing art from a present one.
int ArtOr(int art, int fallback, int* w, int* h) {
    GumpArtSize(art, w, h);
    if (*w > 0 && *h > 0) return art;
    *w = CSignGump::kWidth;
    *h = CSignGump::kHeight;
    return fallback;
}

// A null pointer from GetPointer (too few bytes left) gives an empty text. The text is cut at its
// first zero byte and at Font::kMaxText; when there is no zero, find gives npos and the other two
// limits decide.
std::string Text(CPacketReader& p, size_t length) {
    const uint8_t* bytes = p.GetPointer(length);
    if (!bytes) return {};
    std::string s(reinterpret_cast<const char*>(bytes), length);
    s.resize(std::min({s.size(), s.find('\0'), size_t(Font::kMaxText)}));
    return s;
}

// The window is at least 120 wide and 100 high; a sign whose art has no size gets the 300 by 200
// default from ArtOr.
int SignWidth(int art) {
    int w = 0, h = 0;
    ArtOr(art, 0, &w, &h);
    return std::max(w, 120);
}
int SignHeight(int art) {
    int w = 0, h = 0;
    ArtOr(art, 0, &w, &h);
    return std::max(h, 100);
}

}  // namespace

CSignGump::CSignGump(uint32_t serial_, int art, const std::string& title, const std::string& body)
    : CDialogGump(100, 100, SignWidth(art), SignHeight(art), -1), serial(serial_) {
    name = "sign gump";
    int w = 0, h = 0;
    // The -1 fallback marks missing art: present art becomes a one-frame background child, missing
    // art a pale resizable background the size of the window.
    const int shown = ArtOr(art, -1, &w, &h);
    if (shown >= 0) {
        auto* back = new CGump(0, 0, this, nullptr, 1, w, h);
        LoadArtIntoFrame(*back, 0, shown);
        back->AddGump(this);
    } else {
        new CResizePicGump(0, 0, this, CResizePicGump::kPale, width, height);
    }
    AddLabel(16, 14, title, width - 32)->centred = true;
    AddLabel(16, 40, body, width - 32, 0, CLabelGump::Fit::Wrap);
    KeepOnScreen();
    CGumpManager::SetFocus(this);
}

CSignGump* CSignGump::Find(uint32_t serial) { return ServerWindows::Find<CSignGump>(serial); }

void CSignGump::OnPacket(void*, CClientSock&, CPacketReader& p) {
    const uint32_t serial = p.Get32();
    const uint16_t art = p.Get16();
    const std::string title = Text(p, p.Get16());
    const std::string body = Text(p, p.Get16());
    // A failed read or an open window for the same serial makes nothing, so each sign has at most
    // one window, which Find locates by serial.
    if (p.Failed() || Find(serial)) return;
    new (std::nothrow) CSignGump(serial, art, title, body);
}

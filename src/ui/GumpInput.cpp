// Mouse and keyboard input to the gumps.
#include "ui/GumpInput.h"

#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "ui/Gump.h"
#include "ui/GumpManager.h"

namespace {

CGump* g_capture = nullptr;  // weak: cleared by the gump's destructor
unsigned g_held = 0;         // the buttons pressed and not yet released, bit per button

unsigned Bit(int button) { return 1u << (button & 7); }

void Register() { CGumpManager::RegisterGumpRef(&g_capture); }

CGump* TopLevel(CGump* g) {
    while (g && g->parent) g = g->parent;
    return g;
}

CGump* KeyTarget() {
    if (CGumpManager::focus) return CGumpManager::focus;
    if (CGumpManager::modal) return CGumpManager::modal;
    for (CGump* g = CGumpManager::first; g; g = g->next)
        if (g->visible && !g->IsBarkGump() && !g->IsToolTipGump()) return g;
    return nullptr;
}

// Decodes one UTF-8 sequence at text[i]; malformed bytes read as one character each that no
// font draws (0xFFFD).
int NextCodePoint(std::string_view text, size_t& i) {
    const auto b = uint8_t(text[i++]);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0 || b >= 0xF8) return 0xFFFD;
    int cp = b & (0x3F >> extra);
    for (; extra > 0; --extra) {
        if (i >= text.size() || (uint8_t(text[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = cp << 6 | (uint8_t(text[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace

void GumpInput::startup() {
    g_capture = nullptr;
    g_held = 0;
    Register();
}

void GumpInput::shutdown() {
    CGumpManager::UnregisterGumpRef(&g_capture);
    g_capture = nullptr;
    g_held = 0;
}

CGump* GumpInput::Captured() { return g_capture; }

void GumpInput::SetCapture(CGump* gump) {
    Register();
    if (gump && !ZN_VALID_OBJECT(gump)) {
        ZNReport::error(
            "MouseManager::SetCapture: either pointer 'pCapture' is not valid, or the data it points to is not "
            "valid. setting 'pCapture = 0'.\n");
        gump = nullptr;
    }
    g_capture = gump;
}

bool GumpInput::MouseDown(int button, int x, int y, int clicks) {
    Register();
    CGump* g = g_capture;
    if (g && !ZN_VALID_OBJECT(g)) {
        ZNReport::error(button == kLeft
                            ? "MouseManager::OnLButtonDown: either pointer 'pCapture' is not valid, or the data it "
                              "points to is not valid. setting 'pCapture = 0'.\n"
                            : "MouseManager::OnRButtonDown: either pointer 'pCapture' is not valid, or the data it "
                              "points to is not valid. setting 'pCapture = 0'.\n");
        g = g_capture = nullptr;
    }
    if (!g) {
        g = CGumpManager::GetGumpAt(x, y, nullptr, true);
        if (!g) return false;
        if (CGump* top = TopLevel(g); top && top != CGumpManager::first) top->BringToFront(false);
        g_capture = g;
    }
    g_held |= Bit(button);
    int lx = x, ly = y;
    g->ScreenToGumpCoords(&lx, &ly);
    if (button == kLeft) {
        g->OnLButtonDown(lx, ly);
        // The press may have closed the gump.
        if (clicks >= 2 && g_capture == g) g->OnLButtonDoubleClick(lx, ly);
    } else if (button == kRight) {
        g->OnRButtonDown(lx, ly);
    }
    return true;
}

bool GumpInput::MouseUp(int button, int x, int y) {
    if (!(g_held & Bit(button))) return false;
    g_held &= ~Bit(button);
    CGump* g = g_capture;
    if (!g) return false;
    if (!ZN_VALID_OBJECT(g)) {
        ZNReport::error(button == kLeft
                            ? "MouseManager::OnLButtonUp: either pointer 'pCapture' is not valid, or the data it "
                              "points to is not valid. setting 'pCapture = 0'.\n"
                            : "MouseManager::OnRButtonUp: either pointer 'pCapture' is not valid, or the data it "
                              "points to is not valid. setting 'pCapture = 0'.\n");
        g_capture = nullptr;
        return false;
    }
    int lx = x, ly = y;
    g->ScreenToGumpCoords(&lx, &ly);
    if (button == kLeft) g->OnLButtonUp(lx, ly);
    else if (button == kRight) g->OnRButtonUp(lx, ly);
    // A class that forgets to let go must not keep every later click: the capture ends with
    // the last held button (the handler may have destroyed the gump, which cleared it). The
    // drag gump keeps it while its item stays on the cursor.
    if (g_held == 0 && g_capture == g && !g->IsDragGump()) g_capture = nullptr;
    return true;
}

void GumpInput::MouseMove(int x, int y) {
    CGump* hovered = CGumpManager::GetGumpAt(x, y, nullptr, true);
    if (hovered != CGumpManager::mouseonGump) {
        CGump* old = CGumpManager::mouseonGump;
        CGumpManager::mouseonGump = hovered;
        if (old) old->HandleMouseMoveAway();
    }
    if (CGump* h = CGumpManager::mouseonGump) {
        int lx = x, ly = y;
        h->ScreenToGumpCoords(&lx, &ly);
        h->HandleMouseMove(lx, ly);
    }
    if (CGump* c = g_capture) {
        int lx = x, ly = y;
        c->ScreenToGumpCoords(&lx, &ly);
        c->HandleCapturedMouseMove(lx, ly);
    }
}

bool GumpInput::Wheel(int steps, int x, int y) {
    CGump* g = CGumpManager::GetGumpAt(x, y, nullptr, true);
    return g && steps != 0 && g->HandleWheel(steps);
}

bool GumpInput::Key(int code) {
    CGump* g = KeyTarget();
    if (!g) return false;
    g->HandleChar(code);
    return true;
}

bool GumpInput::Text(std::string_view utf8) {
    bool taken = false;
    for (size_t i = 0; i < utf8.size();) {
        const int cp = NextCodePoint(utf8, i);
        if (cp < 32 || cp > 255) continue;
        // The target is looked up for every character: one may close the window.
        CGump* g = KeyTarget();
        if (!g) return taken;
        g->HandleChar(cp);
        taken = true;
    }
    return taken;
}

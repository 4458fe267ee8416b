// The client's answers to the main loop.
#include "app/ClientHooks.h"
#include "world/WorldHooks.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "app/WorldDump.h"
#include "core/App.h"
#include "core/Config.h"
#include "core/ZNReport.h"
#include "data/MapManager.h"
#include "lang/LanguageManager.h"
#include "net/ClientRequests.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/GMSSock.h"
#include "net/NetInfo.h"
#include "net/login/AutoLoginWindows.h"
#include "net/login/LoginSession.h"
#include "platform/FileSystem.h"
#include "platform/FramePresenter.h"
#include "platform/Screenshot.h"
#include "platform/Socket.h"
#include "render/DirtyRects.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "world/Effects.h"
#include "world/Mobile.h"
#include "world/PathFind.h"
#include "world/ObjectManager.h"
#include "world/Skills.h"
#include "world/Walk.h"
#include "platform/VirtualKeys.h"
#include "platform/Services.h"
#include "platform/Clock.h"
#include "platform/Unicode.h"
#include "render/UnicodeFont.h"
#include "ui/Desktop.h"
#include "ui/GenericGump.h"
#include "ui/Gump.h"
#include "ui/GumpInput.h"
#include "ui/GumpKinds.h"
#include "ui/GumpLoginWindows.h"
#include "ui/GumpManager.h"
#include "app/MainLoop.h"
#include "ui/MacroRunner.h"
#include "ui/Macros.h"
#include "ui/SkillGroups.h"
#include "ui/GumpWidgets.h"
#include "ui/MapGump.h"
#include "ui/MouseManager.h"
#include "ui/OptionItems.h"
#include "ui/SkillGump.h"
#include "ui/SpeechLine.h"
#include "ui/Targeting.h"
#include "ui/WeatherManager.h"
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"

namespace {

// What the gump framework's and the mouse manager's hooks (plain functions) read.
ClientHooks* current = nullptr;
// The window the plain-function hooks reach, set by the constructor and cleared by the destructor.
// While it is null, the lambdas that read it fall back: a 500 ms double-click time, no modifiers,
// no wake, an empty clipboard, and no change to the window.
platform::Window* currentWindow = nullptr;

// Pictures made for the cursor alone come at most this often.
constexpr uint32_t kCursorFrameMs = 15;

// Builds the gump framework's hooks from captureless lambdas, because the framework calls plain
// functions. The lambdas read the mouse manager, the Unicode font measure and the platform clock,
// and they read `current` for the in-game test, which is false while no ClientHooks exists.
GumpHooks MakeGumpHooks() {
    GumpHooks h;
    h.mousePosition = [](int* x, int* y) { MouseManager::GetPosition(x, y); };
    // The mouse manager reports both sizes of the cursor; the gumps only use the width.
    h.cursorWidth = [] {
        int w = 0, hgt = 0;
        MouseManager::GetCursorSize(&w, &hgt);
        return w;
    };
    // The pointer shape is used over a gump and the arrow everywhere else.
    h.setGumpCursor = [](bool gump) {
        MouseManager::SetCursorShape(gump ? MouseManager::kPointer : MouseManager::kArrow);
    };
    // The text is measured wrapped at the tooltip's wrap width, and the padding is then added to
    // both sides. For example, a text 120 pixels wide comes out as 120 + 2 × kPadX.
    h.measureTooltip = [](const std::u16string& text, int* width, int* height) {
        UnicodeSize size = UnicodeCalcInfo(text.data(), text.size(), ToolTipGump::kWrapWidth);
        *width = size.width + 2 * ToolTipGump::kPadX;
        *height = size.height + 2 * ToolTipGump::kPadY;
    };
    h.tickCount = [] { return platform::GetClock().TickCount(); };
    h.inGame = [] { return current && current->InWorld(); };
    return h;
}

MouseHooks MakeMouseHooks() {
    MouseHooks h;
    // Without a window the double-click interval is 500 ms, so clicks are still paired.
    h.doubleClickTime = [] { return currentWindow ? currentWindow->GetDoubleClickTime() : 500u; };
    h.modifiers = [] { return currentWindow ? uint8_t(currentWindow->GetModifiers()) : uint8_t(0); };
    // Wake brings the main loop out of its wait, so a change the mouse manager makes off the loop
    // is handled at once.
    h.wake = [] {
        if (currentWindow) currentWindow->Wake();
    };
    h.inGame = [] { return current && current->InWorld(); };
    return h;
}

// Builds the macro runner's view of the client. Each lambda tolerates a missing player or hooks
// object and answers with false, 0, an empty list or nothing at all.
MacroHooks MakeMacroHooks() {
    MacroHooks h;
    h.inGame = [] { return current && current->InWorld(); };
    // A macro's walk is passed as a plain key press, with 0 where an auto-repeated key would carry
    // 1 << 30.
    h.walk = [](int direction) { Walk::WalkByKey(direction, 0); };
    h.toggleWarMode = [] {
        if (current) current->ToggleWarMode();
    };
    // The journal (7), the options (5000) and the radar (5010).
    h.openGump = [](int type) { CGumpManager::OpenGump(nullptr, type, nullptr, false, false); };
    // This returns false when there is no player, and `out` is then left as it was.
    h.player = [](MacroPlayer& out) {
        CPlayerMobile* p = CObjectManager::player;
        if (!p) return false;
        out.serial = p->serial;
        out.x = p->x;
        out.y = p->y;
        out.z = p->z;
        out.body = p->Body();
        return true;
    };
    h.objectExists = [](uint32_t serial) { return CObjectManager::FindObject(serial) != nullptr; };
    // A serial of 0 stands for nothing equipped. It is returned for no player, for a layer outside
    // 0..kLayers-1, and for an empty layer.
    h.equipped = [](int layer) {
        CPlayerMobile* p = CObjectManager::player;
        if (!p || layer < 0 || layer >= CMobile::kLayers || !p->equipment[layer]) return 0u;
        return p->equipment[layer]->serial;
    };
    h.saveDesktop = [] {
        if (current) current->SaveDesktop();
    };
    h.clipboard = [] { return currentWindow ? currentWindow->GetClipboardText() : std::u16string(); };
    // With no gump holding the keyboard, pasted text goes to the speech line. Otherwise it goes to
    // the focused text field, or else to the gump as keys.
    h.pasteTarget = [] {
        if (!current || !current->GumpHasKeyboardFocus()) return PasteTarget::SpeechLine;
        return current->TextFieldHasFocus() ? PasteTarget::TextField : PasteTarget::Gump;
    };
    h.typeChar = [](char16_t ch) {
        if (current) current->SpeechChar(ch);
    };
    // This is the distance in tiles from the player within which a mobile or corpse counts as on
    // screen.
    constexpr int kScreenRange = 18;
    // Walks the whole mobile list and leaves out the player itself, so the result holds only other
    // mobiles within range.
    h.mobilesOnScreen = [] {
        std::vector<uint32_t> out;
        CPlayerMobile* p = CObjectManager::player;
        if (!p) return out;
        for (CObj* o = CObjectManager::mobileList.head; o; o = CObjectManager::mobileList.Next(o)) {
            auto* m = static_cast<CMobile*>(o);
            if (m != p && m->IsWithinRange(kScreenRange, p->x, p->y)) out.push_back(m->serial);
        }
        return out;
    };
    // The mobile query is captured by value, so this list starts with the same mobiles and then
    // appends every corpse in range from the dynamic list.
    h.namesOnScreen = [mobiles = h.mobilesOnScreen] {
        std::vector<uint32_t> out = mobiles();
        CPlayerMobile* p = CObjectManager::player;
        if (!p) return out;
        for (CObj* o = CObjectManager::dynamicList.head; o; o = CObjectManager::dynamicList.Next(o)) {
            auto* d = static_cast<CDynamicObj*>(o);
            if (d->IsCorpse() && d->IsWithinRange(kScreenRange, p->x, p->y)) out.push_back(d->serial);
        }
        return out;
    };
    h.skillNumber = [](const std::string& name) { return Skills::NumberOf(name); };
    h.spellNumber = [](const std::string& name) { return Skills::SpellNumber(name); };
    h.quit = [] { MainLoop::RequestQuit(); };
    h.redraw = [] { RedrawAll(); };
    // Gump type 8 is opened for the player object. This does nothing while there is no player.
    h.openStatus = [] {
        if (CObjectManager::player) CGumpManager::OpenGump(CObjectManager::player, 8, nullptr, false, true);
    };
    // Macro system text is logged as well as shown, always with hue 0.
    h.systemText = [](const std::string& text) {
        ZNReport::message("ClientHooks: system text: %s\n", text.c_str());
        GetWorldHooks().SystemText(text.c_str(), 0);
    };
    return h;
}

// Builds the speech line's hooks. Its width, its drawable test and its redraw all depend on
// whether speech is sent as Unicode.
SpeechLineHooks MakeSpeechHooks() {
    SpeechLineHooks h;
    h.systemText = [](const std::string& text, uint16_t hue) {
        ZNReport::message("ClientHooks: system text (hue %u): %s\n", unsigned(hue), text.c_str());
        GetWorldHooks().SystemText(text.c_str(), hue);
    };
    h.inGame = [] { return current && current->InWorld(); };
    h.modalGump = [] { return CGumpManager::modal != nullptr; };
    h.playerBody = [] { return CApp::playerObject ? CApp::playerObject->Body() : uint16_t(0); };
    h.lineWidth = [](std::u16string_view line) {
        if (Config::UnicodeSpeech) return UnicodeCalcInfo(line.data(), line.size(), 100000).width;
        std::string narrow;
        for (char16_t c : line) narrow.push_back(c <= 0xFF ? char(c) : '?');
        return TextWidth(CApp::speechFont, narrow);
    };
    // A space counts as drawable even without a glyph. In narrow mode, when the speech font is not
    // loaded, every character is let through.
    h.drawable = [](char16_t ch) {
        if (Config::UnicodeSpeech) return UnicodeGlyph(ch, nullptr) || ch == u' ';
        return !FontExists(CApp::speechFont) || GlyphExists(CApp::speechFont, ch);
    };
    // Keys reach a gump only while one holds the focus; without one they are dropped.
    h.gumpKey = [](uint16_t key) {
        if (CGumpManager::focus) GumpInput::Key(key);
    };
    // Marks the bottom 40 pixels of the game window as dirty. For a 480-pixel window that is the
    // rectangle from y 440 to 480 across the full width.
    h.changed = [] {
        DirtyRect(Rect{0, GameWindowHeight() - 40, GameWindowWidth(), GameWindowHeight()});
    };
    return h;
}

// The options window's Apply: the display mode, sound and music, the desktop.
OptionsHooks MakeOptionsHooks() {
    // The options window's Apply calls these. Sound and music switches are routed through
    // `current`, so they do nothing while no ClientHooks exists.
    OptionsHooks h;
    // A toggle command is posted only when the window's state differs from the one asked for.
    // Applying the same setting twice therefore does not flip it back.
    h.setFullScreen = [](bool on) {
        if (currentWindow && currentWindow->IsFullScreen() != on) currentWindow->PostCommand(Command::FullScreenToggle);
    };
    h.soundSwitched = [](bool on) {
        if (current) current->SoundToggled(on);
    };
    h.musicSwitched = [](bool on) {
        if (current) current->MusicToggled(on);
    };
    h.saveDesktop = [] {
        if (current) current->SaveDesktop();
    };
    h.redrawScreen = [] { RedrawAll(); };
    // The two volumes go straight to their managers, whatever their enabled state.
    h.volumesChanged = [](int sound, int music) {
        SoundManager::SetVolume(sound);
        MusicManager::SetVolume(music);
    };
    return h;
}

// Builds the desktop save and restore hooks. The window calls are guarded by `currentWindow`, and
// those that only suit a window can skip full screen.
Desktop::Hooks MakeDesktopHooks() {
    Desktop::Hooks h;
    h.inWorld = [] { return current && current->InWorld(); };
    h.saveSkillGroups = [] { SaveSkillGroups(); };
    h.loadSkillGroups = [] { LoadSkillGroups(); };
    // Music and sound are switched separately, but the volume given here is applied to the sound
    // only, and only when sound is on.
    h.applySound = [](bool music, bool sound, int volume) {
        MusicManager::SetEnabled(music);
        SoundManager::SetEnabled(sound);
        if (sound) SoundManager::SetVolume(volume);
    };
    h.connected = [] { return ConnectionList::mainSocket != nullptr; };
    h.fullScreen = [] { return currentWindow && currentWindow->IsFullScreen(); };
    // The outputs are written whenever a window exists. The result is true only when both sizes
    // are positive, so a 0×0 screen report is refused.
    h.desktopSize = [](int* width, int* height) {
        if (!currentWindow) return false;
        platform::WindowSize size = currentWindow->GetScreenSize();
        *width = size.width;
        *height = size.height;
        return size.width > 0 && size.height > 0;
    };
    // Only the position and the maximized flag are read from the window; the record's other fields
    // keep what the caller put there.
    h.readWindow = [](Desktop::WindowRecord& r) {
        if (!currentWindow) return false;
        platform::WindowPoint corner = currentWindow->GetPosition();
        r.left = corner.x;
        r.top = corner.y;
        r.maximized = currentWindow->IsMaximized() ? 1 : 0;
        return true;
    };
    // In full screen the window is neither moved nor resized. The game area is still laid out
    // again when the saved size differs from the current one, and then it is offset and fully
    // redrawn.
    h.placeWindow = [](const Desktop::WindowRecord& r) {
        if (!currentWindow || !current) return;
        if (!currentWindow->IsFullScreen()) {
            currentWindow->SetPosition(r.left, r.top);
            if (r.screenWidth != ScreenWidth() || r.screenHeight != ScreenHeight())
                currentWindow->SetClientSize(r.screenWidth, r.screenHeight);
            if (r.maximized) currentWindow->Maximize();
        }
        if (r.screenWidth != ScreenWidth() || r.screenHeight != ScreenHeight())
            current->LayoutGameArea(r.screenWidth, r.screenHeight);
        SetGameAreaOffset(r.areaX, r.areaY);
        RedrawAll();
    };
    // Config::FullScreen is cleared only when leaving full screen succeeded, so the setting keeps
    // matching the window.
    h.leaveFullScreen = [] {
        if (currentWindow && currentWindow->IsFullScreen() && currentWindow->SetFullScreen(false))
            Config::FullScreen = false;
    };
    // Resizing and relayout happen only when the screen size differs from the game window's size;
    // otherwise the window is only moved.
    h.placeWindowAtOrigin = [] {
        if (!currentWindow || currentWindow->IsFullScreen()) return;
        currentWindow->SetPosition(0, 0);
        if (ScreenWidth() != GameWindowWidth() || ScreenHeight() != GameWindowHeight()) {
            currentWindow->SetClientSize(GameWindowWidth(), GameWindowHeight());
            if (current) current->LayoutGameArea(GameWindowWidth(), GameWindowHeight());
        }
    };
    // The desktop is rounded down to multiples of 4, with 30 pixels left for the height, and never
    // below the game window. For example, a 1366×768 desktop gives 1364 × 736 when the game window
    // is smaller.
    h.placeWindowInWorkArea = [] {
        if (!currentWindow || currentWindow->IsFullScreen()) return;
        currentWindow->SetPosition(0, 0);
        // The window grows to the work area only where the player may resize it.
        if (!Config::AllowWindowResize) return;
        platform::WindowSize desk = currentWindow->GetScreenSize();
        const int width = std::max(GameWindowWidth(), desk.width / 4 * 4);
        const int height = std::max(GameWindowHeight(), (desk.height - 30) / 4 * 4);
        currentWindow->SetClientSize(width, height);
        if (current) current->LayoutGameArea(width, height);
    };
    return h;
}

// Accepts characters from 32 up, except UTF-16 surrogate halves. Control characters are refused,
// and each half of a character outside the Basic Multilingual Plane is dropped alone.
bool IsText(char16_t ch) { return ch >= 32 && !(ch >= 0xD800 && ch <= 0xDFFF); }

}  // namespace

// The two globals are set before any hooks are installed, because the installed lambdas read them.
// The cursors are loaded only after the mouse manager has its hooks.
ClientHooks::ClientHooks(platform::Window& window) : window_(window) {
    current = this;
    currentWindow = &window;
    CGumpManager::SetHooks(MakeGumpHooks());
    MouseManager::SetHooks(MakeMouseHooks());
    MouseManager::LoadCursors();
    DisplayHooks display;
    // The gumps go over the world pass, the cursor over them; once the frame is shown, the
    // pixels they covered come back (the cursor's first), so the next world pass starts from
    // the world alone.
    display.drawGumps = [](const Rect& screen) {
        // The speech line is drawn only in the world, clipped to the game area in screen
        // coordinates; the gumps are drawn in every state.
        if (current && current->InWorld())
            CInputWindow::Draw(FrameSurface(),
                               Rect{GameAreaX(), GameAreaY(), GameAreaX() + GameWindowWidth(),
                                    GameAreaY() + GameWindowHeight()},
                               screen);
        CGumpManager::DrawAllGumps(screen, false);
    };
    // The cursor is drawn into the frame just before it is copied out.
    display.preCopy = [] { MouseManager::DrawCursorIntoFrame(); };
    // After the copy, the pixels under the cursor come back first, then those under the gumps, in
    // the reverse of the order they were drawn.
    display.postCopy = [] {
        MouseManager::RestoreUnderCursor();
        CGumpManager::RestoreSavedUnder();
    };
    SetDisplayHooks(display);
    CInputWindow::SetHooks(MakeSpeechHooks());
    MacroRunner::SetHooks(MakeMacroHooks());
    Desktop::SetHooks(MakeDesktopHooks());
    // A skills window opened while a restore waits takes its saved place and size.
    CSkillGump::takePlacement = []() -> std::optional<CSkillGump::Placement> {
        // Taking the pending placement uses it up, so only the first skills window opened during a
        // restore is placed from it.
        const std::optional<Desktop::PendingPlacement> p = Desktop::TakePendingPlacement(Desktop::DSK_SKILLS);
        if (!p) return std::nullopt;
        return CSkillGump::Placement{p->x, p->y, p->minimized != 0, p->width, p->height};
    };
    PaperdollWindows::toggleWarMode = [] {
        if (current) current->ToggleWarMode();
    };
    OptionItems::SetHooks(MakeOptionsHooks());
}

// The network and login objects are released first, while the hooks they may call are still in
// place. The globals are cleared only if they still point at this object and its window.
ClientHooks::~ClientHooks() {
    ReleaseNetwork();
    CMapGump::Destroy();
    SetDisplayHooks({});
    CGumpManager::SetHooks({});
    MouseManager::SetHooks({});
    Desktop::SetHooks({});
    CSkillGump::takePlacement = nullptr;
    if (current == this) current = nullptr;
    if (currentWindow == &window_) currentWindow = nullptr;
}

// Called each pass. The map gump is created while in the world. On leaving the world, while the
// map gump still exists, targeting ends, any drag closes and the map gump is destroyed, so this
// teardown runs once per exit.
void ClientHooks::UpdateMouse() {
    if (InWorld()) {
        CMapGump::Create();
    } else if (CMapGump::pMapGump) {
        Targeting::End();
        CDragGump::Close();
        CMapGump::Destroy();
    }
    MouseManager::Update();
}

// The loop is woken only when the timer's move changed the position or shape.
void ClientHooks::CursorTimer(int x, int y) {
    // On the timer thread: the position and shape only; the main loop makes the picture.
    if (MouseManager::TimerMove(x, y)) window_.Wake();
}

// Makes a picture for the cursor alone, at most every kCursorFrameMs. For example, shown at 1000
// and called at 1010 it returns; at 1015 it goes on. The unsigned difference stays right across a
// wrap of the tick count.
void ClientHooks::PresentCursor() {
    if (!MouseManager::HasCursorImages()) return;
    const uint32_t now = platform::GetClock().TickCount();
    if (now - cursorShown_ < kCursorFrameMs) return;
    MouseManager::UpdateCursorShape();
    if (!MouseManager::TakeCursorChanged()) return;
    // The time is recorded only when a picture is really made. presentPending_ forces DrawFrame
    // past its check that nothing changed.
    cursorShown_ = now;
    presentPending_ = true;
    DrawFrame();
}

bool ClientHooks::DrawsCursor() { return MouseManager::HasCursorImages(); }

void ClientHooks::SpeechKey(uint16_t vk, bool ctrl, bool alt) { CInputWindow::HandleKey(vk, ctrl, alt); }

void ClientHooks::ReleaseQueuedSpeech() { Speech::ReleaseQueued(); }

bool ClientHooks::RunMacroForKey(uint16_t vk, bool ctrl, bool alt, bool shift) {
    return MacroRunner::StartForKey(vk, ctrl, alt, shift);
}

void ClientHooks::MacroStep() { MacroRunner::Update(); }

void ClientHooks::WeatherStep() { WeatherManager::WeatherStep(); }
void ClientHooks::MusicStep() { MusicManager::Service(); }
void ClientHooks::SoundStep() { SoundManager::Service(); }
void ClientHooks::MusicEnded() { MusicManager::NextSong(); }
void ClientHooks::MusicToggled(bool on) { MusicManager::SetEnabled(on); }
void ClientHooks::SoundToggled(bool on) { SoundManager::SetEnabled(on); }

// Sends the war-mode request for the player. Without a player nothing is sent.
void ClientHooks::SetWarMode(bool on) {
    CPlayerMobile* player = CObjectManager::player;
    if (!player) return;
    // A ghost tells the server first that it stays one.
    if (player->IsGhost()) ClientRequests::ResurrectionChoice(0);
    ClientRequests::WarMode(on ? 1 : 0, CObjectManager::warModeBytes);
}

void ClientHooks::ToggleWarMode() {
    // The server's answer (0x72) sets the mode; until then a second press asks for the same.
    if (CObjectManager::player) SetWarMode(CObjectManager::player->warMode == 0);
}

// Gump changes are noted first, because they add dirty rectangles and set presentPending_, and the
// skip check below reads both.
void ClientHooks::DrawFrame() {
    NoteGumpChanges();
    // A tooltip comes, goes or moves with the mouse's rest alone: that too needs a picture.
    if (CGumpManager::TooltipOutOfDate()) presentPending_ = true;
    // The world pass paints only the dirty rectangles: with none, no full redraw, no death
    // fade under way and no gump change, the frame would come out as the one on the screen,
    // so it is neither painted nor presented again.
    if (!presentPending_ && DirtyList().empty() && !FullRedrawPending() && DeathFadeCounter() == 0) return;
    presentPending_ = false;
    ::DrawFrame();
    // This counts only frames that were actually painted and presented.
    ++framesDrawn_;
}

// The frame buffer holds the world without the gumps between frames: a lost or exposed
// picture is made whole by the next frame, gumps and all.
void ClientHooks::ResumeDisplay() { presentPending_ = true; }

// Detects gump changes by comparing a text fingerprint with the last one. The fingerprint is the
// world dump's gump text plus a line per gump in the whole tree, holding its address, position,
// frame, visibility, page, minimized flag and width.
void ClientHooks::NoteGumpChanges() {
    std::string state = WorldDump::FormatGumps();
    std::vector<Rect> rects;
    int guard = 0;
    // The visible state of every gump (tops and children): a lit button or a selected row
    // changes its frame image or flags, not its text.
    auto walk = [&](auto& self, const CGump* g, int depth) -> void {
        // guard caps the walk at 100000 gumps over all branches, and depth at 64, so a cyclic
        // sibling or child list cannot hang the frame. An invalid object ends its branch.
        for (; g && ++guard < 100000 && depth < 64; g = g->next) {
            if (!ZN_VALID_OBJECT(g)) return;
            // With 96 bytes an overlong line is cut short by snprintf rather than overrun.
            char line[96];
            std::snprintf(line, sizeof line, "%p %d %d %d %d %d %d %d|", static_cast<const void*>(g), g->x, g->y,
                          g->currentFrame, g->visible, int(g->page), g->minimized, g->width);
            state += line;
            // Only top-level gumps give rectangles; children lie inside their parent's area.
            if (depth == 0) rects.push_back(g->ScreenRect());
            self(self, g->firstChild, depth + 1);
        }
    };
    walk(walk, CGumpManager::first, 0);
    if (state == gumpState_) return;
    // A line for each window that opened or closed (speech and tooltips come and go unsaid). A
    // window is known by its address, class and name: one made where another just died is
    // still a new one.
    std::vector<std::pair<const CGump*, std::string>> tops;
    // Top-level windows, without barks and tooltips, are paired with their class and name. The
    // pair compares by address and label, so a different window at a reused address reads as new.
    for (const CGump* g = CGumpManager::first; g && ZN_VALID_OBJECT(g) && tops.size() < 100000; g = g->next)
        if (!g->IsBarkGump() && !g->IsToolTipGump())
            tops.emplace_back(g, WorldDump::GumpClassName(*g) + " '" + (g->name ? g->name : "") + "'");
    for (const auto& top : tops)
        if (std::find(gumpTops_.begin(), gumpTops_.end(), top) == gumpTops_.end())
            ZNReport::message("ClientHooks: opened gump %s.\n", top.second.c_str());
    for (const auto& top : gumpTops_)
        if (std::find(tops.begin(), tops.end(), top) == tops.end())
            ZNReport::message("ClientHooks: closed gump %s.\n", top.second.c_str());
    gumpTops_ = std::move(tops);
    // Both the old and the new rectangles are made dirty: the old so that uncovered world is
    // repainted, the new so that the gumps are drawn. Each is clipped to the screen and moved into
    // game-area coordinates; for example, x 700..900 on an 800-wide screen becomes 700..800.
    for (const std::vector<Rect>* list : {&gumpRects_, &rects})
        for (const Rect& r : *list) {
            Rect c = r.Intersect({0, 0, ScreenWidth(), ScreenHeight()});
            if (!c.Empty()) DirtyRect(c.Offset(-GameAreaX(), -GameAreaY()));
        }
    presentPending_ = true;
    gumpState_ = std::move(state);
    gumpRects_ = std::move(rects);
}

void ClientHooks::UpdateGumps() {
    // Effects move and animate at the pace of the windows' update.
    Effects::Update();
    CGumpManager::Update();
}

void ClientHooks::SaveDesktop() { Desktop::SaveDesktop(); }

void ClientHooks::PendingGumpRequests() { Desktop::OpenPendingContainers(); }

bool ClientHooks::GumpsModal() { return CGumpManager::modal != nullptr; }

// Outside the world any open gump takes the keyboard; in the world only a focused or modal gump
// does.
bool ClientHooks::GumpHasKeyboardFocus() {
    return CGumpManager::focus || CGumpManager::modal || (!InWorld() && CGumpManager::first);
}

// A dynamic_cast of a null focus gives null, so no focus means no text field.
bool ClientHooks::TextFieldHasFocus() {
    if (!InWorld()) return GumpHasKeyboardFocus();
    CGump* focus = CGumpManager::focus;
    // A server dialog takes the letters while one of its entries has the focus.
    if (focus && focus->IsGenericGump()) return static_cast<GenericGump*>(focus)->focusedEntry != nullptr;
    return dynamic_cast<CTextEntryGump*>(focus) != nullptr;
}

void ClientHooks::GumpKey(uint16_t key) {
    // Text arrives as characters; the keys that are not text reach the gumps as key codes:
    // Backspace, Tab, Enter and Escape (their virtual keys are their codes) and the
    // navigation keys, already in the private range.
    switch (key) {
        case GumpInput::kBackspace:
        case GumpInput::kTab:
        case GumpInput::kEnter:
        case GumpInput::kEscape:
            GumpInput::Key(key);
            return;
        default:
            // Keys below the navigation range that are not one of the four above are dropped here.
            if (key >= GumpInput::kNavigation) GumpInput::Key(key);
            return;
    }
}

// Without gump focus, characters reach the speech line only in the world. With focus, only text
// characters reach the gump, each converted alone from UTF-16 to UTF-8.
void ClientHooks::SpeechChar(char16_t ch) {
    // The control characters that come with Backspace, Enter and Escape went as keys.
    if (!GumpHasKeyboardFocus()) {
        if (InWorld()) CInputWindow::HandleChar(ch);
        return;
    }
    if (!IsText(ch)) return;
    GumpInput::Text(platform::Utf16ToUtf8(std::u16string_view(&ch, 1)));
}

// The middle button only updates the mouse position; left and right press and release go to their
// own handlers.
void ClientHooks::MouseButton(MouseButtonKind button, bool down, int x, int y, int clicks) {
    if (button == MouseButtonKind::Middle) {
        MouseManager::SetPosition(x, y);
        return;
    }
    if (button == MouseButtonKind::Left) {
        if (down) MouseManager::OnLButtonDown(x, y, clicks);
        else MouseManager::OnLButtonUp(x, y);
    } else {
        if (down) MouseManager::OnRButtonDown(x, y);
        else MouseManager::OnRButtonUp(x, y);
    }
}

void ClientHooks::MouseMove(int x, int y) { MouseManager::OnMouseMove(x, y); }

// For example, one notch away from the user arrives as 1 and reaches the gumps as -1, one step up
// the list.
void ClientHooks::MouseWheel(int notches, int x, int y) {
    MouseManager::SetPosition(x, y);
    // The gumps count steps down a list: the wheel turned towards the user.
    GumpInput::Wheel(-notches, x, y);
}

// The frame buffer is recreated after the screen size changes, so it is built at the new size.
void ClientHooks::LayoutGameArea(int width, int height) {
    SetScreenSize(width, height);
    RecreateFrameBuffer();
}

// The game area's path walker: the next turn or step of a path walk.
void ClientHooks::WalkByMouse() { PathManager::WalkStep(); }

void ClientHooks::PlayerMovement() { Walk::UpdatePlayerStep(); }

void ClientHooks::ObjectMovement() { CObjectManager::UpdateMovement(); }

// A false return lets the key go on to the speech line. This is the case outside the world, under
// a modal gump, and for keys that do not walk.
bool ClientHooks::WalkKey(uint16_t vk, bool repeat) {
    if (!InWorld() || GumpsModal()) return false;
    int direction;
    // While a line is being typed the walk keys do nothing.
    const bool walkKey = (vk >= platform::vk::Prior && vk <= platform::vk::Down);
    // Every code from Prior to Down counts as a walk key here. While the line holds text such a
    // key is swallowed, and the player does not move.
    if (walkKey && CInputWindow::HoldsText()) return true;
    // Directions run clockwise from 0 for Up, with the page, End and Home keys as the diagonals.
    switch (vk) {
        case platform::vk::Up: direction = 0; break;
        case platform::vk::Prior: direction = 1; break;
        case platform::vk::Right: direction = 2; break;
        case platform::vk::Next: direction = 3; break;
        case platform::vk::Down: direction = 4; break;
        case platform::vk::End: direction = 5; break;
        case platform::vk::Left: direction = 6; break;
        case platform::vk::Home: direction = 7; break;
        default: return false;
    }
    // An auto-repeated key carries 1 << 30, the same flag the fuzzer and the macro walk pass.
    Walk::WalkByKey(direction, repeat ? 1u << 30 : 0u);
    return true;
}

void ClientHooks::ExpireObjectLabels() { CObjectManager::ExpireObjectLabels(); }

// Reads the picture as presented and saves it as a new PNG named from ZNShot, in the log folder
// when there is one. An empty returned path means the write failed.
void ClientHooks::Screenshot() {
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    if (!platform::GetFramePresenter().ReadOutput(argb, width, height)) {
        ZNReport::warning("ClientHooks::Screenshot: the shown picture cannot be read.\n");
        return;
    }
    std::string folder = ZNReport::logFolder();
    std::string stem = (folder.empty() ? std::string() : folder + "/") + "ZNShot";
    std::string path = platform::SaveNewPng(stem, argb, width, height);
    if (!path.empty())
        ZNReport::message("ClientHooks::Screenshot: saved '%s'.\n", path.c_str());
    else
        ZNReport::warning("ClientHooks::Screenshot: cannot write '%s<n>.png'.\n", stem.c_str());
}

// Only the journal (type 7) is opened from a window command; every other type is ignored.
void ClientHooks::OpenGump(int type) {
    if (type == 7) CGumpManager::OpenGump(nullptr, 7, nullptr, false, false);
}

// The snapshot goes to the file named by ZN_WORLD_DUMP. A negative object count from Write means
// the file could not be written.
void ClientHooks::DumpWorld(uint64_t ticks) {
    const char* path = std::getenv("ZN_WORLD_DUMP");
    if (!path || !*path) {
        ZNReport::warning("ClientHooks::DumpWorld: ZN_WORLD_DUMP names no file; no snapshot written.\n");
        return;
    }
    int objects = WorldDump::Write(path, ticks);
    if (objects < 0)
        ZNReport::warning("ClientHooks::DumpWorld: cannot write '%s'.\n", path);
    else
        ZNReport::message("ClientHooks::DumpWorld: wrote %d objects to '%s'.\n", objects, path);
}

void ClientHooks::CreateNetInfo() { netInfo_ = std::make_unique<CNetInfo>(); }

// The old messenger socket is released before the new one is made, so the two never exist at the
// same time.
void ClientHooks::CreateMessengerSocket() {
    messenger_.reset();
    messenger_ = std::make_unique<CGMSSock>();
}

// An existing main socket is kept; one is created only when there is none.
void ClientHooks::CreateMainSocket() {
    if (!ConnectionList::mainSocket) ConnectionList::mainSocket = ConnectionList::CreateSocket();
}

// ZN_AUTOLOGIN set to anything other than empty or "0" picks the automatic login windows.
// Otherwise gump login windows are built over a SessionCommands that this object owns.
// autoWindows_ points into windows_ and is not an owner.
void ClientHooks::StartLogin() {
    // The window title keeps its fixed prefix and appends the session's text when there is any.
    auto setTitle = [this](const std::string& text) {
        window_.SetTitle(text.empty() ? std::string("Velmar Online") : "Velmar Online - " + text);
    };
    const char* autoLogin = std::getenv("ZN_AUTOLOGIN");
    if (autoLogin && *autoLogin && std::strcmp(autoLogin, "0") != 0) {
        auto windows = std::make_unique<AutoLoginWindows>();
        windows->setTitle = setTitle;
        autoWindows_ = windows.get();
        windows_ = std::move(windows);
    } else {
        commands_ = std::make_unique<SessionCommands>();
        auto windows = std::make_unique<GumpLoginWindows>(*commands_);
        windows->setTitle = setTitle;
        // There is no system-message area at the login stage; the lines go to the report log.
        windows->systemText = [](const std::string& text, uint16_t hue) {
            ZNReport::message("ClientHooks: system text (hue %u): %s\n", unsigned(hue), text.c_str());
        };
        // The windows ask for a picture after a change: the next world step draws one.
        windows->drawAll = [this] { presentPending_ = true; };
        windows_ = std::move(windows);
    }
    session_ = std::make_unique<CLoginSession>(*windows_);
    // The session keeps its own client version unless one was set here.
    if (!clientVersion.empty()) session_->clientVersion = clientVersion;
    const std::string& language = LanguageManager::getUserLanguageCodeString();
    // The user's language code is passed on only when it has exactly three characters.
    if (language.size() == 3) session_->languageCode = language;
    session_->placePlayer = CObjectManager::PlacePlayer;
    // Runs when the session restarts the world. The desktop is told first, then the objects and
    // map are cleared, and the messenger socket is recreated.
    session_->resetWorld = [this] {
        Desktop::LeftWorld();
        CObjectManager::ClearWorld();
        MapManager::Reset();
        // The secondary socket starts again with the session.
        CreateMessengerSocket();
    };
    // Macros are loaded again each time a login starts.
    Macros::LoadMacros();
    session_->restoreDesktop = [] { Desktop::RestoreDesktop(); };
    session_->desktopRestored = [] { return Desktop::Restored(); };
    session_->allowWindowResize = [this] { window_.SetResizable(Config::AllowWindowResize); };
    session_->screenSize = [](int* width, int* height) {
        *width = ScreenWidth();
        *height = ScreenHeight();
    };
    // Outside full screen the window goes back to the top-left corner at a 640×480 client area; a
    // full redraw follows in either case.
    session_->resetDisplay = [this] {
        if (!window_.IsFullScreen()) {
            window_.SetPosition(0, 0);
            window_.SetClientSize(640, 480);
        }
        RedrawAll();
    };
    session_->OpenLoginWindow();
}

// Released in dependency order: the session uses the windows, and the gump windows use the
// commands. autoWindows_ is nulled before the windows it points into are freed.
void ClientHooks::ReleaseNetwork() {
    session_.reset();
    autoWindows_ = nullptr;
    windows_.reset();
    commands_.reset();
    ConnectionList::Reset();  // the main client socket and every other connection
    netInfo_.reset();
    messenger_.reset();
}

// With a session, the session polls and its result is returned, and the automatic windows then
// step on that result. Without a session the connections are polled directly and the result is
// false.
bool ClientHooks::SocketPass() {
    bool open = false;
    if (session_) {
        open = session_->SocketPass();
        if (autoWindows_) autoWindows_->Step(*session_);
    } else {
        ConnectionList::PollAll();
    }
    if (messenger_) messenger_->SelectPoll();
    return open;
}

// Adds each socket's handle with a flag saying whether it has data waiting to be sent. Sockets
// without a valid handle are skipped.
void ClientHooks::WaitSources(std::vector<platform::WaitSource>& out) {
    auto add = [&out](const CSocket* socket, size_t sendLength) {
        if (socket && socket->Handle() != platform::kNoSocket) out.push_back({socket->Handle(), sendLength > 0});
    };
    for (const auto& record : ConnectionList::Records())
        if (record->socket) add(record->socket, record->socket->SendLength());
    // The main socket is added here only when it has no connection record, so it is never listed
    // twice.
    if (CClientSock* main = ConnectionList::mainSocket; main && !ConnectionList::FindRecord(main))
        add(main, main->SendLength());
    if (messenger_) add(messenger_.get(), messenger_->SendLength());
}

// The client is in the world only while a login session exists and reports being in it.
bool ClientHooks::InWorld() { return session_ && session_->InWorld(); }

void ClientHooks::SendKeepAlive() { ClientRequests::KeepAlive(); }

// Saving and restoring the desktop: the record writer and reader, the file choice, the
// pending places of windows the server opens later and the paced container requests.
#include "ui/Desktop.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/App.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "data/ByteReader.h"
#include "net/ClientRequests.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Services.h"
#include "render/ArtDecode.h"
#include "render/GraphicManager.h"
#include "ui/ContainerGump.h"
#include "ui/Gump.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "ui/Macros.h"
#include "ui/PaperdollGump.h"
#include "ui/StatusGump.h"
#include "world/Mobile.h"
#include "world/Obj.h"
#include "world/ObjectManager.h"

namespace Desktop {
namespace {

// Index into the player's equipment that BackpackSerial reads; the object in that slot is taken as
// the backpack.
constexpr int kBackpackLayer = 21;
// OR'd into the player's serial for the use request that a paperdoll record sends on restore.
constexpr uint32_t kPaperdollBit = 0x80000000u;
// One open request per this many milliseconds, and this many requests for one container
// before it is given up.
constexpr uint32_t kOpenIntervalMs = 3000;
// Counted in State::tries, which RemoveFirstContainer and PlaceOpenedContainer reset whenever the
// front container leaves the queue.
constexpr int kOpenTries = 3;
// A desktop file is a few hundred bytes; anything far larger is not one.
constexpr uint64_t kMaxFileBytes = 64 * 1024;
// Containers nest at most this deep for the save's walk (a loop in the owners ends there).
constexpr int kMaxDepth = 32;
// Passed to CharacterFilePath for the per-character file; the slot files are named by SlotFile
// instead.
constexpr const char* kFileName = "desktop.zns";

// All module state lives in the one object S() returns; Reset rebuilds it with defaults but keeps
// the hooks. Pending places and the container queue are filled while a file loads and drained as
// the server opens windows.
struct State {
    Hooks hooks;
    // Places read from the file for windows the server opens later; TakePendingPlacement removes
    // them by type, PlaceOpenedContainer reads them by serial.
    PendingPlacement pending[kPendingPlaces];
    // Entries in use at the front of `pending`, never above kPendingPlaces, since AddPending drops
    // records once the table is full.
    int pendingCount = 0;
    // Set by LoadDesktop and cleared once no pending place is left; TakePendingPlacement returns
    // nothing while it is false.
    bool restoring = false;
    std::vector<uint32_t> containers;  // still to be opened, in request order
    uint32_t lastRequest = 0;          // clock of the last open request
    int tries = 0;                     // requests sent for the first container
    // Set when an opened container is the backpack; queueing any container clears it again.
    bool backpackOpened = false;
    // True when the queue has nothing to request; OpenPendingContainers and PlaceOpenedContainer
    // then return at once.
    bool allOpened = true;
    // Set when no character or slot file was found: container records are redirected to the
    // backpack and LoadDesktop skips the serial check.
    bool newPlayerLayout = false;
    // One-shot: the first paperdoll opened after the new-player layout loads is moved beside the
    // game area, then this is cleared.
    bool paperdollBeside = false;
    // Set by RestoreDesktop and cleared when a window record is applied; if still set after
    // loading, RestoreDesktop falls back to its own window placement.
    bool windowPlacementPending = false;
    // True only when a character or slot file loaded whole.
    bool restored = false;
    // Windows built while loading, moved beside the game area for the new-player layout and
    // forgotten at the end of RestoreDesktop.
    CGump* layoutRadar = nullptr;
    CGump* layoutStatus = nullptr;
    // Kept across saves: FormatDesktop always writes it, with `open` taken from whether a chat
    // window was found.
    ChatRecord chat;
    PaneRecord staffChat, webPage, messages;
    int32_t helpX = 0, helpY = 0;
    std::string loading;  // the name of the file being loaded, for the report lines
};

// A function-local static, built on the first call.
State& S() {
    static State s;
    return s;
}

// A set `now` hook replaces the platform tick count as the clock for container pacing.
uint32_t Now() {
    if (S().hooks.now) return S().hooks.now();
    return platform::GetClock().TickCount();
}

// False when no hook is set.
bool InWorld() { return S().hooks.inWorld && S().hooks.inWorld(); }

CPlayerMobile* Player() { return CObjectManager::player; }

// 0 when there is no player or nothing in the backpack slot.
uint32_t BackpackSerial() {
    CPlayerMobile* p = Player();
    return p && p->equipment[kBackpackLayer] ? p->equipment[kBackpackLayer]->serial : 0;
}

bool IsGhost() {
    CPlayerMobile* p = Player();
    return p && p->IsGhost();
}

// The number of owner links from the object up to the player; 0 when the player does not
// hold it.
int DepthInPlayer(const CDynamicObj* object) {
    // The walk starts at the owner, so the player itself gives 0. Example: an item in a pouch
    // inside the backpack has owners pouch, backpack, player and gives 3. After kMaxDepth links it
    // stops and gives 0, so an owner loop ends.
    const CPlayerMobile* p = Player();
    if (!object || !p) return 0;
    int depth = 0;
    for (const CDynamicObj* o = object->owner; o && depth < kMaxDepth; o = o->owner) {
        ++depth;
        if (o == p) return depth;
    }
    return 0;
}

// Whether the gump is still in the manager's list, so RestoreDesktop only moves a remembered
// window that still exists.
bool IsTopLevel(const CGump* gump) {
    if (!gump) return false;
    for (CGump* g = CGumpManager::first; g; g = g->next)
        if (g == gump) return true;
    return false;
}

// Little-endian serializer: U16(0x1234) appends 0x34 then 0x12; U32 writes its low half first the
// same way.
class Writer {
public:
    void U8(uint8_t v) { bytes.push_back(char(v)); }
    void U16(uint16_t v) {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    // The two's-complement bits are written, so -1 becomes FF FF FF FF and reads back as -1
    // through Fields::I32.
    void I32(int32_t v) { U32(uint32_t(v)); }
    // Nine bytes: type, x, y.
    void Place(uint8_t type, const CGump& g) {
        U8(type);
        I32(g.x);
        I32(g.y);
    }
    // Twenty-five bytes: type then six 32-bit values in the order LoadPane reads them.
    void Pane(uint8_t type, const PaneRecord& r) {
        U8(type);
        for (int32_t v : {r.x, r.y, r.width, r.height, r.minimized, r.open}) I32(v);
    }
    std::string bytes;
};

// Sizes are clamped into 16 bits: a negative width writes 0, 70000 writes 65535.
uint16_t Size16(int v) { return uint16_t(std::clamp(v, 0, 0xFFFF)); }

// Extra places beyond the table are dropped without report.
void AddPending(const PendingPlacement& p) {
    State& s = S();
    if (s.pendingCount >= kPendingPlaces) return;
    s.pending[s.pendingCount++] = p;
}

// Queueing clears backpackOpened and allOpened so OpenPendingContainers resumes requesting.
void AppendContainer(uint32_t serial) {
    State& s = S();
    s.containers.push_back(serial);
    s.backpackOpened = false;
    s.allOpened = false;
}

// `tries` counts only requests for the front container, so it restarts with the next one.
void RemoveFirstContainer() {
    State& s = S();
    if (!s.containers.empty()) s.containers.erase(s.containers.begin());
    s.tries = 0;
    if (s.containers.empty()) s.allOpened = true;
}


// Writes the record of one top-level gump, when its kind has one. A chat window gives no
// record now: its rectangle becomes the remembered one, and `chatOpen` is set.
void WriteGumpRecord(Writer& w, CGump& g, bool& chatOpen) {
    // The first matching kind wins; paperdoll and status windows count only when they show the
    // player, and kinds not listed write nothing.
    CPlayerMobile* player = Player();
    const bool own = player && g.object == player;
    State& s = S();
    if (g.IsPaperdollGump() && own) {
        w.Place(DSK_PAPERDOLL, g);
        w.U8(g.minimized ? 1 : 0);
    } else if (g.IsStatusGump() && own) {
        w.Place(DSK_STATUS, g);
        w.U8(g.minimized ? 1 : 0);
    } else if (g.IsTextGump()) {
        w.Place(DSK_TEXT, g);
        w.U8(g.minimized ? 1 : 0);
        w.U16(Size16(g.width));
        w.U16(Size16(g.height));
    } else if (g.IsSkillGump()) {
        w.Place(DSK_SKILLS, g);
        w.U8(g.minimized ? 1 : 0);
        w.U16(Size16(g.width));
        w.U16(Size16(g.height));
    } else if (g.IsOptionsGump()) {
        w.Place(DSK_CLIENTCFG, g);
        w.U8(g.minimized ? 1 : 0);
    } else if (g.IsFightingGump()) {
        w.Place(DSK_FIGHTING, g);
        w.U8(g.minimized ? 1 : 0);
    } else if (g.IsStaffChat()) {
        // Also kept in the state, with `open` set to 1 since the window is open now.
        s.staffChat = PaneRecord{g.x, g.y, g.width, g.height, g.minimized ? 1 : 0, 1};
        w.Pane(DSK_STAFFCHAT, s.staffChat);
    } else if (g.IsChatWindow()) {
        s.chat.x = g.x;
        s.chat.y = g.y;
        s.chat.width = g.width;
        s.chat.height = g.height;
        s.chat.minimized = g.minimized ? 1 : 0;
        chatOpen = true;
    } else if (g.IsRadarGump()) {
        w.Place(DSK_RADAR, g);
        // Writes 1 for art 5010, which LoadRecord turns back into 5010 and anything else into
        // 5011.
        w.U8(g.gumpArtId == 5010 ? 1 : 0);
    }
}

// Area and screen size come from the current values; left, top and maximized stay as
// WindowRecord's defaults unless the readWindow hook fills them. Writes 26 bytes.
void WriteWindowRecord(Writer& w) {
    WindowRecord r;
    r.areaX = GameAreaX();
    r.areaY = GameAreaY();
    r.screenWidth = ScreenWidth();
    r.screenHeight = ScreenHeight();
    if (S().hooks.readWindow) S().hooks.readWindow(r);
    w.U8(DSK_WINDOW);
    for (int32_t v : {r.areaX, r.areaY, r.left, r.top, r.screenWidth, r.screenHeight}) w.I32(v);
    w.U8(r.maximized ? 1 : 0);
}

// Containers and spellbooks the player holds, the outer ones first: a window opened on
// restore then finds its container already known.
void WriteContainerRecords(Writer& w) {
    // One pass over all gumps per depth, outer levels first; the walk stops at the first depth
    // with no ordinary container, and a depth holding only spellbooks also ends it.
    for (int depth = 1; depth <= kMaxDepth; ++depth) {
        bool anyContainer = false;
        for (CGump* g = CGumpManager::first; g; g = g->next) {
            if (!g->IsContainerGump() || !g->object || DepthInPlayer(g->object) != depth) continue;
            if (g->IsSpellbookGump()) {
                w.U8(DSK_SPELLBOOK);
                w.I32(g->x);
                w.I32(g->y);
                w.U8(g->minimized ? 1 : 0);
                w.U8(1);  // the book window shows its first pages
                w.U32(g->object->serial);
            } else {
                w.Place(DSK_CONTAINER, *g);
                w.U32(g->object->serial);
                w.U8(g->minimized ? 1 : 0);
                anyContainer = true;
            }
        }
        if (!anyContainer) break;
    }
}

// Writes the bytes whole through a temporary file; the folders of a per-character file are
// made when the first try fails. False (reported) when it cannot be written.
bool WriteDesktopFile(const std::string& relative, bool perCharacter, const std::string& bytes) {
    // The relative name is joined to the hard-disk path; only a per-character write retries, after
    // making its folders.
    const std::string path = FileManager::getHDPath() + relative;
    if (platform::WriteFileAtomically(path, bytes, false) == platform::FileResult::Ok) return true;
    if (perCharacter) {
        if (!CreateCharacterFolder()) {
            // The part before the last '/', for the report only.
            const std::string folder = path.substr(0, path.rfind('/'));
            ZNReport::error("Could not create directory: %s\n", folder.c_str());
            return false;
        }
        if (platform::WriteFileAtomically(path, bytes, false) == platform::FileResult::Ok) return true;
    }
    ZNReport::error("Could not open file for writing: %s\n", path.c_str());
    return false;
}

// The record's fields, read only once the whole record is known to be there.
struct Fields {
    // Reads with no length check of its own; LoadDesktop calls LoadRecord only after
    // FieldBytes(type) bytes are known to remain.
    ByteReader& r;
    int32_t I32() { return int32_t(r.Get32LE()); }
    uint8_t U8() { return r.Get8(); }
    uint16_t U16() { return r.Get16LE(); }
    uint32_t U32() { return r.Get32LE(); }
};

// A journal or skills window size: at least 8, at most the screen.
uint16_t ClampSize(uint16_t v, int screen) { return uint16_t(std::clamp<int>(v, 8, std::max(8, screen))); }

// Position is set first so KeepOnScreen can pull a saved off-screen place back.
void PlaceBuilt(CGump& g, int32_t x, int32_t y) {
    g.x = x;
    g.y = y;
    g.KeepOnScreen();
    g.MarkForRedraw();
}

// The minimum is the game window's size; a known desktop size lowers the maximum, but never below
// the minimum, e.g. a 1280-wide desktop caps maxWidth at 1280.
ScreenLimits CurrentLimits() {
    ScreenLimits limits;
    limits.minWidth = GameWindowWidth();
    limits.minHeight = GameWindowHeight();
    limits.resizable = Config::AllowWindowResize;
    int dw = 0, dh = 0;
    if (S().hooks.desktopSize && S().hooks.desktopSize(&dw, &dh) && dw > 0 && dh > 0) {
        limits.maxWidth = std::min(limits.maxWidth, std::max(dw, limits.minWidth));
        limits.maxHeight = std::min(limits.maxHeight, std::max(dh, limits.minHeight));
    }
    return limits;
}

// The old record type has no maximized byte. The read values are clamped, a warning lists what
// changed, full screen then forces the area to 0,0 and not maximized, and the placeWindow hook
// applies the result.
void LoadWindowRecord(Fields& f, bool withMaximized) {
    State& s = S();
    WindowRecord r;
    r.areaX = f.I32();
    r.areaY = f.I32();
    r.left = f.I32();
    r.top = f.I32();
    r.screenWidth = f.I32();
    r.screenHeight = f.I32();
    r.maximized = withMaximized ? (f.U8() == 1 ? 1 : 0) : 0;
    int dw = 0, dh = 0;
    // Zero tells ClampWindowRecord the desktop size is unknown, so it uses its fixed 4096 bound.
    if (!s.hooks.desktopSize || !s.hooks.desktopSize(&dw, &dh)) dw = dh = 0;
    // Kept to report the difference after clamping.
    const WindowRecord asked = r;
    ClampWindowRecord(r, CurrentLimits(), GameWindowWidth(), GameWindowHeight(), dw, dh);
    if (r.screenWidth != asked.screenWidth || r.screenHeight != asked.screenHeight || r.left != asked.left ||
        r.top != asked.top || r.areaX != asked.areaX || r.areaY != asked.areaY)
        ZNReport::warning(
            "CGumpManager::LoadDesktop: '%s': the window record asks for a %d x %d screen at %d,%d (game area at "
            "%d,%d); kept to %d x %d at %d,%d (%d,%d).\n",
            s.loading.c_str(), int(asked.screenWidth), int(asked.screenHeight), int(asked.left), int(asked.top),
            int(asked.areaX), int(asked.areaY), int(r.screenWidth), int(r.screenHeight), int(r.left), int(r.top),
            int(r.areaX), int(r.areaY));
    if (s.hooks.fullScreen && s.hooks.fullScreen()) {
        r.areaX = r.areaY = 0;
        r.maximized = 0;
    }
    if (s.hooks.placeWindow) s.hooks.placeWindow(r);
    // Tells RestoreDesktop that the window was placed from the file.
    s.windowPlacementPending = false;
}

void LoadPane(Fields& f, PaneRecord& r) {
    r.x = f.I32();
    r.y = f.I32();
    r.width = f.I32();
    r.height = f.I32();
    r.minimized = f.I32();
    r.open = f.I32();
}

// One record whose bytes are all there.
void LoadRecord(uint8_t type, Fields& f) {
    // Every case reads all its fields before deciding to drop the record, so the reader stays on
    // the next type byte either way.
    State& s = S();
    CPlayerMobile* player = Player();
    // Falls back to the serial the application holds when no player object exists yet.
    const uint32_t playerSerial = player ? player->serial : CApp::playerSerial;
    switch (type) {
        case DSK_PAPERDOLL: {
            PendingPlacement p;
            p.type = type;
            p.x = f.I32();
            p.y = f.I32();
            p.minimized = f.U8() == 1;
            // Ghosts and an unknown serial get no paperdoll request and no pending place.
            if (IsGhost() || !playerSerial) break;
            AddPending(p);
            // The place is applied when the paperdoll arrives and takes it through
            // TakePendingPlacement.
            ClientRequests::Use(playerSerial | kPaperdollBit);
            break;
        }
        case DSK_STATUS: {
            const int32_t x = f.I32(), y = f.I32();
            const bool minimized = f.U8() == 1;
            if (!player) break;
            // Built here directly, then the server is asked for the figures it shows.
            auto* g = new (std::nothrow) CStatusGump(player, minimized);
            if (!g) break;
            g->AddGump(nullptr);
            PlaceBuilt(*g, x, y);
            ClientRequests::StatusRequest(ClientRequests::kStatus, playerSerial);
            s.layoutStatus = g;
            break;
        }
        case DSK_TEXT: {
            const int32_t x = f.I32(), y = f.I32();
            const bool minimized = f.U8() == 1;
            const uint16_t w = ClampSize(f.U16(), ScreenWidth()), h = ClampSize(f.U16(), ScreenHeight());
            CGump* g = CGumpManager::OpenGump(nullptr, 7, nullptr, false, false);
            if (!g) {
                ZNReport::warning(
                    "CGumpManager::LoadDesktop, case 'DSK_TEXT': Prevented client crash by testing for return value "
                    "from 'CGumpManager::OpenGump(NULL,7,NULL,FALSE);'. It is NULL!\n");
                break;
            }
            // Sized before minimizing and placing so KeepOnScreen works on the final rectangle.
            g->HandleResize(w, h, 0);
            if (minimized && !g->minimized) g->Minimize();
            PlaceBuilt(*g, x, y);
            break;
        }
        case DSK_CONTAINER: {
            PendingPlacement p;
            p.type = type;
            p.x = f.I32();
            p.y = f.I32();
            p.serial = f.U32();
            p.minimized = f.U8() == 1;
            // The new-player layout does not carry a usable serial: each container record is
            // pointed at the current backpack, and dropped when there is none.
            if (s.newPlayerLayout) {
                p.serial = BackpackSerial();
                if (!p.serial) break;
            }
            AddPending(p);
            // Ghosts keep the place but queue no open request.
            if (!IsGhost()) AppendContainer(p.serial);
            break;
        }
        case DSK_SKILLS: {
            PendingPlacement p;
            p.type = type;
            p.x = f.I32();
            p.y = f.I32();
            p.minimized = f.U8() == 1;
            p.width = ClampSize(f.U16(), ScreenWidth());
            p.height = ClampSize(f.U16(), ScreenHeight());
            AddPending(p);
            // Asks the server for skills; the window takes its place when it opens.
            if (playerSerial) ClientRequests::StatusRequest(ClientRequests::kSkills, playerSerial);
            if (PaperdollWindows::skillsRequested) PaperdollWindows::skillsRequested();
            break;
        }
        case DSK_SPELLBOOK: {
            PendingPlacement p;
            p.type = type;
            // Signed, as written: a book left of or above the screen's corner comes back
            // onto the screen when it opens.
            p.x = f.I32();
            p.y = f.I32();
            p.minimized = f.U8() == 1;
            // Read and stored with the place for the book window.
            p.page = f.U8();
            p.serial = f.U32();
            AddPending(p);
            if (!IsGhost()) AppendContainer(p.serial);
            break;
        }
        case DSK_CLIENTCFG: {
            const int32_t x = f.I32(), y = f.I32();
            const bool minimized = f.U8() == 1;
            CGump* g = CGumpManager::OpenGump(nullptr, 5000, nullptr, false, false);
            if (!g) {
                ZNReport::warning(
                    "CGumpManager::LoadDesktop, case 'DSK_CLIENTCFG': Prevented client crash by testing for return "
                    "value from 'CGumpManager::OpenGump(NULL,5000,NULL,FALSE);'. It is NULL!\n");
                break;
            }
            if (minimized && !g->minimized) g->Minimize();
            PlaceBuilt(*g, x, y);
            break;
        }
        case DSK_FIGHTING:
        case DSK_SPELLICON:
            // The fighting style window and the spell icons are not part of this client
            // yet: their records are passed over.
            f.r.Skip(size_t(FieldBytes(type)));
            break;
        // Stored for HelpWindowPosition and written back unchanged by FormatDesktop.
        case DSK_HELPWINDOW:
            s.helpX = f.I32();
            s.helpY = f.I32();
            break;
        // The whole remembered chat record is replaced, including its open flag.
        case DSK_CHAT: {
            ChatRecord c;
            c.x = f.I32();
            c.y = f.I32();
            c.width = f.I32();
            c.height = f.I32();
            c.rightPane = f.I32();
            c.lowerPane = f.I32();
            c.minimized = f.I32();
            c.open = f.I32();
            s.chat = c;
            break;
        }
        case DSK_WINDOW_OLD: LoadWindowRecord(f, false); break;
        case DSK_WINDOW: LoadWindowRecord(f, true); break;
        case DSK_STAFFCHAT: LoadPane(f, s.staffChat); break;
        case DSK_WEBPAGE: LoadPane(f, s.webPage); break;
        case DSK_MESSAGES: LoadPane(f, s.messages); break;
        case DSK_RADAR: {
            const int32_t x = f.I32(), y = f.I32();
            const bool large = f.U8() == 1;
            // 1 opens art 5010, anything else 5011.
            CGump* g = CGumpManager::OpenGump(nullptr, large ? 5010 : 5011, nullptr, false, false);
            if (!g) break;
            PlaceBuilt(*g, x, y);
            s.layoutRadar = g;
            break;
        }
        default: break;
    }
}

}  // namespace

// Bytes following the type byte for each type, indexed by type; types outside the table give 0.
// The lengths must match what LoadRecord reads per type, since LoadRecord reads without checks.
int FieldBytes(int type) {
    static constexpr int kBytes[17] = {9, 9, 13, 13, 13, 14, 9, 9, 9, 8, 32, 24, 24, 24, 24, 9, 25};
    return type >= 0 && type < 17 ? kBytes[type] : 0;
}

void SetHooks(Hooks hooks) { S().hooks = std::move(hooks); }

// A fixed-size screen always takes the minimum. Otherwise each side is clamped and rounded up to a
// multiple of 4 inside the range, else down, never below the minimum: 1023 in 640..1920 gives
// 1024; 1023 in 640..1023 gives 1020.
void ClampScreenSize(const ScreenLimits& limits, int32_t& width, int32_t& height) {
    if (!limits.resizable) {
        width = limits.minWidth;
        height = limits.minHeight;
        return;
    }
    auto fit = [](int32_t v, int lo, int hi) {
        v = std::clamp<int32_t>(v, lo, std::max(lo, hi));
        // A multiple of 4 that stays within the range.
        int32_t up = (v + 3) / 4 * 4;
        if (up > std::max(lo, hi)) up = v / 4 * 4;
        return std::max<int32_t>(up, lo);
    };
    width = fit(width, limits.minWidth, limits.maxWidth);
    height = fit(height, limits.minHeight, limits.maxHeight);
}

// The game area must fit in the screen: a 1024 screen with an 800 game gives areaX in 0..224. With
// a known desktop the corner stays at least 64 pixels in, e.g. left at most 1856 on a 1920
// desktop.
void ClampWindowRecord(WindowRecord& r, const ScreenLimits& limits, int gameWidth, int gameHeight, int desktopWidth,
                       int desktopHeight) {
    ClampScreenSize(limits, r.screenWidth, r.screenHeight);
    r.areaX = std::clamp<int32_t>(r.areaX, 0, std::max(0, r.screenWidth - gameWidth));
    r.areaY = std::clamp<int32_t>(r.areaY, 0, std::max(0, r.screenHeight - gameHeight));
    if (desktopWidth > 0 && desktopHeight > 0) {
        // The window's corner on the desktop, so that its caption can be reached.
        r.left = std::clamp<int32_t>(r.left, 0, std::max(0, desktopWidth - 64));
        r.top = std::clamp<int32_t>(r.top, 0, std::max(0, desktopHeight - 64));
    } else {
        r.left = std::clamp<int32_t>(r.left, 0, 4096);
        r.top = std::clamp<int32_t>(r.top, 0, 4096);
    }
    // Any value other than 1 becomes 0.
    r.maximized = r.maximized == 1 ? 1 : 0;
}

// Empty when the shard or the character name is unknown; the callers then use the slot file.
std::string CharacterFile() {
    if (CApp::shardName.empty() || CApp::name.empty()) return {};
    return CharacterFilePath(kFileName);
}

// Slots 0 to 4 give desktop.zn1 to desktop.zn5; any other slot gives an empty name and SaveDesktop
// writes nothing.
std::string SlotFile(int slot) {
    if (slot < 0 || slot > 4) return {};
    return "desktop.zn" + std::to_string(slot + 1);
}

// Layout: player serial, one record per matching top-level gump in list order, chat, window,
// containers and spellbooks, help window.
std::string FormatDesktop() {
    Writer w;
    CPlayerMobile* player = Player();
    w.U32(player ? player->serial : CApp::playerSerial);
    bool chatOpen = false;
    for (CGump* g = CGumpManager::first; g; g = g->next) WriteGumpRecord(w, *g, chatOpen);
    ChatRecord& c = S().chat;
    c.open = chatOpen ? 1 : 0;
    w.U8(DSK_CHAT);
    for (int32_t v : {c.x, c.y, c.width, c.height, c.rightPane, c.lowerPane, c.minimized, c.open}) w.I32(v);
    WriteWindowRecord(w);
    WriteContainerRecords(w);
    w.U8(DSK_HELPWINDOW);
    w.I32(S().helpX);
    w.I32(S().helpY);
    return std::move(w.bytes);
}

// Does nothing outside the world; otherwise macros, skill groups and options are saved before the
// desktop file is written.
void SaveDesktop() {
    if (!InWorld()) return;
    State& s = S();
    // The settings go first and whatever becomes of the desktop file.
    Macros::SaveMacros();
    if (s.hooks.saveSkillGroups) s.hooks.saveSkillGroups();
    SaveConfigOptions();
    std::string relative = CharacterFile();
    const bool perCharacter = !relative.empty();
    if (!perCharacter) relative = SlotFile(Config::DefaultChar);
    if (relative.empty()) return;
    if (WriteDesktopFile(relative, perCharacter, FormatDesktop()))
        ZNReport::message("Desktop::SaveDesktop: wrote '%s'.\n", relative.c_str());
}

// The file's serial must match the player unless the new-player layout loads. Records before a
// truncated one stay applied; false means the file was short or belonged to someone else. The
// container queue is not cleared here.
bool LoadDesktop(const std::vector<uint8_t>& bytes, const std::string& name) {
    State& s = S();
    ByteReader r(bytes.data(), bytes.size());
    const uint32_t serial = r.Get32LE();
    if (!r.ok()) {
        ZNReport::warning("CGumpManager::LoadDesktop: '%s' is too short for its serial; nothing is restored.\n",
                          name.c_str());
        return false;
    }
    CPlayerMobile* player = Player();
    const uint32_t playerSerial = player ? player->serial : CApp::playerSerial;
    if (serial != playerSerial && !s.newPlayerLayout) {
        ZNReport::message("CGumpManager::LoadDesktop: '%s' belongs to 0x%08X, not to 0x%08X; ignored.\n", name.c_str(),
                          unsigned(serial), unsigned(playerSerial));
        return false;
    }
    s.restoring = true;
    s.pendingCount = 0;
    s.loading = name;
    bool whole = true;
    int unknown = 0;
    while (r.left() > 0) {
        const uint8_t type = r.Get8();
        const int need = FieldBytes(type);
        // An unknown type skips only its type byte; the count in the report is of such bytes.
        if (type > DSK_WINDOW) {
            ++unknown;
            continue;
        }
        if (r.left() < size_t(need)) {
            ZNReport::warning(
                "CGumpManager::LoadDesktop: '%s' ends inside a record of type %u at byte %zu; the rest is not "
                "restored.\n",
                name.c_str(), unsigned(type), r.pos() - 1);
            whole = false;
            break;
        }
        Fields f{r};
        LoadRecord(type, f);
    }
    if (unknown > 0)
        ZNReport::warning("CGumpManager::LoadDesktop: '%s' holds %d bytes of unknown record types; skipped.\n",
                          name.c_str(), unknown);
    // With nothing pending no window waits for a place, so restoring ends at once.
    if (s.pendingCount == 0) s.restoring = false;
    return whole;
}

// Files are tried in order: per-character, slot, then the new-player file. Setting lastRequest to
// now makes the first container request wait a full interval.
void RestoreDesktop() {
    State& s = S();
    s.lastRequest = Now();
    s.tries = 0;
    s.windowPlacementPending = true;
    s.restored = false;
    s.layoutRadar = s.layoutStatus = nullptr;
    // The per-character state: the macros, the skill groups and the character data.
    Macros::LoadMacros();
    if (s.hooks.loadSkillGroups) s.hooks.loadSkillGroups();
    CApp::LoadCharData();
    if (s.hooks.applySound) s.hooks.applySound(Config::Music, Config::Sound, Config::SoundVol);

    // Rejects a file that is not regular or is over kMaxFileBytes; an empty file counts as found,
    // and LoadDesktop then refuses it for lacking a serial.
    auto readFile = [](const std::string& name, std::vector<uint8_t>& bytes) {
        if (name.empty()) return false;
        FILE* stream = FileManager::open(name, "rb");
        if (!stream) return false;
        const platform::FileStatus status = platform::StatusOf(stream);
        bool ok = status.isRegular && status.size <= kMaxFileBytes;
        if (ok) {
            bytes.resize(size_t(status.size));
            ok = bytes.empty() || FileManager::read(bytes.data(), 1, bytes.size(), stream) == bytes.size();
        } else {
            ZNReport::warning("Desktop::RestoreDesktop: '%s' is not a desktop file (%llu bytes); ignored.\n",
                              name.c_str(), static_cast<unsigned long long>(status.size));
        }
        FileManager::close(stream);
        return ok;
    };
    std::vector<uint8_t> bytes;
    std::string name = CharacterFile();
    bool found = readFile(name, bytes);
    if (!found) {
        name = SlotFile(Config::DefaultChar);
        found = readFile(name, bytes);
    }
    if (found) {
        s.newPlayerLayout = false;
        s.paperdollBeside = false;
    } else {
        name = kNewPlayerFile;
        s.newPlayerLayout = true;
        s.paperdollBeside = true;
        Config::NewbieDesktop = true;
        saveConfigDirective(Directive::NewbieDesktop, "on");
        if (Config::FullScreen && s.hooks.leaveFullScreen) s.hooks.leaveFullScreen();
        found = readFile(name, bytes);
    }
    if (found) {
        ZNReport::message("Desktop::RestoreDesktop: loading '%s'.\n", name.c_str());
        // Only a whole load from the character's own files counts as restored.
        if (LoadDesktop(bytes, name) && !s.newPlayerLayout) s.restored = true;
    }

    // No window record was applied, so the window falls back to the origin, except in full screen.
    if (s.windowPlacementPending) {
        if (s.hooks.rebuildEdges) s.hooks.rebuildEdges();
        if (!(s.hooks.fullScreen && s.hooks.fullScreen()) && s.hooks.placeWindowAtOrigin) s.hooks.placeWindowAtOrigin();
    }
    if (s.newPlayerLayout && !Config::FullScreen) {
        if (s.hooks.placeWindowInWorkArea) s.hooks.placeWindowInWorkArea();
        for (CGump* g : {s.layoutRadar, s.layoutStatus})
            if (IsTopLevel(g)) MoveBesideGameArea(*g);
    }
    s.layoutRadar = s.layoutStatus = nullptr;
}

// Removes the first entry of that type, keeping the rest in order; removing the last entry ends
// restoring.
std::optional<PendingPlacement> TakePendingPlacement(int type) {
    State& s = S();
    if (!s.restoring) return std::nullopt;
    for (int i = 0; i < s.pendingCount; ++i) {
        if (s.pending[i].type != type) continue;
        PendingPlacement p = s.pending[i];
        std::copy(s.pending + i + 1, s.pending + s.pendingCount, s.pending + i);
        if (--s.pendingCount == 0) s.restoring = false;
        return p;
    }
    return std::nullopt;
}

// Skills windows alone are resized, before minimizing; the position is set last so KeepOnScreen
// sees the final size.
void ApplyPlacement(CGump& gump, const PendingPlacement& place) {
    gump.MarkForRedraw();
    if (place.type == DSK_SKILLS && place.width > 0 && place.height > 0)
        gump.HandleResize(place.width, place.height, 0);
    if (place.minimized && !gump.minimized) gump.Minimize();
    gump.x = place.x;
    gump.y = place.y;
    gump.KeepOnScreen();
    gump.MarkForRedraw();
}

// True when the serial was queued; its entry is removed from the queue and every pending place
// with that serial is applied, while those places stay in the table.
bool PlaceOpenedContainer(uint32_t serial, CGump* container, CGump* spellbook) {
    State& s = S();
    if (s.allOpened) return false;
    if (serial != 0 && serial == BackpackSerial()) s.backpackOpened = true;
    auto at = std::find(s.containers.begin(), s.containers.end(), serial);
    if (at == s.containers.end()) return false;
    if (at == s.containers.begin()) s.tries = 0;
    s.containers.erase(at);
    if (s.containers.empty()) s.allOpened = true;
    // Only the places in use are looked at: the rest of the table holds stale entries.
    for (int i = 0; i < s.pendingCount; ++i) {
        const PendingPlacement& p = s.pending[i];
        if (p.serial != serial) continue;
        if (spellbook && p.type == DSK_SPELLBOOK) {
            ApplyPlacement(*spellbook, p);
        } else if (container && p.type == DSK_CONTAINER) {
            ApplyPlacement(*container, p);
            if (s.newPlayerLayout) MoveBesideGameArea(*container);
        }
    }
    return true;
}

// Called repeatedly; sends at most one request per interval. The unsigned difference survives
// clock wrap: now 5 and last 0xFFFFFF00 give 261, so it still waits.
void OpenPendingContainers() {
    State& s = S();
    if (s.allOpened) return;
    const uint32_t now = Now();
    if (now - s.lastRequest < kOpenIntervalMs) return;
    s.lastRequest = now;
    if (!InWorld()) {
        s.containers.clear();
        s.tries = 0;
        s.allOpened = true;
        return;
    }
    if (s.containers.empty()) {
        s.allOpened = true;
        return;
    }
    const uint32_t serial = s.containers.front();
    CDynamicObj* object = CObjectManager::FindObject(serial);
    // A container that no longer exists or that the player no longer holds is dropped without a
    // request.
    if (!object || !DepthInPlayer(object)) {
        RemoveFirstContainer();
        return;
    }
    if (s.tries >= kOpenTries) {
        ZNReport::warning("Desktop::OpenPendingContainers: 0x%08X did not open after %d requests; given up.\n",
                          unsigned(serial), kOpenTries);
        RemoveFirstContainer();
        return;
    }
    ++s.tries;
    ClientRequests::Use(serial);
}

// Size comes from the art, else the current size. The gump moves below the game area when the
// horizontal room exceeds the vertical, else to its right: game 800x600, gump 200x100 at 100,100
// gives 605 against 455, so y becomes 605.
void MoveBesideGameArea(CGump& gump) {
    const int W = GameWindowWidth(), H = GameWindowHeight();
    int w = 0, h = 0;
    if (gump.gumpArtId >= 0) GetGumpSize(gump.gumpArtId, &w, &h);
    if (w <= 0 || h <= 0) {
        w = gump.CurrentWidth();
        h = gump.CurrentHeight();
    }
    gump.MarkForRedraw();
    if ((W + 5 - w / 2 - gump.x) > (H + 5 - h / 2 - gump.y))
        gump.y = H + 5;
    else
        gump.x = W + 5;
    gump.KeepOnScreen();
    gump.MarkForRedraw();
}

// Acts once, for the first paperdoll after a new-player layout.
void PaperdollOpened(CGump& paperdoll) {
    State& s = S();
    if (!s.paperdollBeside) return;
    s.paperdollBeside = false;
    MoveBesideGameArea(paperdoll);
}

// Stops container requests; pending places are left as they are.
void LeftWorld() {
    State& s = S();
    s.containers.clear();
    s.tries = 0;
    s.allOpened = true;
}

bool Restored() { return S().restored; }
int PendingCount() { return S().pendingCount; }
bool Restoring() { return S().restoring; }
const std::vector<uint32_t>& PendingContainers() { return S().containers; }
bool NewPlayerLayout() { return S().newPlayerLayout; }
const ChatRecord& RememberedChat() { return S().chat; }
void HelpWindowPosition(int32_t* x, int32_t* y) {
    *x = S().helpX;
    *y = S().helpY;
}

// The hooks are moved out first so the fresh state keeps them.
void Reset() {
    Hooks hooks = std::move(S().hooks);
    S() = State();
    S().hooks = std::move(hooks);
}

}  // namespace Desktop

// The desktop: which windows were open when the player left the world, where they stood and
// whether they were minimized, with the main window's place and size; written to a small
// binary file per character and rebuilt when the character comes back.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CGump;
class CDynamicObj;

namespace Desktop {

// The record types of the file; each is one type byte followed by its fields.
enum Record : uint8_t {
    DSK_PAPERDOLL = 0,
    DSK_STATUS = 1,
    DSK_TEXT = 2,
    DSK_CONTAINER = 3,
    DSK_SKILLS = 4,
    DSK_SPELLBOOK = 5,
    DSK_CLIENTCFG = 6,
    DSK_FIGHTING = 7,
    DSK_SPELLICON = 8,
    DSK_HELPWINDOW = 9,
    DSK_CHAT = 10,
    DSK_WINDOW_OLD = 11,
    DSK_STAFFCHAT = 12,
    DSK_WEBPAGE = 13,
    DSK_MESSAGES = 14,
    DSK_RADAR = 15,
    DSK_WINDOW = 16,
};
// The bytes after the type byte of each known record type.
int FieldBytes(int type);

// A saved place waiting for the window the server opens later.
struct PendingPlacement {
    uint8_t type = 0;
    uint32_t serial = 0;  // containers and spellbooks
    int32_t minimized = 0;
    uint8_t page = 1;     // spellbooks
    uint16_t width = 0, height = 0;  // the skills window
    int32_t x = 0, y = 0;
};
constexpr int kPendingPlaces = 50;

// The chat window's remembered rectangle (x of -1: never placed).
struct ChatRecord {
    int32_t x = -1, y = 0, width = 640, height = 480, rightPane = 200, lowerPane = 120, minimized = 0, open = 0;
};
// The staff chat, web page and messages windows' remembered rectangles.
struct PaneRecord {
    int32_t x = -1, y = 0, width = 0, height = 0, minimized = 0, open = 0;
};

// The main window's record.
struct WindowRecord {
    int32_t areaX = 0, areaY = 0;      // the game area's offset in the screen
    int32_t left = 0, top = 0;         // the main window's outer corner on the desktop
    int32_t screenWidth = 0, screenHeight = 0;
    uint8_t maximized = 0;
};

// What the desktop needs from the application around it. Every member may be empty.
struct Hooks {
    // The main window now; false when there is none.
    std::function<bool(WindowRecord&)> readWindow;
    // Places the main window from a loaded record (already clamped): in a window its place,
    // size and maximized state; the screen size and game area offset in any case.
    std::function<void(const WindowRecord&)> placeWindow;
    std::function<bool()> fullScreen;
    std::function<void()> leaveFullScreen;
    // After a restore without a window record: the window at (0, 0) with the game window's
    // client size (in a window only).
    std::function<void()> placeWindowAtOrigin;
    // After a new-player restore: the window at (0, 0) filling the work area less 30 pixels.
    std::function<void()> placeWindowInWorkArea;
    // The game area's edge strips are built again.
    std::function<void()> rebuildEdges;
    // The desktop's size, for keeping the window on it; false when unknown.
    std::function<bool(int*, int*)> desktopSize;
    // The skills window's groups (loaded before a restore, saved with the desktop).
    std::function<void()> saveSkillGroups;
    std::function<void()> loadSkillGroups;
    // The Music, Sound and SoundVol settings reach the sound and music players.
    std::function<void(bool music, bool sound, int volume)> applySound;
    // True while the player is in the world (the login confirmation came, no logout since).
    std::function<bool()> inWorld;
    // Milliseconds of a steady clock; the platform clock when empty.
    std::function<uint32_t()> now;
    // Whether the game connection is up (for the chat window's request).
    std::function<bool()> connected;
};
void SetHooks(Hooks hooks);

// The window sizes a loaded record may ask for. The screen is at least the game window,
// exactly it when the window may not be resized, at most `maxWidth` x `maxHeight`, and a
// multiple of 4 wide and high.
struct ScreenLimits {
    int minWidth = 640, minHeight = 480, maxWidth = 4096, maxHeight = 4096;
    bool resizable = false;
};
void ClampScreenSize(const ScreenLimits& limits, int32_t& width, int32_t& height);
// A loaded window record made sound: the screen size by the limits, the game area offset
// inside the screen, the window's corner on the desktop (when its size is known).
void ClampWindowRecord(WindowRecord& r, const ScreenLimits& limits, int gameWidth, int gameHeight, int desktopWidth,
                       int desktopHeight);

// The file names: the per-character file ("" when the account, shard or character cannot
// name a folder), and the slot file of DefaultChar ("" outside 0-4).
std::string CharacterFile();
std::string SlotFile(int slot);
constexpr const char* kNewPlayerFile = "desktop.nwb";

// Writes the desktop (only in the world): the macros, skill groups and options first, then
// the desktop file. A file or folder that cannot be made is reported; play goes on.
void SaveDesktop();
// The bytes of the desktop as it stands now (the serial, then the records).
std::string FormatDesktop();
// The login completed: reloads the per-character state, chooses the desktop file and loads it.
void RestoreDesktop();
// Reads a desktop file's bytes and rebuilds or requests its windows. `name` is the file's
// name for the report lines. False when the file was refused (another character's, cut
// short, absurd); what was read before a fault stays.
bool LoadDesktop(const std::vector<uint8_t>& bytes, const std::string& name);

// The first pending place of a record type, taken from the table; none outside a restore.
std::optional<PendingPlacement> TakePendingPlacement(int type);
// Gives a window its pending place: the place, the minimized state and (skills) the size.
void ApplyPlacement(CGump& gump, const PendingPlacement& place);
// The server opened a container or spellbook window: true when its serial was pending (the
// window then takes its saved place).
bool PlaceOpenedContainer(uint32_t serial, CGump* container, CGump* spellbook);
// Every tick: one open request per 3 seconds for the first pending container.
void OpenPendingContainers();
// Moves a window out of the game window (below or right of it), then onto the screen.
void MoveBesideGameArea(CGump& gump);
// The paperdoll of the player opened (0x88): the first one after a new-player restore goes
// beside the game window.
void PaperdollOpened(CGump& paperdoll);
// The player left the world: the pending containers are dropped.
void LeftWorld();

// Whether the last restore placed saved windows (a per-character or slot file was loaded).
bool Restored();
// Inspection for tests.
int PendingCount();
bool Restoring();
const std::vector<uint32_t>& PendingContainers();
bool NewPlayerLayout();
const ChatRecord& RememberedChat();
void HelpWindowPosition(int32_t* x, int32_t* y);
// Back to the state at program start.
void Reset();

}  // namespace Desktop

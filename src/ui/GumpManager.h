// CGumpManager: the one list of open gumps, the factory, the per-frame update and drawing
// with save-under, mouse hit testing, keyboard focus, the modal gump and tooltips; and the
// weak references to gumps that every gump's destructor clears.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "render/Pixel.h"

class CDynamicObj;
class CGump;

// A walk over sibling gumps that may destroy gumps: the walk keeps the next gump here (set
// before it calls into the gump it visits), and a
// gump's destructor moves every live cursor that points at it on to its next sibling. Each
// walk owns its cursor (they nest: a close-all called from inside an Update walk has its own),
// so no walk can be left holding a freed gump.
class GumpCursor {
public:
    // A backward walk (bottom to top) moves on to the previous sibling instead.
    explicit GumpCursor(CGump* start, bool backward = false);
    ~GumpCursor();
    GumpCursor(const GumpCursor&) = delete;
    GumpCursor& operator=(const GumpCursor&) = delete;
    CGump* next;
    bool backward;
    GumpCursor* outer;
};

// What the framework needs from the subsystems around it. Every member may be null.
struct GumpHooks {
    // The mouse hot-spot position in screen pixels (read under the mouse manager's lock).
    void (*mousePosition)(int* x, int* y) = nullptr;
    // Width of the cursor image, for placing tooltips right of it.
    int (*cursorWidth)() = nullptr;
    // Sets the cursor shape: true for the gump cursor, false for the default arrow.
    void (*setGumpCursor)(bool gump) = nullptr;
    // The speech input line refreshes (or gets back) its caret after a focus change.
    void (*refreshSpeechCaret)() = nullptr;
    // The size of a tooltip text; without it a rough estimate is used.
    void (*measureTooltip)(const std::u16string& text, int* width, int* height) = nullptr;
    // Forgets an object's references to a gump that dies (its gump and status-gump links).
    // Without it the framework clears the matching entries of the object's gump links.
    void (*forgetObjectGump)(CDynamicObj* object, CGump* gump) = nullptr;
    // Millisecond tick; without it the platform clock.
    uint32_t (*tickCount)() = nullptr;
    // True while the player is in the world (placement of the waiting gump).
    bool (*inGame)() = nullptr;
};

class CGumpManager {
public:
    static void startup();
    static void shutdown();

    static void SetHooks(const GumpHooks& hooks);
    static const GumpHooks& Hooks();

    // Another subsystem's weak reference to a gump (the mouse capture, say): the slot is
    // cleared when the gump it points at dies. At most kExternalRefs slots.
    static constexpr int kExternalRefs = 16;
    static bool RegisterGumpRef(CGump** slot);
    static void UnregisterGumpRef(CGump** slot);

    static CGump* OpenGump(CDynamicObj* object, int type, CGump* parent, bool isContainer, bool wantStatus);
    static CGump* FindGumpForObject(CDynamicObj* object, bool wantPaperdoll, bool wantShop, CGump* list,
                                    bool wantStatus);
    static CGump* GetGumpAt(int x, int y, CGump* exclude, bool skipBarks);
    static void DrawAllGumps(const Rect& rect, bool present);
    // Copies every saved-under rectangle back (latest first) and empties the list; the part
    // of the picture whose pixels could not be saved is cleared and marked for a world redraw.
    static void RestoreSavedUnder();
    static void Update();
    static void UpdateBarks();
    static void SetFocus(CGump* gump);
    static void ReleaseFocus();
    static CGump* ShowWaitingGump(const char* text, CGump* owner);
    // The same for a waiting gump of a derived class, made at WaitingGumpOrigin: linked
    // top-level, focused and made modal.
    static CGump* ShowWaitingGump(CGump* box);
    // The top-left corner of a waiting gump of the given size: centred on the game area in
    // the game, else on (320, 240).
    static void WaitingGumpOrigin(int width, int height, int* x, int* y);
    // Destroys every closable top-level gump but `spare`.
    static void CloseAllClosable(CGump* spare = nullptr);
    // Destroys everything but the game area, its edges, the speech input and pointer gumps.
    static void CloseAllForLogout();
    static void DestroyAllMissiles();
    static void ShiftMissiles(int dx, int dy);
    // The localized help text of a number; null for none.
    static const std::u16string* LookupHelpText(int number);
    // How long the mouse rests on a gump before its tooltip shows (ToolTipPreDelay, at least
    // 100 ms).
    static uint32_t TooltipDelay();
    // Whether the last drawn picture lacks the tooltip the mouse asks for now, or shows one it
    // no longer asks for (or at another place): a frame is due although nothing else changed.
    // Keeps the hover record, so that a rest that began between frames is timed from its start.
    static bool TooltipOutOfDate();

    // The save-under pass stores the scene under a screen rectangle (clipped to the screen)
    // unless an earlier entry of this frame already holds it. Called by SaveUnder.
    static void SaveScreenRect(const Rect& rect);
    static int SavedUnderCount();

    // The next free minimized-grid slot, or false when the grid is full.
    static bool TakeMinimizedSlot(int* x, int* y);
    static void ReleaseMinimizedSlot(int x, int y);

    // Called by CGump's destructor: clears every reference to the gump.
    static void ForgetGump(CGump* gump);
    // The drawing pass's surface for a screen rectangle that does not cross the ring's wrap.
    static Surface ScreenSurfaceFor(const Rect& rect);
    // The screen rectangle split at the ring's wrap into pieces that do not cross it.
    static int SplitAtWrap(const Rect& rect, Rect out[4]);

    static inline CGump* first = nullptr;
    static inline CGump* last = nullptr;
    static inline GumpCursor* cursors = nullptr;
    static inline CGump* mouseonGump = nullptr;
    static inline CGump* helpTextGump = nullptr;
    static inline CGump* focus = nullptr;
    static inline CGump* modal = nullptr;
    static inline CGump* tooltipHovered = nullptr;
    static inline int tooltipHelpId = -1;
    static inline uint32_t tooltipStart = 0;
    static inline CGump* tooltipGump = nullptr;
    static inline CGump* optionsGump = nullptr;
    static inline CGump* radarGump = nullptr;
    static inline int cascadeX = 16, cascadeY = 16;
    static inline bool deletingChildren = false;
};

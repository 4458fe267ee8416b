// CGumpManager: start-up and shut-down, the weak references and walk cursors, mouse hit
// testing, the per-frame update and bark expiry, keyboard focus, the waiting gump and the
// close operations, the minimized grid and the help texts.
#include "ui/GumpManager.h"

#include <algorithm>
#include <vector>

#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "lang/LanguageManager.h"
#include "lang/LanguageSection.h"
#include "platform/Clock.h"
#include "platform/Services.h"
#include "render/DirtyRects.h"
#include "render/GraphicManager.h"
#include "ui/Gump.h"
#include "ui/GumpKinds.h"
#include "world/Obj.h"

namespace {

// Holds the framework's private state: the hooks, the kExternalRefs registered weak-reference
// slots (a null entry is free), and the minimized-grid positions now taken.
struct ManagerState {
    GumpHooks hooks;
    CGump** externalRefs[CGumpManager::kExternalRefs] = {};
    struct Slot {
        int x, y;
    };
    std::vector<Slot> minimizedSlots;
};

// Made on first call and never destroyed, so it exists whatever the order of static initialization
// and stays reachable from destructors that run at exit.
ManagerState& S() {
    static ManagerState* s = new ManagerState();
    return *s;
}

// Milliseconds from the tickCount hook when one is set, else from the platform clock, so tests can
// drive bark expiry with their own clock.
uint32_t Now() {
    if (auto tick = S().hooks.tickCount) return tick();
    return platform::GetClock().TickCount();
}

void ClearIf(CGump*& ref, const CGump* gump) {
    if (ref == gump) ref = nullptr;
}

}  // namespace

void ResetSaveUnder();  // GumpDraw.cpp: empties and sizes the saved-under list

// --- walk cursors -------------------------------------------------------------------------

GumpCursor::GumpCursor(CGump* start, bool back) : next(start), backward(back), outer(CGumpManager::cursors) {
    // Pushes this cursor on the manager's stack; `outer` keeps the previous top, so ForgetGump can
    // reach every live walk through the chain.
    CGumpManager::cursors = this;
}

// Unlinks this cursor. Usually it is the top of the stack; otherwise the chain is searched for the
// cursor whose `outer` is this one, and that link is spliced past it.
GumpCursor::~GumpCursor() {
    // Cursors are scoped, so the innermost one is the one that ends.
    if (CGumpManager::cursors == this) {
        CGumpManager::cursors = outer;
        return;
    }
    for (GumpCursor* c = CGumpManager::cursors; c; c = c->outer)
        if (c->outer == this) {
            c->outer = outer;
            break;
        }
}

// --- life cycle ---------------------------------------------------------------------------

void CGumpManager::startup() {
    ZNReport::message("CGumpManager::startup(): begin.\n");
    // Only resets the pointers and deletes nothing, so gumps still linked at this point are no
    // longer reachable.
    first = last = nullptr;
    cursors = nullptr;
    mouseonGump = helpTextGump = focus = modal = nullptr;
    tooltipHovered = tooltipGump = nullptr;
    tooltipHelpId = -1;
    tooltipStart = 0;
    optionsGump = radarGump = nullptr;
    cascadeX = cascadeY = 16;
    deletingChildren = false;
    S().minimizedSlots.clear();
    ResetSaveUnder();
}

void CGumpManager::shutdown() {
    ZNReport::message("CGumpManager::shutdown(): begin.\n");
    // The loop moves on only because deleting a gump unlinks it and so changes `first`. When the
    // validity check fails, the list is dropped instead of walked.
    while (first) {
        CGump* g = first;
        if (!ZN_VALID_OBJECT(g)) {
            first = last = nullptr;
            break;
        }
        delete g;
    }
    ResetSaveUnder();
}

void CGumpManager::SetHooks(const GumpHooks& hooks) { S().hooks = hooks; }
const GumpHooks& CGumpManager::Hooks() { return S().hooks; }

// Registering a slot twice succeeds without a second entry. Registration fails for a null slot or
// when all kExternalRefs entries are taken.
bool CGumpManager::RegisterGumpRef(CGump** slot) {
    if (!slot) return false;
    for (CGump**& s : S().externalRefs)
        if (s == slot) return true;
    for (CGump**& s : S().externalRefs)
        if (!s) {
            s = slot;
            return true;
        }
    ZNReport::error("CGumpManager::RegisterGumpRef: no free slot.\n");
    return false;
}

// Clears every entry that equals the slot. A slot that was never registered changes nothing.
void CGumpManager::UnregisterGumpRef(CGump** slot) {
    for (CGump**& s : S().externalRefs)
        if (s == slot) s = nullptr;
}

// Cursors come first: a forward walk that would visit the dying gump goes on to its next sibling
// and a backward walk to its previous one, so no walk is left holding it.
void CGumpManager::ForgetGump(CGump* gump) {
    for (GumpCursor* c = cursors; c; c = c->outer)
        if (c->next == gump) c->next = c->backward ? gump->previous : gump->next;
    for (CGump** slot : S().externalRefs)
        if (slot && *slot == gump) *slot = nullptr;
    ClearIf(mouseonGump, gump);
    ClearIf(helpTextGump, gump);
    // Goes through ReleaseFocus rather than clearing the pointer, so the gump still gets
    // FinishFocus and the caret is refreshed.
    if (focus == gump) ReleaseFocus();
    ClearIf(modal, gump);
    ClearIf(tooltipHovered, gump);
    ClearIf(tooltipGump, gump);
    ClearIf(optionsGump, gump);
    ClearIf(radarGump, gump);
    // Waiting boxes owned by it, and speech that belongs to it, lose the link.
    for (CGump* g = first; g; g = g->next) {
        if (g == gump) continue;
        if (g->IsWaitingGump()) ClearIf(static_cast<CWaitingGump*>(g)->owner, gump);
        if (g->IsBarkGump()) ClearIf(static_cast<CBarkGump*>(g)->ownerGump, gump);
    }
    // Without the hook, each of the object's gump links that points at the dying gump is set to
    // null.
    if (CDynamicObj* obj = gump->object) {
        if (auto forget = S().hooks.forgetObjectGump) {
            forget(obj, gump);
        } else {
            for (void*& link : obj->gumpLinks)
                if (link == gump) link = nullptr;
        }
    }
}

// --- hit testing --------------------------------------------------------------------------

CGump* CGumpManager::GetGumpAt(int x, int y, CGump* exclude, bool skipBarks) {
    // While a modal gump exists, only it is tested; a point outside it hits nothing, which blocks
    // every other gump.
    if (modal) {
        if (!ZN_VALID_OBJECT(modal)) {
            ZNReport::error(
                "CGumpManager::GetGumpAt: either pointer 'pGump' is not valid, or the data it points to is not "
                "valid. returning NULL.\n");
            return nullptr;
        }
        int lx = x, ly = y;
        modal->ScreenToGumpCoords(&lx, &ly);
        return modal->HitTest(lx, ly) ? modal->GetGumpAt(lx, ly, exclude) : nullptr;
    }
    // The first visible gump in list order that contains the point wins, and its own GetGumpAt
    // picks the child under the point.
    for (CGump* g = first; g; g = g->next) {
        if (!ZN_VALID_OBJECT(g)) {
            ZNReport::error(
                "CGumpManager::GetGumpAt: either pointer 'pGump' is not valid, or the data it points to is not "
                "valid. returning NULL.\n");
            return nullptr;
        }
        if (g == exclude || !g->visible) continue;
        int lx = x, ly = y;
        g->ScreenToGumpCoords(&lx, &ly);
        if (!g->HitTest(lx, ly)) continue;
        // With skipBarks set, a bark is passed over unless it is an item-property gump or speaks
        // for a mobile or a corpse.
        if (!skipBarks || !g->IsBarkGump()) return g->GetGumpAt(lx, ly, exclude);
        if (g->IsItemPropGump() || static_cast<CBarkGump*>(g)->SpeaksForMobileOrCorpse())
            return g->GetGumpAt(lx, ly, exclude);
    }
    return nullptr;
}

// --- per frame ----------------------------------------------------------------------------

void CGumpManager::Update() {
    // Expired barks are deleted before the update walk, so they never get an Update call.
    UpdateBarks();
    GumpCursor walk(first);
    while (CGump* g = walk.next) {
        if (!ZN_VALID_OBJECT(g)) {
            ZNReport::error(
                "CGumpManager::Update: either pointer 'pGump' is not valid, or the data it points to is not "
                "valid. breaking out of loop.\n");
            break;
        }
        // The next sibling is stored before g->Update runs, so a gump that destroys itself or its
        // siblings moves this cursor on.
        walk.next = g->next;
        g->Update();
    }
}

void CGumpManager::UpdateBarks() {
    const uint32_t now = Now();
    GumpCursor walk(first);
    while (CGump* g = walk.next) {
        if (!ZN_VALID_OBJECT(g)) {
            ZNReport::error(
                "CGumpManager::UpdateBarks: either pointer 'pGump' is not valid, or the data it points to is "
                "not valid. breaking out of loop.\n");
            break;
        }
        walk.next = g->next;
        if (!g->IsBarkGump()) continue;
        auto* bark = static_cast<CBarkGump*>(g);
        // An item-property gump whose `expires` is false stays until it is closed some other way.
        if (bark->IsItemPropGump() && !static_cast<CItemPropGump*>(bark)->expires) continue;
        // The unsigned difference stays right when the tick wraps. For example, created =
        // 0xFFFFFF00 and now = 0x100 give 0x200, which is 512 ms.
        if (uint32_t(now - bark->created) > bark->lifetime) delete bark;
    }
}

// --- focus --------------------------------------------------------------------------------

void CGumpManager::SetFocus(CGump* gump) {
    // Setting the same gump again does nothing, so it gets no FinishFocus/TakeFocus pair.
    if (focus == gump) return;
    ReleaseFocus();
    focus = gump;
    if (gump) gump->TakeFocus();
    if (auto caret = S().hooks.refreshSpeechCaret) caret();
}

void CGumpManager::ReleaseFocus() {
    CGump* losing = focus;
    focus = nullptr;
    // While children are being deleted, focus is only cleared: the losing gump gets no FinishFocus
    // and the caret is not refreshed.
    if (!losing || deletingChildren) return;
    losing->FinishFocus();
    if (auto caret = S().hooks.refreshSpeechCaret) caret();
}

// Outside the game a 200 x 100 box gets (320 − 100, 240 − 50) = (220, 190).
void CGumpManager::WaitingGumpOrigin(int width, int height, int* x, int* y) {
    const bool inGame = S().hooks.inGame && S().hooks.inGame();
    // The box is game-area relative: its position is inside the game window.
    const int cx = inGame ? GameWindowHalfWidth() : 320, cy = inGame ? GameWindowHalfHeight() : 240;
    *x = cx - width / 2;
    *y = cy - height / 2;
}

CGump* CGumpManager::ShowWaitingGump(const char* text, CGump* owner) {
    int x = 0, y = 0;
    WaitingGumpOrigin(CWaitingGump::kWidth, CWaitingGump::kHeight, &x, &y);
    return ShowWaitingGump(new (std::nothrow) CWaitingGump(x, y, text, owner));
}

// A null box (a failed allocation) gives null. Otherwise the box is linked top-level and focused,
// then replaces any earlier modal gump.
CGump* CGumpManager::ShowWaitingGump(CGump* box) {
    if (!box) return nullptr;
    box->AddGump(nullptr);
    SetFocus(box);
    modal = box;
    return box;
}

// --- closing ------------------------------------------------------------------------------

namespace {
template <typename Pred>
void DestroyTopLevel(Pred shouldGo) {
    GumpCursor walk(CGumpManager::first);
    while (CGump* g = walk.next) {
        if (!ZN_VALID_OBJECT(g)) break;
        walk.next = g->next;
        if (shouldGo(g)) delete g;
    }
}
}  // namespace

void CGumpManager::CloseAllClosable(CGump* spare) {
    DestroyTopLevel([spare](CGump* g) { return g != spare && g->IsClosable(); });
}

void CGumpManager::CloseAllForLogout() {
    DestroyTopLevel([](CGump* g) {
        return !g->IsMapGump() && !g->IsGameAreaEdgeGump() && !g->IsInputGump() && !g->IsPointerGump();
    });
    RedrawAll();
}

void CGumpManager::DestroyAllMissiles() {
    DestroyTopLevel([](CGump* g) { return g->IsMissileGump(); });
}

// Nothing is deleted here, so a plain walk needs no cursor.
void CGumpManager::ShiftMissiles(int dx, int dy) {
    for (CGump* g = first; g; g = g->next)
        if (g->IsMissileGump()) {
            g->x += dx;
            g->y += dy;
        }
}

// --- minimized grid -----------------------------------------------------------------------

bool CGumpManager::TakeMinimizedSlot(int* x, int* y) {
    auto& slots = S().minimizedSlots;
    // Columns of 96 pixels and rows of 64 from (16, 16), filled column by column.
    for (int sx = 16; sx < ScreenWidth() - 112; sx += 96)
        for (int sy = 16; sy < ScreenHeight() - 80; sy += 64) {
            bool taken = std::any_of(slots.begin(), slots.end(),
                                     [&](const ManagerState::Slot& s) { return s.x == sx && s.y == sy; });
            if (taken) continue;
            if (slots.size() == slots.capacity()) slots.reserve(slots.size() + 8);
            slots.push_back({sx, sy});
            *x = sx;
            *y = sy;
            return true;
        }
    return false;
}

// Removes every record at exactly that position; a position that is not taken changes nothing.
void CGumpManager::ReleaseMinimizedSlot(int x, int y) {
    auto& slots = S().minimizedSlots;
    slots.erase(std::remove_if(slots.begin(), slots.end(),
                               [&](const ManagerState::Slot& s) { return s.x == x && s.y == y; }),
                slots.end());
}

// --- help texts ---------------------------------------------------------------------------

const std::u16string* CGumpManager::LookupHelpText(int number) {
    if (number < 0) return nullptr;
    // Each section serves the numbers from its first; the first that holds the entry wins.
    static const struct {
        const char* section;
        int firstNumber;
    } kRules[] = {{"gt_5400", 5400}, {"gt_5000", 5000}, {"gt_4000", 4000}, {"gt_2400", 2400},  {"gt_2310", 2310},
                  {"gt_2000", 2000}, {"gt_1010", 1010}, {"gt_0000", 0},    {"tooltips", 100000}};
    std::string language = LanguageManager::getUserLanguageCodeString();
    // Without a user language, the default file extension names the language files.
    if (language.empty()) language = LanguageManager::getDefaultFileExtension();
    for (const auto& rule : kRules) {
        if (number < rule.firstNumber) continue;
        LanguageSection* section = LanguageManager::loadSection(rule.section, language, rule.section, false, false);
        if (!section) continue;
        const int entry = number - rule.firstNumber;
        if (entry >= section->getStrCount()) continue;
        return section->getStr(entry, true);
    }
    return nullptr;
}

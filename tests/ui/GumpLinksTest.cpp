// Z-order and sibling links through add, remove and bring-to-front; every weak reference to a
// gump is cleared by its destruction, also from inside the walks that may destroy gumps.
#include <functional>
#include <string>

#include "UiFixtures.h"
#include "core/MemoryManager.h"
#include "world/Mobile.h"

using namespace uitest;

namespace {

class GumpLinksTest : public GumpTest {
protected:
    // The top-level list first to last, checking the back links on the way.
    static std::vector<CGump*> TopLevel() {
        // Each node's previous must be the node visited just before it and its parent must be
        // null, and last must equal the final node, so a broken back link fails here rather than
        // in a later walk.
        std::vector<CGump*> out;
        CGump* prev = nullptr;
        for (CGump* g = CGumpManager::first; g; g = g->next) {
            EXPECT_EQ(g->previous, prev);
            EXPECT_EQ(g->parent, nullptr);
            out.push_back(g);
            prev = g;
        }
        EXPECT_EQ(CGumpManager::last, prev);
        return out;
    }
    // The same walk over one parent's child list, from firstChild to lastChild, with every child's
    // parent required to be p.
    static std::vector<CGump*> Children(CGump* p) {
        std::vector<CGump*> out;
        CGump* prev = nullptr;
        for (CGump* g = p->firstChild; g; g = g->next) {
            EXPECT_EQ(g->previous, prev);
            EXPECT_EQ(g->parent, p);
            out.push_back(g);
            prev = g;
        }
        EXPECT_EQ(p->lastChild, prev);
        return out;
    }
};

TEST_F(GumpLinksTest, AddRemoveAndBringToFrontKeepTheSiblingLinks) {
    CGump* a = MakeGump(0, 0, 10, 10, 1);
    CGump* b = MakeGump(0, 0, 10, 10, 2);
    CGump* c = MakeGump(0, 0, 10, 10, 3);
    // AddGump links a new gump at the front, so creating a, b, c in that order gives c, b, a.
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{c, b, a})) << "the newest is topmost";

    // Moving a from the end to the front: {c, b, a} becomes {a, c, b}.
    a->BringToFront(false);
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{a, c, b}));
    b->BringToFront(false);
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{b, a, c}));
    b->BringToFront(false);
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{b, a, c})) << "already first: nothing moves";

    delete a;  // from the middle
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{b, c}));
    delete c;  // the last
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{b}));
    delete b;  // the only one
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{}));
    EXPECT_EQ(CGumpManager::first, nullptr);
}

TEST_F(GumpLinksTest, ChildrenLinkUnderTheirParentAndDieWithIt) {
    CGump* p = MakeGump(10, 10, 50, 50, 1);
    CGump* c1 = MakeGump(1, 1, 5, 5, 2, p);
    CGump* c2 = MakeGump(2, 2, 5, 5, 3, p);
    CGump* c3 = MakeGump(3, 3, 5, 5, 4, p);
    EXPECT_EQ(Children(p), (std::vector<CGump*>{c3, c2, c1}));
    c1->BringToFront(false);
    EXPECT_EQ(Children(p), (std::vector<CGump*>{c1, c3, c2}));
    delete c2;
    EXPECT_EQ(Children(p), (std::vector<CGump*>{c1, c3}));
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{p})) << "children never join the top-level list";
    delete p;
    EXPECT_EQ(CGumpManager::first, nullptr);
}

TEST_F(GumpLinksTest, PinnedClassesNeverMove) {
    struct Pinned : CGump {
        using CGump::CGump;
        // Returning true from IsCharCreationGump is what keeps BringToFront from moving this gump.
        bool IsCharCreationGump() const override { return true; }
    };
    auto* pinned = new Pinned(0, 0, nullptr, nullptr, 1, 10, 10);
    pinned->AddGump(nullptr);
    CGump* other = MakeGump(0, 0, 10, 10, 1);
    pinned->BringToFront(false);
    // other was added later and stays first even after pinned asks to come to front.
    EXPECT_EQ(TopLevel(), (std::vector<CGump*>{other, pinned}));
}

TEST_F(GumpLinksTest, BringToFrontTakesTheFocusFromAnotherGumpUnlessAskedToKeepIt) {
    CGump* a = MakeGump(0, 0, 10, 10, 1);
    CGump* child = MakeGump(0, 0, 5, 5, 2, a);
    CGump* b = MakeGump(0, 0, 10, 10, 3);
    CGumpManager::SetFocus(b);
    // With true, b keeps the focus although a comes to front.
    a->BringToFront(true);
    EXPECT_EQ(CGumpManager::focus, b);
    b->BringToFront(false);
    // b comes to front first while holding the focus, which keeps it; then a comes to front with
    // false and takes the focus away from b, leaving none.
    a->BringToFront(false);
    EXPECT_EQ(CGumpManager::focus, nullptr);
    CGumpManager::SetFocus(child);
    a->BringToFront(false);
    EXPECT_EQ(CGumpManager::focus, child) << "the focus inside the gump stays";
    b->BringToFront(false);
    EXPECT_EQ(CGumpManager::focus, nullptr) << "another window takes it away";
}

// Each weak reference, set to a gump and then the gump destroyed: the reference is cleared.
struct WeakRef {
    const char* name;
    std::function<void(CGump*)> set;
    std::function<bool(CGump*)> stillPoints;
};

class WeakRefTest : public GumpLinksTest, public ::testing::WithParamInterface<WeakRef> {};

// A plain pointer outside the manager; registering its address lets the manager null it when the
// gump it holds is destroyed.
CGump* g_capture = nullptr;  // a mouse capture held by another subsystem

const WeakRef kWeakRefs[] = {
    {"mouseonGump", [](CGump* g) { CGumpManager::mouseonGump = g; },
     [](CGump* g) { return CGumpManager::mouseonGump == g; }},
    {"helpTextGump", [](CGump* g) { CGumpManager::helpTextGump = g; },
     [](CGump* g) { return CGumpManager::helpTextGump == g; }},
    {"focus", [](CGump* g) { CGumpManager::SetFocus(g); }, [](CGump* g) { return CGumpManager::focus == g; }},
    {"modal", [](CGump* g) { CGumpManager::modal = g; }, [](CGump* g) { return CGumpManager::modal == g; }},
    {"tooltip hover", [](CGump* g) { CGumpManager::tooltipHovered = g; },
     [](CGump* g) { return CGumpManager::tooltipHovered == g; }},
    {"capture", [](CGump* g) {
         // The registration stays in place across both rounds and is removed once at the end of
         // the test, so no later test keeps a registration to this global.
         CGumpManager::RegisterGumpRef(&g_capture);
         g_capture = g;
     },
     [](CGump* g) { return g_capture == g; }},
    {"waiting gump owner", [](CGump* g) { CGumpManager::ShowWaitingGump("wait", g); },
     [](CGump* g) {
         // The check passes when no waiting gump still names g as owner, whether the box was
         // closed or its owner was cleared.
         for (CGump* w = CGumpManager::first; w; w = w->next)
             if (w->IsWaitingGump() && static_cast<CWaitingGump*>(w)->owner == g) return true;
         return false;
     }},
    {"bark owner", [](CGump* g) {
         // A bark whose ownerGump is g, found afterwards by walking the top-level list.
         auto* bark = new CBarkGump(0, 0, nullptr, 10, 10, 5000, g_tick);
         bark->ownerGump = g;
         bark->AddGump(nullptr);
     },
     [](CGump* g) {
         for (CGump* w = CGumpManager::first; w; w = w->next)
             if (w->IsBarkGump() && static_cast<CBarkGump*>(w)->ownerGump == g) return true;
         return false;
     }},
};

TEST_P(WeakRefTest, DestroyingTheGumpClearsTheReference) {
    // A child target is destroyed only through its parent's deletion, which must clear the
    // references too.
    for (bool asChild : {false, true}) {
        CGump* top = MakeGump(0, 0, 20, 20, 1);
        CGump* target = asChild ? MakeGump(1, 1, 5, 5, 2, top) : top;
        GetParam().set(target);
        ASSERT_TRUE(GetParam().stillPoints(target));
        delete top;  // a child dies with its parent
        EXPECT_FALSE(GetParam().stillPoints(target)) << (asChild ? "child" : "top level");
        // Leftovers such as the waiting box or the bark are closed, and modal is reset by hand so
        // that no case leaves it set for the next round.
        CGumpManager::CloseAllForLogout();
        CGumpManager::modal = nullptr;
    }
    CGumpManager::UnregisterGumpRef(&g_capture);
}
INSTANTIATE_TEST_SUITE_P(Refs, WeakRefTest, ::testing::ValuesIn(kWeakRefs),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "tooltip hover" becomes "tooltip_hover".
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(GumpLinksTest, ObjectAndStatusLinksOfAMobileAreCleared) {
    auto* mobile = new CMobile(0x1234, 400, 0);
    CGump* paperdoll = new CPaperdollGump(0, 0, mobile, "", false);
    paperdoll->AddGump(nullptr);
    CGump* status = new CStatusGump(mobile, true);
    status->AddGump(nullptr);
    // The links are set by hand; destroying each gump must clear only its own slot.
    mobile->gumpLinks[0] = paperdoll;
    mobile->gumpLinks[1] = status;
    delete status;
    EXPECT_EQ(mobile->gumpLinks[0], paperdoll);
    EXPECT_EQ(mobile->gumpLinks[1], nullptr);
    delete paperdoll;
    EXPECT_EQ(mobile->gumpLinks[0], nullptr);
    mobile->Release();
}

TEST_F(GumpLinksTest, DestructionInvalidatesTheMarkerAndValidationCatchesIt) {
    CGump* g = MakeGump(0, 0, 10, 10, 1);
    EXPECT_EQ(g->validationWord, MemoryManager::VALID_OBJECT_BIT_PATTERN);
    EXPECT_TRUE(ZN_VALID_OBJECT(g));
    // The marker is the last thing the constructor and the first-to-last thing the
    // destructor touch; a gump whose marker is gone is refused by every walk.
    g->validationWord = 0;
    // With the marker zeroed, the walk refuses the gump and traces it once instead of hitting it
    // at (1, 1).
    EXPECT_EQ(CGumpManager::GetGumpAt(1, 1, nullptr, false), nullptr);
    EXPECT_EQ(TraceCount("CGumpManager::GetGumpAt: either pointer 'pGump' is not valid"), 1);
    // The marker is restored so the fixture's teardown can destroy the gump normally.
    g->validationWord = MemoryManager::VALID_OBJECT_BIT_PATTERN;
}

// --- walks that destroy gumps ----------------------------------------------------------------

// A gump whose Update runs an action, counting its updates.
struct Scripted : CGump {
    // The counter lives outside the gump, so a count survives the gump's deletion.
    Scripted(std::function<void(Scripted*)> a, int* counter)
        : CGump(0, 0, nullptr, nullptr, 1, 10, 10), action(std::move(a)), updates(counter) {}
    void Update() override {
        // The count is raised before the action runs, so a gump that deletes itself is still
        // counted once.
        ++*updates;
        if (action) action(this);
    }
    std::function<void(Scripted*)> action;
    int* updates;
};

TEST_F(GumpLinksTest, UpdateWalkSurvivesEveryKindOfDestructionFromInside) {
    struct Case {
        const char* name;
        // Which of the five gumps (0 = topmost) acts, and what it does.
        int actor;
        std::function<void(Scripted*)> action;
        int expectedUpdated;  // gumps updated once each
        int expectedLeft;
    };
    // The walk goes first to last: actor 1 deleting its next sibling (gumps[2]) leaves 0, 1, 3 and
    // 4 updated, so 4; actor 2 closing all others leaves 0, 1 and 2 updated and one gump left.
    const Case cases[] = {
        {"destroys itself", 1, [](Scripted* s) { delete s; }, 5, 4},
        {"destroys its next sibling", 1, [](Scripted* s) { delete s->next; }, 4, 4},
        {"destroys next two", 1, [](Scripted* s) { delete s->next->next, delete s->next; }, 3, 3},
        {"closes all", 1, [](Scripted*) { CGumpManager::CloseAllClosable(); }, 2, 0},
        {"closes all but itself", 2, [](Scripted* s) { CGumpManager::CloseAllClosable(s); }, 3, 1},
        {"last closes all", 4, [](Scripted*) { CGumpManager::CloseAllClosable(); }, 5, 0},
    };
    for (const Case& c : cases) {
        int counts[5] = {};
        Scripted* gumps[5];
        // Adding from index 4 down to 0, each at the front, makes gumps[0] the topmost.
        for (int i = 4; i >= 0; --i) {
            gumps[i] = new Scripted(nullptr, &counts[i]);
            gumps[i]->AddGump(nullptr);
        }
        gumps[c.actor]->action = c.action;
        CGumpManager::Update();
        int updated = 0;
        for (int n : counts) {
            // No gump may be updated twice, even after the list changed under the walk.
            EXPECT_LE(n, 1) << c.name;
            updated += n;
        }
        EXPECT_EQ(updated, c.expectedUpdated) << c.name;
        int left = 0;
        for (CGump* g = CGumpManager::first; g; g = g->next) ++left;
        EXPECT_EQ(left, c.expectedLeft) << c.name;
        // No walk cursor is left registered after the walk, also when gumps died inside it.
        EXPECT_EQ(CGumpManager::cursors, nullptr) << c.name;
        // Each case starts from an empty list.
        CGumpManager::CloseAllClosable();
    }
}

TEST_F(GumpLinksTest, CloseAllInsideCloseAllDoesNotTouchAFreedGump) {
    // The outer close-all visits A, whose destruction (through its class) closes all again:
    // the outer walk must end without reaching the gumps the inner one freed.
    struct ClosesAll : CGump {
        ClosesAll() : CGump(0, 0, nullptr, nullptr, 1, 10, 10) {}
        // Destroying this gump starts a nested close-all that spares the gump itself.
        ~ClosesAll() override { CGumpManager::CloseAllClosable(this); }
    };
    MakeGump(0, 0, 10, 10, 1);
    MakeGump(0, 0, 10, 10, 2);
    auto* a = new ClosesAll();
    a->AddGump(nullptr);
    // The top-level order is now gump 3, a, gump 2, gump 1: the outer walk frees gump 3, then a,
    // whose destructor frees gumps 2 and 1 before the outer walk reaches them.
    MakeGump(0, 0, 10, 10, 3);
    CGumpManager::CloseAllClosable();
    EXPECT_EQ(CGumpManager::first, nullptr);
    EXPECT_EQ(CGumpManager::cursors, nullptr);
}

TEST_F(GumpLinksTest, BarksExpireAfterTheirLifetime) {
    auto* bark = new CBarkGump(0, 0, nullptr, 10, 10, 5000, g_tick);
    bark->AddGump(nullptr);
    auto* prop = new CItemPropGump(0, 0, nullptr, 10, 10, 5000, g_tick);
    // With expires false, this item property is not removed when its lifetime ends.
    prop->expires = false;
    prop->AddGump(nullptr);
    // At exactly 5000 ticks of age the bark is still shown; it expires only once its age passes
    // the lifetime.
    g_tick += 5000;
    CGumpManager::Update();
    // The bark was added first, so it is last in the list.
    EXPECT_EQ(CGumpManager::last, bark) << "shown at exactly its lifetime";
    g_tick += 1;
    CGumpManager::Update();
    EXPECT_EQ(CGumpManager::first, prop);
    EXPECT_EQ(CGumpManager::last, prop) << "an item property without expiry stays";
    prop->expires = true;
    // UpdateBarks on its own expires the property once expires is true again, as its lifetime has
    // already passed.
    CGumpManager::UpdateBarks();
    EXPECT_EQ(CGumpManager::first, nullptr);
}

}  // namespace

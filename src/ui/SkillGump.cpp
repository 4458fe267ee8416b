// The skills window: its lines, buttons, groups, dragging, scrolling and resizing.
#include "ui/SkillGump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/Clock.h"
#include "platform/Services.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "ui/GumpInput.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "ui/GumpWidgets.h"
#include "ui/MacroRunner.h"
#include "ui/MouseManager.h"
#include "ui/TextGump.h"
#include "world/WorldHooks.h"

namespace SkillOrder {

// The indices of the present records, by name; the stable sort keeps records with equal names in
// index order.
std::vector<int> Sorted(const std::vector<Skills::Record>& records) {
    std::vector<int> order;
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].present) order.push_back(int(i));
    // std::string compares as unsigned bytes (char_traits<char>::compare is memcmp-like).
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return records[size_t(a)].name < records[size_t(b)].name; });
    return order;
}

}  // namespace SkillOrder

namespace {

// The ids passed to HandleButtonPress; the resize handle is made with id 0, which
// HandleButtonPress ignores.
enum ButtonId { kMinimize = 1, kUp = 2, kDown = 3, kNewGroup = 4 };
enum class Kind { Plain, Repeat, Resize };
// A repeat button acts once on press and then on each mouse update after the fifth while it is
// held.
constexpr int kRepeatAfter = 5;
// A press must move more than 4 pixels in x or in y before it becomes a skill drag or a window
// move.
constexpr int kDragDistance = 4;
constexpr int kShowRealX = 200, kShowRealY = 32;

int ArtWidth(int art) {
    int w = 0, h = 0;
    GumpArtSize(art, &w, &h);
    return w;
}
int ArtHeight(int art) {
    int w = 0, h = 0;
    GumpArtSize(art, &w, &h);
    return h;
}

// The gump manager's tickCount hook, when set, takes the place of the platform clock.
uint32_t Now() {
    if (auto tick = CGumpManager::Hooks().tickCount) return tick();
    return platform::GetClock().TickCount();
}

// Formats a value kept in tenths: 753 gives "75.3".
std::string Tenths(int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d", value / 10, value % 10);
    return text;
}

// A button of the window: plain buttons act when released, repeat buttons when pressed and
// on every mouse update after the first five while held; the resize handle drags the height.
class SkillButton : public CGump {
public:
    // Frame 0 sizes the button; when its art cannot be loaded the button stays 1 by 1. The hover
    // art, if any, goes into frame 1.
    SkillButton(int x_, int y_, CSkillGump* owner, Kind k, int id_, int art, int hover)
        : CGump(x_, y_, owner, nullptr, 2, 1, 1), kind(k), id(id_) {
        name = "button gump";
        if (LoadArtIntoFrame(*this, 0, art)) {
            width = FrameWidth(0);
            height = FrameHeight(0);
        }
        if (hover >= 0) LoadArtIntoFrame(*this, 1, hover);
        gumpArtId = art;
        AddGump(owner);
    }
    bool HitTest(int px, int py) override { return px >= 0 && py >= 0 && px < width && py < height; }
    void OnLButtonDown(int, int ly) override {
        held = true;
        count = 0;
        if (kind == Kind::Repeat) Owner()->HandleButtonPress(id);
        // The resize handle keeps the press in screen coordinates and the window's height, because
        // the handle itself moves when the window grows.
        if (kind == Kind::Resize) {
            int sx = 0, sy = ly;
            GumpToScreenCoords(&sx, &sy);
            startScreenY = sy;
            startHeight = Owner()->height;
        }
    }
    // A plain button acts only on a release that follows a press on it.
    void OnLButtonUp(int, int) override {
        const bool was = held;
        held = false;
        if (was && kind == Kind::Plain) Owner()->HandleButtonPress(id);
    }
    void UpdateMouseState() override {
        if (held && kind == Kind::Repeat && ++count > kRepeatAfter) Owner()->HandleButtonPress(id);
    }
    void HandleCapturedMouseMove(int, int ly) override {
        if (!held || kind != Kind::Resize) return;
        int sx = 0, sy = ly;
        GumpToScreenCoords(&sx, &sy);
        CSkillGump* w = Owner();
        // The new height is the start height plus the screen movement, within kMinHeight and
        // MaxHeight: start 300, pressed at screen y 500, now at 540 gives 340. The window is
        // resized only when that height differs.
        const int h = std::clamp(startHeight + sy - startScreenY, int(CSkillGump::kMinHeight), w->MaxHeight());
        if (h != w->height) w->HandleResize(w->width, h, 0);
    }
    // The hover frame is shown only when frame 1 holds pixels.
    void HandleMouseMove(int, int) override { currentFrame = FramePixels(1) ? 1 : 0; }
    void HandleMouseMoveAway() override { currentFrame = 0; }
    CSkillGump* Owner() const { return static_cast<CSkillGump*>(parent); }

    Kind kind;
    int id;
    bool held = false;
    int count = 0;
    int startScreenY = 0, startHeight = 0;
};

// The use or lock button of one skill line. The window keeps these and moves them to the
// lines it shows (a button is never destroyed while its own click runs).
class SkillLineButton : public CGump {
public:
    // Starts hidden; Recompose places and shows the buttons it needs.
    SkillLineButton(CSkillGump* owner, bool isLock) : CGump(0, 0, owner, nullptr, 2, 1, 1), lock(isLock) {
        name = "button gump";
        visible = 0;
        AddGump(owner);
    }
    void Show(int x_, int y_, int forSkill, int art, int hover) {
        x = x_;
        y = y_;
        skill = forSkill;
        visible = 1;
        // The art is loaded only when it differs from the one shown, so reusing a button for the
        // same art costs nothing; the hover art is loaded only along with new art.
        if (art != shownArt && LoadArtIntoFrame(*this, 0, art)) {
            width = FrameWidth(0);
            height = FrameHeight(0);
            shownArt = art;
            if (hover >= 0) LoadArtIntoFrame(*this, 1, hover);
        }
        currentFrame = 0;
    }
    // A hidden button takes no clicks.
    bool HitTest(int px, int py) override { return visible && px >= 0 && py >= 0 && px < width && py < height; }
    void OnLButtonDown(int, int) override { held = true; }
    // Acts only on a release after a press; Recompose clears held on buttons it hides so a later
    // release does nothing. A lock button cycles the skill's lock, the other kind uses the skill.
    void OnLButtonUp(int, int) override {
        if (!held) return;
        held = false;
        auto* w = static_cast<CSkillGump*>(parent);
        if (lock) w->CycleLock(skill);
        else w->UseSkill(skill);
    }
    void HandleMouseMove(int, int) override {
        // Only use buttons show a hover frame.
        if (!lock && FramePixels(1)) currentFrame = 1;
    }
    void HandleMouseMoveAway() override { currentFrame = 0; }
    bool IsSkillStateButton() const override { return lock; }

    bool lock;
    int skill = -1;
    int shownArt = -1;
    bool held = false;
};

// The thumb: dragged along its track, it reports its place to the window.
class SkillThumb : public CGump {
public:
    SkillThumb(int x_, int y_, CSkillGump* owner) : CGump(x_, y_, owner, nullptr, 1, 1, 1) {
        name = "thumb gump";
        if (LoadArtIntoFrame(*this, 0, CSkillGump::kThumbArt)) {
            width = FrameWidth(0);
            height = FrameHeight(0);
        }
        gumpArtId = CSkillGump::kThumbArt;
        AddGump(owner);
    }
    bool IsThumbGump() const override { return true; }
    void OnLButtonDown(int, int ly) override { grab = ly; }
    void HandleCapturedMouseMove(int, int ly) override {
        auto* w = static_cast<CSkillGump*>(parent);
        // The thumb moves by the mouse's movement from the grab point, kept within thumbMin and
        // thumbMax (thumbMin when the track has no length), and the window gets its offset from
        // the track's top and the track's length.
        y = std::clamp(y + ly - grab, w->thumbMin, std::max(w->thumbMin, w->thumbMax));
        w->HandleThumbMove(y - w->thumbMin, w->thumbMax - w->thumbMin, this);
    }
    int grab = 0;
};

// Every child links itself to the window in its constructor.
template <class T, class... A>
T* Child(A... args) {
    // Null when allocation fails; callers that keep the result test it.
    return new (std::nothrow) T(args...);
}

// A surface over the frame's own pixels, using its row pitch.
Surface FrameSurface(const CGump& g, int frame) {
    return Surface{g.FramePixels(frame), 0, g.frames[frame].rowPitch, g.FrameWidth(frame), g.FrameHeight(frame)};
}

void FillRect(const Surface& s, Rect r, uint16_t colour) {
    // The rectangle is cut to the surface first, so the fill stays inside the frame.
    r = r.Intersect(s.Bounds());
    for (int y = r.top; y < r.bottom; ++y)
        std::fill(s.At(r.left, y), s.At(r.left, y) + r.Width(), colour);
}

}  // namespace

// The width is the background art's width, or kFallbackWidth when that art has no size.
CSkillGump::CSkillGump(int x_, int y_, const Skills::List* list)
    : CGump(x_, y_, nullptr, nullptr, 2, ArtWidth(kBackground) > 0 ? ArtWidth(kBackground) : kFallbackWidth,
            kInitialHeight) {
    name = "skill gump";
    backgroundArt = ArtWidth(kBackground) > 0 ? kBackground : kFallbackBackground;
    // Given a list, the window keeps its own copy of the entries and RefreshAll leaves it alone;
    // without one it reads the shared skills.
    if (list) {
        separate = true;
        separateList = *list;
    }
    // The records and their name order are read once, when the window is made.
    records = Skills::DataRecords();
    order = SkillOrder::Sorted(records);
    if (LoadArtIntoFrame(*this, 1, kMinimizedArt)) {
        minimizedWidth = FrameWidth(1);
        minimizedHeight = FrameHeight(1);
    }
    MakeChildren();

    // takePlacement, when set, gives a saved place and size. Minimize can move the window, so the
    // saved place is applied again after it.
    if (takePlacement) {
        if (std::optional<Placement> p = takePlacement()) {
            x = p->x;
            y = p->y;
            // A minimized window was saved where its minimized image stood.
            if (p->minimized) {
                Minimize();
                x = p->x;
                y = p->y;
            }
            // The saved size goes through HandleResize so the children move with it.
            if (p->width > 0 && p->height > 0) HandleResize(p->width, p->height, 0);
        }
    }
    // The thumb is placed from firstLine before frame 0 is drawn.
    PlaceThumb();
    Recompose();
}

// An open rename is still applied and saved, but the window is not redrawn as it is going away.
CSkillGump::~CSkillGump() { EndRename(false); }

void CSkillGump::MakeChildren() {
    // Children are placed against the initial height; HandleResize later moves those below the
    // middle.
    const int h = height, h2094 = ArtHeight(kResizeArt);
    Child<SkillButton>(137, 0, this, Kind::Plain, int(kMinimize), kMinimizeArt, -1);
    Child<SkillButton>(294, 56, this, Kind::Repeat, int(kUp), kUpArrow, -1);
    Child<SkillButton>(60, h - 56, this, Kind::Plain, int(kNewGroup), kNewGroupArt, -1);
    Child<SkillButton>(294, h - h2094 - 66, this, Kind::Repeat, int(kDown), kDownArrow, -1);
    resizeHandle = Child<SkillButton>(137, h - h2094 - 3, this, Kind::Resize, 0, kResizeArt, kResizeHover);
    thumb = Child<SkillThumb>(width - 50, 72, this);
    showRealBox = Child<CToggleGump>(kShowRealX, kShowRealY, this, int(CToggleGump::kCheckOff),
                                     int(CToggleGump::kCheckOn), false, 0);
    const int boxWidth = showRealBox ? showRealBox->width : 0;
    Child<CLabelGump>(kShowRealX + boxWidth + 4, kShowRealY, this, "Show Real", 80, 0, kShowRealHue,
                      CLabelGump::Fit::Clip, kShowRealFont);
    thumbMin = 72;
    // The track ends where the thumb's bottom meets the list's bottom, never above thumbMin.
    thumbMax = std::max(thumbMin, ListBottom() - (thumb ? thumb->height : 0));
}

int CSkillGump::ListBottom() const { return height - ArtHeight(kResizeArt) - 70; }

// Keeps the window's bottom 20 pixels above the screen's bottom and within kMaxFrameSide, but
// never below kMinHeight, even when the window stands low on the screen.
int CSkillGump::MaxHeight() const {
    return std::max(int(kMinHeight), std::min(ScreenHeight() - y - 20, kMaxFrameSide));
}

// Separate windows read their own copy; a skill out of range falls through to Skills::Get.
const Skills::Entry& CSkillGump::EntryOf(int skill) const {
    if (separate && skill >= 0 && skill < Skills::kCount) return separateList[size_t(skill)];
    return Skills::Get(skill);
}

int CSkillGump::TotalBase() const {
    int total = 0;
    for (int s = 0; s < Skills::kCount; ++s) total += EntryOf(s).base;
    return total;
}

// One header per group, then, for an open group, its skills in name order. A skill whose group is
// past the count is listed in group 0, and while dragging the dragged skill is listed under
// dragTarget, where it would drop.
std::vector<CSkillGump::Line> CSkillGump::AllLines() const {
    const SkillGroups::Table& t = SkillGroups::Current();
    std::vector<Line> lines;
    for (int g = 0; g < t.count; ++g) {
        lines.push_back(Line{true, g, -1});
        if (!open[size_t(g)]) continue;
        for (int s : order) {
            int in = t.GroupOf(s);
            if (in >= t.count) in = 0;
            if (s == dragSkill && dragTarget >= 0) in = dragTarget;
            if (in == g) lines.push_back(Line{false, g, s});
        }
    }
    return lines;
}

// From firstLine, as many lines as end at or above ListBottom.
std::vector<CSkillGump::Line> CSkillGump::VisibleLines() const {
    const std::vector<Line> all = AllLines();
    std::vector<Line> shown;
    for (size_t i = size_t(std::max(0, firstLine)); i < all.size(); ++i) {
        if (LineTop(int(shown.size())) + kLineHeight > ListBottom()) break;
        shown.push_back(all[i]);
    }
    return shown;
}

// The visible lines as text plus the total; a lock above 2 reads as 0, as in the drawing.
std::vector<std::string> CSkillGump::VisibleTexts() const {
    std::vector<std::string> texts;
    const SkillGroups::Table& t = SkillGroups::Current();
    for (const Line& l : VisibleLines()) {
        if (l.header) {
            texts.push_back((open[size_t(l.group)] ? "[-] " : "[+] ") + t.names[size_t(l.group)]);
        } else {
            const Skills::Entry& e = EntryOf(l.skill);
            texts.push_back(records[size_t(l.skill)].name + " " + Tenths(showReal ? e.base : e.value) + " lock=" +
                            std::to_string(e.lock > 2 ? 0 : e.lock));
        }
    }
    texts.push_back("total=" + Tenths(TotalBase()));
    return texts;
}

// firstLine is held to the last line, and the thumb is placed in proportion: 21 lines, firstLine
// 10, track 72 .. 272 gives y = 72 + 10 * 200 / 20 = 172.
void CSkillGump::PlaceThumb() {
    if (!thumb) return;
    const int count = int(AllLines().size());
    firstLine = std::clamp(firstLine, 0, std::max(0, count - 1));
    thumb->y = thumbMin + (count > 1 ? firstLine * (thumbMax - thumbMin) / (count - 1) : 0);
}

void CSkillGump::Recompose() {
    // Nothing is drawn when frame 0 cannot be made at the current size.
    if (!AllocFrame(0, width, height)) return;
    MarkForRedraw();
    const Surface s = FrameSurface(*this, 0);
    const SkillGroups::Table& t = SkillGroups::Current();
    const int h2093 = ArtHeight(kMinimizeArt), h2094 = ArtHeight(kResizeArt);
    ComposeTiledBackground(s, backgroundArt, 2, h2093 - 1, h2094);
    BlitGumpArt(s, kTitleArt, 118, h2093 + 10);
    BlitGumpArt(s, kTotalArt, 30, height - h2094 - 56);
    BlitGumpArt(s, kRule, 30, h2093 + 36);
    BlitGumpArt(s, kRule, 31, height - h2094 - 70);

    const std::vector<Line> lines = VisibleLines();
    size_t button = 0;
    // Hands out the line buttons in order, making one more when all are in use; lock is set on
    // each use because a button that served as a use button last time can serve as a lock button
    // now.
    auto lineButton = [&](bool lock) -> SkillLineButton* {
        if (button >= lineButtons_.size()) {
            auto* b = Child<SkillLineButton>(this, lock);
            if (!b) return nullptr;
            lineButtons_.push_back(b);
        }
        auto* b = static_cast<SkillLineButton*>(lineButtons_[button++]);
        b->lock = lock;
        return b;
    };
    const Rect listClip{0, 0, ListRight(), height};
    const Rect skillClip{0, 0, width - 90, height};
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const int top = LineTop(int(i));
        if (l.header) {
            const std::string& nameText = t.names[size_t(l.group)];
            const int nameWidth = TextWidth(kHeaderFont, nameText);
            // A closed group under the dragged skill gets the band, since the skill is not listed
            // inside it.
            const bool dropHere = dragSkill >= 0 && dragTarget == l.group && !open[size_t(l.group)];
            if (l.group == selectedGroup || dropHere)
                FillRect(s, Rect{44, top, std::min(44 + nameWidth, ListRight()), top + kLineHeight}, kBandColour);
            // The open or closed mark appears only for a group with skills or one that is the drop
            // target.
            if (t.SkillsIn(l.group) > 0 || (dragSkill >= 0 && dragTarget == l.group))
                BlitGumpArt(s, open[size_t(l.group)] ? kOpenMark : kClosedMark, kListLeft, top - 1);
            FontManager::DrawStringBufEllips(44, top, kHeaderFont, 0, nameText, s, listClip);
            BlitGumpArt(s, kNameTail, 48 + nameWidth, top + 4);
            continue;
        }
        const Skills::Entry& e = EntryOf(l.skill);
        const Skills::Record& r = records[size_t(l.skill)];
        if (l.skill == dragSkill) FillRect(s, Rect{50, top, width - 90, top + kLineHeight}, kBandColour);
        FontManager::DrawStringBufEllips(50, top, kLineFont, kLineHue, r.name, s, skillClip);
        const std::string value = Tenths(showReal ? e.base : e.value);
        FontManager::DrawStringBufEllips(width - 74 - TextWidth(kLineFont, value), top, kLineFont,
                                         kLineHue, value, s, s.Bounds());
        // Only records with bit 0 of their flags get a use button.
        if (r.flags & 1)
            if (SkillLineButton* b = lineButton(false)) b->Show(36, top + 1, l.skill, kUseArt, kUseHover);
        // A lock above 2 is drawn with the art of lock 0.
        if (SkillLineButton* b = lineButton(true)) b->Show(width - 66, top, l.skill, kLockArt[e.lock > 2 ? 0 : e.lock], -1);
    }
    // Buttons left over from earlier passes are hidden and their press forgotten, so a release on
    // them does nothing.
    for (size_t i = button; i < lineButtons_.size(); ++i) {
        static_cast<SkillLineButton*>(lineButtons_[i])->visible = 0;
        static_cast<SkillLineButton*>(lineButtons_[i])->held = false;
    }

    const std::string total = Tenths(TotalBase());
    FontManager::DrawStringBufEllips(width - 110, height - 42, kTotalFont, kTotalHue, total, s, s.Bounds());
}

// The row is (py - kListTop) / kLineHeight. A header counts from x 30 to its name width plus 50; a
// skill line counts over the width of its "name - value%" text, 30 more when bit 1 of its flags is
// set. Gives the row in the visible lines, or -1.
int CSkillGump::LineAt(int px, int py) const {
    if (minimized) return -1;
    if (px < kListLeft + 2 || px > ListRight() - 2 || py < kListTop + 2 || py > ListBottom() - 2) return -1;
    const int row = (py - kListTop) / kLineHeight;
    const std::vector<Line> lines = VisibleLines();
    if (row < 0 || row >= int(lines.size())) return -1;
    const Line& l = lines[size_t(row)];
    if (l.header) {
        const int w = TextWidth(kHeaderFont, SkillGroups::Current().names[size_t(l.group)]);
        return px >= 30 && px < 30 + w + 50 ? row : -1;
    }
    const Skills::Entry& e = EntryOf(l.skill);
    char text[128];
    std::snprintf(text, sizeof text, "%s - %d%%", records[size_t(l.skill)].name.c_str(), showReal ? e.base : e.value);
    int w = TextWidth(kLineFont, text);
    if (records[size_t(l.skill)].flags & 2) w += 30;
    return px >= 50 && px < 50 + w ? row : -1;
}

// Uses only y: the group of the header or skill line in that row, or -1 outside the list.
int CSkillGump::TargetUnder(int, int py) const {
    if (py < kListTop || py >= ListBottom()) return -1;
    const std::vector<Line> lines = VisibleLines();
    const int row = (py - kListTop) / kLineHeight;
    if (row < 0 || row >= int(lines.size())) return -1;
    return lines[size_t(row)].group;
}

// saveGroups is a hook; without it changes stay in memory.
void CSkillGump::Saved() {
    if (saveGroups) saveGroups();
}

void CSkillGump::ScrollBy(int n) {
    // The rename field stands on a row that scrolling moves, so the rename is applied first.
    CommitRename();
    const int count = int(AllLines().size());
    firstLine = std::clamp(firstLine + n, 0, std::max(0, count - 1));
    PlaceThumb();
    Recompose();
}

void CSkillGump::ToggleGroup(int g) {
    // A group number outside the table's twelve places is ignored.
    if (g < 0 || g >= SkillGroups::kMaxGroups) return;
    open[size_t(g)] = !open[size_t(g)];
    PlaceThumb();
    Recompose();
}

void CSkillGump::SelectGroup(int g) {
    // Selecting the group that is already selected opens its rename field.
    if (selectedGroup == g) {
        OpenRename();
        return;
    }
    selectedGroup = g;
    // The Delete key reaches the window while one of its groups is selected.
    CGumpManager::SetFocus(this);
    Recompose();
}

void CSkillGump::OpenRename() {
    const SkillGroups::Table& t = SkillGroups::Current();
    // One field at a time; group 0 and groups past the count cannot be renamed, and the group's
    // header must be visible for the field to have a place.
    if (renameField || selectedGroup <= 0 || selectedGroup >= t.count) return;
    const std::vector<Line> lines = VisibleLines();
    int row = -1;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].header && lines[i].group == selectedGroup) row = int(i);
    if (row < 0) return;
    renameField = new (std::nothrow) CTextEntryGump(kListLeft + 13, LineTop(row) - 8, this, ListRight() - kListLeft,
                                                    20, int(SkillGroups::kMaxNameLength), false, kHeaderFont);
    if (!renameField) return;
    renameGroup = selectedGroup;
    renameField->SetText(t.names[size_t(selectedGroup)]);
    CGumpManager::SetFocus(renameField);
}

void CSkillGump::CommitRename() { EndRename(true); }

// renameField is cleared before the field is deleted, so calls made while it is released see no
// field. A refused rename (empty text) keeps the old name and saves nothing.
void CSkillGump::EndRename(bool recompose) {
    if (!renameField) return;
    CTextEntryGump* field = renameField;
    renameField = nullptr;
    if (SkillGroups::Current().Rename(renameGroup, field->Text())) Saved();
    renameGroup = -1;
    if (CGumpManager::focus == field) CGumpManager::ReleaseFocus();
    field->MarkForRedraw();
    delete field;
    if (recompose) Recompose();
}

void CSkillGump::HandleEnterKey() { CommitRename(); }

// The new group starts closed and firstLine moves to its header, so it shows at the top.
void CSkillGump::NewGroup() {
    CommitRename();
    SkillGroups::Table& t = SkillGroups::Current();
    const int g = t.Add();
    if (g < 0) {
        CMessageGump::Show("Too many skill groups.");
        return;
    }
    open[size_t(g)] = false;
    const std::vector<Line> all = AllLines();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].header && all[i].group == g) firstLine = int(i);
    Saved();
    PlaceThumb();
    Recompose();
}

// The open flags shift down like the groups and the last is cleared. The selection and the
// window's focus are dropped, as no group is left for the Delete key.
void CSkillGump::DeleteSelectedGroup() {
    CommitRename();
    const int g = selectedGroup;
    if (g < 0) return;
    if (g == 0) {
        CMessageGump::Show("Cannot delete this group.");
        return;
    }
    const int moved = SkillGroups::Current().Delete(g);
    if (moved < 0) return;
    for (int i = g; i + 1 < SkillGroups::kMaxGroups; ++i) open[size_t(i)] = open[size_t(i + 1)];
    open[SkillGroups::kMaxGroups - 1] = false;
    selectedGroup = -1;
    if (CGumpManager::focus == this) CGumpManager::ReleaseFocus();
    PlaceThumb();
    Recompose();
    Saved();
    if (moved > 0) GetWorldHooks().SystemText("Skills moved to Miscellaneous.", 0);
}

void CSkillGump::UseSkill(int skill) { MacroRunner::UseSkill(skill); }

// A separate window cycles its own copy 0, 1, 2, 0, a lock above 2 counting as 0; shared skills go
// through Skills::CycleLock.
void CSkillGump::CycleLock(int skill) {
    if (separate) {
        if (skill < 0 || skill >= Skills::kCount) return;
        Skills::Entry& e = separateList[size_t(skill)];
        e.lock = uint8_t(((e.lock > 2 ? 0 : e.lock) + 1) % 3);
        Recompose();
        return;
    }
    Skills::CycleLock(skill);  // the tables' change hook recomposes every window
}

void CSkillGump::Drop() {
    // The drag state is cleared first so AllLines lists the skill under its stored group again.
    const int skill = dragSkill, target = dragTarget;
    dragSkill = dragTarget = -1;
    // The line at the top stays at the top when the skill leaves or enters the lines above it.
    std::vector<Line> before = AllLines();
    // Example: firstLine 5 shows group 2's header and group 1 is open; moving a skill from group 1
    // to group 3 takes one line from above it, so the header is found at 4 and firstLine becomes
    // 4. A failed Move leaves the table and the lines unchanged.
    const Line top = firstLine >= 0 && firstLine < int(before.size()) ? before[size_t(firstLine)] : Line{true, 0, -1};
    if (target >= 0 && SkillGroups::Current().Move(skill, target)) Saved();
    const std::vector<Line> after = AllLines();
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i].header == top.header && after[i].group == top.group && after[i].skill == top.skill)
            firstLine = int(i);
    PlaceThumb();
    Recompose();
}

void CSkillGump::HandleThumbMove(int position, int range, CGump*) {
    CommitRename();
    const int count = int(AllLines().size());
    // A track without length (the window at its smallest) reads as the top.
    firstLine = range <= 0 ? 0 : int(int64_t(std::max(0, position)) * count / range);
    firstLine = std::clamp(firstLine, 0, std::max(0, count - 1));
    Recompose();
}

void CSkillGump::HandleResize(int newWidth, int newHeight, int) {
    // The width is clamped, then rounded up to a multiple of 8: 301 gives 304.
    newWidth = (std::clamp(newWidth, 8, int(kMaxFrameSide)) + 7) / 8 * 8;
    newHeight = std::clamp(newHeight, int(kMinHeight), MaxHeight());
    MarkForRedraw();
    const int dw = newWidth - width, dh = newHeight - height;
    const int oldW = width, oldH = height;
    // Children past half the old width or height follow the right or bottom edge. The thumb only
    // moves across, as PlaceThumb sets its y; the line buttons are skipped because Recompose
    // places them.
    for (CGump* c = firstChild; c; c = c->next) {
        if (c == thumb) {
            c->x += dw;
            continue;
        }
        if (std::find(lineButtons_.begin(), lineButtons_.end(), c) != lineButtons_.end()) continue;
        if (c->x > oldW / 2) c->x += dw;
        if (c->y > oldH / 2) c->y += dh;
    }
    // The thumb's track grows or shrinks with the height.
    thumbMax = std::max(thumbMin, thumbMax + dh);
    width = newWidth;
    height = newHeight;
    PlaceThumb();
    Recompose();
}

void CSkillGump::HandleChar(int code) {
    // Only this one navigation code acts, and only while a group is selected.
    if (code == GumpInput::kNavigation + 0x2E && selectedGroup >= 0) DeleteSelectedGroup();
}

void CSkillGump::HandleChildToggled(CGump* child) {
    if (child != showRealBox) return;
    // Any other toggle child is ignored.
    showReal = static_cast<CToggleGump*>(child)->On();
    Recompose();
}

void CSkillGump::HandleButtonPress(int param) {
    switch (param) {
        case kMinimize:
            CommitRename();
            // Redraw marks before and after cover both the full and the minimized area.
            if (!minimized) {
                MarkForRedraw();
                Minimize();
                MarkForRedraw();
            }
            break;
        case kUp: ScrollBy(-1); break;
        case kDown: ScrollBy(1); break;
        case kNewGroup: NewGroup(); break;
        default: break;
    }
}

bool CSkillGump::HitTest(int px, int py) { return HitTestFrameOrChildren(px, py); }

void CSkillGump::Draw(const Rect& clip) { DrawFrameAndChildren(clip); }

void CSkillGump::OnLButtonDown(int px, int py) {
    // Every press brings the window forward, applies any rename and starts the click timing used
    // for double clicks and for starting drags.
    BringToFront(false);
    CommitRename();
    click.Press(Now());
    pressed = true;
    movingWindow = false;
    pressX = lastX = px;
    pressY = lastY = py;
    pressedLine = LineAt(px, py);
    pressedWhat = Line{};
    if (pressedLine >= 0) {
        pressedWhat = VisibleLines()[size_t(pressedLine)];
        // Group headers have no double click.
        if (pressedWhat.header) click.state = 0;
    }
}

// A drag changes its target as the mouse crosses groups; otherwise a press on a skill line that
// moves past kDragDistance starts a drag, and any other press moving that far moves the window.
void CSkillGump::HandleCapturedMouseMove(int px, int py) {
    lastX = px;
    lastY = py;
    if (!pressed) return;
    if (dragSkill >= 0) {
        const int target = TargetUnder(px, py);
        if (target >= 0 && target != dragTarget) {
            dragTarget = target;
            Recompose();
        }
        return;
    }
    const bool far = std::abs(px - pressX) > kDragDistance || std::abs(py - pressY) > kDragDistance;
    if (pressedLine >= 0 && !pressedWhat.header) {
        if (far) {
            CommitRename();
            selectedGroup = -1;
            dragSkill = pressedWhat.skill;
            dragTarget = pressedWhat.group;
            click.state = 0;
            Recompose();
        }
        return;
    }
    if (far) {
        movingWindow = true;
        click.state = 0;
    }
    // The move is the offset from the press point; as the window follows the mouse, the local
    // position returns to the press point.
    if (movingWindow && (px != pressX || py != pressY)) {
        Rect dirty{};
        MarkForRedraw();
        MoveBy(px - pressX, py - pressY, true, &dirty, true);
        MarkForRedraw();
    }
}

void CSkillGump::UpdateMouseState() {
    // While dragging, a mouse above or below the list scrolls it one line per update.
    if (dragSkill >= 0) {
        // Above or below the list, the list follows the dragged skill one line per update.
        if (lastY < kListTop) ScrollBy(-1);
        else if (lastY >= ListBottom()) ScrollBy(1);
        return;
    }
    // The unsigned difference stays right when the tick count wraps. A skill line held past the
    // double-click time starts a drag without any movement.
    if (click.state == 1 && uint32_t(Now() - click.tick) > MouseManager::DoubleClickTime()) {
        click.state = 0;
        if (pressed && pressedLine >= 0 && !pressedWhat.header) {
            CommitRename();
            selectedGroup = -1;
            dragSkill = pressedWhat.skill;
            dragTarget = pressedWhat.group;
            Recompose();
        }
    }
}

// The release ends capture; a drag drops, a window move ends, a double click restores a minimized
// window, a header press toggles its group within 20 pixels of the list's left edge and selects it
// beyond, and a press outside any line clears the selection.
void CSkillGump::OnLButtonUp(int px, int) {
    const bool wasPressed = pressed;
    pressed = false;
    if (GumpInput::Captured() == this) GumpInput::SetCapture(nullptr);
    if (dragSkill >= 0) {
        Drop();
        return;
    }
    if (!wasPressed || movingWindow) {
        movingWindow = false;
        return;
    }
    if (click.state == 2) {
        click.state = 0;
        if (minimized) {
            MarkForRedraw();
            Restore();
            MarkForRedraw();
        }
        return;
    }
    if (minimized) return;
    if (pressedLine >= 0 && pressedWhat.header) {
        if (px < kListLeft + 20) ToggleGroup(pressedWhat.group);
        else SelectGroup(pressedWhat.group);
        return;
    }
    if (pressedLine < 0 && selectedGroup >= 0) {
        selectedGroup = -1;
        if (CGumpManager::focus == this) CGumpManager::ReleaseFocus();
        Recompose();
    }
}

// Only windows showing the shared skills are redrawn; separate windows keep their own copies.
void CSkillGump::RefreshAll(int) {
    for (CGump* g = CGumpManager::first; g; g = g->next)
        if (g->IsSkillGump()) {
            auto* s = static_cast<CSkillGump*>(g);
            if (!s->separate) s->Recompose();
        }
}

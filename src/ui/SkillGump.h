// The skills window: the player's skills sorted by name under the player's skill groups, each
// line with its value, a use button and a lock button; groups are opened, closed, selected,
// renamed, made and deleted here, and skills are dragged from one group to another.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/Gump.h"
#include "ui/SkillGroups.h"
#include "world/Skills.h"

class CTextEntryGump;

namespace SkillOrder {
// The skill numbers of the records present, sorted by name byte by byte (case-sensitive);
// equal names keep their numeric order.
std::vector<int> Sorted(const std::vector<Skills::Record>& records);
}  // namespace SkillOrder

class CSkillGump : public CGump {
public:
    static constexpr int kBackground = 8000, kFallbackBackground = 2080, kFallbackWidth = 345;
    static constexpr int kMinimizedArt = 2105;
    static constexpr int kMinimizeArt = 2093, kUpArrow = 2084, kDownArrow = 2085, kNewGroupArt = 2106;
    static constexpr int kResizeArt = 2094, kResizeHover = 2095, kThumbArt = 2088;
    static constexpr int kOpenMark = 2086, kClosedMark = 2087, kTitleArt = 2100, kNameTail = 2101;
    static constexpr int kTotalArt = 2102, kRule = 2091, kUseArt = 2103, kUseHover = 2104;
    // The lock button's image of lock states 0 (up), 1 (down) and 2 (locked).
    static constexpr int kLockArt[3] = {2097, 2098, 2099};
    static constexpr int kInitialHeight = 300, kMinHeight = 220;
    static constexpr int kLineHeight = 17;
    static constexpr int kListLeft = 28, kListTop = 74;
    static constexpr int kLineFont = 9, kLineHue = 648, kHeaderFont = 6, kTotalFont = 3, kTotalHue = 101;
    static constexpr int kShowRealFont = 1, kShowRealHue = 902;
    static constexpr uint16_t kBandColour = Pix::Make(169 >> 3, 152 >> 3, 99 >> 3);

    // A desktop placement for the window: position, minimized, then the saved size.
    struct Placement {
        int x = 0, y = 0;
        bool minimized = false;
        int width = 0, height = 0;
    };
    // Asked once by every new window; the desktop restore sets it. Empty or no answer: the
    // window keeps the position it was made at.
    static inline std::function<std::optional<Placement>()> takePlacement;
    // How the window saves the groups after each change (the groups file; tests count calls).
    static inline std::function<bool()> saveGroups = SaveSkillGroups;

    // One listed line: a group header or a skill of an open group.
    struct Line {
        bool header = false;
        int group = 0;
        int skill = -1;
    };

    // The window of the player's skills; with `separate`, a window that shows only that list.
    CSkillGump(int x, int y, const Skills::List* separate = nullptr);
    ~CSkillGump() override;

    bool IsSkillGump() const override { return true; }
    bool AcceptsDrop() const override { return true; }
    void Draw(const Rect& clip) override;
    bool HitTest(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void HandleCapturedMouseMove(int x, int y) override;
    void UpdateMouseState() override;
    void HandleThumbMove(int position, int range, CGump* thumb) override;
    void HandleResize(int width, int height, int flag) override;
    void HandleChar(int code) override;
    void HandleChildToggled(CGump* child) override;
    void HandleButtonPress(int param) override;
    void HandleEnterKey() override;

    // Lays out the list and composes the window image.
    void Recompose();
    // Every line the groups make now (a dragged skill under its target group).
    std::vector<Line> AllLines() const;
    // The lines drawn now, top to bottom.
    std::vector<Line> VisibleLines() const;
    // The texts of the snapshot: headers, "name value" lines and "total=N.N".
    std::vector<std::string> VisibleTexts() const;
    // The index into VisibleLines under a window point, or -1 (the hit rules of the list).
    int LineAt(int px, int py) const;
    int ListBottom() const;
    int ListRight() const { return width - 90; }
    int MaxHeight() const;

    // The values shown (the separate list's, or the skill tables').
    const Skills::Entry& EntryOf(int skill) const;
    // The sum of every base value, in tenths.
    int TotalBase() const;

    void ScrollBy(int lines);
    void ToggleGroup(int group);
    void SelectGroup(int group);
    void OpenRename();
    // A rename in progress ends: a non-empty text becomes the name and the groups are saved.
    void CommitRename();
    void NewGroup();
    void DeleteSelectedGroup();
    void UseSkill(int skill);
    void CycleLock(int skill);
    // Drops the dragged skill on the target group.
    void Drop();
    // The skill tables changed (one skill, or -1 for all): every open window shows them again.
    static void RefreshAll(int skill);

    std::vector<int> order;                  // skill numbers in display order
    std::vector<Skills::Record> records;
    std::array<bool, SkillGroups::kMaxGroups> open{};
    int firstLine = 0;
    bool showReal = false;
    int selectedGroup = -1;
    CTextEntryGump* renameField = nullptr;
    int renameGroup = -1;
    int dragSkill = -1, dragTarget = -1;
    bool separate = false;
    Skills::List separateList{};

    ClickCount click;
    bool pressed = false, movingWindow = false;
    int pressX = 0, pressY = 0, lastX = 0, lastY = 0;
    int pressedLine = -1;
    Line pressedWhat;

    CGump* thumb = nullptr;
    CGump* showRealBox = nullptr;
    CGump* resizeHandle = nullptr;
    int thumbMin = 72, thumbMax = 72;
    int backgroundArt = kBackground;

private:
    void MakeChildren();
    void EndRename(bool recompose);
    void PlaceThumb();
    void RemoveLineButtons();
    int LineTop(int visibleIndex) const { return kListTop + visibleIndex * kLineHeight; }
    int TargetUnder(int px, int py) const;
    void Saved();
    std::vector<CGump*> lineButtons_;
};

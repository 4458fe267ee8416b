// The status window of a mobile: the small bar (name and up to three bars) or, for the
// player, the full status with the attribute numbers; the tables of open bars, snapping bars
// into groups that move and close together, targeting through a bar, renaming, and the
// party's bars with their spell buttons. Also the party table kept from the server's party
// messages.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/Gump.h"

class CMobile;
class CTextEntryGump;
class CStatusGump;

// Bars snapped together: they move as one and close as one.
struct StatusGroup {
    std::vector<CStatusGump*> members;  // the first is the group's first member
    CStatusGump* leftmost = nullptr;
    CStatusGump* rightmost = nullptr;
    CStatusGump* topmost = nullptr;
    CStatusGump* bottommost = nullptr;
    void UpdateExtremes();
};

class CStatusGump : public CGump {
public:
    static constexpr int kTableSize = 10;
    static constexpr int kFullArt = 2050, kPlayerBarArt = 2051, kOtherBarArt = 2052, kWarBarArt = 2055;
    static constexpr int kBarBack = 2053, kFillBlue = 2054, kFillGreen = 2056, kFillYellow = 2057;
    static constexpr int kPartyBack = 40, kPartyFill = 41;
    static constexpr int kBarX = 34, kBarWidth = 109, kBarHeight = 11;
    static constexpr size_t kRenameMax = 29;
    enum Side { kLeft, kRight, kTop, kBottom };
    // Snap sides as found while dragging.
    enum Snap { kSnapRightOf = 1, kSnapLeftOf = 2, kSnapBelow = 4, kSnapAbove = 8 };
    // Which of the three layouts the bars take.
    enum class Layout { PlayerAlone, Party, Other };

    // The window of `mobile`, in the bar form or (the player only) the full status; it takes
    // its place in the tables and is centred on the cursor.
    CStatusGump(CMobile* mobile, bool barForm);
    ~CStatusGump() override;

    void Draw(const Rect& clip) override;
    bool HitTest(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleCapturedMouseMove(int x, int y) override;
    void UpdateMouseState() override;
    void HandleEnterKey() override;
    void HandleButtonPress(int button) override;
    void Update() override { Refresh(); }
    bool IsStatusGump() const override { return true; }

    CMobile* Mobile() const;
    bool PartyBar() const;
    Layout BarLayout() const;
    // The per-frame refresh: the pending party target, then both images.
    void Refresh();
    void Recompose();
    void LeaveGroup();
    // Opens the rename field once (the server allows renaming the mobile).
    void OpenRenameField();
    // The fill width of a bar with value v and maximum m.
    static int FillWidth(int value, int maximum);

    uint32_t mobileSerial = 0;
    bool otherMobile;        // not the player's own mobile
    bool showsBars = false;  // the bar form, kept inside the screen's margins when dragged
    std::string shownName;
    CTextEntryGump* renameField = nullptr;
    bool renameOpened = false;
    bool pendingPartyTarget = false;
    bool inPartyTable = false;
    int tableIndex = -1;
    StatusGroup* group = nullptr;
    CStatusGump* neighbours[4] = {};
    CStatusGump* snapCandidate = nullptr;
    int snapSide = 0;
    ClickCount click;
    bool pressed = false, dragged = false;
    int pressX = 0, pressY = 0;
    uint64_t shownSignature = 0;  // what the images were last composed from

    static CStatusGump* partyTable[kTableSize];
    static CStatusGump* otherTable[kTableSize];
    static int openCount;

private:
    void TakeTableEntry();
    void LeaveTableEntry();
    void MoveGroupBy(int dx, int dy);
    void FindSnap();
    void JoinCandidate();
    void BringGroupToFront();
    void DoubleClick();
    void TargetMobile();
    uint64_t Signature() const;
};

namespace StatusWindows {
// The status window showing a mobile, or null.
CStatusGump* Find(const CMobile* mobile);
// The values of a serial changed: its windows recompose (and open the rename field when the
// server allows renaming).
void StatusChanged(uint32_t serial);
bool StatusWindowOpen(uint32_t serial);
// The mobile goes away: its windows close.
void ObjectDeleted(CDynamicObj& obj);
// Registers the party's general-information sub-command.
void RegisterPackets();
// Forgets the party table and invitation (tests, leaving the world).
void ResetParty();
}  // namespace StatusWindows

namespace Party {
inline constexpr int kMaxMembers = 10;
struct Member {
    uint32_t serial = 0;
    std::string name;  // at most 31 characters
};
const std::vector<Member>& Members();
// The leader who invited the player, 0 when none is pending.
uint32_t Invitation();
void ClearInvitation();
}  // namespace Party

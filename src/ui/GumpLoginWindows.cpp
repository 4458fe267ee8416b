// The login-time windows as gumps.
#include "ui/GumpLoginWindows.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

#include "net/login/LoginSession.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "ui/GumpInput.h"
#include "ui/GumpManager.h"
#include "ui/GumpWidgets.h"

// --- the session's side -----------------------------------------------------------------------

namespace {
// Runs `f` on the current login session only when one exists; with no session, the command is
// dropped without any report.
template <typename F>
void WithSession(F&& f) {
    if (CLoginSession* s = CLoginSession::Current()) f(*s);
}
}  // namespace

// Each SessionCommands method forwards its arguments unchanged to the same-named session call,
// through WithSession, so every command is a no-op when there is no session.
void SessionCommands::Login(const std::string& a, const std::string& p, bool r) {
    WithSession([&](CLoginSession& s) { s.Login(a, p, r); });
}
void SessionCommands::SelectServer(int n) {
    WithSession([&](CLoginSession& s) { s.SelectServer(n); });
}
void SessionCommands::SortServers(ServerList::SortKey k) {
    WithSession([&](CLoginSession& s) { s.SortServers(k); });
}
void SessionCommands::PlayCharacter(int slot) {
    WithSession([&](CLoginSession& s) { s.PlayCharacter(slot); });
}
void SessionCommands::NewCharacter() {
    WithSession([&](CLoginSession& s) { s.NewCharacter(); });
}
void SessionCommands::DeleteCharacter(int slot) {
    WithSession([&](CLoginSession& s) { s.DeleteCharacter(slot); });
}
void SessionCommands::CancelCharacterList() {
    WithSession([&](CLoginSession& s) { s.CancelCharacterList(); });
}
void SessionCommands::CreateCharacter(const CharacterChoices& c) {
    WithSession([&](CLoginSession& s) { s.CreateCharacter(c); });
}
void SessionCommands::ReturnToLogin() {
    WithSession([&](CLoginSession& s) { s.ReturnToLogin(); });
}
void SessionCommands::Quit() {
    // Quitting is a flag on the session, not a call, so it takes effect wherever the session next
    // reads `quitting`.
    WithSession([&](CLoginSession& s) { s.quitting = true; });
}

// --- window classes -----------------------------------------------------------------------------

namespace {

// Passed to AddEntry as the length limit of the account name and password fields.
constexpr int kMaxAccountField = 30;
constexpr int kMaxNameField = int(CLoginSession::kNameField);
// One row height, shared by the server list and the character list, so both windows lay out their
// rows on the same grid.
constexpr int kRowHeight = CListRowGump::kHeight;
// The tooltips of the login window's buttons: texts of the "tooltips" section.
constexpr int kLogInHelp = 100000, kQuitHelp = 100001;

// Login-time windows stand where the waiting boxes do: centred on the game area (on (320, 240)
// before the game starts), never above or left of its corner.
int CentreX(int w) {
    // Asks for the origin of a box `w` wide and 0 high and keeps only x; a negative result (window
    // wider than the area) becomes 0. CentreY does the same for the height.
    int x = 0, y = 0;
    CGumpManager::WaitingGumpOrigin(w, 0, &x, &y);
    return std::max(0, x);
}
int CentreY(int h) {
    int x = 0, y = 0;
    CGumpManager::WaitingGumpOrigin(0, h, &x, &y);
    return std::max(0, y);
}

}  // namespace

// A login-time dialog that clears the windows' slot that points at it when it dies.
class CLoginDialog : public CDialogGump {
public:
    // Registers itself in the owner's slot at once, so the slot is filled even before the derived
    // constructor finishes; a null slot means the window is not tracked.
    CLoginDialog(GumpLoginWindows& owner, CGump** slot, int x, int y, int w, int h)
        : CDialogGump(x, y, w, h), owner(owner), slot_(slot) {
        if (slot_) *slot_ = this;
    }
    // Clears the slot only if it still points here, so a slot already emptied by Close, or
    // refilled by a newer window, is left as it is.
    ~CLoginDialog() override {
        if (slot_ && *slot_ == this) *slot_ = nullptr;
    }
    // Like the waiting boxes, the login-time windows live in the game area.
    bool IsGameAreaRelative() const override { return true; }
    GumpLoginWindows& owner;

private:
    CGump** slot_;
};

// The status and message boxes: a waiting gump with its text and one button.
class CLoginBox : public CWaitingGump {
public:
    // Either the single status box (isStatus) or one of a stack of message boxes; `after` runs
    // once the button closes the box.
    CLoginBox(GumpLoginWindows& owner, int x, int y, const std::string& message, const char* caption, bool enabled,
              bool isStatus, std::function<void()> after)
        : CWaitingGump(x, y, message.c_str(), nullptr), owner_(owner), status_(isStatus), after_(std::move(after)) {
        name = isStatus ? "login status gump" : "message gump";
        // The message wraps inside a 10-pixel margin on each side of the 300-wide box.
        auto* label = new CLabelGump(10, 10, this, message, kWidth - 20, 0, 0, CLabelGump::Fit::Wrap);
        label->centred = true;
        // A long message makes the box taller, so that the button stays below the text.
        const int textHeight = FontManager::CalcInfoWrap(label->font, message, kWidth - 20).height;
        // Top margin 10, the text, a gap of 8 and 32 for the button. Example: text 50 high gives
        // 100, so the box stays at kHeight; text 80 high gives 130 rows.
        SetHeight(std::max(int(kHeight), 10 + textHeight + 8 + 32));
        // Centres the 80-wide button and places it from the height just set, so SetHeight must
        // come first.
        button_ = new CArtButtonGump((kWidth - 80) / 2, height - 32, this, CDialogGump::kButtonArt,
                                     CDialogGump::kButtonPressedArt, CDialogGump::kButtonLitArt, 0, caption);
        button_->enabled = enabled;
        button_->onClick = [this] { Press(); };
        // A disabled button is also hidden; HandleChar checks `enabled` too, so neither the mouse
        // nor Enter/Escape closes such a status box.
        if (!enabled) button_->visible = 0;
    }
    // Unregisters from wherever the owner keeps it: the status slot for the status box, else the
    // message list. This is what lets the owner's loops `delete messages_.back()` until the list
    // is empty.
    ~CLoginBox() override {
        if (status_) {
            if (owner_.slots_.status == this) owner_.slots_.status = nullptr;
        } else {
            auto& m = owner_.messages_;
            m.erase(std::remove(m.begin(), m.end(), this), m.end());
        }
    }
    // Enter and Escape both act as the button, only while it is enabled; other keys are ignored.
    void HandleChar(int code) override {
        if ((code == GumpInput::kEnter || code == GumpInput::kEscape) && button_->enabled) Press();
    }
    // The button: the box closes, then its follow-up runs (the status box's makes its owner
    // window active again).
    void Press() {
        // The owner reference and the follow-up are copied out before `delete this`, since the
        // members are gone afterwards. MessageClosed then passes the modal state on, and the
        // follow-up runs last, when this box no longer exists.
        GumpLoginWindows& owner = owner_;
        std::function<void()> after = std::move(after_);
        delete this;
        owner.MessageClosed(nullptr);
        if (after) after();
    }
    // Runs `more` after the box's own follow-up, when its button is pressed.
    void ThenRun(std::function<void()> more) {
        // Chains rather than replaces: the existing follow-up runs first, then `more`. Repeated
        // calls nest, so follow-ups run in the order they were added.
        after_ = [before = std::move(after_), more = std::move(more)] {
            if (before) before();
            more();
        };
    }
    CArtButtonGump* button_ = nullptr;

private:
    GumpLoginWindows& owner_;
    bool status_;
    std::function<void()> after_;
};

namespace {

// The account login window.
class CAcctLoginGump : public CLoginDialog {
public:
    // Fixed 320 by 236 window, centred like the waiting boxes.
    static constexpr int kW = 320, kH = 236;
    CAcctLoginGump(GumpLoginWindows& o, CGump** slot, LoginCommands& commands, const std::string& account,
                   bool remember)
        : CLoginDialog(o, slot, CentreX(kW), CentreY(kH), kW, kH),
          commands_(commands) {
        name = "account login gump";
        auto* title = AddLabel(0, 14, "Velmar Online", kW);
        title->centred = true;
        AddLabel(24, 44, "Account Name", 272);
        account_ = AddEntry(24, 60, 272, kMaxAccountField);
        AddLabel(24, 92, "Password", 272);
        password_ = AddEntry(24, 108, 272, kMaxAccountField, true);
        remember_ = new CToggleGump(24, 142, this, CToggleGump::kCheckOff, CToggleGump::kCheckOn, remember);
        AddLabel(52, 146, "Remember password", 240);
        // The help ids select the buttons' tooltip texts.
        AddButton(56, 188, "Log In", [this] { OnEnter(); })->helpId = kLogInHelp;
        AddButton(184, 188, "Quit", [this] { commands_.Quit(); })->helpId = kQuitHelp;
        // The remembered account name is filled in here; FocusLogin later uses it to choose which
        // field gets the focus.
        account_->SetText(account);
    }
    bool IsAcctLoginGump() const override { return true; }
    // A hidden login window (see SetLoginActive) ignores Enter, so no second login starts while it
    // is hidden.
    void OnEnter() override {
        if (!visible) return;
        commands_.Login(account_->Text(), password_->Text(), remember_->On());
    }
    CTextEntryGump* account_;
    CTextEntryGump* password_;
    CToggleGump* remember_;

private:
    LoginCommands& commands_;
};

// The shard list: a heading, the rows, the "Sort by:" buttons and Back.
class CServerListGump : public CLoginDialog {
public:
    // At most 14 rows exist as gumps; a longer list scrolls through them.
    static constexpr int kW = 400, kVisibleRows = 14;
    CServerListGump(GumpLoginWindows& o, CGump** slot, LoginCommands& commands, const std::vector<ServerListRow>& rows,
                    int preselected, const std::string& heading)
        : CLoginDialog(o, slot, CentreX(kW), CentreY(Height(rows)), kW, Height(rows)), commands_(commands), rows_(rows) {
        name = "server list gump";
        AddLabel(16, 14, heading.empty() ? "Select a shard" : heading, kW - 32, 0, CLabelGump::Fit::Wrap);
        // Only as many row gumps as there are shards, up to 14.
        const int shown = std::min<int>(kVisibleRows, int(rows_.size()));
        // A list longer than the window scrolls: the bar stands right of the rows.
        const bool scrolls = int(rows_.size()) > kVisibleRows;
        // Rows are 368 wide, or 348 when a scroll bar needs 20 pixels of room; the bar then stands
        // at x = 16 + 348 + 4 = 368.
        const int rowWidth = kW - 32 - (scrolls ? 20 : 0);
        if (scrolls) {
            bar_ = new CScrollBarGump(16 + rowWidth + 4, 48, this, kVisibleRows * kRowHeight);
            // Scrolling only moves the first shown index; Fill then refills the same row gumps.
            bar_->onScroll = [this](int first) {
                first_ = first;
                Fill();
            };
        }
        for (int i = 0; i < shown; ++i) {
            // The row index handed to the callbacks is the gump's position on screen, so first_ is
            // added to turn it into an index into rows_.
            auto* row = new CListRowGump(16, 48 + i * kRowHeight, this, rowWidth, i);
            // The third (percent full) column starts 50 pixels before the row's right edge.
            row->columnX[2] = rowWidth - 50;
            row->onSelect = [this](int r) { Select(first_ + r); };
            row->onChoose = [this](int r) { Choose(first_ + r); };
            rowGumps_.push_back(row);
        }
        // The buttons' line is placed below 14 rows even when fewer are shown, keeping the layout
        // fixed.
        const int below = 48 + kVisibleRows * kRowHeight + 8;
        AddLabel(16, below + 5, "Sort by:", 70);
        AddButton(86, below, "Zone", [this] { commands_.SortServers(ServerList::SortKey::Distance); });
        AddButton(170, below, "Full", [this] { commands_.SortServers(ServerList::SortKey::PercentFull); });
        AddButton(254, below, "Ping", [this] { commands_.SortServers(ServerList::SortKey::Ping); });
        AddButton((kW - 80) / 2, below + 34, "Back", [this] { commands_.ReturnToLogin(); });
        // -1 marks an empty list. Otherwise the preselection is clamped into range and scrolled
        // into view: with 30 shards and preselected 20, first_ becomes 7 and row 20 is the last
        // one shown.
        selected_ = rows_.empty() ? -1 : std::clamp(preselected, 0, int(rows_.size()) - 1);
        if (selected_ >= kVisibleRows) first_ = selected_ - kVisibleRows + 1;
        Fill();
    }
    // 48 for the heading, 14 rows, 8 gap, 34 for the sort buttons and 40 for Back.
    static int Height(const std::vector<ServerListRow>&) { return 48 + kVisibleRows * kRowHeight + 8 + 34 + 40; }
    // Out-of-range rows are ignored, so Up on the first row or Down on the last changes nothing.
    // The window scrolls just enough to keep the selection visible.
    void Select(int row) {
        if (row < 0 || row >= int(rows_.size())) return;
        selected_ = row;
        if (selected_ < first_) first_ = selected_;
        if (selected_ >= first_ + kVisibleRows) first_ = selected_ - kVisibleRows + 1;
        Fill();
    }
    // Plays the shard: the session closes this window.
    void Choose(int row) {
        // Also covers selected_ == -1 on an empty list, where Enter does nothing.
        if (row < 0 || row >= int(rows_.size())) return;
        commands_.SelectServer(rows_[size_t(row)].number);
    }
    void OnEnter() override { Choose(selected_); }
    void OnEscape() override { commands_.ReturnToLogin(); }
    // The wheel anywhere over the window moves the list.
    bool HandleWheel(int steps) override { return bar_ && bar_->HandleWheel(steps); }
    void HandleChar(int code) override {
        // Only the two navigation codes move the selection; every other code goes to the dialog's
        // own handling.
        if (code == GumpInput::kNavigation + 0x26) Select(selected_ - 1);        // up
        else if (code == GumpInput::kNavigation + 0x28) Select(selected_ + 1);   // down
        else CLoginDialog::HandleChar(code);
    }
    int Selected() const { return selected_; }
    std::vector<CListRowGump*> rowGumps_;
    CScrollBarGump* bar_ = nullptr;

private:
    // Sets the bar's range before refreshing the rows. Row gumps past the end of the list are
    // hidden. Each shown row gets the number, the name and "N%" with the shard's hue, and only the
    // selected row is marked.
    void Fill() {
        if (bar_) bar_->SetRange(int(rows_.size()), kVisibleRows, first_);
        for (size_t i = 0; i < rowGumps_.size(); ++i) {
            CListRowGump* g = rowGumps_[i];
            const int r = first_ + int(i);
            const bool has = r < int(rows_.size());
            g->visible = has;
            if (!has) continue;
            const ServerListRow& row = rows_[size_t(r)];
            g->columns[0] = std::to_string(row.number);
            g->columns[1] = row.name;
            g->columns[2] = std::to_string(row.percentFull) + "%";
            g->hue = row.hue;
            g->selected = r == selected_;
        }
    }
    LoginCommands& commands_;
    std::vector<ServerListRow> rows_;
    int selected_ = -1;
    int first_ = 0;
};

// The character list: five rows, Play, New, Delete and Cancel.
class CPlayCharGump : public CLoginDialog {
public:
    // Room for the title, one row per character slot, and 60 for the buttons.
    static constexpr int kW = 360, kH = 48 + CLoginSession::kSlots * kRowHeight + 60;
    CPlayCharGump(GumpLoginWindows& o, CGump** slot, LoginCommands& commands)
        : CLoginDialog(o, slot, CentreX(kW), CentreY(kH), kW, kH), commands_(commands) {
        name = "character list gump";
        auto* title = AddLabel(0, 14, "Choose a character", kW);
        title->centred = true;
        // Rows are never hidden; empty slots show an empty name (see RemoveCharacter).
        for (int i = 0; i < CLoginSession::kSlots; ++i) {
            auto* row = new CListRowGump(20, 40 + i * kRowHeight, this, kW - 40, i);
            row->onSelect = [this](int s) { Select(s); };
            row->onChoose = [this](int s) { Play(s); };
            rows[size_t(i)] = row;
        }
        // All four buttons stand 40 above the bottom edge.
        const int by = kH - 40;
        AddButton(8, by, "Play", [this] { Play(selected); });
        AddButton(94, by, "New", [this] { commands_.NewCharacter(); });
        // Delete acts on the selected slot even if its row is empty; the session decides what that
        // means.
        AddButton(180, by, "Delete", [this] { commands_.DeleteCharacter(selected); });
        AddButton(266, by, "Cancel", [this] { commands_.CancelCharacterList(); });
        // Slot 0 starts selected.
        Select(0);
    }
    void Select(int s) {
        // Unlike the server list, out-of-range slots are clamped, so Up on slot 0 stays on slot 0.
        selected = std::clamp(s, 0, CLoginSession::kSlots - 1);
        for (int i = 0; i < CLoginSession::kSlots; ++i) rows[size_t(i)]->selected = i == selected;
    }
    // Double-clicking a row selects it before asking to play, so `selected` always matches the
    // slot that was played.
    void Play(int s) {
        Select(s);
        commands_.PlayCharacter(selected);
    }
    void OnEnter() override { Play(selected); }
    void OnEscape() override { commands_.CancelCharacterList(); }
    void HandleChar(int code) override {
        if (code == GumpInput::kNavigation + 0x26) Select(selected - 1);
        else if (code == GumpInput::kNavigation + 0x28) Select(selected + 1);
        else CLoginDialog::HandleChar(code);
    }
    std::array<CListRowGump*, CLoginSession::kSlots> rows{};
    int selected = 0;

private:
    LoginCommands& commands_;
};

// A question with a text field or two buttons: the password query and the yes/no window.
class CQueryGump : public CLoginDialog {
public:
    static constexpr int kW = 320, kH = 140;
    // Only the text and, for the password query, the masked field are built here; AskPassword and
    // AskYesNo add the buttons and the callbacks.
    CQueryGump(GumpLoginWindows& o, CGump** slot, const std::string& text, bool withField)
        : CLoginDialog(o, slot, CentreX(kW), CentreY(kH), kW, kH) {
        name = withField ? "password gump" : "yes no gump";
        AddLabel(16, 14, text, kW - 32, 0, CLabelGump::Fit::Wrap);
        if (withField) {
            field = AddEntry(16, 56, kW - 32, kMaxNameField, true);
            // The password field takes the keyboard focus at once.
            CGumpManager::SetFocus(field);
        }
    }
    void OnEnter() override {
        // Enter answers yes only when a callback is set; Escape always answers no, which just
        // closes the window.
        if (onYes || onText) Answer(true);
    }
    void OnEscape() override { Answer(false); }
    // Closes the window, then runs the answer (which may open another). The typed text is
    // handed on and not kept.
    void Answer(bool yes) {
        // The callbacks and the typed text are copied out before `delete this`, because they are
        // members. A "no" answer copies nothing, so it only closes the window.
        std::function<void()> run = yes ? onYes : nullptr;
        std::function<void(const std::string&)> runText = yes ? onText : nullptr;
        const std::string typed = runText && field ? field->Text() : std::string();
        delete this;
        if (run) run();
        if (runText) runText(typed);
    }
    CTextEntryGump* field = nullptr;
    std::function<void()> onYes;
    std::function<void(const std::string&)> onText;
};

// The two character creation steps. The first: name, sex, the three attributes and the
// three skills with their values; the second: skin, hair and the starting city.
class CCharCreationGump : public CLoginDialog {
public:
    static constexpr int kW = 420, kH = 330;
    CCharCreationGump(GumpLoginWindows& o, CGump** slot, LoginCommands& commands, const std::vector<CityChoice>& cities)
        : CLoginDialog(o, slot, CentreX(kW), CentreY(kH), kW, kH),
          commands_(commands), cities_(cities) {
        name = "character creation gump";
        BuildFirst();
    }
    bool IsCharCreationGump() const override { return true; }
    void OnEnter() override {
        if (step_ == 0) Next();
        else Done();
    }
    void OnEscape() override {
        if (step_ == 1) Back();
    }

    int step_ = 0;
    CTextEntryGump* nameField = nullptr;
    CToggleGump* female = nullptr;
    CTextEntryGump* stats[3] = {};
    CTextEntryGump* skills[3] = {};
    CTextEntryGump* skillValues[3] = {};
    CTextEntryGump* looks[3] = {};  // skin hue, hair style, hair hue
    std::vector<CToggleGump*> cityRadios;

private:
    // Empty or non-numeric text reads as 0 (atoi), as does a missing field.
    static int Number(const CTextEntryGump* f) { return f ? std::atoi(f->Text().c_str()) : 0; }
    // A 44-wide entry holding up to 5 characters, prefilled with the kept value.
    CTextEntryGump* NumberField(int x, int y, int value) {
        auto* f = AddEntry(x, y, 44, 5);
        f->SetText(std::to_string(value));
        return f;
    }
    // Focus is released first because the focused entry is among the children deleted here. Every
    // child but the last is deleted, which keeps the background; the city radio pointers are
    // dropped with them.
    void Clear() {
        CGumpManager::ReleaseFocus();
        while (firstChild && firstChild->next) delete firstChild;  // keeps the background
        cityRadios.clear();
    }
    // The fields are filled from the kept values, not from defaults, so going Back shows what was
    // typed before.
    void BuildFirst() {
        step_ = 0;
        auto* title = AddLabel(0, 12, "Create a character", kW);
        title->centred = true;
        AddLabel(20, 40, "Name", 100);
        nameField = AddEntry(136, 36, 200, kMaxNameField);
        nameField->SetText(name_);
        // The sex: two radio buttons of one group, the second for female.
        AddLabel(20, 72, "Male", 60);
        // The male radio is not kept; its group with `female` means female->On() alone decides the
        // sex.
        new CToggleGump(70, 68, this, CToggleGump::kRadioOff, CToggleGump::kRadioOn, !female_, 1);
        AddLabel(110, 72, "Female", 60);
        female = new CToggleGump(170, 68, this, CToggleGump::kRadioOff, CToggleGump::kRadioOn, female_, 1);
        const char* statNames[3] = {"Strength", "Dexterity", "Intelligence"};
        for (int i = 0; i < 3; ++i) {
            AddLabel(20, 108 + i * 26, statNames[i], 110);
            stats[i] = NumberField(136, 104 + i * 26, stat_[i]);
        }
        AddLabel(236, 100, "Skill", 60);
        AddLabel(316, 100, "Value", 60);
        for (int i = 0; i < 3; ++i) {
            skills[i] = NumberField(236, 120 + i * 26, skill_[i]);
            skillValues[i] = NumberField(316, 120 + i * 26, skillValue_[i]);
        }
        // These rules are the ones Next checks before going on.
        AddLabel(20, 206, "Attributes 10 to 60, adding up to 80.", kW - 40);
        AddLabel(20, 224, "Skill values at most 50, adding up to 100.", kW - 40);
        AddButton(60, kH - 44, "Next", [this] { Next(); });
        AddButton(kW - 140, kH - 44, "Cancel", [this] { Cancel(); });
        CGumpManager::SetFocus(nameField);
    }
    // At most 6 cities get a radio button (group 2); city_ marks the one selected before, 0 at
    // first.
    void BuildSecond() {
        step_ = 1;
        auto* title = AddLabel(0, 12, "Appearance and city", kW);
        title->centred = true;
        const char* lookNames[3] = {"Skin hue", "Hair style", "Hair hue"};
        for (int i = 0; i < 3; ++i) {
            AddLabel(20, 44 + i * 26, lookNames[i], 110);
            looks[i] = NumberField(136, 40 + i * 26, look_[i]);
        }
        // With no cities, the heading is empty and no radios are made; Done then sends city -1.
        AddLabel(20, 126, cities_.empty() ? "" : "Starting city", 200);
        const int shown = std::min<int>(int(cities_.size()), 6);
        for (int i = 0; i < shown; ++i) {
            auto* r = new CToggleGump(20, 146 + i * 22, this, CToggleGump::kRadioOff, CToggleGump::kRadioOn, i == city_, 2);
            cityRadios.push_back(r);
            AddLabel(46, 149 + i * 22, cities_[size_t(i)].text, kW - 66, 0, CLabelGump::Fit::Ellipsis);
        }
        AddButton(20, kH - 44, "Back", [this] { Back(); });
        AddButton(kW - 100, kH - 44, "Done", [this] { Done(); });
    }
    // Copies the first step's widgets into the kept values; it must run before Clear deletes them.
    void KeepFirst() {
        name_ = nameField->Text();
        female_ = female && female->On();
        for (int i = 0; i < 3; ++i) {
            stat_[i] = Number(stats[i]);
            skill_[i] = Number(skills[i]);
            skillValue_[i] = Number(skillValues[i]);
        }
    }
    // city_ takes the last radio that is on; if none is on, the previous choice stays.
    void KeepSecond() {
        for (int i = 0; i < 3; ++i) look_[i] = Number(looks[i]);
        for (size_t i = 0; i < cityRadios.size(); ++i)
            if (cityRadios[i]->On()) city_ = int(i);
    }
    // Validates the kept values in order and stops at the first failure, showing one message box
    // and staying on the first step. Example: attributes 40, 25, 20 each pass the range check but
    // add up to 85, so the "add up to 80" message is shown.
    void Next() {
        KeepFirst();
        int sum = 0, skillSum = 0;
        for (int i = 0; i < 3; ++i) {
            // Range checks come per entry, before the sums, so one attribute outside 10..60 is
            // reported even if the total is right.
            if (stat_[i] < 10 || stat_[i] > 60) return owner.ShowMessage(LoginWindowKind::Creation, "Each attribute must be from 10 to 60.", {});
            if (skillValue_[i] < 0 || skillValue_[i] > 50) return owner.ShowMessage(LoginWindowKind::Creation, "A skill value must be at most 50.", {});
            if (skill_[i] < 0 || skill_[i] > 255) return owner.ShowMessage(LoginWindowKind::Creation, "Unknown skill.", {});
            sum += stat_[i];
            skillSum += skillValue_[i];
        }
        if (sum != 80) return owner.ShowMessage(LoginWindowKind::Creation, "The attributes must add up to 80.", {});
        if (skillSum != 100) return owner.ShowMessage(LoginWindowKind::Creation, "The skill values must add up to 100.", {});
        Clear();
        BuildSecond();
    }
    // Keeps the second step's choices so they come back when Next rebuilds it.
    void Back() {
        KeepSecond();
        Clear();
        BuildFirst();
    }
    // The owner reference is taken before `delete this`; the destructor clears the creation slot,
    // then the list is shown again.
    void Cancel() {
        // Without a character list to go back to, the way back is the login window.
        if (owner.CharacterListExists()) {
            GumpLoginWindows& o = owner;
            delete this;
            o.ShowCharacterList();
        } else {
            commands_.CancelCharacterList();
        }
    }
    // The second step is not validated; its values are sent as typed. Attributes and skills have
    // passed Next's ranges, so they fit in uint8_t; the looks are cut to 16 bits.
    void Done() {
        KeepSecond();
        CharacterChoices c;
        c.name = name_;
        c.female = female_;
        c.strength = uint8_t(stat_[0]);
        c.dexterity = uint8_t(stat_[1]);
        c.intelligence = uint8_t(stat_[2]);
        for (int i = 0; i < 3; ++i) {
            c.skills[i] = uint8_t(skill_[i]);
            c.skillValues[i] = uint8_t(skillValue_[i]);
        }
        c.skinHue = uint16_t(look_[0]);
        c.hairStyle = uint16_t(look_[1]);
        c.hairHue = uint16_t(look_[2]);
        c.city = cities_.empty() ? -1 : city_;
        commands_.CreateCharacter(c);
    }
    LoginCommands& commands_;
    std::vector<CityChoice> cities_;
    std::string name_;
    bool female_ = false;
    // The defaults already meet Next's rules: 35 + 25 + 20 = 80 and 40 + 30 + 30 = 100.
    int stat_[3] = {35, 25, 20};
    int skill_[3] = {1, 2, 3};
    int skillValue_[3] = {40, 30, 30};
    int look_[3] = {1001, 0x203B, 1102};
    int city_ = 0;
};

// The tip window: the text and a Close button; other windows may open over it.
class CTipsGump : public CLoginDialog {
public:
    // Placed at the caller's position, not centred like the other login windows.
    static constexpr int kW = 300, kH = 180;
    CTipsGump(GumpLoginWindows& o, CGump** slot, const std::string& text, int x, int y)
        : CLoginDialog(o, slot, x, y, kW, kH) {
        name = "tips gump";
        AddLabel(14, 14, text, kW - 28, 0, CLabelGump::Fit::Wrap);
        // Every way of closing deletes the window; the destructor clears the tip slot.
        AddButton((kW - 80) / 2, kH - 38, "Close", [this] { delete this; });
    }
    bool IsClosable() const override { return true; }
    // The tip's position is a screen position.
    bool IsGameAreaRelative() const override { return false; }
    void OnEnter() override { delete this; }
    void OnEscape() override { delete this; }
};

}  // namespace

// --- GumpLoginWindows -----------------------------------------------------------------------

GumpLoginWindows::GumpLoginWindows(LoginCommands& commands) : commands_(commands) {}

// Each open window is closed through its slot, then the message boxes are deleted newest first;
// each box removes itself from messages_, which ends the loop.
GumpLoginWindows::~GumpLoginWindows() {
    // The windows point back at this object: they go first.
    CGump** all[] = {&slots_.login,    &slots_.status,   &slots_.serverList, &slots_.characterList,
                     &slots_.creation, &slots_.password, &slots_.yesNo,      &slots_.tip};
    for (CGump** s : all) Close(*s);
    while (!messages_.empty()) delete messages_.back();
}

// The slot is emptied before the delete, so the window's destructor finds it no longer pointing at
// it, and code run during the destruction sees no window there.
void GumpLoginWindows::Close(CGump*& slot) {
    CGump* g = slot;
    slot = nullptr;
    delete g;
}

// The newest message box, or else the status box, becomes modal and focused, but only if nothing
// else is modal. With neither, and nothing modal or focused, the login window gets the focus back.
void GumpLoginWindows::MessageClosed(CGump*) {
    CGump* next = !messages_.empty() ? messages_.back() : slots_.status;
    if (next && !CGumpManager::modal) {
        CGumpManager::modal = next;
        CGumpManager::SetFocus(next);
    } else if (!CGumpManager::modal && !CGumpManager::focus) {
        FocusLogin();
    }
}

// The cast relies on the login slot being filled only by OpenLogin. It does nothing while the
// window is hidden or another window is modal.
void GumpLoginWindows::FocusLogin() {
    // The account name while it is empty, else the password.
    auto* login = static_cast<CAcctLoginGump*>(slots_.login);
    if (!login || !login->visible || CGumpManager::modal) return;
    CGumpManager::SetFocus(login->account_->Text().empty() ? login->account_ : login->password_);
}

void GumpLoginWindows::OpenLogin(const std::string& account, bool remember) {
    Close(slots_.login);
    // The new window registers itself in the slot; if allocation fails the slot stays null and
    // FocusLogin does nothing.
    new (std::nothrow) CAcctLoginGump(*this, &slots_.login, commands_, account, remember);
    FocusLogin();
}

bool GumpLoginWindows::LoginExists() { return slots_.login != nullptr; }

// Hiding gives up the focus if one of the login window's fields holds it, so typing cannot reach a
// hidden window.
void GumpLoginWindows::SetLoginActive(bool active) {
    if (!slots_.login) return;
    slots_.login->visible = active;
    if (active) {
        slots_.login->BringToFront(true);
        FocusLogin();
    } else if (CGumpManager::focus && CGumpManager::focus->parent == slots_.login) {
        CGumpManager::ReleaseFocus();
    }
}

// Any previous status box is closed first. The follow-up keeps only the owner kind, so pressing
// Cancel re-activates the login window or the character list.
void GumpLoginWindows::OpenStatus(LoginWindowKind owner, const std::string& text, bool buttonEnabled) {
    CloseStatus();
    int x = 0, y = 0;
    CGumpManager::WaitingGumpOrigin(CWaitingGump::kWidth, CWaitingGump::kHeight, &x, &y);
    // Its button closes it and gives the owner window back.
    std::function<void()> after = [this, owner] {
        if (owner == LoginWindowKind::Login) SetLoginActive(true);
        else if (owner == LoginWindowKind::CharacterList) SetCharacterListActive(true);
    };
    // If allocation fails, the status slot is set to null and nothing is shown.
    auto* box = new (std::nothrow) CLoginBox(*this, x, y, text, "Cancel", buttonEnabled, true, std::move(after));
    slots_.status = box;
    // A message box already waiting stays above the status box.
    if (messages_.empty()) {
        CGumpManager::ShowWaitingGump(box);
    } else if (box) {
        box->AddGump(nullptr);
        messages_.back()->BringToFront(true);
    }
}

// Closing the status box hands the modal state to a remaining message box, or the focus back to
// the login window.
void GumpLoginWindows::CloseStatus() {
    Close(slots_.status);
    MessageClosed(nullptr);
}

// The window kind is not used; every message box joins the stack, the newest at the back, and
// becomes the waiting gump.
void GumpLoginWindows::ShowMessage(LoginWindowKind, const std::string& text, std::function<void()> after) {
    int x = 0, y = 0;
    CGumpManager::WaitingGumpOrigin(CWaitingGump::kWidth, CWaitingGump::kHeight, &x, &y);
    auto* box = new (std::nothrow) CLoginBox(*this, x, y, text, "OK", true, false, std::move(after));
    if (!box) return;
    messages_.push_back(box);
    CGumpManager::ShowWaitingGump(box);
}

// An installed drawing hook replaces the default full-screen draw of all gumps.
void GumpLoginWindows::DrawAll() {
    if (drawAll) drawAll();
    else CGumpManager::DrawAllGumps({0, 0, ScreenWidth(), ScreenHeight()}, true);
}

void GumpLoginWindows::OpenServerList(const std::vector<ServerListRow>& rows, int preselected,
                                      const std::string& heading) {
    Close(slots_.serverList);
    // The window registers itself in its slot; with failed allocation the slot stays null.
    new (std::nothrow) CServerListGump(*this, &slots_.serverList, commands_, rows, preselected, heading);
}

void GumpLoginWindows::CloseServerList() { Close(slots_.serverList); }

// The list is built hidden, so its rows can be filled before ShowCharacterList shows it.
void GumpLoginWindows::OpenCharacterList() {
    Close(slots_.characterList);
    auto* g = new (std::nothrow) CPlayCharGump(*this, &slots_.characterList, commands_);
    if (g) g->visible = 0;  // shown by ShowCharacterList
}

bool GumpLoginWindows::CharacterListExists() { return slots_.characterList != nullptr; }

// Writes the name into the slot's first column; the last argument is unused, and a missing list or
// an out-of-range slot is ignored.
void GumpLoginWindows::AddCharacter(const std::string& name, int slot, bool) {
    auto* g = static_cast<CPlayCharGump*>(slots_.characterList);
    if (!g || slot < 0 || slot >= CLoginSession::kSlots) return;
    g->rows[size_t(slot)]->columns[0] = name;
}

// An empty row is the same as a slot with an empty name.
void GumpLoginWindows::RemoveCharacter(int slot) { AddCharacter("", slot, false); }

void GumpLoginWindows::ClearCharacters() {
    for (int i = 0; i < CLoginSession::kSlots; ++i) RemoveCharacter(i);
}

// Reports slot 0 when there is no character list.
int GumpLoginWindows::SelectedSlot() {
    auto* g = static_cast<CPlayCharGump*>(slots_.characterList);
    return g ? g->selected : 0;
}

void GumpLoginWindows::SelectSlot(int slot) {
    if (auto* g = static_cast<CPlayCharGump*>(slots_.characterList)) g->Select(slot);
}

void GumpLoginWindows::ShowCharacterList() { SetCharacterListActive(true); }

// Showing the list also raises it; hiding only clears its visibility.
void GumpLoginWindows::SetCharacterListActive(bool active) {
    if (!slots_.characterList) return;
    slots_.characterList->visible = active;
    if (active) slots_.characterList->BringToFront(true);
}

void GumpLoginWindows::CloseCharacterList() { Close(slots_.characterList); }

// Acts as if Enter were pressed on the list: plays the selected slot.
void GumpLoginWindows::CharacterListEnter() {
    if (auto* g = static_cast<CPlayCharGump*>(slots_.characterList)) g->OnEnter();
}

void GumpLoginWindows::OpenCreation(const std::vector<CityChoice>& cities) {
    Close(slots_.creation);
    // The character list is hidden, not closed, so Cancel and CloseCreation can show it again.
    if (slots_.characterList) slots_.characterList->visible = 0;
    new (std::nothrow) CCharCreationGump(*this, &slots_.creation, commands_, cities);
}

// Does nothing when no creation window is open.
void GumpLoginWindows::CloseCreation() {
    if (!slots_.creation) return;
    Close(slots_.creation);
    // A refused creation leaves the player at the character list.
    if (slots_.characterList) SetCharacterListActive(true);
}

// Any previous password query is closed first. Both buttons capture the query itself; each press
// deletes it through Answer, so each lambda is used at most once.
void GumpLoginWindows::AskPassword(const std::string& characterName, std::function<void(const std::string&)> ok) {
    Close(slots_.password);
    auto* q = new (std::nothrow) CQueryGump(*this, &slots_.password, "Password for " + characterName + ":", true);
    if (!q) return;
    q->onText = std::move(ok);
    q->AddButton(40, CQueryGump::kH - 40, "OK", [q] { q->Answer(true); });
    q->AddButton(CQueryGump::kW - 120, CQueryGump::kH - 40, "Cancel", [q] { q->Answer(false); });
}

// As AskPassword, with Yes running `yes` and No only closing the window.
void GumpLoginWindows::AskYesNo(const std::string& text, std::function<void()> yes) {
    Close(slots_.yesNo);
    auto* q = new (std::nothrow) CQueryGump(*this, &slots_.yesNo, text, false);
    if (!q) return;
    q->onYes = std::move(yes);
    q->AddButton(40, CQueryGump::kH - 40, "Yes", [q] { q->Answer(true); });
    q->AddButton(CQueryGump::kW - 120, CQueryGump::kH - 40, "No", [q] { q->Answer(false); });
}

// One tip at a time: a new tip replaces the old one.
void GumpLoginWindows::ShowTip(const std::string& text, int x, int y) {
    Close(slots_.tip);
    new (std::nothrow) CTipsGump(*this, &slots_.tip, text, x, y);
}

// These hooks are optional; without one, the call does nothing (SetTitleText still keeps the
// text).
void GumpLoginWindows::SystemText(const std::string& text, uint16_t hue) {
    if (systemText) systemText(text, hue);
}

void GumpLoginWindows::SetTitleText(const std::string& text) {
    title_ = text;
    if (setTitle) setTitle(text);
}

void GumpLoginWindows::SetChatButton(bool enabled) {
    if (setChatButton) setChatButton(enabled);
}

void GumpLoginWindows::SetWaitCursor(bool on) {
    if (setWaitCursor) setWaitCursor(on);
}

// The same teardown as the destructor, followed by closing every closable gump the manager holds.
void GumpLoginWindows::CloseAll() {
    CGump** all[] = {&slots_.login,    &slots_.status,   &slots_.serverList, &slots_.characterList,
                     &slots_.creation, &slots_.password, &slots_.yesNo,      &slots_.tip};
    for (CGump** s : all) Close(*s);
    while (!messages_.empty()) delete messages_.back();
    CGumpManager::CloseAllClosable();
}

// With a message box open, `complete` is chained to run after that box's button and true is
// returned; with none, false is returned and `complete` is not run. The cast holds because in this
// file messages_ is filled only by ShowMessage with CLoginBox objects.
bool GumpLoginWindows::HoldLoginBack(std::function<void()> complete) {
    if (messages_.empty()) return false;
    static_cast<CLoginBox*>(messages_.back())->ThenRun(std::move(complete));
    return true;
}

// Each accessor returns the slot's current window, null when it is closed.
CGump* GumpLoginWindows::LoginWindow() const { return slots_.login; }
CGump* GumpLoginWindows::StatusWindow() const { return slots_.status; }
CGump* GumpLoginWindows::ServerListWindow() const { return slots_.serverList; }
CGump* GumpLoginWindows::CharacterListWindow() const { return slots_.characterList; }
CGump* GumpLoginWindows::CreationWindow() const { return slots_.creation; }
CGump* GumpLoginWindows::PasswordWindow() const { return slots_.password; }
CGump* GumpLoginWindows::YesNoWindow() const { return slots_.yesNo; }
CGump* GumpLoginWindows::TipWindow() const { return slots_.tip; }

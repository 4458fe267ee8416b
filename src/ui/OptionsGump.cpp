// The options window: tabs, items, the macro and filter pages, Apply and Defaults.
#include "ui/OptionsGump.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "core/Config.h"
#include "core/ZNReport.h"
#include "lang/LanguageManager.h"
#include "lang/LanguageSection.h"
#include "platform/KeyCodes.h"
#include "render/ArtDecode.h"
#include "render/GraphicManager.h"
#include "ui/GumpInput.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "ui/HuePickerGump.h"

namespace {

// Pixel copier for the nine-piece background: count is in 16-bit pixels, so it copies count * 2
// bytes.
void StoreSpan(uint16_t* dst, const uint16_t* src, int count) { std::memcpy(dst, src, size_t(count) * 2); }

using OptionItems::ArtWidth;
using OptionItems::PutArt;

// Art counts as present only when both its width and height are positive.
bool ArtExists(int art) { return ArtWidth(art) > 0 && OptionItems::ArtHeight(art) > 0; }

// The 8-bit fonts show Latin-1; other characters become '?'.
std::string Latin1(const std::u16string& text) {
    // Each UTF-16 unit below 256 is kept as its byte; any unit at 256 or above, including each
    // half of a surrogate pair, becomes one '?'.
    std::string out;
    for (char16_t c : text) out += c < 256 ? char(c) : '?';
    return out;
}

// The art for a selected and an unselected tab, its y, and its column: left tabs sit at x 10 and
// right tabs at width - 57, in both Compose and OnLButtonDown.
struct TabButton {
    int selected, other, y;
    bool right;
};
// Indexed by tab number: the first five entries form the left column and the last five the right
// one, each column running down the same five y positions.
constexpr TabButton kTabButtons[OptionsSection::kTabs] = {
    {217, 218, 45, false},  {219, 220, 111, false}, {221, 222, 177, false}, {223, 224, 243, false},
    {236, 237, 309, false}, {225, 226, 45, true},   {227, 228, 111, true},  {229, 230, 177, true},
    {231, 232, 243, true},  {234, 235, 309, true},
};

// A bottom-row button's x, its normal, pressed and lit art, and the number HandleButtonPress
// receives.
struct MainButton {
    int x, normal, pressed, lit, number;
};
// All four buttons share kMainButtonY; Close, Apply, Defaults and Apply-and-Close run left to
// right.
constexpr MainButton kMainButtons[] = {
    {164, 243, 241, 242, OptionsGump::kClose},
    {258, 239, 240, 238, OptionsGump::kApply},
    {356, 246, 244, 245, OptionsGump::kDefaults},
    {453, 249, 248, 247, OptionsGump::kApplyAndClose},
};
constexpr int kMainButtonY = 405;

// Small captioned buttons of the macro and filter pages.
constexpr int kSmallButton = 2100, kSmallButtonPressed = 2101, kSmallButtonLit = 2102;
// Each macro action row is this tall, and BuildMacroPage stacks the rows by this step.
constexpr int kActionRowHeight = 16;

// A message in a box with an OK button.
class OptionsNoticeGump : public CDialogGump {
public:
    // The box is placed where CGumpManager puts waiting windows. OK, Enter and Escape each delete
    // it; no one else holds a pointer to it, so it owns itself.
    explicit OptionsNoticeGump(const std::string& text) : CDialogGump(0, 0, 260, 110) {
        name = "options notice gump";
        CGumpManager::WaitingGumpOrigin(width, height, &x, &y);
        AddLabel(16, 16, text, width - 32, 0, CLabelGump::Fit::Wrap);
        AddButton(width / 2 - 40, height - 40, "OK", [this] { delete this; });
    }
    bool IsClosable() const override { return true; }
    void OnEnter() override { delete this; }
    void OnEscape() override { delete this; }
};

// The box links itself as a top-level window.
void ShowNotice(const std::string& text) { new (std::nothrow) OptionsNoticeGump(text); }

// The user's language is used, or the default file extension when it is unset. A missing section
// gives a warning and an empty list, so the window opens without items; reading stops at the first
// string the section cannot give.
std::vector<std::u16string> LoadSectionStrings() {
    std::string language = LanguageManager::getUserLanguageCodeString();
    if (language.empty()) language = LanguageManager::getDefaultFileExtension();
    std::vector<std::u16string> strings;
    LanguageSection* section = LanguageManager::loadSection("options", language, "options", false, false);
    if (!section) {
        ZNReport::warning("OptionsGump: no 'options' section; the window has no items.\n");
        return strings;
    }
    for (int i = 0; i < section->getStrCount(); ++i) {
        const std::u16string* s = section->getStr(i, true);
        if (!s) break;
        strings.push_back(*s);
    }
    return strings;
}

// The width of the window: the frame between the two edge strips.
int WindowWidth() { return 555 + ArtWidth(202) + ArtWidth(203); }

}  // namespace

// --- construction -------------------------------------------------------------------------------

OptionsGump::OptionsGump(int x_, int y_, int, int) : CGump(x_, y_, nullptr, nullptr, 1, WindowWidth(), kHeight) {
    // Reads the window's strings from the language files; the other constructor takes them
    // directly.
    Build(LoadSectionStrings());
}

OptionsGump::OptionsGump(const std::vector<std::u16string>& strings)
    : CGump(0, 0, nullptr, nullptr, 1, WindowWidth(), kHeight) {
    Build(strings);
}

// The picker's onClosed is cleared before it is deleted, so closing the picker cannot write
// picker_ into a window that is being destroyed.
OptionsGump::~OptionsGump() {
    if (picker_) {
        CHuePickerGump* picker = picker_;
        picker_ = nullptr;
        picker->onClosed = nullptr;
        delete picker;
    }
}

void OptionsGump::Build(const std::vector<std::u16string>& strings) {
    name = "options gump";
    // Centred on the screen.
    x = (ScreenWidth() - width) / 2;
    y = std::max(0, (ScreenHeight() - height) / 2);
    const int trackWidth = OptionItems::TrackWidth();
    // Parsing may stop early with a reason in stop; the items read before that point are still
    // built.
    section_ = OptionsSection::Parse(strings, OptionsSection::ConfigKeys(), trackWidth);
    if (!section_.stop.empty())
        ZNReport::warning("OptionsGump: the 'options' section stops early: %s; %zu items read.\n", section_.stop.c_str(),
                          section_.items.size());
    // An entry Make cannot build is skipped. Colour items get a picker opener bound to this
    // window; items_ owns every item.
    for (const auto& spec : section_.items) {
        std::unique_ptr<COptionItem> item = OptionItems::Make(spec, trackWidth);
        if (!item) continue;
        if (auto* colour = dynamic_cast<CColourItem*>(item.get()))
            colour->openPicker = [this](CColourItem& it) { OpenPicker(it); };
        items_.push_back(std::move(item));
    }
    // The title and description are child labels that ShowTabTexts fills per tab; either may be
    // null after a failed allocation, and every use checks for that.
    title_ = new (std::nothrow) CLabelGump(0, 20, this, "", width, 20);
    if (title_) title_->centred = true;
    description_ = new (std::nothrow) CLabelGump(width - 150, 70, this, "", 150, 30, 0, CLabelGump::Fit::Wrap);
    for (const MainButton& b : kMainButtons)
        new (std::nothrow) CArtButtonGump(b.x, kMainButtonY, this, b.normal, b.pressed, b.lit, b.number);
    BuildMacroPage();
    BuildFilterPage();
    // The scroll bar is built only when some of its art exists; its scrolling drives ScrollTo.
    if (ArtExists(255) || ArtExists(256) || ArtExists(257)) {
        scroll_ = new (std::nothrow) CScrollBarGump(565, 45, this, 360);
        if (scroll_) scroll_->onScroll = [this](int first) { ScrollTo(first); };
    }
    // Selecting the first tab sets the page, the scroll range and the tab texts, and composes the
    // window image.
    SelectTab(0);
}

// The page edits a copy of the macro table, written back only by Apply. An empty table gets one
// blank macro so there is always a macro to edit.
void OptionsGump::BuildMacroPage() {
    macros_ = Macros::Table();
    if (macros_.empty()) macros_.emplace_back();
    macro_ = 0;
    // Allocation may fail, so the page is only set on children that exist.
    auto onPage = [](CGump* g) {
        if (g) g->page = kMacroPage;
    };
    const struct {
        int x, number;
        const char* caption;
    } buttons[] = {{162, kNewMacro, "New"}, {215, kDeleteMacro, "Delete"}, {283, kPreviousMacro, "Previous"},
                   {367, kNextMacro, "Next"}};
    for (const auto& b : buttons)
        onPage(new (std::nothrow) CArtButtonGump(b.x, 111, this, kSmallButton, kSmallButtonPressed, kSmallButtonLit,
                                                 b.number, b.caption));
    // Index 0 is Shift, 1 Alt and 2 Ctrl; ShowMacro and HandleChildToggled rely on this order.
    const int boxY[3] = {130, 158, 186};
    const char* names[3] = {"Shift", "Alt", "Ctrl"};
    for (int i = 0; i < 3; ++i) {
        modifierBoxes[i] = new (std::nothrow) CToggleGump(258, boxY[i], this, CToggleGump::kCheckOff, CToggleGump::kCheckOn, false);
        onPage(modifierBoxes[i]);
        onPage(new (std::nothrow) CLabelGump(284, boxY[i], this, names[i], 60));
    }
    keyField = new (std::nothrow) OptionsKeyField(143, 163, this);
    onPage(keyField);
    // kMaxActions + 1 rows are stacked one row height apart, each limited to kMaxParameter
    // characters; a row that fails to allocate is left out of actionRows.
    for (size_t i = 0; i <= Macros::kMaxActions; ++i) {
        auto* row = new (std::nothrow) CTextEntryGump(130, 220 + int(i) * kActionRowHeight, this, 314, kActionRowHeight,
                                                      int(Macros::kMaxParameter));
        if (!row) continue;
        onPage(row);
        actionRows.push_back(row);
    }
    ShowMacro();
}

// The filters are edited in working copies of the configuration and the startup lists; nothing is
// written back until Apply.
void OptionsGump::BuildFilterPage() {
    filters_.obscenityFilter = Config::ObscenityFilter;
    filters_.passwordOn = Config::FilterPWOn;
    filters_.password = Config::FilterPassword;
    filters_.ignored = StartupLists::Current().ignored;
    filters_.words = StartupLists::Current().obsceneWords;
    auto onPage = [](CGump* g, uint8_t page) {
        if (g) g->page = page;
    };
    // The password gate.
    gateEntry = new (std::nothrow) CTextEntryGump(210, 171, this, 150, 20, 35, true);
    // The gate page holds only this entry and its OK button, shown while a filter password guards
    // the page.
    onPage(gateEntry, kGatePage);
    onPage(new (std::nothrow) CArtButtonGump(272, 203, this, kSmallButton, kSmallButtonPressed, kSmallButtonLit,
                                             kGateOk, "OK"),
           kGatePage);
    // The page.
    obscenityBox = new (std::nothrow) CToggleGump(128, 110, this, CToggleGump::kCheckOff, CToggleGump::kCheckOn, false);
    onPage(obscenityBox, kFilterPage);
    passwordBox = new (std::nothrow) CToggleGump(128, 242, this, CToggleGump::kCheckOff, CToggleGump::kCheckOn, false);
    onPage(passwordBox, kFilterPage);
    editWordsButton_ = new (std::nothrow) CArtButtonGump(122, 141, this, kSmallButton, kSmallButtonPressed,
                                                         kSmallButtonLit, kEditWords, "Click to edit Profanity List");
    onPage(editWordsButton_, kFilterPage);
    onPage(new (std::nothrow) CArtButtonGump(300, 242, this, kSmallButton, kSmallButtonPressed, kSmallButtonLit,
                                             kChangePassword, "Password"),
           kFilterPage);
    // Rows are 18 pixels apart, each limited to the longest allowed word; a row that fails to
    // allocate is left out of wordRows.
    for (int i = 0; i < kMaxWordRows; ++i) {
        auto* row = new (std::nothrow) CTextEntryGump(122, 141 + i * 18, this, 160, 18,
                                                      int(StartupLists::kMaxObsceneWordLength));
        if (!row) continue;
        onPage(row, kFilterPage);
        wordRows.push_back(row);
    }
    // The change-password view.
    newPassword[0] = new (std::nothrow) CTextEntryGump(213, 145, this, 150, 20, 35, true);
    newPassword[1] = new (std::nothrow) CTextEntryGump(212, 193, this, 150, 20, 35, true);
    onPage(newPassword[0], kPasswordPage);
    onPage(newPassword[1], kPasswordPage);
    onPage(new (std::nothrow) CArtButtonGump(305, 226, this, kSmallButton, kSmallButtonPressed, kSmallButtonLit,
                                             kPasswordOk, "OK"),
           kPasswordPage);
    onPage(new (std::nothrow) CArtButtonGump(234, 227, this, kSmallButton, kSmallButtonPressed, kSmallButtonLit,
                                             kPasswordCancel, "Cancel"),
           kPasswordPage);
    ShowFilters();
}

// --- tabs, scrolling, drawing --------------------------------------------------------------------

std::vector<COptionItem*> OptionsGump::ItemsOf(int tab) const {
    // The tab's items in section order; the list is rebuilt on each call.
    std::vector<COptionItem*> out;
    for (const auto& item : items_)
        if (item->tab == tab) out.push_back(item.get());
    return out;
}

void OptionsGump::SelectTab(int tab) {
    // An out-of-range tab or the current one does nothing. Leaving the macro or filter tab first
    // reads its controls into the working copies, so edits survive the page being hidden.
    if (tab < 0 || tab >= OptionsSection::kTabs || tab == tab_) return;
    if (tab_ == kMacroTab) ReadMacroControls();
    if (tab_ == kFilterTab) ReadFilterControls();
    tab_ = tab;
    first_ = 0;
    // range_ is the last allowed first item, counted in items, not pixels: seven items give range_
    // 6 and a scroll range of 7.
    range_ = std::max(0, int(ItemsOf(tab).size()) - 1);
    pressed_ = nullptr;
    if (tab == kMacroTab) {
        page = kMacroPage;
        ShowMacro();
    } else if (tab == kFilterTab) {
        // While a filter password is set, the tab opens on the gate until it has been passed once
        // in this window; unlocked_ stays set for the window's life.
        page = Config::FilterPWOn && !unlocked_ ? kGatePage : kFilterPage;
        ShowFilters();
    } else {
        page = kItemsPage;
    }
    // The scroll bar is visible only on item pages.
    if (scroll_) {
        scroll_->visible = page == kItemsPage;
        scroll_->SetRange(range_ + 1, 1, 0);
    }
    ShowTabTexts();
    Compose();
}

void OptionsGump::ShowTabTexts() {
    // The tab texts come from the parsed section, indexed by tab number.
    const OptionsSection::Tab& t = section_.tabs[size_t(tab_)];
    if (title_) title_->SetText(Latin1(t.title));
    if (description_) description_->SetText(Latin1(t.description));
}

// Clamped to the item range; an unchanged first item skips recomposing.
void OptionsGump::ScrollTo(int first) {
    first = std::clamp(first, 0, range_);
    if (first == first_) return;
    first_ = first;
    Compose();
}

// Gives -1 off the item page, for an item scrolled away above, and for an item that would cross
// kItemsBottom. It follows the same layout walk as Compose, Draw and OnLButtonDown.
int OptionsGump::TopOf(const COptionItem* item) const {
    if (page != kItemsPage) return -1;
    int top = kItemsTop, index = 0;
    for (const COptionItem* it : ItemsOf(tab_)) {
        if (index++ < first_) continue;
        const int h = it->Height();
        if (top + h > kItemsBottom) return -1;
        if (it == item) return top;
        top += h;
    }
    return -1;
}

// Builds the window image in frame 0: edge strips, stone background, tab art and the visible
// items' art. Text is not in the image; Draw puts it on the screen each time. Nothing is drawn
// when the frame cannot be allocated.
void OptionsGump::Compose() {
    if (!AllocFrame(0, width, height)) return;
    const Surface image{FramePixels(0), 0, frames[0].rowPitch, width, height};
    PutArt(image, 202, 0, 0);
    PutArt(image, 203, width - ArtWidth(203), 0);
    const Rect background{50, 0, 600, 450};
    GumpWidgets::DrawNinePiece(StoreSpan, image, CResizePicGump::kStone, background, image.Bounds());
    for (int t = 0; t < OptionsSection::kTabs; ++t) {
        const TabButton& b = kTabButtons[t];
        PutArt(image, t == tab_ ? b.selected : b.other, b.right ? width - 57 : 10, b.y);
    }
    if (page == kItemsPage) {
        // Skips the first_ items, then stacks items from kItemsTop and stops at the first one that
        // would cross kItemsBottom. For example, heights 30, 30 and 60 with 100 pixels of room
        // show the first two, since the third would end at 120.
        int top = kItemsTop, index = 0;
        for (const COptionItem* item : ItemsOf(tab_)) {
            if (index++ < first_) continue;
            const int h = item->Height();
            if (top + h > kItemsBottom) break;
            item->DrawArt(image, top);
            top += h;
        }
    }
    MarkForRedraw();
}

void OptionsGump::Draw(const Rect& clip) {
    if (!visible) return;
    // The item text is drawn over the frame image only on the items page, clipped to both the
    // window and the clip.
    DrawFrameImage(clip);
    if (page != kItemsPage) return;
    int sx = 0, sy = 0;
    GumpToScreenCoords(&sx, &sy);
    const Rect r = ScreenRect().Intersect(clip);
    if (r.Empty()) return;
    // The text is drawn once per screen piece of the clipped rectangle, each piece with its own
    // surface and clip.
    GumpWidgets::ForScreenPieces(r, [&](const Surface& s, const Rect& piece) {
        int top = kItemsTop, index = 0;
        for (const COptionItem* item : ItemsOf(tab_)) {
            if (index++ < first_) continue;
            const int h = item->Height();
            if (top + h > kItemsBottom) break;
            item->DrawText(s, sx, sy, top, piece);
            top += h;
        }
    });
}

// --- mouse ------------------------------------------------------------------------------------

void OptionsGump::OnLButtonDown(int px, int py) {
    // Tabs are hit-tested by pixel: a pixel of value 0 in the tab art does not count, so presses
    // on it fall through to the items or to moving.
    for (int t = 0; t < OptionsSection::kTabs; ++t) {
        const TabButton& b = kTabButtons[t];
        const int art = t == tab_ ? b.selected : b.other;
        const int bx = b.right ? width - 57 : 10;
        int w = 0, h = 0;
        GumpArtSize(art, &w, &h);
        // The art tested is the one currently drawn for the tab, selected or not, since the two
        // may differ in shape.
        if (px >= bx && py >= b.y && px < bx + w && py < b.y + h && GumpPixelAt(art, px - bx, py - b.y) != 0) {
            SelectTab(t);
            return;
        }
    }
    // A press in an item's band goes to that item; a press in no tab and no item starts moving the
    // window.
    if (page == kItemsPage) {
        int top = kItemsTop, index = 0;
        for (COptionItem* item : ItemsOf(tab_)) {
            if (index++ < first_) continue;
            const int h = item->Height();
            if (top + h > kItemsBottom) break;
            if (py >= top && py < top + h) {
                // Only an item whose Click returns true, such as a slider, stays pressed; its top
                // is saved for the following moves.
                pressed_ = item->Click(px, py, top) ? item : nullptr;
                pressedTop_ = top;
                Compose();
                return;
            }
            top += h;
        }
    }
    moving_ = true;
    pressX_ = px;
    pressY_ = py;
}

// Releasing ends both pressing and moving, and releases the capture only if this window holds it.
void OptionsGump::OnLButtonUp(int, int) {
    pressed_ = nullptr;
    moving_ = false;
    if (GumpInput::Captured() == this) GumpInput::SetCapture(nullptr);
}

void OptionsGump::HandleCapturedMouseMove(int px, int py) {
    // A pressed item gets its Click again at its saved top, so a slider follows the mouse.
    // Otherwise, while moving, the window is marked for redraw before and after the move, so both
    // the old and the new area repaint.
    if (pressed_) {
        pressed_->Click(px, py, pressedTop_);
        Compose();
    } else if (moving_) {
        Rect dirty{};
        MarkForRedraw();
        MoveBy(px - pressX_, py - pressY_, true, &dirty, true);
        MarkForRedraw();
    }
}

// Only one picker exists at a time: a second request brings the existing one to the front on
// screen.
void OptionsGump::OpenPicker(CColourItem& item) {
    if (picker_) {
        picker_->BringToFront(false);
        picker_->KeepOnScreen();
        return;
    }
    picker_ = new (std::nothrow) CHuePickerGump(100, 100, 0, 0, 0);
    if (!picker_) return;
    // A chosen hue goes to the item and the window recomposes; closing the picker clears picker_,
    // so the next request opens a new one.
    picker_->onChoose = [this, &item](int hue) {
        item.Pick(hue);
        Compose();
    };
    picker_->onClosed = [this] { picker_ = nullptr; };
}

// --- buttons ----------------------------------------------------------------------------------

void OptionsGump::HandleButtonPress(int param) {
    ZNReport::message("OptionsGump::HandleButtonPress: begin. param=%d\n", param);
    switch (param) {
    // Closing discards the working values without Apply. Nothing touches the window after delete
    // this, because each case returns at once.
    case kClose: delete this; return;
    case kApplyAndClose:
        Apply();
        delete this;
        return;
    case kApply: Apply(); return;
    case kDefaults: Defaults(); return;
    // Each macro command first reads the page into the current macro, so edits are not lost when
    // another macro is shown.
    case kNewMacro:
        ReadMacroControls();
        macros_.emplace_back();
        macro_ = macros_.size() - 1;
        ShowMacro();
        return;
    case kDeleteMacro:
        ReadMacroControls();
        // After erasing, the index is pulled back to the last macro when the erased one was last.
        if (macro_ < macros_.size()) macros_.erase(macros_.begin() + ptrdiff_t(macro_));
        // The list never becomes empty: the page always edits a macro.
        if (macros_.empty()) macros_.emplace_back();
        if (macro_ >= macros_.size()) macro_ = macros_.size() - 1;
        ShowMacro();
        return;
    case kPreviousMacro:
        ReadMacroControls();
        // Previous and Next stop at the ends of the list instead of wrapping.
        if (macro_ > 0) --macro_;
        ShowMacro();
        return;
    case kNextMacro:
        ReadMacroControls();
        if (macro_ + 1 < macros_.size()) ++macro_;
        ShowMacro();
        return;
    case kGateOk:
        // The gate compares the entry with the configured password, not the working copy a pending
        // change may hold. Success unlocks the page for this window and clears the entry.
        if (gateEntry && gateEntry->Text() == Config::FilterPassword) {
            unlocked_ = true;
            page = kFilterPage;
            gateEntry->SetText("");
            Compose();
        } else {
            ShowNotice("Password incorrect!");
        }
        return;
    case kEditWords: ShowWords(true); return;
    // The filter controls are read first, and both password fields are cleared, so earlier typing
    // does not remain.
    case kChangePassword:
        ReadFilterControls();
        for (CTextEntryGump* e : newPassword)
            if (e) e->SetText("");
        page = kPasswordPage;
        Compose();
        return;
    case kPasswordOk:
        // Both fields must exist and hold the same text; a mismatch leaves the password page open
        // behind the notice.
        if (!newPassword[0] || !newPassword[1]) return;
        if (newPassword[0]->Text() != newPassword[1]->Text()) {
            ShowNotice("Passwords did not match!");
            return;
        }
        // Kept with the other working values until Apply.
        filters_.password = newPassword[0]->Text();
        page = kFilterPage;
        Compose();
        return;
    case kPasswordCancel:
        page = kFilterPage;
        Compose();
        return;
    default: return;
    }
}

void OptionsGump::HandleChildToggled(CGump* child) {
    // On the macro page a toggled child updates the current macro at once. For the key field,
    // keyData carries the key's scan code shifted into bits 16 and up (scan code 30 gives 30 << 16
    // = 1966080), or 0 when the key has no scan code.
    if (page == kMacroPage && macro_ < macros_.size()) {
        Macro& m = macros_[macro_];
        if (child == modifierBoxes[0]) m.shift = modifierBoxes[0]->On();
        if (child == modifierBoxes[1]) m.alt = modifierBoxes[1]->On();
        if (child == modifierBoxes[2]) m.ctrl = modifierBoxes[2]->On();
        if (child == keyField) {
            m.vk = keyField->vk;
            uint8_t scan = 0;
            bool extended = false;
            m.keyData = platform::ScanCodeFromVirtualKey(m.vk, scan, extended) ? uint32_t(scan) << 16 : 0;
        }
        return;
    }
    // Anywhere else, only the two filter boxes change working values.
    if (child == obscenityBox) filters_.obscenityFilter = obscenityBox->On();
    if (child == passwordBox) filters_.passwordOn = passwordBox->On();
}

// --- the macro page ---------------------------------------------------------------------------

void OptionsGump::ShowMacro() {
    // Loads the current macro into the boxes, the key field and the action rows.
    if (macro_ >= macros_.size()) return;
    const Macro& m = macros_[macro_];
    if (modifierBoxes[0]) modifierBoxes[0]->Set(m.shift);
    if (modifierBoxes[1]) modifierBoxes[1]->Set(m.alt);
    if (modifierBoxes[2]) modifierBoxes[2]->Set(m.ctrl);
    if (keyField) keyField->SetKey(m.vk);
    // One row per action and one empty row while there is room for another action.
    for (size_t i = 0; i < actionRows.size(); ++i) {
        CTextEntryGump* row = actionRows[i];
        if (i < m.actions.size()) {
            const MacroAction& a = m.actions[i];
            // A row shows the action's name, then a space and its text when there is any;
            // ReadMacroControls splits the row at its first space to get them back.
            std::string text(Macros::ActionName(a.action));
            if (!a.text.empty()) text += " " + a.text;
            row->SetText(text);
            row->visible = 1;
        } else {
            row->SetText("");
            // For example, three actions fill rows 0 to 2, and row 3 is shown empty for a new
            // action while fewer than kMaxActions exist; later rows are hidden.
            row->visible = i == m.actions.size() && i < Macros::kMaxActions ? 1 : 0;
        }
    }
    MarkForRedraw();
}

void OptionsGump::ReadMacroControls() {
    // Rebuilds the current macro's actions from the visible rows, at most kMaxActions. A row "X
    // hello there" gives the action named "X" with text "hello there", and ParameterNumber derives
    // the number from that text.
    if (macro_ >= macros_.size()) return;
    Macro& m = macros_[macro_];
    std::vector<MacroAction> actions;
    for (CTextEntryGump* row : actionRows) {
        if (!row->visible || actions.size() >= Macros::kMaxActions) continue;
        const std::string& text = row->Text();
        const size_t space = text.find(' ');
        MacroAction a;
        a.action = Macros::ActionNumber(std::string_view(text).substr(0, space));
        // Rows without an action are dropped.
        if (a.action == kMacroNone) continue;
        a.text = space == std::string::npos ? std::string() : text.substr(space + 1);
        a.number = Macros::ParameterNumber(a.action, a.text);
        actions.push_back(std::move(a));
    }
    m.actions = std::move(actions);
}

// --- the filter page --------------------------------------------------------------------------

void OptionsGump::ShowFilters() {
    if (obscenityBox) obscenityBox->Set(filters_.obscenityFilter);
    if (passwordBox) passwordBox->Set(filters_.passwordOn);
    // The ignore rows are rebuilt on each call: the old ones are deleted first, so no duplicates
    // pile up.
    for (CListRowGump* row : ignoreRows_) delete row;
    ignoreRows_.clear();
    // One row per ignored name and a last "(new)" row, as many as fit above the buttons.
    const size_t fit = size_t((kItemsBottom - 141) / CListRowGump::kHeight);
    for (size_t i = 0; i <= filters_.ignored.size() && i < fit; ++i) {
        auto* row = new (std::nothrow) CListRowGump(291, 141 + int(i) * CListRowGump::kHeight, this, 240, int(i));
        if (!row) break;
        row->page = kFilterPage;
        row->columns[0] = i < filters_.ignored.size() ? filters_.ignored[i].name : "(new)";
        row->columnX[0] = 6;
        ignoreRows_.push_back(row);
    }
    ShowWords(editingWords_);
}

// The edit button is hidden while the word rows are shown. The rows shown are the words plus one
// empty row, limited by the number of rows, and every row's text is set even while hidden.
void OptionsGump::ShowWords(bool editing) {
    editingWords_ = editing;
    if (editWordsButton_) editWordsButton_->visible = editing ? 0 : 1;
    const size_t shown = std::min(filters_.words.size() + 1, wordRows.size());
    for (size_t i = 0; i < wordRows.size(); ++i) {
        wordRows[i]->visible = editing && i < shown ? 1 : 0;
        wordRows[i]->SetText(i < filters_.words.size() ? Latin1(filters_.words[i]) : std::string());
    }
    MarkForRedraw();
}

void OptionsGump::ReadFilterControls() {
    // The word rows are read only while they are being edited; otherwise the word list stays
    // unchanged.
    if (!editingWords_) return;
    std::vector<std::u16string> words;
    for (size_t i = 0; i < wordRows.size(); ++i) {
        // Hidden and empty rows are dropped, each text is cut to the longest allowed word, and
        // each byte is widened to one UTF-16 unit.
        if (!wordRows[i]->visible) continue;
        const std::string& text = wordRows[i]->Text();
        if (text.empty()) continue;
        std::u16string w;
        for (char c : text.substr(0, StartupLists::kMaxObsceneWordLength)) w += char16_t(uint8_t(c));
        words.push_back(w);
    }
    // Words past the rows shown stay as they were.
    for (size_t i = wordRows.size(); i < filters_.words.size(); ++i) words.push_back(filters_.words[i]);
    filters_.words = std::move(words);
}

// --- apply and defaults -----------------------------------------------------------------------

void OptionsGump::Apply() {
    // Order matters: items first, so restartNeeded is known, then macros, filters and the
    // configuration file, then the desktop save and redraw hooks. restartNeeded is reset on every
    // Apply, so the notice only appears when this Apply changed a pending restart value.
    ZNReport::message("OptionsGump::Apply: begin.\n");
    ZNReport::message("OptionsGump::Apply: handle generic items.\n");
    restartNeeded = false;
    for (const auto& item : items_) item->Apply(restartNeeded);

    ZNReport::message("OptionsGump::Apply: handle macros.\n");
    ReadMacroControls();
    Macros::SetTable(macros_);
    ZNReport::message("OptionsGump::Apply: save macros.\n");
    Macros::SaveMacros();

    ZNReport::message("OptionsGump::Apply: handle filters.\n");
    ReadFilterControls();
    Config::ObscenityFilter = filters_.obscenityFilter;
    Config::FilterPWOn = filters_.passwordOn;
    Config::FilterPassword = filters_.password;
    StartupLists::Current().ignored = filters_.ignored;
    StartupLists::Current().obsceneWords = filters_.words;
    ZNReport::message("OptionsGump::Apply: save filters.\n");
    StartupLists::SaveObsceneAndIgnore();

    ZNReport::message("OptionsGump::Apply: save config options.\n");
    SaveConfigOptions();
    const OptionsHooks& hooks = OptionItems::Hooks();
    if (hooks.saveDesktop) hooks.saveDesktop();
    if (hooks.redrawScreen) hooks.redrawScreen();
    // The restart notice text comes from the options section.
    if (restartNeeded) ShowNotice(Latin1(section_.notice));
}

void OptionsGump::Defaults() {
    bool changed = false;
    // Only the current tab's items are reset. The order of the || operands makes Reset run on
    // every item even after one has reported a change.
    for (COptionItem* item : ItemsOf(tab_)) changed = item->Reset() || changed;
    // On the filter tab, Defaults turns the obscenity filter off and empties the word list; the
    // password settings and the ignore list stay as they were.
    if (tab_ == kFilterTab) {
        ReadFilterControls();
        filters_.obscenityFilter = false;
        filters_.words.clear();
        ShowFilters();
        changed = true;
    }
    if (changed) Compose();
}

// --- the key field ----------------------------------------------------------------------------

OptionsKeyField::OptionsKeyField(int x_, int y_, CGump* parent_) : CTextEntryGump(x_, y_, parent_, 100, 20, 32) {
    // The field holds a key name instead of typed text: up to 32 characters in a 100 by 20 box.
    name = "options key field";
}

// The field shows the platform's name for the key's scan code; key 0, or a key with no scan code,
// shows empty text.
void OptionsKeyField::SetKey(uint16_t key) {
    vk = key;
    uint8_t scan = 0;
    bool extended = false;
    const char* keyName = key && platform::ScanCodeFromVirtualKey(key, scan, extended) ? platform::KeyName(scan, extended)
                                                                                      : nullptr;
    SetText(keyName ? keyName : "");
}

// A code at or above kNavigation is taken as that key minus kNavigation; ASCII letters and digits
// are upper-cased ('a' becomes 'A'); Tab, Enter, Escape, Backspace and space keep their code;
// every other code is ignored. The parent is then told, so the macro page stores the key.
void OptionsKeyField::HandleChar(int code) {
    uint16_t key = 0;
    if (code >= GumpInput::kNavigation) key = uint16_t(code - GumpInput::kNavigation);
    else if (code < 128 && std::isalnum(code)) key = uint16_t(std::toupper(code));
    else if (code == GumpInput::kTab || code == GumpInput::kEnter || code == GumpInput::kEscape ||
             code == GumpInput::kBackspace || code == ' ')
        key = uint16_t(code);
    if (key == 0) return;
    SetKey(key);
    if (parent) parent->HandleChildToggled(this);
}

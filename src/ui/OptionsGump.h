// The options window (gump type 5000): ten tabs of settings read from the localized section
// "options", a macro editor on tab 4 and the speech filters on tab 9. Every change is made
// on working values; Apply writes them into the configuration, the macro table and the
// filter lists and saves them, Defaults resets the current tab, closing without Apply
// changes nothing.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/StartupLists.h"
#include "ui/GumpWidgets.h"
#include "ui/Macros.h"
#include "ui/OptionItems.h"
#include "ui/OptionsSection.h"

class CHuePickerGump;
class OptionsKeyField;

class OptionsGump : public CGump {
public:
    // Button numbers.
    enum : int {
        kGateOk = 1, kEditWords = 2, kChangePassword = 3, kPasswordCancel = 4, kPasswordOk = 5,
        kNewMacro = 10, kDeleteMacro = 11, kPreviousMacro = 12, kNextMacro = 13,
        kClose = 20, kApplyAndClose = 21, kApply = 22, kDefaults = 23,
    };
    // Pages of the fixed editors.
    enum : uint8_t { kItemsPage = 0, kMacroPage = 4, kFilterPage = 9, kGatePage = 60, kPasswordPage = 61 };
    static constexpr int kMacroTab = 4, kFilterTab = 9;
    static constexpr int kHeight = 480, kItemsTop = 104, kItemsBottom = 400;
    static constexpr int kMaxWordRows = 14;

    // The size is the window's own; the arguments are the art size OpenGump found.
    OptionsGump(int x = 0, int y = 0, int artWidth = 0, int artHeight = 0);
    // Reads the section from strings instead of the loaded language (tests).
    OptionsGump(const std::vector<std::u16string>& section);
    ~OptionsGump() override;

    bool IsOptionsGump() const override { return true; }
    bool HitTest(int x, int y) override { return x >= 0 && y >= 0 && x < width && y < height; }
    void Draw(const Rect& clip) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void HandleCapturedMouseMove(int x, int y) override;
    void HandleChildToggled(CGump* child) override;
    void HandleButtonPress(int param) override;

    void SelectTab(int tab);
    void Apply();
    void Defaults();
    int CurrentTab() const { return tab_; }
    int FirstShown() const { return first_; }
    void ScrollTo(int first);
    // The items of a tab in section order.
    std::vector<COptionItem*> ItemsOf(int tab) const;
    const std::vector<std::unique_ptr<COptionItem>>& Items() const { return items_; }
    const OptionsSection::Parsed& Section() const { return section_; }
    // The top of an item as drawn on the current page, or -1 when it is not shown.
    int TopOf(const COptionItem* item) const;

    // The macro page's working copy.
    const std::vector<Macro>& WorkingMacros() const { return macros_; }
    size_t CurrentMacro() const { return macro_; }
    // The filter page's working values.
    struct Filters {
        bool obscenityFilter = false;
        bool passwordOn = false;
        std::string password;
        std::vector<StartupLists::IgnoreEntry> ignored;
        std::vector<std::u16string> words;
    };
    const Filters& WorkingFilters() const { return filters_; }

    // Whether the last Apply changed a restart option (the notice was shown).
    static inline bool restartNeeded = false;

    // Controls, for tests and the input script.
    CTextEntryGump* gateEntry = nullptr;
    CTextEntryGump* newPassword[2] = {};
    CToggleGump* modifierBoxes[3] = {};  // Shift, Alt, Ctrl
    OptionsKeyField* keyField = nullptr;
    std::vector<CTextEntryGump*> actionRows;
    CToggleGump* obscenityBox = nullptr;
    CToggleGump* passwordBox = nullptr;
    std::vector<CTextEntryGump*> wordRows;

private:
    void Build(const std::vector<std::u16string>& strings);
    void BuildMacroPage();
    void BuildFilterPage();
    void Compose();
    void ShowTabTexts();
    void OpenPicker(CColourItem& item);
    // The macro page's controls from the current macro, and back.
    void ShowMacro();
    void ReadMacroControls();
    void ShowFilters();
    void ReadFilterControls();
    void ShowWords(bool editing);

    OptionsSection::Parsed section_;
    std::vector<std::unique_ptr<COptionItem>> items_;
    int tab_ = -1;
    int first_ = 0, range_ = 0;
    COptionItem* pressed_ = nullptr;
    int pressedTop_ = 0;
    bool moving_ = false;
    int pressX_ = 0, pressY_ = 0;
    CScrollBarGump* scroll_ = nullptr;
    CLabelGump* title_ = nullptr;
    CLabelGump* description_ = nullptr;
    CHuePickerGump* picker_ = nullptr;
    std::vector<Macro> macros_;
    size_t macro_ = 0;
    Filters filters_;
    bool unlocked_ = false;
    bool editingWords_ = false;
    CArtButtonGump* editWordsButton_ = nullptr;
    std::vector<CListRowGump*> ignoreRows_;
};

// The key field of the macro page: shows the name of the bound key and takes the next key
// pressed as the new one.
class OptionsKeyField : public CTextEntryGump {
public:
    OptionsKeyField(int x, int y, CGump* parent);
    void HandleChar(int code) override;
    void SetKey(uint16_t vk);
    uint16_t vk = 0;
};

// Login windows that only remember what the sequence asked of them: the tests drive the
// sequence with them, and the automatic windows build on them.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "net/login/LoginWindows.h"

class RecordingLoginWindows : public LoginWindows {
public:
    struct Message {
        LoginWindowKind owner;
        std::string text;
        std::function<void()> after;
    };

    // Every call, one line each ("OpenStatus Connecting... ").
    std::vector<std::string> calls;
    std::vector<Message> messages;  // message windows not yet answered, oldest first
    std::vector<std::string> systemTexts;

    bool loginOpen = false, loginActive = false;
    std::string loginAccount;
    bool statusOpen = false, statusButton = false;
    std::string statusText;
    bool serverListOpen = false;
    std::vector<ServerListRow> rows;
    int preselected = -1;
    std::string heading;
    bool characterListExists = false, characterListShown = false, characterListActive = false;
    std::map<int, std::string> characters;  // by slot
    int selectedSlot = 0;
    bool creationOpen = false;
    std::vector<CityChoice> cities;
    std::string passwordFor;
    std::function<void(const std::string&)> passwordOk;
    std::string question;
    std::function<void()> yes;
    std::vector<std::string> tips;
    std::string title;
    bool chatButton = false;
    bool waitCursor = false;

    // The newest message text, or "" when none waits.
    std::string LastMessage() const { return messages.empty() ? std::string() : messages.back().text; }
    // Presses the button of the oldest message window; false when none is open.
    bool PressOk();
    // The newest unanswered message window holds the login back.
    bool HoldLoginBack(std::function<void()> complete) override;
    // Whether any recorded call starts with the text.
    bool Called(const std::string& prefix) const;

    void OpenLogin(const std::string& account, bool remember) override;
    bool LoginExists() override { return loginOpen; }
    void SetLoginActive(bool active) override;
    void OpenStatus(LoginWindowKind owner, const std::string& text, bool buttonEnabled) override;
    void CloseStatus() override;
    void ShowMessage(LoginWindowKind owner, const std::string& text, std::function<void()> after) override;
    void DrawAll() override { calls.push_back("DrawAll"); }
    void OpenServerList(const std::vector<ServerListRow>& rows, int preselected, const std::string& heading) override;
    void CloseServerList() override;
    void OpenCharacterList() override;
    bool CharacterListExists() override { return characterListExists; }
    void AddCharacter(const std::string& name, int slot, bool hasPassword) override;
    void RemoveCharacter(int slot) override;
    void ClearCharacters() override;
    int SelectedSlot() override { return selectedSlot; }
    void SelectSlot(int slot) override { selectedSlot = slot; }
    void ShowCharacterList() override;
    void SetCharacterListActive(bool active) override { characterListActive = active; }
    void CloseCharacterList() override;
    void CharacterListEnter() override { calls.push_back("CharacterListEnter"); }
    void OpenCreation(const std::vector<CityChoice>& cities) override;
    void CloseCreation() override;
    void AskPassword(const std::string& characterName, std::function<void(const std::string&)> ok) override;
    void AskYesNo(const std::string& text, std::function<void()> yes) override;
    void ShowTip(const std::string& text, int x, int y) override;
    void SystemText(const std::string& text, uint16_t hue) override;
    void SetTitleText(const std::string& text) override;
    void SetChatButton(bool enabled) override { chatButton = enabled; }
    void SetWaitCursor(bool on) override { waitCursor = on; }
    void CloseAll() override;
};

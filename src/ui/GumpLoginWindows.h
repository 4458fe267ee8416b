// The login-time windows as gumps: the account login, the status and message boxes, the
// shard list, the character list, the two character creation steps, the character password
// query, the yes/no question and the tip window. The player's choices go to the session
// through LoginCommands.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "net/login/LoginRequests.h"
#include "net/login/LoginWindows.h"
#include "net/login/ServerList.h"

class CGump;

// What the windows ask of the session; SessionCommands forwards to CLoginSession::Current().
class LoginCommands {
public:
    virtual ~LoginCommands() = default;
    virtual void Login(const std::string& account, const std::string& password, bool remember) = 0;
    virtual void SelectServer(int number) = 0;
    virtual void SortServers(ServerList::SortKey key) = 0;
    virtual void PlayCharacter(int slot) = 0;
    virtual void NewCharacter() = 0;
    virtual void DeleteCharacter(int slot) = 0;
    virtual void CancelCharacterList() = 0;
    virtual void CreateCharacter(const CharacterChoices& choices) = 0;
    // The Back of the shard list.
    virtual void ReturnToLogin() = 0;
    // The Quit of the login window.
    virtual void Quit() = 0;
};

class SessionCommands : public LoginCommands {
public:
    void Login(const std::string& account, const std::string& password, bool remember) override;
    void SelectServer(int number) override;
    void SortServers(ServerList::SortKey key) override;
    void PlayCharacter(int slot) override;
    void NewCharacter() override;
    void DeleteCharacter(int slot) override;
    void CancelCharacterList() override;
    void CreateCharacter(const CharacterChoices& choices) override;
    void ReturnToLogin() override;
    void Quit() override;
};

class CLoginDialog;
class CLoginBox;

class GumpLoginWindows : public LoginWindows {
public:
    // The commands must outlive the windows.
    explicit GumpLoginWindows(LoginCommands& commands);
    ~GumpLoginWindows() override;
    GumpLoginWindows(const GumpLoginWindows&) = delete;
    GumpLoginWindows& operator=(const GumpLoginWindows&) = delete;

    // What the windows leave to the application; each may be empty.
    std::function<void(const std::string&)> setTitle;
    std::function<void(const std::string&, uint16_t)> systemText;
    std::function<void(bool)> setChatButton;
    std::function<void(bool)> setWaitCursor;
    // Draws the gumps and shows them (DrawAll); without it the whole screen is drawn and presented.
    std::function<void()> drawAll;

    void OpenLogin(const std::string& account, bool remember) override;
    bool LoginExists() override;
    void SetLoginActive(bool active) override;
    void OpenStatus(LoginWindowKind owner, const std::string& text, bool buttonEnabled) override;
    void CloseStatus() override;
    void ShowMessage(LoginWindowKind owner, const std::string& text, std::function<void()> after) override;
    void DrawAll() override;
    void OpenServerList(const std::vector<ServerListRow>& rows, int preselected, const std::string& heading) override;
    void CloseServerList() override;
    void OpenCharacterList() override;
    bool CharacterListExists() override;
    void AddCharacter(const std::string& name, int slot, bool hasPassword) override;
    void RemoveCharacter(int slot) override;
    void ClearCharacters() override;
    int SelectedSlot() override;
    void SelectSlot(int slot) override;
    void ShowCharacterList() override;
    void SetCharacterListActive(bool active) override;
    void CloseCharacterList() override;
    void CharacterListEnter() override;
    void OpenCreation(const std::vector<CityChoice>& cities) override;
    void CloseCreation() override;
    void AskPassword(const std::string& characterName, std::function<void(const std::string&)> ok) override;
    void AskYesNo(const std::string& text, std::function<void()> yes) override;
    void ShowTip(const std::string& text, int x, int y) override;
    void SystemText(const std::string& text, uint16_t hue) override;
    void SetTitleText(const std::string& text) override;
    void SetChatButton(bool enabled) override;
    void SetWaitCursor(bool on) override;
    void CloseAll() override;
    // The newest message box holds the login back.
    bool HoldLoginBack(std::function<void()> complete) override;

    // The open windows, for the application and the tests (null when closed).
    CGump* LoginWindow() const;
    CGump* StatusWindow() const;
    CGump* ServerListWindow() const;
    CGump* CharacterListWindow() const;
    CGump* CreationWindow() const;
    CGump* PasswordWindow() const;
    CGump* YesNoWindow() const;
    CGump* TipWindow() const;
    // Message boxes not yet answered, oldest first.
    const std::vector<CGump*>& MessageWindows() const { return messages_; }

    // The window the windows' slots point at; the windows clear their slot when they die.
    struct Slots {
        CGump* login = nullptr;
        CGump* status = nullptr;
        CGump* serverList = nullptr;
        CGump* characterList = nullptr;
        CGump* creation = nullptr;
        CGump* password = nullptr;
        CGump* yesNo = nullptr;
        CGump* tip = nullptr;
    };

private:
    friend class CLoginBox;
    void Close(CGump*& slot);
    // After a message box closed: the newest one left (or the status box) is modal again.
    void MessageClosed(CGump* box);
    // Gives the keys to the login window's field that waits for input, unless a box is modal.
    void FocusLogin();
    LoginCommands& commands_;
    Slots slots_;
    std::vector<CGump*> messages_;
    std::string title_;
};

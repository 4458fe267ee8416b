// What the login sequence asks of its windows (login, status, message, server list,
// character list, creation, password, yes/no, tip): one interface, so the sequence runs
// the same against the real gumps, the automatic windows of a headless run, and the
// recording windows of the tests. The windows call back into CLoginSession for the
// player's choices.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The window that owns a status or message window.
enum class LoginWindowKind : uint8_t { None, Login, ServerList, CharacterList, Creation };

// One line of the server list window.
struct ServerListRow {
    int number = 0;    // the number shown, and the one Select server is called with
    std::string name;  // control characters removed
    uint16_t hue = 0;
    int percentFull = 0;
    int timeZone = 0;
};

// A starting city of the creation window: the text "%s: %s" and the city's index.
struct CityChoice {
    std::string text;
    uint8_t index = 0;
};

class LoginWindows {
public:
    virtual ~LoginWindows() = default;

    // The login window, filled with the remembered account and the remember checkbox.
    virtual void OpenLogin(const std::string& account, bool remember) = 0;
    virtual bool LoginExists() = 0;
    virtual void SetLoginActive(bool active) = 0;

    // The one status window ("Connecting... "); opening another closes the open one.
    virtual void OpenStatus(LoginWindowKind owner, const std::string& text, bool buttonEnabled) = 0;
    virtual void CloseStatus() = 0;
    // A message window over its owner; after runs when its button is pressed (may be empty).
    virtual void ShowMessage(LoginWindowKind owner, const std::string& text, std::function<void()> after) = 0;
    // Draws every open window once, so a status window shows before a blocking call.
    virtual void DrawAll() = 0;

    // The server list window: rows in display order, the row preselected, and a heading
    // (empty for none). Reopening replaces the rows.
    virtual void OpenServerList(const std::vector<ServerListRow>& rows, int preselected, const std::string& heading) = 0;
    virtual void CloseServerList() = 0;

    // The character list window.
    virtual void OpenCharacterList() = 0;
    virtual bool CharacterListExists() = 0;
    virtual void AddCharacter(const std::string& name, int slot, bool hasPassword) = 0;
    virtual void RemoveCharacter(int slot) = 0;
    virtual void ClearCharacters() = 0;
    virtual int SelectedSlot() = 0;
    virtual void SelectSlot(int slot) = 0;
    virtual void ShowCharacterList() = 0;  // shown and made active
    virtual void SetCharacterListActive(bool active) = 0;
    virtual void CloseCharacterList() = 0;
    // The window's Enter action (autoLogIn).
    virtual void CharacterListEnter() = 0;

    // The two character creation windows; cities may be empty.
    virtual void OpenCreation(const std::vector<CityChoice>& cities) = 0;
    virtual void CloseCreation() = 0;

    // Asks for a character's password; ok receives the typed text (never stored by the window).
    virtual void AskPassword(const std::string& characterName, std::function<void(const std::string&)> ok) = 0;
    // A yes/no window; yes runs on the Yes button.
    virtual void AskYesNo(const std::string& text, std::function<void()> yes) = 0;
    // The tip window at a screen position.
    virtual void ShowTip(const std::string& text, int x, int y) = 0;

    // A line of system text in the world's text area.
    virtual void SystemText(const std::string& text, uint16_t hue) = 0;
    // The window title text (the title is "Velmar Online - " followed by it, or the bare name
    // when it is empty).
    virtual void SetTitleText(const std::string& text) = 0;
    // The chat button of the player's paperdoll.
    virtual void SetChatButton(bool enabled) = 0;
    // The wait cursor while a ping runs.
    virtual void SetWaitCursor(bool on) = 0;
    // Closes every closable window (return to login).
    virtual void CloseAll() = 0;
    // When a message window is open that holds the login back, `complete` is attached to its
    // button (it runs after the window's own follow-up) and true is returned; false when no
    // window holds the login back and the caller completes it at once.
    virtual bool HoldLoginBack(std::function<void()> complete) { return false; }
};

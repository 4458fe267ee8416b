// Login windows that answer by themselves, for headless runs and the demo (ZN_AUTOLOGIN):
// log in once with the remembered account, choose the first shard of the list, play the
// first character or create one when the list is empty. Every message is written to the
// report log; nothing is retried after a refusal.
#pragma once
#include <functional>
#include <string>

#include "net/login/RecordingLoginWindows.h"

class CLoginSession;

class AutoLoginWindows : public RecordingLoginWindows {
public:
    // Sets the main window's title from the title text.
    std::function<void(const std::string&)> setTitle;

    // Runs the answer chosen since the last step (outside any packet handler).
    void Step(CLoginSession& session);

    void OpenLogin(const std::string& account, bool remember) override;
    void ShowMessage(LoginWindowKind owner, const std::string& text, std::function<void()> after) override;
    void OpenServerList(const std::vector<ServerListRow>& rows, int preselected, const std::string& heading) override;
    void ShowCharacterList() override;
    void OpenCreation(const std::vector<CityChoice>& cities) override;
    void AskPassword(const std::string& characterName, std::function<void(const std::string&)> ok) override;
    void SetTitleText(const std::string& text) override;
    // Nobody answers the messages here (they go to the report log): none holds the login back.
    bool HoldLoginBack(std::function<void()>) override { return false; }

    // The name a new character gets: the account name's letters, capitalised ("Wanderer"
    // when it has fewer than two).
    static std::string CharacterNameFor(const std::string& account);

private:
    std::function<void(CLoginSession&)> pending_;
    bool loggedIn_ = false;
};

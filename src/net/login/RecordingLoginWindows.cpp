// The recording login windows.
#include "net/login/RecordingLoginWindows.h"

// Takes the oldest queued message first, so tests answer messages in the order they were shown;
// its follow-up runs only after the call is recorded and the message is removed, and false comes
// back when none is queued.
bool RecordingLoginWindows::PressOk() {
    if (messages.empty()) return false;
    Message m = std::move(messages.front());
    messages.erase(messages.begin());
    calls.push_back("PressOk " + m.text);
    if (m.after) m.after();
    return true;
}

// Attaches the completion to the newest message, the one most recently shown; with no queued
// message it returns false and the session completes the login itself.
bool RecordingLoginWindows::HoldLoginBack(std::function<void()> complete) {
    if (messages.empty()) return false;
    calls.push_back("HoldLoginBack " + messages.back().text);
    // The old follow-up is moved out before the new lambda replaces it, so the wrapper owns it; it
    // may be empty, hence the check, while complete always runs after it.
    std::function<void()> before = std::move(messages.back().after);
    messages.back().after = [before = std::move(before), complete = std::move(complete)] {
        if (before) before();
        complete();
    };
    return true;
}

// rfind from position 0 is a prefix test, so "OpenStatus" matches a recorded "OpenStatus
// Connecting..."; false when nothing has been recorded.
bool RecordingLoginWindows::Called(const std::string& prefix) const {
    for (const std::string& c : calls)
        if (c.rfind(prefix, 0) == 0) return true;
    return false;
}

// Opening the login window also makes it active, and the remember choice shows in the record only
// as a trailing " remember".
void RecordingLoginWindows::OpenLogin(const std::string& account, bool remember) {
    calls.push_back("OpenLogin " + account + (remember ? " remember" : ""));
    loginOpen = loginActive = true;
    loginAccount = account;
}

void RecordingLoginWindows::SetLoginActive(bool active) {
    calls.push_back(active ? "SetLoginActive on" : "SetLoginActive off");
    loginActive = active;
}

void RecordingLoginWindows::OpenStatus(LoginWindowKind, const std::string& text, bool buttonEnabled) {
    calls.push_back("OpenStatus " + text);
    statusOpen = true;
    statusText = text;
    statusButton = buttonEnabled;
}

// Only a close of an open status window is recorded, so a repeated close adds no second entry.
void RecordingLoginWindows::CloseStatus() {
    if (statusOpen) calls.push_back("CloseStatus " + statusText);
    statusOpen = false;
}

void RecordingLoginWindows::ShowMessage(LoginWindowKind owner, const std::string& text, std::function<void()> after) {
    calls.push_back("ShowMessage " + text);
    messages.push_back({owner, text, std::move(after)});
}

void RecordingLoginWindows::OpenServerList(const std::vector<ServerListRow>& r, int pre, const std::string& h) {
    calls.push_back("OpenServerList");
    serverListOpen = true;
    rows = r;
    preselected = pre;
    heading = h;
}

void RecordingLoginWindows::CloseServerList() {
    if (serverListOpen) calls.push_back("CloseServerList");
    serverListOpen = false;
}

void RecordingLoginWindows::OpenCharacterList() {
    calls.push_back("OpenCharacterList");
    characterListExists = true;
}

// The password flag is not kept; adding to a slot that already has a name replaces it.
void RecordingLoginWindows::AddCharacter(const std::string& name, int slot, bool) {
    calls.push_back("AddCharacter " + name);
    characters[slot] = name;
}

void RecordingLoginWindows::RemoveCharacter(int slot) {
    calls.push_back("RemoveCharacter " + std::to_string(slot));
    characters.erase(slot);
}

// Clearing records no call, unlike the other operations.
void RecordingLoginWindows::ClearCharacters() { characters.clear(); }

void RecordingLoginWindows::ShowCharacterList() {
    calls.push_back("ShowCharacterList");
    characterListShown = characterListActive = true;
}

// Closing drops the window's characters too, so a reopened list starts empty.
void RecordingLoginWindows::CloseCharacterList() {
    if (characterListExists) calls.push_back("CloseCharacterList");
    characterListExists = characterListShown = characterListActive = false;
    characters.clear();
}

void RecordingLoginWindows::OpenCreation(const std::vector<CityChoice>& c) {
    calls.push_back("OpenCreation");
    creationOpen = true;
    cities = c;
}

void RecordingLoginWindows::CloseCreation() {
    if (creationOpen) calls.push_back("CloseCreation");
    creationOpen = false;
}

// Only the latest password request is kept; a second request replaces the earlier callback.
void RecordingLoginWindows::AskPassword(const std::string& characterName, std::function<void(const std::string&)> ok) {
    calls.push_back("AskPassword " + characterName);
    passwordFor = characterName;
    passwordOk = std::move(ok);
}

void RecordingLoginWindows::AskYesNo(const std::string& text, std::function<void()> y) {
    calls.push_back("AskYesNo " + text);
    question = text;
    yes = std::move(y);
}

// The record holds the position, while tips keeps only the text.
void RecordingLoginWindows::ShowTip(const std::string& text, int x, int y) {
    calls.push_back("ShowTip " + std::to_string(x) + "," + std::to_string(y) + " " + text);
    tips.push_back(text);
}

void RecordingLoginWindows::SystemText(const std::string& text, uint16_t) {
    calls.push_back("SystemText " + text);
    systemTexts.push_back(text);
}

void RecordingLoginWindows::SetTitleText(const std::string& text) {
    calls.push_back("SetTitleText " + text);
    title = text;
}

// Queued messages are dropped without running their follow-ups, including any completion attached
// by HoldLoginBack.
void RecordingLoginWindows::CloseAll() {
    calls.push_back("CloseAll");
    loginOpen = loginActive = statusOpen = serverListOpen = creationOpen = false;
    characterListExists = characterListShown = characterListActive = false;
    characters.clear();
    messages.clear();
}

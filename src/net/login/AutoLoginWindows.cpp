// The automatic login windows.
#include "net/login/AutoLoginWindows.h"

#include <cctype>

#include "core/Config.h"
#include "core/ZNReport.h"
#include "net/login/LoginSession.h"

void AutoLoginWindows::Step(CLoginSession& session) {
    if (!pending_) return;
    // The action is moved out and pending_ cleared before it runs. Any answer chosen while it runs
    // then stays for the next Step instead of being wiped.
    auto action = std::move(pending_);
    pending_ = nullptr;
    action(session);
}

void AutoLoginWindows::OpenLogin(const std::string& account, bool remember) {
    // The base call comes first, so the window is recorded even when no login follows.
    RecordingLoginWindows::OpenLogin(account, remember);
    if (loggedIn_) return;  // once per run: a refused login is not tried again
    loggedIn_ = true;
    ZNReport::message("AutoLoginWindows::OpenLogin: logging in as '%s'.\n", Config::AcctID.c_str());
    // The lambda reads the account, password and remember flag from Config when Step runs it, not
    // when it is created.
    pending_ = [](CLoginSession& s) { s.Login(Config::AcctID, Config::AcctPassword, Config::RememberAcctPW); };
}

void AutoLoginWindows::ShowMessage(LoginWindowKind owner, const std::string& text, std::function<void()> after) {
    ZNReport::message("AutoLoginWindows::ShowMessage: %s\n", text.c_str());
    RecordingLoginWindows::ShowMessage(owner, text, std::move(after));
}

void AutoLoginWindows::OpenServerList(const std::vector<ServerListRow>& r, int pre, const std::string& h) {
    RecordingLoginWindows::OpenServerList(r, pre, h);
    if (r.empty()) return;
    // The number is copied, since the rows need not live until Step. The first row is taken in the
    // order the list gives.
    const int number = r.front().number;
    ZNReport::message("AutoLoginWindows::OpenServerList: choosing '%s'.\n", r.front().name.c_str());
    pending_ = [number](CLoginSession& s) { s.SelectServer(number); };
}

void AutoLoginWindows::ShowCharacterList() {
    RecordingLoginWindows::ShowCharacterList();
    if (characters.empty()) return;
    // Only the first entry of characters is played; an empty list leaves no answer pending.
    const int slot = characters.begin()->first;
    ZNReport::message("AutoLoginWindows::ShowCharacterList: playing '%s'.\n", characters.begin()->second.c_str());
    pending_ = [slot](CLoginSession& s) { s.PlayCharacter(slot); };
}

void AutoLoginWindows::OpenCreation(const std::vector<CityChoice>& c) {
    RecordingLoginWindows::OpenCreation(c);
    ZNReport::message("AutoLoginWindows::OpenCreation: creating a character.\n");
    // The offered cities are ignored, so choices.city keeps its default. The three skills are
    // distinct, as CreateCharacter requires.
    pending_ = [](CLoginSession& s) {
        const std::string name = CharacterNameFor(Config::AcctID);
        CharacterChoices choices;
        choices.name = name;
        choices.strength = 35;
        choices.dexterity = 25;
        choices.intelligence = 20;
        const uint8_t skills[3] = {1, 2, 3};
        const uint8_t values[3] = {40, 30, 30};
        for (int i = 0; i < 3; ++i) {
            choices.skills[i] = skills[i];
            choices.skillValues[i] = values[i];
        }
        choices.skinHue = 1001;
        choices.hairStyle = 0x203B;
        choices.hairHue = 1102;
        s.CreateCharacter(choices);
    };
}

void AutoLoginWindows::AskPassword(const std::string& characterName, std::function<void(const std::string&)> ok) {
    RecordingLoginWindows::AskPassword(characterName, std::move(ok));
    // No answer is set here: the password callback is left to the player.
    ZNReport::message("AutoLoginWindows::AskPassword: the character asks for a password; waiting for the player.\n");
}

void AutoLoginWindows::SetTitleText(const std::string& text) {
    RecordingLoginWindows::SetTitleText(text);
    if (setTitle) setTitle(text);
}

std::string AutoLoginWindows::CharacterNameFor(const std::string& account) {
    std::string name;
    // Only letters are kept, at most 20; the first is upper-cased and the rest lower-cased, with
    // each byte cast to unsigned for the ctype calls. Example: "jo.hn99" gives "John", while "x1"
    // gives "X" and so "Wanderer".
    for (char c : account)
        if (std::isalpha(uint8_t(c)) && name.size() < 20) name += char(name.empty() ? std::toupper(uint8_t(c)) : std::tolower(uint8_t(c)));
    return name.size() >= 2 ? name : "Wanderer";
}

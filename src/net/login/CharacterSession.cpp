// The character half of the session: the character list with play, create and delete and
// their answers, the game server's refusals, the login confirmation and completion, and
// the small session packets.
#include <algorithm>
#include <cstdio>
#include <random>

#include "core/App.h"
#include "core/Config.h"
#include "core/NameFilter.h"
#include "core/ZNReport.h"
#include "net/ClientRequests.h"
#include "net/ClientSock.h"
#include "net/PacketReader.h"
#include "net/login/HardwareProfile.h"
#include "net/login/LoginSession.h"

namespace {

// Equal texts in a time that does not depend on where they differ.
bool SameSecret(const std::string& a, const std::string& b) {
    const size_t n = std::max(a.size(), b.size());
    // The length difference seeds diff, and the loop runs over the longer text with zeros past the
    // shorter one's end. Every position is visited, and any difference leaves diff nonzero.
    unsigned diff = unsigned(a.size() ^ b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned ca = i < a.size() ? uint8_t(a[i]) : 0;
        unsigned cb = i < b.size() ? uint8_t(b[i]) : 0;
        diff |= ca ^ cb;
    }
    return diff == 0;
}

std::string fieldText(CPacketReader& p, size_t width, size_t keep) {
    // Controls are removed before cutting to keep, so the limit counts only the characters that
    // remain.
    return ServerList::WithoutControls(p.GetText(width)).substr(0, keep);
}

}  // namespace

void CLoginSession::readSlots(CPacketReader& p, bool addToWindow) {
    // Slots are read into a local array and committed only when the reader has not failed, so a
    // short packet leaves characters_ unchanged. Each slot takes 60 bytes: a 30-byte name and a
    // 30-byte password.
    std::array<Slot, kSlots> slots;
    for (Slot& s : slots) {
        s.name = fieldText(p, 30, kNameField);
        // The password is only cut to length. PlayCharacter later compares it byte for byte with
        // the typed text.
        s.password = p.GetText(30).substr(0, kNameField);
    }
    if (p.Failed()) return;
    characters_ = slots;
    if (!addToWindow) return;
    // Empty names are skipped but keep their slot index, so window rows map back to characters_ by
    // slot.
    for (int i = 0; i < kSlots; ++i)
        if (!characters_[size_t(i)].name.empty())
            windows_.AddCharacter(characters_[size_t(i)].name, i, !characters_[size_t(i)].password.empty());
}

void CLoginSession::readCities(CPacketReader& p, int count) {
    // The old list is cleared first, so a failure midway leaves only the cities read so far.
    cities_.clear();
    for (int i = 0; i < count; ++i) {
        const uint8_t index = p.Get8();
        std::string name = fieldText(p, 31, 31);
        std::string area = fieldText(p, 31, 31);
        if (p.Failed()) return;
        // Each city takes 63 bytes: an index, a 31-byte name and a 31-byte area. Cities with an
        // empty name are dropped; the text joins name and area with ": ", which onCombinedList
        // splits on.
        if (!name.empty()) cities_.push_back({name + ": " + area, index});
    }
}

void CLoginSession::openCharacterListOrCreation() {
    windows_.CloseStatus();
    windows_.SetLoginActive(false);
    // Creation opens only when every slot is empty.
    bool any = std::any_of(characters_.begin(), characters_.end(), [](const Slot& s) { return !s.name.empty(); });
    if (any) windows_.ShowCharacterList();
    else windows_.OpenCreation(cities_);
}

void CLoginSession::onCharacterList(CClientSock& from, CPacketReader& p) {
    titleForLists();
    const uint8_t count = p.Get8();
    if (p.Failed()) return;
    slotCount_ = count;
    ConnectionRecord* record = ConnectionList::FindRecord(&from);
    if (record && from.shardFlag) {
        // An additional shard connection plays its first character without any window.
        readSlots(p, false);
        if (p.Failed()) return;
        int slot = -1;
        // The lowest slot with a name is played.
        for (int i = 0; i < kSlots && slot < 0; ++i)
            if (!characters_[size_t(i)].name.empty()) slot = i;
        char text[160];
        if (slot < 0) {
            std::snprintf(text, sizeof text, "You have no characters on %s!", record->name.c_str());
            systemText(text);
            // With no character, the shard connection is flagged for closing rather than closed
            // here.
            record->closeRequest = true;
            return;
        }
        currentSlot_ = slot;
        CApp::name = characters_[size_t(slot)].name;
        CApp::speechHue = Config::charSpeechHues[size_t(slot)];
        CApp::emoteHue = Config::charEmoteHues[size_t(slot)];
        LoginRequests::PlayCharacter(&from, accountName_, BuildClientRecord(CApp::mapAvailabilityMask, 0, false),
                                     uint32_t(slot), from.localAddress);
        // This connection becomes the main socket only when none is set or the current one is not
        // connected.
        if (!ConnectionList::mainSocket || !ConnectionList::mainSocket->IsConnected())
            ConnectionList::mainSocket = &from;
        std::snprintf(text, sizeof text, "Connected to %s with %s", record->name.c_str(), CApp::name.c_str());
        systemText(text);
        return;
    }

    // The window is opened and emptied before readSlots adds rows to it.
    windows_.OpenCharacterList();
    windows_.ClearCharacters();
    readSlots(p, true);
    if (p.Failed()) return;
    const uint8_t cityCount = p.Get8();
    // The selection window opens even if the cities could not be read, using whatever readCities
    // kept.
    if (!p.Failed()) readCities(p, cityCount);
    openCharacterListOrCreation();
}

void CLoginSession::onCombinedList(CClientSock&, CPacketReader& p) {
    const uint8_t count = p.Get8();
    const uint8_t key = p.Get8();
    // The current slots are saved because this packet's slots are shown only on a game or editing
    // connection. Otherwise, and on a short packet, they are put back.
    std::array<Slot, kSlots> saved = characters_;
    readSlots(p, false);
    const uint8_t serverCount = p.Get8();
    std::vector<ServerEntry> servers;
    for (int i = 0; i < serverCount; ++i) {
        ServerEntry e;
        e.index = p.Get8();
        e.name = fieldText(p, 16, 16);
        servers.push_back(e);
    }
    const uint8_t cityCount = p.Get8();
    // One check covers every read above: the slots, the servers and the city count.
    if (p.Failed()) {
        characters_ = saved;
        return;
    }
    readCities(p, cityCount);
    if (p.Failed()) return;

    // On the login connection only, the hardware report is sent and the key is saved for the next
    // login.
    if (!gameConnection_) {
        HardwareReport::ReportIfChanged(recordSocket());
        Config::NextLoginKey = key;
        saveConfigDirective(Directive::NextLoginKey, std::to_string(key).c_str());
    }
    titleForLists();
    const bool edit = Config::EditServer.set;
    // No servers on a login connection means the servers are down. An editing server or game
    // connection goes on to the character list anyway.
    if (serverCount == 0 && !edit && !gameConnection_) {
        serversDown();
        return;
    }
    // The cities come in runs of one city name; the runs are offered in a random order.
    std::vector<std::vector<CityChoice>> runs;
    for (const CityChoice& c : cities_) {
        std::string city = c.text.substr(0, c.text.find(": "));
        // A new run starts whenever the city before ": " changes. Example: "A: x", "A: y", "B: z"
        // give runs {A x, A y} and {B z}; the runs are shuffled, but the order inside each run is
        // kept.
        if (runs.empty() || runs.back().front().text.substr(0, runs.back().front().text.find(": ")) != city)
            runs.emplace_back();
        runs.back().push_back(c);
    }
    // The shuffle is seeded from random_device on every call, so the order differs from one list
    // to the next.
    std::shuffle(runs.begin(), runs.end(), std::mt19937(std::random_device{}()));
    cities_.clear();
    for (auto& run : runs) cities_.insert(cities_.end(), run.begin(), run.end());

    if (edit || gameConnection_) {
        slotCount_ = count;
        windows_.OpenCharacterList();
        windows_.ClearCharacters();
        for (int i = 0; i < kSlots; ++i)
            if (!characters_[size_t(i)].name.empty())
                windows_.AddCharacter(characters_[size_t(i)].name, i, !characters_[size_t(i)].password.empty());
        openCharacterListOrCreation();
    } else {
        // Here the list is a server choice, so the earlier slots are restored.
        characters_ = saved;
        // Names that end in a digit carry their time zone after the last space.
        const bool zoned = !servers.empty() && !servers[0].name.empty() && isdigit(uint8_t(servers[0].name.back()));
        if (zoned) {
            for (ServerEntry& e : servers) {
                // Only the first server's name decides whether zones are parsed. Example:
                // "Northgate -5" becomes "Northgate" with timeZone -5; a name without a space is
                // left as it is.
                size_t space = e.name.rfind(' ');
                if (space == std::string::npos) continue;
                e.timeZone = int8_t(std::atoi(e.name.c_str() + space + 1));
                e.name.resize(space);
            }
        }
        // Names are cut only after the zone is removed, so the limit cannot eat into the zone.
        for (ServerEntry& e : servers) e.name = e.name.substr(0, ServerList::kMaxNameLength);
        servers_ = std::move(servers);
        if (zoned) {
            // Only zoned lists are sorted by distance from the local zone; the others keep the
            // server's order.
            ServerList::ComputeDistances(servers_, ServerList::LocalZoneFromBias(HardwareReport::TimeZoneBias()));
            ServerList::Sort(servers_, ServerList::SortKey::Distance);
        }
        windows_.CloseStatus();
        windows_.SetLoginActive(false);
        showServerList(false, "Sorted by time zone.  Best service likely with first selection.");
    }
    // With auto login, the character list is entered at once when it exists.
    if (Config::autoLogIn && windows_.CharacterListExists()) windows_.CharacterListEnter();
}

// ---- Play, create, delete ----

void CLoginSession::PlayCharacter(int slot) {
    // The range and an empty slot are checked before characters_ is indexed.
    if (slot < 0 || slot >= kSlots || characters_[size_t(slot)].name.empty()) {
        windows_.ShowMessage(LoginWindowKind::CharacterList, "No character to login with.", {});
        return;
    }
    if (!characters_[size_t(slot)].password.empty()) {
        // The callback compares against the slot's password when the answer comes. A list replaced
        // meanwhile is therefore checked against its new entry.
        windows_.AskPassword(characters_[size_t(slot)].name, [this, slot](const std::string& typed) {
            if (slot >= kSlots || !SameSecret(typed, characters_[size_t(slot)].password)) {
                windows_.ShowMessage(LoginWindowKind::CharacterList, "Incorrect password.", {});
                return;
            }
            Config::Password = typed;  // in memory only
            playNow(slot);
        });
        return;
    }
    playNow(slot);
}

void CLoginSession::playNow(int slot) {
    const std::string& name = characters_[size_t(slot)].name;
    CApp::name = name;
    const std::string slotText = std::to_string(slot);
    // The player name and the slot are each saved twice, through saveConfigDirective and
    // saveConfigDirectiveMain.
    saveConfigDirective(Directive::PlayerName, name.c_str());
    saveConfigDirectiveMain(Directive::PlayerName, name.c_str());
    Config::DefaultChar = slot;
    saveConfigDirective(Directive::DefaultChar, slotText.c_str());
    saveConfigDirectiveMain(Directive::DefaultChar, slotText.c_str());
    currentSlot_ = slot;
    CApp::speechHue = Config::charSpeechHues[size_t(slot)];
    CApp::emoteHue = Config::charEmoteHues[size_t(slot)];

    windows_.CloseStatus();
    windows_.OpenStatus(LoginWindowKind::CharacterList, "Entering Eldmarch...", true);
    // The login counter advances and is saved before the request, and the new count goes into the
    // client record sent with it.
    ++Config::ClientLogin;
    saveConfigDirectiveMain(Directive::ClientLogin, std::to_string(Config::ClientLogin).c_str());
    CClientSock* main = ConnectionList::mainSocket;
    LoginRequests::PlayCharacter(main, name, BuildClientRecord(CApp::mapAvailabilityMask, uint32_t(Config::ClientLogin), true),
                                 uint32_t(slot), main ? main->localAddress : 0);
    if (allowWindowResize) allowWindowResize();
}

void CLoginSession::NewCharacter() {
    int count = int(std::count_if(characters_.begin(), characters_.end(), [](const Slot& s) { return !s.name.empty(); }));
    // Named slots are counted here; CreateCharacter looks again for a free slot before sending.
    if (count >= kSlots) {
        windows_.ShowMessage(LoginWindowKind::CharacterList, "You already have 5 characters.", {});
        return;
    }
    windows_.OpenCreation(cities_);
}

void CLoginSession::CreateCharacter(const CharacterChoices& choices) {
    // Controls are removed and the name cut before the length and filter checks. A name of one
    // visible character plus controls therefore counts as too short.
    const std::string name = ServerList::WithoutControls(std::string(choices.name)).substr(0, kNameField);
    if (name.size() <= 1) {
        windows_.ShowMessage(LoginWindowKind::Creation, "Your character name is too short.", {});
        return;
    }
    if (!NameFilter::Acceptable(name)) {
        windows_.ShowMessage(LoginWindowKind::Creation, "Unacceptable name.", {});
        return;
    }
    // The three skills must be pairwise distinct.
    if (choices.skills[0] == choices.skills[1] || choices.skills[0] == choices.skills[2] ||
        choices.skills[1] == choices.skills[2]) {
        windows_.ShowMessage(LoginWindowKind::Creation, "You must have three unique skills chosen!", {});
        return;
    }
    int slot = -1;
    for (int i = 0; i < kSlots && slot < 0; ++i)
        if (characters_[size_t(i)].name.empty()) slot = i;
    if (slot < 0) {
        windows_.ShowMessage(LoginWindowKind::Creation, "You already have 5 characters.", {});
        return;
    }
    // 255 is sent when no cities are known. A city choice out of range falls back to the first
    // city.
    uint8_t cityIndex = 255;
    if (!cities_.empty()) {
        size_t position = choices.city < 0 || size_t(choices.city) >= cities_.size() ? 0 : size_t(choices.city);
        cityIndex = cities_[position].index;
    }
    CApp::name = name;
    // The slot is filled locally, with no password, before the server answers; default speech and
    // emote hues are set alongside.
    characters_[size_t(slot)] = Slot{name, ""};
    currentSlot_ = slot;
    CApp::speechHue = 90;
    CApp::emoteHue = 549;
    const std::string slotText = std::to_string(slot);
    saveConfigDirective(Directive::PlayerName, name.c_str());
    Config::DefaultChar = slot;
    saveConfigDirective(Directive::DefaultChar, slotText.c_str());

    windows_.CloseStatus();
    windows_.OpenStatus(LoginWindowKind::Creation, "Creating character... ", false);
    ++Config::ClientLogin;
    saveConfigDirectiveMain(Directive::ClientLogin, std::to_string(Config::ClientLogin).c_str());
    CharacterChoices c = choices;
    c.name = name;
    CClientSock* main = ConnectionList::mainSocket;
    // Only the low byte of selectedServer_ is sent as the server.
    LoginRequests::CreateCharacter(main, c, BuildClientRecord(CApp::mapAvailabilityMask, uint32_t(Config::ClientLogin), true),
                                   uint8_t(selectedServer_ & 0xFF), cityIndex, uint32_t(slot),
                                   main ? main->localAddress : 0);
}

void CLoginSession::DeleteCharacter(int slot) {
    if (slot < 0 || slot >= kSlots || characters_[size_t(slot)].name.empty()) {
        windows_.ShowMessage(LoginWindowKind::CharacterList, "No character to delete.", {});
        return;
    }
    // The request goes out only after the player confirms; the slot is captured by value.
    windows_.AskYesNo("Permanently delete " + characters_[size_t(slot)].name + "?", [this, slot] {
        windows_.CloseStatus();
        windows_.OpenStatus(LoginWindowKind::CharacterList, "Deleting character... ", false);
        CClientSock* main = ConnectionList::mainSocket;
        LoginRequests::DeleteCharacter(main, uint32_t(slot), main ? main->localAddress : 0);
    });
}

void CLoginSession::onDeleteResult(CClientSock&, CPacketReader& p) {
    const uint8_t code = p.Get8();
    // The answer is ignored once the character list window is gone.
    if (p.Failed() || !windows_.CharacterListExists()) return;
    windows_.CloseStatus();
    static const char* const kTexts[] = {
        "That character password is invalid.",
        "That character does not exist.",
        "That character is being played right now.",
        "That character is not old enough to delete. The character must be 7 days old before it can be deleted.",
        "That character is currently queued for backup and cannot be deleted.",
    };
    // Codes 0 to 4 index kTexts; any other code shows the generic text.
    windows_.ShowMessage(LoginWindowKind::CharacterList, code < 5 ? kTexts[code] : "Couldn't carry out your request.", {});
}

void CLoginSession::onCharacterUpdate(CClientSock&, CPacketReader& p) {
    // Updates apply only while the list window exists.
    if (!windows_.CharacterListExists()) return;
    const uint8_t count = p.Get8();
    if (p.Failed()) return;
    windows_.ClearCharacters();
    characters_ = {};
    slotCount_ = count;
    readSlots(p, true);
    windows_.CloseStatus();
    windows_.SetCharacterListActive(true);
}

void CLoginSession::CancelCharacterList() {
    windows_.CloseCharacterList();
    if (CClientSock* main = ConnectionList::mainSocket) {
        if (main->IsConnected()) {
            LoginRequests::DisconnectNotice(main);
            // The notice is flushed with SendAll before the socket is closed below.
            main->SendAll();
        }
    }
    ConnectionList::connectionExpected = false;
    gameConnection_ = false;
    // The close comes after connectionExpected and gameConnection_ are cleared.
    if (ConnectionList::mainSocket) ConnectionList::mainSocket->Close();
    OpenLoginWindow();
    windows_.SetTitleText("");
}

// ---- Refusals of the game server ----

void CLoginSession::onLoginRefused(CClientSock&, CPacketReader& p) {
    const uint8_t reason = p.Get8();
    if (p.Failed()) return;
    windows_.CloseStatus();
    windows_.CloseCreation();
    const bool list = windows_.CharacterListExists();
    // Messages belong to the character list when it is open, else to the login window. For reasons
    // 0 and 1 without a list, the message's button returns to login.
    const LoginWindowKind owner = list ? LoginWindowKind::CharacterList : LoginWindowKind::Login;
    switch (reason) {
        case 0:
            if (list) windows_.ShowMessage(owner, "Incorrect password.", {});
            else windows_.ShowMessage(owner, "You entered an incorrect password.  Closing...", [this] { ReturnToLogin(); });
            break;
        case 1:
            if (list) {
                windows_.ShowMessage(owner, "This character does not exist anymore.  You will have to recreate it.", {});
                // The removed row is the one selected in the window. Selection moves to the row
                // before it, or stays at 0: removing slot 3 selects 2, removing slot 0 selects 0.
                int selected = windows_.SelectedSlot();
                if (selected >= 0 && selected < kSlots) {
                    windows_.RemoveCharacter(selected);
                    characters_[size_t(selected)] = {};
                    windows_.SelectSlot(std::max(selected - 1, 0));
                }
            } else {
                // A server cannot end the client: the player goes back to the login window.
                windows_.ShowMessage(owner, "Character does not exist.\n Closing...", [this] { ReturnToLogin(); });
            }
            break;
        case 2: windows_.ShowMessage(owner, "This character already exists.\nPlaying...", {}); break;
        case 5:
            windows_.ShowMessage(owner,
                                 "Another character from this account is currently online in this world.  You must "
                                 "either log in as that character or wait for it to time out.",
                                 {});
            break;
        case 6:
            windows_.ShowMessage(owner,
                                 "An error has occurred in the synchronization between the login servers and this "
                                 "world.  Please close your client and try again.",
                                 {});
            break;
        case 7:
            windows_.ShowMessage(owner,
                                 "You have been idle for too long.  If you do not do anything in the next minute, you "
                                 "will be logged out.",
                                 {});
            break;
        // Reasons 3, 4 and anything above 7 land here.
        default:
            windows_.ShowMessage(owner,
                                 "The client could not attach to the game server. It must have been taken down, please "
                                 "wait a few minutes and try again.",
                                 {});
            break;
    }
}

// ---- Entering the world ----

void CLoginSession::onLoginConfirm(CClientSock& from, CPacketReader& p) {
    const uint32_t serial = p.Get32();
    // Six bytes after the serial are skipped; the coordinates follow as 16-bit values.
    p.Skip(6);
    const uint16_t x = p.Get16();
    const uint16_t y = p.Get16();
    const uint16_t z = p.Get16();
    const uint8_t direction = p.Get8();
    const uint8_t serverByte = p.Get8();
    // Nothing is changed unless the whole fixed part was read.
    if (p.Failed()) return;

    // Any deferred socket is destroyed now that a login is confirmed.
    if (deferred_) ConnectionList::DestroySocket(deferred_);
    deferred_ = nullptr;
    windows_.SetTitleText(CApp::name + " (" + CApp::shardName + ")");
    ConnectionRecord* record = ConnectionList::FindRecord(&from);
    char text[96];
    std::snprintf(text, sizeof text, "Login confirm on %s", record ? record->name.c_str() : CApp::shardName.c_str());
    systemText(text, 55);
    if (record) {
        ShardState& s = record->state;
        s.serial = serial;
        s.x = x;
        s.y = y;
        s.z = z;
        // z32 sign-extends z: 0xFFFB gives -5.
        s.z32 = int16_t(z);
        s.direction = direction;
        s.serverByte = serverByte;
    }
    // Every confirming connection is marked ready, but only the main socket goes on to enter the
    // world.
    from.readyFlag = 1;
    if (&from != ConnectionList::mainSocket) return;  // an additional shard has logged in

    if (placePlayer) {
        // A new reader over the same packet lets placePlayer parse from the start, wherever p now
        // stands.
        CPacketReader again(p.Packet(), p.Length());
        placePlayer(from, again);
    }
    CApp::playerSerial = serial;
    windows_.CloseStatus();
    windows_.CloseCharacterList();
    windows_.CloseCreation();
    systemText("Welcome to Velmar Online!");
    // This is set before the requests; the deferred callback in onLoginComplete checks it.
    inWorld_ = true;

    if (Config::ShowTips) LoginRequests::TipRequest(&from, uint16_t(Config::LastTip));
    if (Config::EnableMessenger) LoginRequests::AccountIdentification(&from, serial);
    ClientRequests::StatusRequest(ClientRequests::kSkills, serial);
    LoginRequests::ClientVersion(&from, clientVersion);
    int width = 640, height = 480;
    // 640 by 480 stays for whatever sscanf cannot parse, so "800" alone gives 800 by 480.
    std::sscanf(Config::GamePlayWindowSize.c_str(), "%dx%d", &width, &height);
    ClientRequests::ScreenSize(uint32_t(width), uint32_t(height));
    char language[3] = {0, 0, 0};
    // At most three characters of languageCode are copied; the rest stay zero.
    for (size_t i = 0; i < 3 && i < languageCode.size(); ++i) language[i] = languageCode[i];
    ClientRequests::Language(language);
}

void CLoginSession::onLoginComplete(CClientSock&, CPacketReader&) {
    // The windows a refusal (0x53) would close go now; a message still waiting for its button
    // keeps the rest of the login until it is answered.
    windows_.CloseStatus();
    windows_.CloseCreation();
    // A return to login meanwhile (the message's own follow-up, say) leaves nothing to complete.
    if (windows_.HoldLoginBack([this] {
            if (inWorld_) completeLogin();
        }))
        return;
    // With no message holding it back, completion runs at once.
    completeLogin();
}

void CLoginSession::completeLogin() {
    CApp::readConfig("zn.cfg", true);
    // Without remember, the main config's password is blanked and NumPassTries set to -1.
    if (!Config::RememberAcctPW) {
        saveConfigDirectiveMain(Directive::RememberAcctPW, "no");
        saveConfigDirectiveMain(Directive::AcctPassword, "");
        saveConfigDirectiveMain(Directive::NumPassTries, "-1");
    }
    if (reloadCharacterState) reloadCharacterState();
    windows_.CloseAll();
    // After the login windows are gone: the restored windows stay.
    if (restoreDesktop) restoreDesktop();
    // Completion is marked only after the windows are closed and the desktop restored.
    loginCompleted_ = true;
    ZNReport::message("CLoginSession::LoginComplete: entered the world as '%s' on '%s'.\n", CApp::name.c_str(),
                      CApp::shardName.c_str());
}

// ---- Small session packets ----

void CLoginSession::onSessionPacket(CClientSock&, CPacketReader& p) {
    CClientSock* main = ConnectionList::mainSocket;
    switch (p.Id()) {
        // 0xBD is answered with the client version; no payload is read.
        case 0xBD: LoginRequests::ClientVersion(main, clientVersion); break;
        case 0xBE: {
            const uint32_t value = p.Get32();
            // For 0xBE, the value read is sent back with the version.
            if (!p.Failed()) LoginRequests::VersionAnswer(main, value, clientVersion);
            break;
        }
        case 0xB9: {
            const uint16_t flags = p.Get16();
            // Bit 0 of the flags shows or hides the chat button.
            if (!p.Failed()) windows_.SetChatButton(flags & 1);
            break;
        }
        case 0xBB:
            // Both 32-bit values are read and discarded.
            p.Get32();
            p.Get32();
            break;
        case 0xA5: {
            const size_t n = p.Remaining();
            const uint8_t* bytes = p.GetPointer(n);
            // A null pointer gives an empty address. The text is cut at the first zero; with none,
            // find returns npos and std::min keeps the whole size.
            std::string address(reinterpret_cast<const char*>(bytes), bytes ? n : 0);
            address.resize(std::min(address.size(), address.find('\0')));
            // Full screen is left before the browser is asked.
            if (leaveFullScreen) leaveFullScreen();
            if (!openWebPage || !openWebPage(address))
                windows_.ShowMessage(LoginWindowKind::None, "Web browser not found!", {});
            break;
        }
        case 0xA6: {
            const uint8_t kind = p.Get8();
            const uint32_t number = p.Get32();
            const uint16_t length = p.Get16();
            // The declared length is clamped to what remains, so an oversized length reads the
            // rest instead of failing.
            std::string text = p.GetText(std::min<size_t>(length, p.Remaining()));
            if (p.Failed()) return;
            std::string shown;
            for (char c : text) {
                // Carriage returns become newlines; other control characters and DEL are dropped.
                if (c == '\r') shown += '\n';
                else if (uint8_t(c) >= 0x20 && c != 0x7F) shown += c;
            }
            // Kind 1 only records the current version and shows no tip. Kind 0 shows the tip and
            // records its number; other kinds only show the tip.
            if (kind == 1) {
                Config::CurrentVer = int(number);
                saveConfigDirective(Directive::CurrentVer, std::to_string(int(number)).c_str());
                break;
            }
            // Beside a restored desktop on a large screen the tip stands low and right, clear of
            // the saved windows.
            int width = 640, height = 480;
            if (screenSize) screenSize(&width, &height);
            // The lower right spot needs a restored desktop and a screen of at least 800 by 600;
            // otherwise the tip goes at 200, 100.
            const bool aside = desktopRestored && desktopRestored() && width >= 800 && height >= 600;
            windows_.ShowTip(shown, aside ? 450 : 200, aside ? 500 : 100);
            if (kind == 0) {
                Config::LastTip = int(number);
                saveConfigDirective(Directive::LastTip, std::to_string(int(number)).c_str());
            }
            break;
        }
        default: break;
    }
}

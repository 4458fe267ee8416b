// The login half of the session: login server choice and connection, account login, the
// shard list and its choice, the login refusals, the relay and the game server login, the
// return to the login window, the socket pass and the reconnection hooks.
#include "net/login/LoginSession.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "core/App.h"
#include "core/Config.h"
#include "core/ZNReport.h"
#include "net/ClientSock.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "net/login/HardwareProfile.h"
#include "net/login/WebAddress.h"
#include "platform/Clock.h"
#include "platform/Services.h"

namespace {

// One list drives both the constructor's registration and the destructor's removal, so the two
// stay in step. Any id here that handle's switch does not name goes to onSessionPacket.
const uint8_t kHandledIds[] = {0x82, 0x8C, 0xA8, 0xA9, 0x81, 0x85, 0x86, 0x53, 0x1B,
                               0x55, 0xBD, 0xBE, 0xB9, 0xBB, 0xA5, 0xA6};

constexpr const char* kCouldNotConnect = "Couldn't connect to Velmar Online.  Please try again in a few moments.";
constexpr const char* kServersDown =
    "The Velmar Online servers are currently down.  Please try again in a few moments.";
constexpr const char* kCouldNotAttach =
    "The client could not attach to the game server. It must have been taken down, please wait a few minutes and "
    "try again.";

}  // namespace

// The session becomes the current one and the connection hooks, and it registers onPacket with
// itself as context for each handled id. A refused id only warns, so construction still completes.
CLoginSession::CLoginSession(LoginWindows& windows) : windows_(windows) {
    current_ = this;
    openWebPage = [](const std::string& address) { return WebAddress::Open(address); };
    ConnectionList::SetHooks(this);
    for (uint8_t id : kHandledIds)
        if (!PacketManager::RegisterHandler(id, &CLoginSession::onPacket, this))
            ZNReport::warning("CLoginSession::CLoginSession: the dispatcher refused id 0x%02X.\n", unsigned(id));
}

// Hooks and current_ are cleared only while they still point at this session, so a newer session
// is left in place.
CLoginSession::~CLoginSession() {
    for (uint8_t id : kHandledIds) PacketManager::UnregisterHandler(id);
    if (&ConnectionList::Hooks() == this) ConnectionList::SetHooks(nullptr);
    if (current_ == this) current_ = nullptr;
}

// The dispatcher stores a plain function and a void pointer; the pointer is cast back to the
// session that registered it.
void CLoginSession::onPacket(void* self, CClientSock& from, CPacketReader& packet) {
    static_cast<CLoginSession*>(self)->handle(from, packet);
}

void CLoginSession::handle(CClientSock& from, CPacketReader& p) {
    switch (p.Id()) {
        case 0xA8: onServerList(from, p); break;
        case 0x82: onLoginDenied(from, p); break;
        case 0x8C: onRelay(from, p); break;
        case 0xA9: onCharacterList(from, p); break;
        case 0x81: onCombinedList(from, p); break;
        case 0x85: onDeleteResult(from, p); break;
        case 0x86: onCharacterUpdate(from, p); break;
        case 0x53: onLoginRefused(from, p); break;
        case 0x1B: onLoginConfirm(from, p); break;
        case 0x55: onLoginComplete(from, p); break;
        default: onSessionPacket(from, p); break;
    }
}

// Tries, in order, the record being serviced, the main socket's record and the first record. The
// result is null only when there are no records.
ConnectionRecord* CLoginSession::currentRecord() {
    if (ConnectionList::servicedRecord) return ConnectionList::servicedRecord;
    if (ConnectionRecord* r = ConnectionList::FindRecord(ConnectionList::mainSocket)) return r;
    return ConnectionList::Records().empty() ? nullptr : ConnectionList::Records().front().get();
}

CClientSock* CLoginSession::recordSocket() {
    ConnectionRecord* r = currentRecord();
    // Falls back to the main socket when there is no record or the record has no socket.
    return r && r->socket ? r->socket : ConnectionList::mainSocket;
}

void CLoginSession::closeSocket(CClientSock* s) {
    // A close the client makes itself is not a lost connection.
    ConnectionList::connectionExpected = false;
    if (s) s->Close();
}

void CLoginSession::systemText(const std::string& text, uint16_t hue) {
    ZNReport::message("CLoginSession::SystemText: %s\n", text.c_str());
    // The text is logged as well as shown in the windows.
    windows_.SystemText(text, hue);
}

// ---- The login window ----

void CLoginSession::OpenLoginWindow() {
    // With remembering off, the main config's stored password is erased and the try count set to
    // -1. The flag also makes Login ignore the checkbox.
    if (!Config::RememberAcctPW) {
        Config::dontRememberPassword = true;
        saveConfigDirectiveMain(Directive::RememberAcctPW, "no");
        saveConfigDirectiveMain(Directive::AcctPassword, "");
        saveConfigDirectiveMain(Directive::NumPassTries, "-1");
    } else {
        Config::dontRememberPassword = false;
    }
    windows_.OpenLogin(Config::AcctID, Config::RememberAcctPW);
}

void CLoginSession::Login(const std::string& account, const std::string& password, bool remember) {
    Config::AcctLastName.clear();
    accountName_ = account;
    accountPassword_ = password;
    // Once dontRememberPassword is set, the checkbox cannot turn remembering on for this login.
    const bool rememberOn = Config::dontRememberPassword ? false : remember;
    Config::RememberAcctPW = rememberOn;
    Config::dontRememberPassword = !rememberOn;
    Config::GlobalQueue = false;
    saveConfigDirective(Directive::GlobalQueue, "off");

    CClientSock* main = ConnectionList::mainSocket;
    // Connects only without a connected main socket. The status window is drawn before the
    // blocking connect so it shows while the connect runs.
    if (!main || !main->IsConnected()) {
        windows_.OpenStatus(LoginWindowKind::Login, "Connecting... ", true);
        windows_.DrawAll();
        bool ok = StartLoginConnection();
        windows_.CloseStatus();
        if (!ok) {
            windows_.ShowMessage(LoginWindowKind::Login, kCouldNotConnect, {});
            return;
        }
    }
    // The account is saved only after the request is sent. A failed connect returned above and
    // leaves the saved account unchanged.
    SendAccountLoginNow();

    Config::AcctID = account;
    saveConfigDirective(Directive::AcctID, account.c_str());
    if (Config::dontRememberPassword) {
        saveConfigDirective(Directive::RememberAcctPW, "no");
        saveConfigDirective(Directive::AcctPassword, "");
        Config::AcctPassword.clear();
    } else if (rememberOn) {
        saveConfigDirective(Directive::RememberAcctPW, "yes");
        saveConfigDirective(Directive::AcctPassword, password.c_str());  // stored protected
        Config::AcctPassword = password;
    } else {
        saveConfigDirective(Directive::RememberAcctPW, "no");
        saveConfigDirective(Directive::AcctPassword, "");
    }
    Config::RememberAcctPW = remember;
}

bool CLoginSession::ChooseServer(bool useBackup, uint32_t& address, uint16_t& port) {
    inWorld_ = false;
    // A new server choice clears the main socket's compressed and plain-send flags.
    if (CClientSock* main = ConnectionList::mainSocket) main->compressedFlag = main->plainSendFlag = 0;
    address = 0;
    port = 0;
    loginServerChosen_ = true;
    // An edited server address overrides both lists. It returns true even when the lookup fails.
    if (Config::EditServer.set) {
        const ServerAddress& e = Config::EditServer;
        if (e.numeric) {
            address = e.address;
            port = e.port;
        } else {
            ResolveAddress(e.host, address, port);
        }
        return true;
    }
    const std::vector<ServerAddress>& list = useBackup ? Config::BackupLoginServer : Config::LoginServer;
    const int index = useBackup ? backupIndex_ : Config::currentLoginServ;
    // An index outside the list gives false. quitting is set only when the list is empty.
    if (index < 0 || size_t(index) >= list.size()) {
        ZNReport::warning("CLoginSession::ChooseServer: no login server is configured.\n");
        quitting = list.empty();
        return false;
    }
    const ServerAddress& e = list[size_t(index)];
    if (e.numeric) {
        address = e.address;
        port = e.port;
    } else if (!ResolveAddress(e.host, address, port)) {
        // A failed lookup leaves address 0: the connect fails like an unreachable server.
        address = 0;
    }
    return true;
}

bool CLoginSession::StartLoginConnection() {
    ConnectionList::connectionExpected = true;
    connectionLostOpen_ = false;
    CClientSock* old = ConnectionList::mainSocket;
    // An already connected main socket is kept, and no new connection is made.
    if (old && old->IsConnected()) return true;

    const size_t count = Config::LoginServer.size();
    std::srand(platform::GetClock().TickCount());
    // The start is a random entry seeded by the tick count. With 3 servers and rand() giving 10,
    // the first try goes to server 1.
    Config::currentLoginServ = count ? int(size_t(std::rand()) % count) : 0;

    CClientSock* s = ConnectionList::CreateSocket();
    bool connected = false;
    // count + 1 attempts rotate through the whole list and then retry the starting server once.
    // With no servers, a single attempt is made.
    for (size_t attempt = 0; attempt < count + 1 && !connected; ++attempt) {
        uint32_t address = 0;
        uint16_t port = 0;
        if (ChooseServer(false, address, port) && address != 0) connected = s->Connect(address, port);
        if (!connected && count) Config::currentLoginServ = int((size_t(Config::currentLoginServ) + 1) % count);
    }
    if (!connected) {
        ConnectionList::DestroySocket(s);
        ConnectionList::connectionExpected = false;
        return false;
    }
    // Only a connected socket gets here. It starts with the three flags at 0 and an unnamed
    // record, and becomes the main socket before the old one is destroyed.
    s->shardFlag = s->readyFlag = s->compressedFlag = 0;
    ConnectionList::AddRecord(std::string(), s);
    ConnectionList::mainSocket = s;
    if (old && old != s) ConnectionList::DestroySocket(old);
    return true;
}

void CLoginSession::SendAccountLoginNow() {
    windows_.CloseStatus();
    windows_.OpenStatus(LoginWindowKind::Login, "Verifying Account... ", true);
    // The key byte is the one saved from the last server list.
    LoginRequests::AccountLogin(ConnectionList::mainSocket, accountName_, accountPassword_,
                                uint8_t(Config::NextLoginKey));
}

void CLoginSession::ShowConnectionLost() {
    // A lost socket reports again on every pass; the window opens once and stays.
    if (connectionLostOpen_) return;
    connectionLostOpen_ = true;
    windows_.CloseStatus();
    ZNReport::message("CLoginSession::ShowConnectionLost: Connection lost\n");
    // Dismissing the message clears the flag, so a later loss shows it again.
    windows_.ShowMessage(LoginWindowKind::None, "Connection lost", [this] { connectionLostOpen_ = false; });
}

// ---- Shard list ----

void CLoginSession::titleForLists() {
    std::string text = accountName_ + " " + Config::AcctLastName;
    // The shard name is added only once a relay has started the game connection.
    if (gameConnection_) text += " (" + CApp::shardName + ")";
    windows_.SetTitleText(text);
}

void CLoginSession::serversDown() {
    windows_.CloseStatus();
    // The message needs an open login window, but the socket is closed either way.
    if (windows_.LoginExists()) windows_.ShowMessage(LoginWindowKind::Login, kServersDown, {});
    closeSocket(ConnectionList::mainSocket);
}

void CLoginSession::showServerList(bool resorted, const std::string& heading) {
    // The row whose server matches LastServerID is preselected.
    windows_.OpenServerList(ServerList::DisplayRows(servers_, resorted),
                            ServerList::PreselectedRow(servers_, Config::LastServerID), heading);
}

void CLoginSession::onServerList(CClientSock& from, CPacketReader& p) {
    const uint8_t key = p.Get8();
    const int count = p.Get16() & 0xFF;  // only the low byte of the count is used
    if (p.Failed()) return;
    // The hardware report goes out with every server list that reads cleanly, before the count is
    // checked.
    HardwareReport::ReportIfChanged(recordSocket());
    titleForLists();
    // The key is kept for the next account login and saved for later runs.
    Config::NextLoginKey = key;
    saveConfigDirective(Directive::NextLoginKey, std::to_string(key).c_str());
    if (count == 0) {
        serversDown();
        return;
    }
    std::vector<ServerEntry> entries;
    // A list that cannot be read returns and leaves the previous servers_ untouched.
    if (!ServerList::ReadEntries(p, count, entries)) return;
    servers_ = std::move(entries);

    ConnectionRecord* record = ConnectionList::FindRecord(&from);
    if (record && from.shardFlag) {
        // An additional shard connection picks its shard by the record's name.
        for (const ServerEntry& e : servers_)
            if (!e.name.empty() && strcasecmp(e.name.c_str(), record->name.c_str()) == 0) {
                LoginRequests::SelectServer(&from, e.index);
                return;
            }
        char text[128];
        // snprintf cuts a long record name so the text fits in 128 bytes.
        std::snprintf(text, sizeof text, "%s is not in the server list!", record->name.c_str());
        systemText(text);
        from.Close();
        return;
    }

    windows_.CloseStatus();
    windows_.CloseCharacterList();
    windows_.SetLoginActive(false);
    // Distances come from a local zone derived from this machine's time zone bias; the list is
    // then shown sorted by them.
    ServerList::ComputeDistances(servers_, ServerList::LocalZoneFromBias(HardwareReport::TimeZoneBias()));
    ServerList::Sort(servers_, ServerList::SortKey::Distance);
    showServerList(false, "");
    if (Config::autoLogIn && windows_.CharacterListExists()) windows_.CharacterListEnter();
}

void CLoginSession::SelectServer(int number) {
    std::string name;
    // An unknown number leaves the shard name empty, but the request is still sent.
    for (const ServerEntry& e : servers_)
        if (e.index == number) {
            name = e.name;
            break;
        }
    CApp::shardName = name;
    Config::LastServerID = number;
    saveConfigDirective(Directive::LastServerID, std::to_string(number).c_str());
    selectedServer_ = number;
    // The first record takes the shard's name, which onRelay later uses in its messages.
    if (!ConnectionList::Records().empty()) ConnectionList::Records().front()->name = name;
    LoginRequests::SelectServer(ConnectionList::mainSocket, uint16_t(number));
    windows_.CloseServerList();
}

void CLoginSession::SortServers(ServerList::SortKey key) {
    // Other sort keys apply at once. A ping sort only starts a measurement, which SocketPass steps
    // and finishes through finishPing.
    if (key != ServerList::SortKey::Ping) {
        ServerList::Sort(servers_, key);
        showServerList(true, "");
        return;
    }
    std::vector<uint32_t> addresses;
    for (const ServerEntry& e : servers_) addresses.push_back(e.address);
    std::vector<std::string> messages;
    windows_.SetWaitCursor(true);
    ServerPing::StartResult r = ping_.Start(addresses, messages);
    for (const std::string& m : messages) windows_.ShowMessage(LoginWindowKind::ServerList, m, {});
    // A socket failure ends without results. A bind failure finishes at once with whatever totals
    // exist.
    if (r == ServerPing::StartResult::SocketFailed) {
        windows_.SetWaitCursor(false);
        windows_.ShowMessage(LoginWindowKind::ServerList, "Socket Creation Failed", {});
        return;
    }
    if (r == ServerPing::StartResult::BindFailed) {
        windows_.ShowMessage(LoginWindowKind::ServerList, "Bind Failed", {});
        finishPing();
    }
}

void CLoginSession::finishPing() {
    windows_.SetWaitCursor(false);
    std::vector<uint32_t> totals = ping_.Totals();
    for (size_t i = 0; i < servers_.size(); ++i)
        servers_[i].pingTotal = i < totals.size() ? totals[i] : ServerPing::kRounds * ServerPing::kNoReplyMs;
    ServerList::Sort(servers_, ServerList::SortKey::Ping);
    showServerList(true, "");
}

// ---- Refusals and relay ----

void CLoginSession::onLoginDenied(CClientSock&, CPacketReader& p) {
    const uint8_t reason = p.Get8();
    if (p.Failed()) return;
    windows_.CloseStatus();
    auto activate = [this] { windows_.SetLoginActive(true); };
    auto back = [this] { ReturnToLogin(); };
    // Reasons 0 and any unknown value go back to the login window with every socket dropped; 1 to
    // 3 only reactivate it. 254 reactivates it without a message.
    switch (reason) {
        case 0:
            windows_.ShowMessage(LoginWindowKind::Login,
                                 "Either the Account Name or Password you provided were incorrect.  If this is a new "
                                 "account your account may not be active yet.  Please try again shortly.",
                                 back);
            break;
        case 1: windows_.ShowMessage(LoginWindowKind::Login, "Someone is already using this account.", activate); break;
        case 2:
            windows_.ShowMessage(LoginWindowKind::Login,
                                 "Your account has been blocked.  To reactivate it, please visit "
                                 "https://accounts.velmaronline.example/reactivate",
                                 activate);
            break;
        case 3:
            windows_.ShowMessage(LoginWindowKind::Login,
                                 "Your account credentials are invalid. Check your user ID and password and try again.",
                                 activate);
            break;
        case 254: windows_.SetLoginActive(true); break;
        default:
            windows_.ShowMessage(LoginWindowKind::Login,
                                 "There is some problem communicating with Kelvast. Please restart Velmar Online and "
                                 "try again.",
                                 back);
            break;
    }
}

void CLoginSession::onRelay(CClientSock& from, CPacketReader& p) {
    // Read in the order address, port, key. A short packet returns before any state changes.
    const uint32_t address = p.Get32();
    const uint16_t port = p.Get16();
    const uint32_t key = p.Get32();
    if (p.Failed()) return;
    sessionKey_ = key;
    CClientSock::SetSessionSeed(key);  // the seed of the game connection
    ConnectionRecord* record = ConnectionList::FindRecord(&from);
    const std::string recordName = record ? record->name : CApp::shardName;

    // Address 0 means the shard is full. The socket is closed, and only the main connection shows
    // the login message.
    if (address == 0) {
        char text[64];
        std::snprintf(text, sizeof text, "%s is full.", recordName.c_str());
        systemText(text);
        const bool main = &from == ConnectionList::mainSocket;
        closeSocket(&from);
        // Before the world there is no text area to read it in: the login window takes
        // the player back.
        if (main) windows_.ShowMessage(LoginWindowKind::Login, text, [this] { ReturnToLogin(); });
        return;
    }

    if (record && from.shardFlag) {
        // An additional shard connection moves to its game server without any window.
        from.Close();
        if (deferred_) ConnectionList::DestroySocket(deferred_);
        deferred_ = &from;
        CClientSock* s = ConnectionList::CreateSocket();
        record->socket = s;
        s->Connect(address, port);
        s->plainSendFlag = s->shardFlag = s->compressedFlag = 1;
        LoginRequests::GameServerLogin(s, key, accountName_, accountPassword_);
        char text[64];
        std::snprintf(text, sizeof text, "Logging into %s.", recordName.c_str());
        systemText(text);
        return;
    }

    windows_.SetTitleText("Connecting...");
    CClientSock* main = ConnectionList::mainSocket;
    if (!main) return;
    // When the relay address equals the main socket's local address, that socket is reused.
    // Otherwise a new socket tries up to kRelayAttempts connects.
    if (address != main->localAddress) {
        CClientSock* s = ConnectionList::CreateSocket();
        bool connected = false;
        for (int attempt = 0; attempt < kRelayAttempts && !connected; ++attempt) {
            ZNReport::message("CLoginSession::Relay: connecting to the game server, attempt %d.\n", attempt + 1);
            connected = s->Connect(address, port);
        }
        // On failure the main socket is replaced by a fresh, unconnected one and the game
        // connection flag is cleared, so the next login starts over.
        if (!connected) {
            windows_.CloseStatus();
            windows_.ShowMessage(LoginWindowKind::Login, kCouldNotAttach, [this] { windows_.SetLoginActive(true); });
            ConnectionList::connectionExpected = false;
            gameConnection_ = false;
            ConnectionList::DestroySocket(main);
            ConnectionList::mainSocket = ConnectionList::CreateSocket();
            ConnectionList::DestroySocket(s);
            return;
        }
        // The old main socket is closed and deferred like a shard socket above. The new socket
        // takes over the record, or gets one under the record name.
        main->Close();
        if (deferred_) ConnectionList::DestroySocket(deferred_);
        deferred_ = main;
        if (record) record->socket = s;
        else ConnectionList::AddRecord(recordName, s);
        ConnectionList::mainSocket = s;
        s->plainSendFlag = s->compressedFlag = 1;
        main = s;
    }
    main->plainSendFlag = 1;
    LoginRequests::GameServerLogin(main, key, accountName_, accountPassword_);
    gameConnection_ = true;
    main->compressedFlag = 1;
}

// ---- Return to login ----

void CLoginSession::ReturnToLogin() {
    std::vector<CClientSock*> sockets;
    // The sockets are collected first, so they are not destroyed while Records() is being
    // iterated.
    for (const auto& r : ConnectionList::Records()) sockets.push_back(r->socket);
    for (CClientSock* s : sockets) {
        // A connected socket first gets the disconnect notice, flushed with SendAll.
        if (s->IsConnected()) {
            LoginRequests::DisconnectNotice(s);
            s->SendAll();
        }
        ConnectionList::DestroySocket(s);
    }
    if (ConnectionList::mainSocket) ConnectionList::DestroySocket(ConnectionList::mainSocket);
    if (deferred_) ConnectionList::DestroySocket(deferred_);
    deferred_ = nullptr;
    ConnectionList::connectionExpected = false;
    gameConnection_ = false;
    inWorld_ = false;
    loginCompleted_ = false;
    CApp::playerSerial = 0;
    // resetWorld and resetDisplay are optional hooks, called only when set.
    if (resetWorld) resetWorld();
    // A fresh, unconnected main socket is ready for the next login.
    ConnectionList::mainSocket = ConnectionList::CreateSocket();

    windows_.CloseAll();
    windows_.SetTitleText("");
    CApp::shardName.clear();
    CApp::name.clear();
    if (resetDisplay) resetDisplay();
    OpenLoginWindow();
}

// ---- Main loop ----

bool CLoginSession::SocketPass() {
    // One pass polls every connection and steps a running ping, reporting its messages and
    // finishing it when done.
    ConnectionList::PollAll();
    if (ping_.Running()) {
        std::vector<std::string> messages;
        bool done = ping_.Step(messages);
        for (const std::string& m : messages) windows_.ShowMessage(LoginWindowKind::ServerList, m, {});
        if (done) finishPing();
    }
    // True when any record's socket or the main socket is connected.
    for (const auto& r : ConnectionList::Records())
        if (r->socket && r->socket->IsConnected()) return true;
    return ConnectionList::mainSocket && ConnectionList::mainSocket->IsConnected();
}

// Returns as soon as a connected record socket is readable, or after ms, checking once per
// millisecond. The unsigned difference survives tick wraparound: a start of 0xFFFFFFF0 and a
// current tick of 0x10 give 32.
void CLoginSession::SocketWait(uint32_t ms) {
    auto& clock = platform::GetClock();
    const uint32_t start = clock.TickCount();
    for (;;) {
        for (const auto& r : ConnectionList::Records())
            if (r->socket && r->socket->IsConnected() && platform::SocketPoll(r->socket->Handle(), false).readable)
                return;
        if (clock.TickCount() - start >= ms) return;
        clock.Sleep(1);
    }
}

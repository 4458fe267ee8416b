// The session protocol from the login window to the world: the account login on a login
// server and the choice of that server, the hardware report, the shard list and the
// choice of a shard, the login refusals, the relay to the game server and its login, the
// character list with play, create and delete, the game server's refusals, the login
// confirmation and completion, the small session packets, the cancel and the return to
// the login window, and the reconnection of the login stage.
//
// One session exists per process (Current()); it registers its packet handlers and the
// network layer's session hooks while it lives, and talks to its windows only through
// LoginWindows.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/ClientSock.h"  // ConnectionList.h needs the complete socket type
#include "net/ConnectionList.h"
#include "net/login/LoginRequests.h"
#include "net/login/LoginWindows.h"
#include "net/login/ServerList.h"
#include "net/login/ServerPing.h"

class CClientSock;
class CPacketReader;

class CLoginSession : public NetSessionHooks {
public:
    static constexpr int kSlots = 5;
    static constexpr size_t kNameField = 29;  // characters kept of a 30-byte name or password
    static constexpr int kRelayAttempts = 3;

    explicit CLoginSession(LoginWindows& windows);
    ~CLoginSession() override;
    CLoginSession(const CLoginSession&) = delete;
    CLoginSession& operator=(const CLoginSession&) = delete;

    static CLoginSession* Current() { return current_; }

    // Texts the session sends: the client version (0xBD, 0xBE) and the user language code
    // (0xBF sub-command 11); set by the application from its version and language.
    std::string clientVersion = "1.0.0";
    std::string languageCode = "enu";
    // The world's handling of the login confirmation (places the player); may be empty.
    std::function<void(CClientSock&, CPacketReader&)> placePlayer;
    // Leaves full screen before a web page opens; may be empty.
    std::function<void()> leaveFullScreen;
    // Releases the world and resets the player after a return to login; may be empty.
    std::function<void()> resetWorld;
    // Return to login: the window back at (0, 0) with a 640 x 480 client area unless it is full
    // screen, and a cleared frame; may be empty.
    std::function<void()> resetDisplay;
    // Reloads the per-character state after the login completes (macros, desktop).
    std::function<void()> reloadCharacterState;
    // Rebuilds the saved desktop once the login windows have closed; may be empty.
    std::function<void()> restoreDesktop;
    // Whether the login's desktop restore placed saved windows; may be empty (none was).
    std::function<bool()> desktopRestored;
    // The screen size in pixels, for placing the tip window; may be empty (640 x 480).
    std::function<void(int*, int*)> screenSize;
    // Lets the player resize the main window from now on (after the play request); may be
    // empty.
    std::function<void()> allowWindowResize;
    // Opens a web page; WebAddress::Open unless a test replaces it.
    std::function<bool(const std::string&)> openWebPage;

    // ---- Operations of the windows ----

    // Opens the login window (start-up, return to login, cancel of the character list).
    void OpenLoginWindow();
    // The OK button (or Enter) of the login window.
    void Login(const std::string& account, const std::string& password, bool remember);
    // A choice in the server list window, by the number shown.
    void SelectServer(int number);
    // The "Sort by:" buttons; Ping starts the ping and re-sorts when it ends.
    void SortServers(ServerList::SortKey key);
    // The Play button (or Enter) of the character list window.
    void PlayCharacter(int slot);
    // The New button of the character list window.
    void NewCharacter();
    // The Done of the last creation window; the choices are checked first.
    void CreateCharacter(const CharacterChoices& choices);
    // The Delete button of the character list window (asks for confirmation).
    void DeleteCharacter(int slot);
    // The Cancel button of the character list window.
    void CancelCharacterList();
    // Return to login: the refusals that end the session, and the log-out of the paperdoll.
    void ReturnToLogin();

    // ---- Main loop ----

    // The socket pass: every connection, then the ping; true while any connection is open.
    bool SocketPass();
    // Waits up to ms for input on the open connections.
    void SocketWait(uint32_t ms);

    // ---- Session state ----

    bool InWorld() const { return inWorld_; }
    bool GameConnection() const { return gameConnection_; }
    uint32_t SessionKey() const { return sessionKey_; }
    const std::vector<ServerEntry>& Servers() const { return servers_; }
    struct Slot {
        std::string name;
        std::string password;  // in memory only; never shown or logged
    };
    const std::array<Slot, kSlots>& Characters() const { return characters_; }
    const std::vector<CityChoice>& Cities() const { return cities_; }
    int SlotCount() const { return slotCount_; }
    bool LoginCompleted() const { return loginCompleted_; }
    // The ping of the "Sort by:" button; tests move its ports.
    ServerPing& Ping() { return ping_; }

    // Chooses the login server (primary or backup list); false when there is none (the
    // quitting flag is then set).
    bool ChooseServer(bool useBackup, uint32_t& address, uint16_t& port);
    // Starts the login connection: random first entry, count + 1 attempts.
    bool StartLoginConnection();
    // Sends the account login with the session's account.
    void SendAccountLoginNow();

    bool quitting = false;

    // ---- NetSessionHooks ----
    bool IsQuitting() override { return quitting; }
    bool IsInWorld() override { return inWorld_; }
    void ShowConnectionLost() override;
    bool ChooseServer(uint32_t& address, uint16_t& port) override { return ChooseServer(false, address, port); }
    void SendAccountLogin() override { SendAccountLoginNow(); }
    bool LoginServerChosen() override { return loginServerChosen_; }

private:
    bool connectionLostOpen_ = false;  // the "Connection lost" window is up and unanswered

    // Handlers (Handle.cpp of each half).
    static void onPacket(void* self, CClientSock& from, CPacketReader& packet);
    void handle(CClientSock& from, CPacketReader& packet);
    void onServerList(CClientSock& from, CPacketReader& p);      // 0xA8
    void onLoginDenied(CClientSock& from, CPacketReader& p);     // 0x82
    void onRelay(CClientSock& from, CPacketReader& p);           // 0x8C
    void onCharacterList(CClientSock& from, CPacketReader& p);   // 0xA9
    void onCombinedList(CClientSock& from, CPacketReader& p);    // 0x81
    void onDeleteResult(CClientSock& from, CPacketReader& p);    // 0x85
    void onCharacterUpdate(CClientSock& from, CPacketReader& p); // 0x86
    void onLoginRefused(CClientSock& from, CPacketReader& p);    // 0x53
    void onLoginConfirm(CClientSock& from, CPacketReader& p);    // 0x1B
    void onLoginComplete(CClientSock& from, CPacketReader& p);   // 0x55
    void onSessionPacket(CClientSock& from, CPacketReader& p);   // 0xBD 0xBE 0xB9 0xBB 0xA5 0xA6

    void titleForLists();
    void showServerList(bool resorted, const std::string& heading);
    void serversDown();
    void readSlots(CPacketReader& p, bool addToWindow);
    void readCities(CPacketReader& p, int count);
    void openCharacterListOrCreation();
    void playNow(int slot);
    void completeLogin();
    void finishPing();
    ConnectionRecord* currentRecord();
    CClientSock* recordSocket();
    void closeSocket(CClientSock* s);
    void systemText(const std::string& text, uint16_t hue = 0);

    LoginWindows& windows_;
    static inline CLoginSession* current_ = nullptr;

    std::string accountName_;
    std::string accountPassword_;
    uint32_t sessionKey_ = 0;
    int backupIndex_ = 0;
    bool inWorld_ = false;
    bool gameConnection_ = false;
    bool loginServerChosen_ = false;
    bool loginCompleted_ = false;
    CClientSock* deferred_ = nullptr;

    std::vector<ServerEntry> servers_;
    int selectedServer_ = 0;
    ServerPing ping_;

    std::array<Slot, kSlots> characters_;
    int slotCount_ = 0;
    std::vector<CityChoice> cities_;
    int currentSlot_ = 0;
};

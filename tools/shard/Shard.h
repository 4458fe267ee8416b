// The shard: a login server and a game server in one single-threaded process that polls
// its listeners and connections and hands every request to the handler of its id.
#pragma once

#include "Connection.h"
#include "Listener.h"
#include "PacketReader.h"
#include "RelayKeys.h"
#include "Scenario.h"

#include <array>
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace shard {

class AccountStore;
class ShardClock;
class ShardLog;
struct Account;
struct Character;

struct ShardSettings {
    uint32_t bindAddress = 0x7F000001;  // 127.0.0.1
    // The game listener's own address (0: the bind address). A game server on another
    // loopback address (127.0.0.2) makes a client on 127.0.0.1 open a new connection.
    uint32_t gameBindAddress = 0;
    uint16_t loginPort = 2593;          // 0 picks a free port
    uint16_t gamePort = 2594;
    // Address and port the relay (0x8C) names; 0 means the game listener's address
    // (127.0.0.1 when bound to all addresses) and the game port actually bound. A test names the client's
    // own address to get the own-address case, or a closed port to get a refused relay.
    uint32_t relayAddress = 0;
    uint16_t relayPort = 0;
    uint64_t idleLimitMs = 180000;   // a silent client is dropped after this
    uint64_t keyLifetimeMs = 30000;  // a relay key is good for this long
    uint64_t lingerMs = 0;           // a character stays in the world this long after its client leaves
    uint64_t closeGraceMs = 5000;    // time to write the last answer before a close
    uint64_t worldTickMs = 1000;     // one step of the scenario (walks, regeneration, events)
};

class Shard {
public:
    Shard(const ShardSettings& settings, AccountStore& accounts, ShardLog& log, ShardClock& clock);
    ~Shard();

    bool Start(std::string& error);
    // Replaces the built-in scenario (world.txt) for the characters that enter from now on.
    void SetScenario(Scenario scenario) { scenario_ = std::move(scenario); }
    const Scenario& World() const { return scenario_; }
    uint16_t LoginPort() const { return login_.Port(); }
    uint16_t GamePort() const { return game_.Port(); }

    // One pass: wait up to timeoutMs for activity, accept, read, dispatch, write, and
    // run the timers (idle clients, lingering characters, old keys).
    void PollOnce(int timeoutMs);
    size_t ConnectionCount() const { return connections_.size(); }
    // Whether a character of this account is in the world (connected or lingering).
    bool IsCharacterOnline(const std::string& account, int slot) const;

private:
    using Handler = bool (Shard::*)(Connection&, PacketReader&);
    struct Route {
        Handler handler = nullptr;
        uint32_t stages = 0;  // bit per Stage in which the request is accepted
    };
    struct Lingering {
        std::string account;
        int slot;
        uint64_t untilMs;
    };

    void AddRoute(uint8_t id, Handler handler, std::initializer_list<Stage> stages);
    void RegisterLoginHandlers();
    void RegisterCharacterHandlers();
    void RegisterWorldHandlers();
    void RegisterWalkHandlers();
    void RegisterItemHandlers();
    void RegisterSpeechHandlers();
    void RegisterDialogHandlers();
    void RegisterInterfaceHandlers();

    void AcceptFrom(Listener& listener, ConnectionKind kind);
    void ProcessInput(Connection& c);
    void Dispatch(Connection& c, const uint8_t* data, size_t length);
    void RunTimers();
    // Logs why and closes at once (the client broke the protocol or went away).
    void Drop(Connection& c, const char* why);
    // Logs, and marks the connection to close once its last answer is written.
    bool Refuse(Connection& c, const char* why);
    // Takes a connection out of its account's session (a character in the world may linger).
    void LeaveSession(Connection& c);
    uint64_t Now();

    bool AccountInUse(const std::string& account, const Connection* except, bool countLoginStages) const;
    int OnlineSlot(const std::string& account) const;
    uint32_t RelayAddress() const;
    uint32_t GameBindAddress() const;

    // Login server (LoginFlow.cpp).
    bool OnAccountLogin(Connection& c, PacketReader& r);
    bool OnSelectServer(Connection& c, PacketReader& r);
    bool OnSystemInfo(Connection& c, PacketReader& r);
    bool OnGameLogin(Connection& c, PacketReader& r);
    bool OnDisconnectNotice(Connection& c, PacketReader& r);
    bool OnPing(Connection& c, PacketReader& r);

    // Characters (CharacterFlow.cpp).
    bool OnPlayCharacter(Connection& c, PacketReader& r);
    bool OnCreateCharacter(Connection& c, PacketReader& r);
    bool OnDeleteCharacter(Connection& c, PacketReader& r);
    bool SaveAccounts();

    // Entering and being in the world (WorldEntry.cpp).
    void EnterWorld(Connection& c, Account& account, int slot);
    bool OnClientVersion(Connection& c, PacketReader& r);
    bool OnVersionAnswer(Connection& c, PacketReader& r);
    bool OnGeneralInfo(Connection& c, PacketReader& r);
    bool OnTipRequest(Connection& c, PacketReader& r);
    bool OnNoted(Connection& c, PacketReader& r);
    bool OnWarMode(Connection& c, PacketReader& r);
    bool OnRename(Connection& c, PacketReader& r);
    bool OnStatusRequest(Connection& c, PacketReader& r);
    // The scenario around the player: everything there at the entry, then one tick.
    void SendWorld(Connection& c, const Character& ch);
    void WorldTick(Connection& c);
    void RunWorldTicks();
    // Milliseconds until the next scenario tick of any connection (-1: none is due).
    int MsToNextWorldTick();
    const Character* PlayedCharacter(const Connection& c);

    // Walking (WalkFlow.cpp).
    void StartWalk(Connection& c, const Character& ch);
    bool OnWalkRequest(Connection& c, PacketReader& r);
    bool OnWalkResync(Connection& c, PacketReader& r);
    // Queues an answer to a walk request, held back when the scenario delays them.
    void SendWalkAnswer(Connection& c, const Bytes& packet);
    // Held-back answers and the scenario's timed events that are due.
    void RunTimedEvents();
    // Milliseconds until the next of them (-1: none is waiting).
    int MsToNextTimedEvent();

    // Mouse actions on objects (ItemFlow.cpp).
    bool OnPickUp(Connection& c, PacketReader& r);
    bool OnDrop(Connection& c, PacketReader& r);
    bool OnEquip(Connection& c, PacketReader& r);
    bool OnLook(Connection& c, PacketReader& r);
    bool OnUse(Connection& c, PacketReader& r);
    bool OnHelpRequest(Connection& c, PacketReader& r);
    bool OnAttack(Connection& c, PacketReader& r);
    bool OnTargetResponse(Connection& c, PacketReader& r);
    bool OnSecureTrade(Connection& c, PacketReader& r);
    // A scenario mobile offers a trade: two empty bags put in the player and in the mobile,
    // a few coins in the mobile's, then the offer.
    void OfferTrade(Connection& c, uint32_t mobile);
    // Sends a drop's or an equip's outcome: the refusal, or the item at its new place.
    void FinishItemMove(Connection& c, const ItemMove& move);
    // The name of the player, a scenario mobile or an item, and the graphic it is shown with.
    bool Describe(Connection& c, uint32_t serial, std::string& text, uint16_t& graphic);

    // Speech, text commands and prompt replies (SpeechFlow.cpp).
    bool OnSpeech(Connection& c, PacketReader& r);
    bool OnTextCommand(Connection& c, PacketReader& r);
    bool OnPromptReply(Connection& c, PacketReader& r);
    bool OnUnicodePromptReply(Connection& c, PacketReader& r);
    // Answers of the small windows: text entry, books, hue picker, profiles (DialogFlow.cpp).
    bool OnTextEntryReply(Connection& c, PacketReader& r);
    bool OnProfile(Connection& c, PacketReader& r);
    bool OnBookPages(Connection& c, PacketReader& r);
    bool OnBookHeader(Connection& c, PacketReader& r);
    bool OnHueChosen(Connection& c, PacketReader& r);
    // Answers to the world's windows, decoded into the log (InterfaceFlow.cpp).
    bool OnSkillLock(Connection& c, PacketReader& r);
    bool OnHelpButton(Connection& c, PacketReader& r);
    bool OnMenuChoice(Connection& c, PacketReader& r);
    bool OnBuy(Connection& c, PacketReader& r);
    bool OnSell(Connection& c, PacketReader& r);
    bool OnMapPin(Connection& c, PacketReader& r);
    // A scenario `say` or `prompt` line that is due.
    void SendScenarioMessage(Connection& c, const ScenarioMessage& m);
    // Server dialogs: the client's reply (DialogFlow.cpp).
    bool OnDialogReply(Connection& c, PacketReader& r);

    ShardSettings settings_;
    AccountStore& accounts_;
    ShardLog& log_;
    ShardClock& clock_;
    Listener login_, game_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::array<Route, 256> routes_{};
    RelayKeys keys_;
    std::vector<Lingering> lingering_;
    uint32_t nextConnectionId_ = 1;
    Scenario scenario_;
    std::map<uint32_t, std::string> profiles_;  // profile texts (UTF-8) sent back by clients
};

}  // namespace shard

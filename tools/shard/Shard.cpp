// The poll loop, the connection list, framing of requests and dispatch by id.
#include "Shard.h"

#include "Accounts.h"
#include "PacketTable.h"
#include "ShardClock.h"
#include "ShardLog.h"

#include <poll.h>

#include <algorithm>

namespace shard {

// Handlers are registered into routes_ before the scenario is parsed. A built-in scenario that
// fails to parse is only logged, so the shard is still built and runs.
Shard::Shard(const ShardSettings& settings, AccountStore& accounts, ShardLog& log, ShardClock& clock)
    : settings_(settings), accounts_(accounts), log_(log), clock_(clock), keys_(settings.keyLifetimeMs) {
    RegisterLoginHandlers();
    RegisterCharacterHandlers();
    RegisterWorldHandlers();
    RegisterWalkHandlers();
    RegisterItemHandlers();
    RegisterSpeechHandlers();
    RegisterDialogHandlers();
    RegisterInterfaceHandlers();
    std::string error;
    if (!ParseScenario(DefaultScenarioText(), scenario_, error))
        log_.Line("Shard::Shard: the built-in world is refused (%s); the world is empty", error.c_str());
}

Shard::~Shard() = default;

// Stages are ORed into a bitmask, one bit per Stage value. A second call for the same id replaces
// the handler but keeps the stages already set. Every Stage must have a value below 32 to fit the
// mask.
void Shard::AddRoute(uint8_t id, Handler handler, std::initializer_list<Stage> stages) {
    routes_[id].handler = handler;
    for (Stage s : stages) routes_[id].stages |= 1u << static_cast<int>(s);
}

// The game listener is opened only if the login listener opened. The logged relay port falls back
// to the port the game listener actually bound, which matters when gamePort is 0 and a free port
// is picked.
bool Shard::Start(std::string& error) {
    if (!login_.Open(settings_.bindAddress, settings_.loginPort, error)) return false;
    if (!game_.Open(GameBindAddress(), settings_.gamePort, error)) return false;
    log_.Line("Shard::Start: login server on %s:%u, game server on %s:%u, relay to %s:%u",
              FormatAddress(settings_.bindAddress).c_str(), login_.Port(),
              FormatAddress(GameBindAddress()).c_str(), game_.Port(), FormatAddress(RelayAddress()).c_str(),
              settings_.relayPort ? settings_.relayPort : game_.Port());
    return true;
}

uint64_t Shard::Now() { return clock_.NowMs(); }

uint32_t Shard::GameBindAddress() const {
    return settings_.gameBindAddress ? settings_.gameBindAddress : settings_.bindAddress;
}

// An explicit relay address wins. Otherwise the game listener's address is used, and when that is
// 0 (all addresses) the relay names 127.0.0.1.
uint32_t Shard::RelayAddress() const {
    if (settings_.relayAddress) return settings_.relayAddress;
    return GameBindAddress() ? GameBindAddress() : 0x7F000001;
}

void Shard::PollOnce(int timeoutMs) {
    std::vector<pollfd> fds;
    // The fds layout is fixed: index 0 is the login listener, 1 is the game listener, and i + 2 is
    // connections_[i]. A closing connection asks only for POLLOUT, so it is polled just to drain
    // its queue.
    fds.push_back({login_.Fd(), POLLIN, 0});
    fds.push_back({game_.Fd(), POLLIN, 0});
    for (const auto& c : connections_) {
        short events = c->Closing() ? 0 : POLLIN;
        if (c->HasOutput()) events |= POLLOUT;
        fds.push_back({c->Fd(), events, 0});
    }
    // The wait is cut short so that a due world tick or timed event runs on time. A value of -1
    // from either means nothing is due, and the timeout is left as it is.
    int untilTick = MsToNextWorldTick();
    if (untilTick >= 0 && untilTick < timeoutMs) timeoutMs = untilTick;
    int untilEvent = MsToNextTimedEvent();
    if (untilEvent >= 0 && untilEvent < timeoutMs) timeoutMs = untilEvent;
    int ready = poll(fds.data(), fds.size(), timeoutMs);
    if (ready > 0) {
        if (fds[0].revents & POLLIN) AcceptFrom(login_, ConnectionKind::Login);
        if (fds[1].revents & POLLIN) AcceptFrom(game_, ConnectionKind::Game);
        // Connections accepted in this pass have no poll entry yet; they are read next pass.
        size_t polled = fds.size() - 2;
        // The index stays in step with fds because a pass only appends connections (AcceptFrom)
        // and removes them only in the sweep at its end.
        for (size_t i = 0; i < polled && i < connections_.size(); ++i) {
            Connection& c = *connections_[i];
            short revents = fds[i + 2].revents;
            // A connection closed earlier in this pass, for example by a handler's Drop, is not
            // read again.
            if (c.Fd() < 0 || c.Closing()) continue;
            if (revents & (POLLIN | POLLHUP | POLLERR)) {
                std::string reason;
                // Bytes read before the peer closed are still framed and dispatched before the
                // connection is dropped.
                bool open = c.Receive(reason);
                if (!c.Input().empty()) {
                    // Only arriving bytes refresh lastHeardMs; RunTimers drops a connection once
                    // it has been silent for idleLimitMs.
                    c.lastHeardMs = Now();
                    ProcessInput(c);
                }
                // A handler may already have closed the connection; it is not dropped a second
                // time.
                if (!open && !c.Closing()) Drop(c, reason.c_str());
            }
        }
    }
    // World ticks and timed events run after input and before the flush, so their packets leave in
    // the same pass.
    RunWorldTicks();
    RunTimedEvents();
    // Everything the handlers and the world ticks queued in this pass goes out now, in one
    // write per connection where the socket takes it.
    for (const auto& c : connections_) {
        if (c->HasOutput() && !c->Flush()) Drop(*c, "send failed");
    }
    // The sweep follows this call. A connection closed by Refuse stays until its queue is written,
    // or until RunTimers discards the queue after closeGraceMs.
    RunTimers();
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                      [](const std::unique_ptr<Connection>& c) {
                                          return c->Closing() && !c->HasOutput();
                                      }),
                       connections_.end());
}

void Shard::AcceptFrom(Listener& listener, ConnectionKind kind) {
    uint32_t peer = 0;
    // Accepting repeats until Accept returns a negative value, so every pending connection is
    // taken in one pass. Ids start at 1 and only grow.
    for (int fd; (fd = listener.Accept(peer)) >= 0;) {
        auto c = std::make_unique<Connection>(fd, nextConnectionId_++, kind, peer, Now());
        log_.Line("conn %u: %s connection from %s", c->Id(), kind == ConnectionKind::Login ? "login" : "game",
                  FormatAddress(peer).c_str());
        connections_.push_back(std::move(c));
    }
}

void Shard::ProcessInput(Connection& c) {
    Bytes& in = c.Input();
    size_t used = 0;
    // The first 4 bytes are a big-endian seed, so 7F 00 00 01 gives 0x7F000001. With fewer than 4
    // bytes the method waits for more. The next stage depends on which listener accepted the
    // connection.
    if (c.stage == Stage::AwaitSeed) {
        if (in.size() < 4) return;
        c.seed = static_cast<uint32_t>(in[0]) << 24 | static_cast<uint32_t>(in[1]) << 16 |
                 static_cast<uint32_t>(in[2]) << 8 | in[3];
        used = 4;
        c.stage = c.Kind() == ConnectionKind::Login ? Stage::AwaitAccountLogin : Stage::AwaitGameLogin;
        log_.Line("conn %u: seed 0x%08X", c.Id(), c.seed);
    }
    // Once a handler closes the connection, no further request in the buffer is dispatched.
    while (!c.Closing()) {
        FrameResult f = FrameRequest(in.data() + used, in.size() - used);
        if (f.status == FrameStatus::Incomplete) break;
        if (f.status == FrameStatus::Malformed) {
            log_.Line("conn %u: malformed request starting 0x%02X: %s", c.Id(), in[used], f.reason);
            Drop(c, "malformed request");
            break;
        }
        log_.Packet(c.Id(), true, in.data() + used, f.length);
        Dispatch(c, in.data() + used, f.length);
        used += f.length;
    }
    // Consumed requests are cut from the front, and a partial request stays for the next Receive.
    // A closing connection's leftover input is thrown away.
    if (c.Closing())
        in.clear();
    else
        in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(used));
}

void Shard::Dispatch(Connection& c, const uint8_t* data, size_t length) {
    uint8_t id = data[0];
    // routes_ has 256 entries, so any id byte is a valid index. An unregistered id is only logged,
    // while a registered id at the wrong stage drops the connection.
    const Route& route = routes_[id];
    if (!route.handler) {
        log_.Line("conn %u: request 0x%02X is not handled yet, ignored", c.Id(), id);
        return;
    }
    if (!(route.stages & 1u << static_cast<int>(c.stage))) {
        log_.Line("conn %u: request 0x%02X is out of place at stage '%s'", c.Id(), id, StageName(c.stage));
        Drop(c, "request out of place");
        return;
    }
    // Handlers read fields from the body on: offsets past the id (and length word).
    PacketReader reader(data, length);
    // Variable-length requests carry a 2-byte length after the id, so their body starts at offset
    // 3 instead of 1.
    reader.Seek(PacketLength(id) == kVariableLength ? 3 : 1);
    // A handler that returns false marks a bad request. A handler that has already closed the
    // connection (Refuse returns true) is not dropped again.
    if (!(this->*route.handler)(c, reader) && !c.Closing()) {
        Drop(c, "bad request");
        return;
    }
    if (c.stage != Stage::InWorld || c.Closing()) return;
    // Every scenario reply whose id matches is sent, in scenario order, after whatever the handler
    // queued itself.
    for (const ScenarioReply& r : scenario_.replies)
        if (r.id == id) {
            log_.Line("conn %u: scenario reply to 0x%02X: packet 0x%02X (%zu bytes)", c.Id(), id, r.bytes[0],
                      r.bytes.size());
            c.Send(r.bytes, log_);
        }
}

// Returning true lets a handler end with return Refuse(...) and so avoid Dispatch's bad-request
// drop. The output is kept, so the last answer is still written.
bool Shard::Refuse(Connection& c, const char* why) {
    log_.Line("conn %u: %s; closing", c.Id(), why);
    LeaveSession(c);
    c.CloseAfterFlush(Now());
    return true;
}

void Shard::Drop(Connection& c, const char* why) {
    log_.Line("conn %u: dropped: %s", c.Id(), why);
    LeaveSession(c);
    c.CloseAfterFlush(Now());
    // Nothing more is written to a client that broke the protocol or went away.
    c.DiscardOutput();
}

// Both Refuse and Drop call this before CloseAfterFlush. The early return keeps a connection that
// is already closing from adding a second lingering entry.
void Shard::LeaveSession(Connection& c) {
    // A closing connection no longer counts for its account (AccountInUse, OnlineSlot);
    // only a character that was in the world may stay there for a while.
    if (c.Closing()) return;
    if (c.stage == Stage::InWorld && settings_.lingerMs > 0 && c.slot >= 0) {
        // With now at 1000000 and lingerMs at 5000, the character counts as online until 1005000,
        // when RunTimers removes the entry.
        lingering_.push_back({c.account, c.slot, Now() + settings_.lingerMs});
        log_.Line("conn %u: character in slot %d of '%s' stays in the world for %llu ms", c.Id(), c.slot,
                  c.account.c_str(), static_cast<unsigned long long>(settings_.lingerMs));
    }
}

void Shard::RunTimers() {
    uint64_t now = Now();
    for (const auto& c : connections_) {
        if (c->Closing()) {
            // The clock is monotonic, so the unsigned difference cannot wrap.
            if (now - c->ClosingSinceMs() >= settings_.closeGraceMs && c->HasOutput()) {
                // Give up on the queue: the connection goes with the sweep.
                log_.Line("conn %u: last answer not taken by the client in time", c->Id());
                c->DiscardOutput();
            }
            continue;
        }
        // With the default idleLimitMs of 180000, a client silent for 180 s is dropped. The logged
        // seconds are rounded down.
        if (now - c->lastHeardMs >= settings_.idleLimitMs) {
            log_.Line("conn %u: silent for %llu s", c->Id(), static_cast<unsigned long long>((now - c->lastHeardMs) / 1000));
            Drop(*c, "idle");
        }
    }
    lingering_.erase(std::remove_if(lingering_.begin(), lingering_.end(),
                                    [&](const Lingering& l) { return now >= l.untilMs; }),
                     lingering_.end());
    keys_.Expire(now);
}

// Accounts are compared without regard to case, and closing connections and except are skipped.
// CharacterList and InWorld always count, ServerList and Relayed count only when countLoginStages
// is set, and any other stage never counts.
bool Shard::AccountInUse(const std::string& account, const Connection* except, bool countLoginStages) const {
    for (const auto& c : connections_) {
        if (c.get() == except || c->Closing() || !EqualsIgnoreCase(c->account, account)) continue;
        switch (c->stage) {
        case Stage::CharacterList:
        case Stage::InWorld: return true;
        case Stage::ServerList:
        case Stage::Relayed:
            if (countLoginStages) return true;
            break;
        default: break;
        }
    }
    return false;
}

int Shard::OnlineSlot(const std::string& account) const {
    // A connected in-world character is found before a lingering one, and the first match wins; -1
    // means none.
    for (const auto& c : connections_)
        if (!c->Closing() && c->stage == Stage::InWorld && EqualsIgnoreCase(c->account, account)) return c->slot;
    for (const Lingering& l : lingering_)
        if (EqualsIgnoreCase(l.account, account)) return l.slot;
    return -1;
}

bool Shard::IsCharacterOnline(const std::string& account, int slot) const {
    int online = OnlineSlot(account);
    // A negative slot never matches, because online must be 0 or more.
    return online >= 0 && online == slot;
}

}  // namespace shard

// One client connection: its socket, its buffers, its place in the session and the
// stream transform of what it sends.
#pragma once

#include "PacketWriter.h"
#include "Walking.h"
#include "WorldItems.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace shard {

class ShardLog;

enum class ConnectionKind { Login, Game };

// Where a connection stands in the session; each request id is allowed in some stages.
enum class Stage : uint8_t {
    AwaitSeed,         // nothing received yet: the 4-byte seed comes first
    AwaitAccountLogin, // login port: waiting for 0x80 (again after a refusal)
    ServerList,        // account accepted, server list sent
    Relayed,           // relay (0x8C) sent; 0x91 may follow here in the own-address case
    AwaitGameLogin,    // game port: waiting for 0x91
    CharacterList,     // game login accepted, character list sent
    InWorld,           // login confirmed
};
const char* StageName(Stage stage);

class Connection {
public:
    Connection(int fd, uint32_t id, ConnectionKind kind, uint32_t peer, uint64_t nowMs);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int Fd() const { return fd_; }
    uint32_t Id() const { return id_; }
    ConnectionKind Kind() const { return kind_; }
    uint32_t Peer() const { return peer_; }

    // Reads what the socket holds into the input buffer. False when the peer closed the
    // connection or the socket failed (reason says which).
    bool Receive(std::string& reason);
    Bytes& Input() { return input_; }

    // Queues one packet: logged as built, then coded when the stream is compressed.
    void Send(const Bytes& packet, ShardLog& log);
    // Writes as much of the queue as the socket takes. False when the socket failed.
    bool Flush();
    bool HasOutput() const { return !output_.empty(); }
    void DiscardOutput() { output_.clear(); }

    // From the game login on, everything sent is coded with the stream's prefix code.
    void SetCompressed() { compressed_ = true; }
    bool Compressed() const { return compressed_; }

    // Stop reading; close once the queue is written (or after a grace period).
    void CloseAfterFlush(uint64_t nowMs) {
        if (!closing_) closingSinceMs_ = nowMs;
        closing_ = true;
    }
    bool Closing() const { return closing_; }
    uint64_t ClosingSinceMs() const { return closingSinceMs_; }

    // Session state.
    Stage stage = Stage::AwaitSeed;
    uint32_t seed = 0;
    uint64_t lastHeardMs;
    std::string account;      // canonical name once the account is accepted
    int slot = -1;            // character slot in play
    uint32_t versionCheck = 0; // value of the version request sent at world entry
    int worldTick = 0;         // ticks of the scenario played since the world entry
    uint64_t nextWorldTickMs = 0;
    // The player's walk (WalkFlow.cpp), the scenario's timed events already sent, and
    // answers held back by the scenario's delay, in the order they were made.
    struct Delayed {
        uint64_t dueMs;
        Bytes packet;
    };
    PlayerWalk walk;
    int groundZ = 0;   // the height of a cell the scenario gives none: the entry's
    WorldItems items;  // where the player's world keeps its items (ItemFlow.cpp)
    uint64_t enteredMs = 0;
    size_t nextTimed = 0;
    std::deque<Delayed> delayed;
    size_t nextMessage = 0;        // the scenario's say and prompt lines already sent
    std::map<int, int> skillUses;  // skill-use commands per skill number (SpeechFlow.cpp)
    std::map<int, uint8_t> skillLocks;  // lock states the client set (0x3A), by skill number

private:
    int fd_;
    uint32_t id_;
    ConnectionKind kind_;
    uint32_t peer_;
    Bytes input_, output_;
    bool compressed_ = false;
    bool closing_ = false;
    uint64_t closingSinceMs_ = 0;
};

}  // namespace shard

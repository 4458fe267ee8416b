// The open server connections of the session: one record per connection, the main client
// socket that requests go out on, the record being serviced during the socket pass, and
// the handling of a lost connection with the reconnection rules of the login stage.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CClientSock;

// The player state kept for a shard while another connection is the main one.
struct ShardState {
    uint32_t serial = 0;
    uint16_t x = 0, y = 0, z = 0;
    uint16_t mapNumber = 0;
    uint32_t season = 0;
    uint8_t direction = 0;
    int32_t z32 = 0;
    uint32_t serverByte = 0;
    uint32_t walkKeys[5] = {};
    uint8_t viewRange = 18;
};

struct ConnectionRecord {
    std::string name;
    CClientSock* socket = nullptr;  // owned by the connection list's socket pool
    ShardState state;
    bool closeRequest = false;
    std::vector<uint32_t> pendingItems;
};

// What the network layer asks of the subsystems above it. The login sequence, the gump
// manager and the main loop install an implementation; the defaults do nothing.
class NetSessionHooks {
public:
    virtual ~NetSessionHooks() = default;
    virtual bool IsQuitting() { return false; }
    virtual bool IsInWorld() { return false; }
    // Closes the current modal gump and opens the "Connection lost" message window, unless
    // such a window is already open.
    virtual void ShowConnectionLost() {}
    // Chooses a login server (the login sequence's ChooseServer); false when none.
    virtual bool ChooseServer(uint32_t& address, uint16_t& port) { return false; }
    // Sends the account login on the main client socket (account, password, login key).
    virtual void SendAccountLogin() {}
    // The main connection was lost while another remains: the record's socket is already
    // the main client socket; the shard switch does the rest.
    virtual void SwitchedToRecord(ConnectionRecord& record) {}
    // Draws one frame (after a loss, before the pause).
    virtual void DrawFrame() {}
    // A login server has been chosen in this session (the messenger reconnects only then).
    virtual bool LoginServerChosen() { return false; }
    // One complete message of the messenger connection.
    virtual void MessengerMessage(const char16_t* text, size_t units) {}
};

class ConnectionList {
public:
    static void SetHooks(NetSessionHooks* hooks);
    static NetSessionHooks& Hooks();

    // Sockets are owned here: created by CreateSocket, and freed after DestroySocket only at
    // the end of the next socket pass, so that no framing or handler still on the stack is
    // left with a dangling connection.
    static CClientSock* CreateSocket();
    static void DestroySocket(CClientSock* socket);
    static void CollectGarbage();

    static ConnectionRecord* AddRecord(const std::string& name, CClientSock* socket);
    static ConnectionRecord* FindRecord(const CClientSock* socket) {
        for (auto& r : records_)
            if (r->socket == socket) return r.get();
        return nullptr;
    }
    // Unlinks and frees a record (its socket stays in the pool).
    static void RemoveRecord(ConnectionRecord* record);
    static const std::vector<std::unique_ptr<ConnectionRecord>>& Records() { return records_; }

    // The socket pass of the main loop: polls every record (closing those asked to close),
    // stopping when a handler removed the record being serviced; then the main client
    // socket when no record holds it (an unconnected or reconnecting main socket).
    static void PollAll();

    // A connection broke: message names the cause for the trace and is not shown.
    static void ConnectionLost(CClientSock* socket, const char* message);

    static inline CClientSock* mainSocket = nullptr;
    static inline ConnectionRecord* servicedRecord = nullptr;
    static inline bool connectionExpected = false;
    static inline int reconnectCounter = 0;

    // Frees every record and socket; for the exit and for tests.
    static void Reset();

private:
    static inline std::vector<std::unique_ptr<ConnectionRecord>> records_;
    static inline std::vector<std::unique_ptr<CClientSock>> sockets_;
    static inline std::vector<std::unique_ptr<CClientSock>> graveyard_;
    static inline uint32_t generation_ = 0;
    static inline NetSessionHooks* hooks_ = nullptr;
    static inline int pollDepth_ = 0;
};

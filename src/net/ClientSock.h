// A connection to a login or game server: connecting with the connection seed, the 64 KB
// receive and send buffers, the per-pass poll, the compressed receive stream, and the
// framing of received bytes into packets with the server's pause and resume.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "net/SocketBase.h"

// The packets held back while the server has paused packet processing.
class GroupedPackets : public CSocket {
public:
    GroupedPackets();

    bool IsPaused() const { return paused_; }
    size_t HeldBackLength() const { return heldBack_; }
    size_t QueuedCount() const { return queue_.size(); }

protected:
    size_t heldBack_ = 0;  // bytes at the front of the framing buffer kept for queued packets
    bool paused_ = false;
    std::vector<uint32_t> queue_;  // offsets of queued packets in the framing buffer
};

// The session's connections come from ConnectionList::CreateSocket and are released with
// ConnectionList::DestroySocket (never deleted directly), so that a connection stays valid
// until the end of the socket pass in which it was given up.
class CClientSock : public GroupedPackets {
public:
    static constexpr size_t kBufferSize = 65536;

    CClientSock();
    ~CClientSock() override;

    // Connects (bounded by the configured timeout), sends the connection seed unless an
    // editing server is configured, and leaves the socket non-blocking.
    bool Connect(uint32_t address, uint16_t port);

    // Puts one complete packet into the send buffer (through the outgoing transform). A
    // packet that does not fit is reported and the connection is treated as lost; returns
    // whether the packet was taken.
    bool Append(const uint8_t* bytes, size_t n);
    // Sends as much as the socket takes now; returns whether bytes remain.
    bool Flush();
    // Sends until the buffer is empty (blocking).
    void SendAll();
    // One pass: zero-timeout poll, receive, flush, decode and frame.
    void SelectPoll();

    // Adds bytes to the receive buffer as if they had been received, and counts them; returns
    // the number taken (the buffer holds at most kBufferSize bytes).
    size_t ReceiveBytes(const uint8_t* bytes, size_t n);
    // Decodes the received bytes (compressed connections) and frames them.
    void ProcessReceived();

    // Flags of the connection.
    int shardFlag = 0;       // made to a shard for an additional connection
    int readyFlag = 0;       // login completed on this connection
    int plainSendFlag = 0;   // bytes go out unchanged
    int compressedFlag = 0;  // received bytes are compressed
    int noKeystreamFlag = 0;
    uint32_t keystream[2] = {0, 0};
    uint32_t localAddress = 0;  // this host's address, host order

    // Buffer views, for the poll's diagnostics and for tests.
    const uint8_t* SendBuffer() const { return send_.get(); }
    size_t SendLength() const { return sendLength_; }
    size_t RawLength() const { return rawLength_; }
    size_t DecodedLength() const { return decodedLength_; }
    unsigned BitPosition() const { return bitPosition_; }

    // The session seed sent at the start of every login or game connection.
    static uint32_t SessionSeed();
    static void SetSessionSeed(uint32_t seed);

private:
    friend class PacketManager;

    void decode();
    void frame(uint8_t* buf, size_t& length);
    void flushHeldBack(uint8_t* buf);
    bool sendSeed();
    void protocolError(const char* what, unsigned id, size_t length);
    void lost(const char* message);

    std::unique_ptr<uint8_t[]> decoded_;
    size_t decodedLength_ = 0;
    unsigned bitPosition_ = 0;
    std::unique_ptr<uint8_t[]> raw_;
    std::unique_ptr<uint8_t[]> send_;
    size_t rawLength_ = 0;
    size_t sendLength_ = 0;
};

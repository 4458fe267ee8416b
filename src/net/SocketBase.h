// The base of the client's sockets: the handle, and the byte-rate meters, per-packet
// statistics and totals kept for diagnostics.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/Socket.h"

// Bytes per time slot over a sliding window of slots.
class ByteRateMeter {
public:
    static constexpr uint32_t kSlotMs = 250;
    static constexpr int kSlots = 16;  // a four-second window

    void Add(uint32_t tick, size_t bytes);
    // Average bytes per second over the window ending at tick.
    uint32_t BytesPerSecond(uint32_t tick) const;

private:
    uint32_t slotKey_[kSlots] = {};
    uint32_t slotBytes_[kSlots] = {};
};

// For each packet id: the number of packets and their total bytes; the totals are their
// sums, and the tick count of the first packet is noted when it arrives.
struct PacketStatistics {
    uint32_t count[256] = {};
    uint64_t bytes[256] = {};
    bool started = false;
    uint32_t firstTick = 0;

    void Count(uint8_t id, size_t length) {
        count[id]++;
        bytes[id] += length;
    }
    uint64_t TotalPackets() const;
    uint64_t TotalBytes() const;
    // Notes the tick count of the first packet.
    void NoteStart();
};

class CSocket {
public:
    CSocket();
    virtual ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    platform::SocketHandle Handle() const { return handle_; }
    bool IsConnected() const { return handle_ != platform::kNoSocket; }
    // Closes the handle when open and sets it to none.
    void Close();
    bool SetNonBlocking() { return platform::SocketSetBlocking(handle_, false); }
    bool SetBlocking() { return platform::SocketSetBlocking(handle_, true); }

    ByteRateMeter receiveRate, sendRate;
    PacketStatistics receiveStats, sendStats;

protected:
    platform::SocketHandle handle_ = platform::kNoSocket;
    // Advances on every close, so that framing notices a handler that closed the connection.
    uint32_t closeCount_ = 0;
};

// The socket base: handle ownership and the diagnostic meters.
#include "net/SocketBase.h"

#include "core/ZNReport.h"
#include "platform/Clock.h"
#include "platform/Services.h"

void ByteRateMeter::Add(uint32_t tick, size_t bytes) {
    // Each slot covers 250 ms. Tick 1000 gives key 4 and slot 4; tick 5000 gives key 20, which
    // lands on slot 4 again and resets it before counting.
    uint32_t key = tick / kSlotMs;
    int i = int(key % kSlots);
    if (slotKey_[i] != key) {
        slotKey_[i] = key;
        slotBytes_[i] = 0;
    }
    slotBytes_[i] += uint32_t(bytes);
}

uint32_t ByteRateMeter::BytesPerSecond(uint32_t tick) const {
    uint32_t key = tick / kSlotMs;
    uint64_t sum = 0;
    for (int i = 0; i < kSlots; ++i)
        if (key - slotKey_[i] < uint32_t(kSlots)) sum += slotBytes_[i];
    // The window is 16 × 250 = 4000 ms, so 8000 bytes in it report 2000 bytes per second.
    return uint32_t(sum * 1000 / (uint64_t(kSlots) * kSlotMs));
}

CSocket::CSocket() { ZNReport::message("CSocket::CSocket() begin.\n"); }

CSocket::~CSocket() { Close(); }

void CSocket::Close() {
    if (handle_ != platform::kNoSocket) {
        platform::SocketClose(handle_);
        handle_ = platform::kNoSocket;
    }
    // The count advances even when the handle was already closed.
    ++closeCount_;
}

uint64_t PacketStatistics::TotalPackets() const {
    uint64_t n = 0;
    for (uint32_t c : count) n += c;
    return n;
}

uint64_t PacketStatistics::TotalBytes() const {
    uint64_t n = 0;
    for (uint64_t b : bytes) n += b;
    return n;
}

void PacketStatistics::NoteStart() {
    // Only the first call records a tick.
    if (started) return;
    started = true;
    firstTick = platform::GetClock().TickCount();
}

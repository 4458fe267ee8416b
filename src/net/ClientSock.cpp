// Server connections: connect and seed, the send buffer, the per-pass poll, the compressed
// receive stream and the framing of received bytes.
#include "net/ClientSock.h"

#include <cstring>

#include "core/ZNReport.h"
#include "net/ConnectionList.h"
#include "net/NetInfo.h"
#include "net/NetSettings.h"
#include "net/PacketManager.h"
#include "net/PacketTable.h"
#include "net/StreamCodec.h"
#include "platform/Clock.h"
#include "platform/Services.h"

namespace {
// One seed is shared by every CClientSock in the process. A value of 0 means none has been chosen
// yet, and sendSeed then takes the local address.
uint32_t sessionSeed = 0;

}  // namespace

GroupedPackets::GroupedPackets() {
    ZNReport::message("GroupedPackets::GroupedPackets(): begin.\n");
    queue_.reserve(16);
}

CClientSock::CClientSock()
    : decoded_(new uint8_t[kBufferSize]), raw_(new uint8_t[kBufferSize]), send_(new uint8_t[kBufferSize]) {
    ZNReport::message("CClientSock::CClientSock(): begin.\n");
    localAddress = CNetInfo::LocalAddress();
}

CClientSock::~CClientSock() = default;

uint32_t CClientSock::SessionSeed() { return sessionSeed; }
void CClientSock::SetSessionSeed(uint32_t seed) { sessionSeed = seed; }

bool CClientSock::Connect(uint32_t address, uint16_t port) {
    // The state is cleared before Close, so a reused object starts with empty buffers, no
    // held-back or queued packets, and a bit position of 0.
    heldBack_ = 0;
    paused_ = false;
    queue_.clear();
    sendLength_ = 0;
    rawLength_ = 0;
    decodedLength_ = 0;
    bitPosition_ = 0;
    Close();

    handle_ = platform::SocketOpenTcp();
    if (handle_ == platform::kNoSocket) {
        ZNReport::trace("client/src/shared/base/socklib", 355, "socket creation failed");
        return false;
    }
    platform::SocketSetNoDelay(handle_);
    if (!platform::SocketConnect(handle_, address, port, GetNetSettings().connectTimeoutMs)) {
        CNetInfo::ReportError(platform::SocketLastError());
        Close();
        return false;
    }
    // With an editing server configured, no seed is sent and noKeystreamFlag stays 0, so Append
    // applies the keystream. Otherwise the seed goes out and Append leaves the bytes unchanged.
    if (!NetSettings::EditServerConfigured()) {
        noKeystreamFlag = 1;
        if (!sendSeed()) return false;
    } else {
        noKeystreamFlag = 0;
    }
    // The socket becomes non-blocking only after the seed, because sendSeed switches it to
    // blocking.
    SetNonBlocking();
    return true;
}

bool CClientSock::sendSeed() {
    if (sessionSeed == 0) sessionSeed = localAddress;
    // The seed is sent most significant byte first, so 0x0A000001 goes out as 0A 00 00 01.
    const uint8_t seed[4] = {uint8_t(sessionSeed >> 24), uint8_t(sessionSeed >> 16), uint8_t(sessionSeed >> 8),
                             uint8_t(sessionSeed)};
    SetBlocking();
    size_t sent = 0;
    // A send may take fewer bytes than asked, so the loop repeats. Any result of 0 or less closes
    // the socket and reports the loss.
    while (sent < sizeof seed) {
        long k = platform::SocketSend(handle_, seed + sent, sizeof seed - sent);
        if (k <= 0) {
            Close();
            lost("socket error in send");
            return false;
        }
        sent += size_t(k);
    }
    sendRate.Add(platform::GetClock().TickCount(), sizeof seed);
    return true;
}

bool CClientSock::Append(const uint8_t* bytes, size_t n) {
    // Written as a subtraction so that n + sendLength_ cannot overflow. Example: with 65000 bytes
    // waiting, 536 bytes of room remain, so a 600-byte packet fails.
    if (n > kBufferSize - sendLength_) {
        // Dropping the packet would leave the server's view of the session silently wrong
        // (a lost drop, a lost walk step); the connection cannot be trusted after that.
        ZNReport::error("CClientSock::Append: packet 0x%02X of %zu bytes does not fit the send buffer (%zu bytes waiting); "
                        "closing the connection.\n",
                        n ? unsigned(bytes[0]) : 0u, n, sendLength_);
        Close();
        lost("send buffer full");
        return false;
    }
    uint8_t* dst = send_.get() + sendLength_;
    std::memcpy(dst, bytes, n);
    // The transform covers only the newly appended range, so bytes already waiting are not
    // transformed a second time.
    if (!noKeystreamFlag && !plainSendFlag)
        StreamCodec::ApplyKeystream(dst, n, keystream[0], keystream[1], GetNetSettings().keystream);
    sendLength_ += n;
    return true;
}

bool CClientSock::Flush() {
    if (handle_ == platform::kNoSocket) {
        if (!ConnectionList::Hooks().IsQuitting()) lost("dunno, select with invalid socket");
        return false;
    }
    // Returns false when nothing is waiting, which is what ends SendAll's loop.
    if (sendLength_ == 0) return false;
    long k = platform::SocketSend(handle_, send_.get(), sendLength_);
    if (k < 0) {
        Close();
        lost("socket error in send");
        return false;
    }
    // A send of 0 bytes leaves the buffer as it is. After a partial send, the rest moves to the
    // front: with 1000 bytes waiting and 600 sent, 400 bytes move to offset 0.
    if (k > 0) {
        std::memmove(send_.get(), send_.get() + k, sendLength_ - size_t(k));
        sendLength_ -= size_t(k);
        sendRate.Add(platform::GetClock().TickCount(), size_t(k));
    }
    return sendLength_ > 0;
}

void CClientSock::SendAll() {
    if (handle_ == platform::kNoSocket || sendLength_ == 0) return;
    SetBlocking();
    // Flush returns false once the buffer is empty or after it has closed the socket on an error.
    // The handle check that follows avoids switching a closed socket to non-blocking.
    while (Flush()) {
    }
    if (handle_ != platform::kNoSocket) SetNonBlocking();
}

void CClientSock::SelectPoll() {
    if (handle_ == platform::kNoSocket) {
        if (!ConnectionList::Hooks().IsQuitting()) lost("dunno, select with invalid socket");
        return;
    }
    // Writability is asked for only while bytes are waiting to go out.
    platform::SocketPollResult state = platform::SocketPoll(handle_, sendLength_ > 0);
    if (!state.ok) return;
    if (state.error) {
        Close();
        lost("exception state on socket");
        return;
    }
    if (state.readable) {
        // Read until the socket has no more or the buffer is full; a full buffer waits for
        // framing to consume bytes.
        while (rawLength_ < kBufferSize) {
            size_t room = kBufferSize - rawLength_;
            long k = platform::SocketReceive(handle_, raw_.get() + rawLength_, room);
            // A result of -2 is treated as "nothing more for now": the loop stops without treating
            // it as a loss.
            if (k == -2) break;
            if (k <= 0) {
                if (k < 0) CNetInfo::ReportError(platform::SocketLastError());
                Close();
                lost("Exiting due to closed connection.");
                return;
            }
            receiveRate.Add(platform::GetClock().TickCount(), size_t(k));
            rawLength_ += size_t(k);
            // A read shorter than the room offered means the socket has been drained for this
            // pass.
            if (size_t(k) < room) break;
        }
    }
    if (state.writable) {
        // If Flush closed the connection, closeCount_ changes, and the pass stops before framing
        // bytes of a lost connection.
        uint32_t closes = closeCount_;
        Flush();
        if (closeCount_ != closes) return;
    }
    if (rawLength_ > 0) ProcessReceived();
}

size_t CClientSock::ReceiveBytes(const uint8_t* bytes, size_t n) {
    size_t room = kBufferSize - rawLength_;
    // Excess bytes are dropped, not queued: with 65000 bytes held, only 536 of 1000 offered bytes
    // are taken.
    if (n > room) n = room;
    std::memcpy(raw_.get() + rawLength_, bytes, n);
    rawLength_ += n;
    receiveRate.Add(platform::GetClock().TickCount(), n);
    return n;
}

void CClientSock::ProcessReceived() {
    const uint32_t closes = closeCount_;
    for (;;) {
        // The flag is captured before framing, so a handler that turns compression on during
        // framing is detected by the check below.
        const int compressed = compressedFlag;
        if (compressed) {
            decode();
            frame(decoded_.get(), decodedLength_);
        } else {
            frame(raw_.get(), rawLength_);
        }
        // Framing stops early when a handler switched the connection to the compressed
        // stream; the rest of the received bytes are then decoded in this same pass.
        if (compressedFlag == compressed || !compressedFlag || closeCount_ != closes || rawLength_ == 0) break;
    }
}

void CClientSock::decode() {
    // Decoding continues from bitPosition_ in the raw bytes and appends after the bytes already
    // decoded. Only the bytes reported as consumed are removed from the front of the raw buffer.
    StreamCodec::DecodeResult r = StreamCodec::Decode(raw_.get(), rawLength_, &bitPosition_,
                                                      decoded_.get() + decodedLength_, kBufferSize - decodedLength_);
    decodedLength_ += r.produced;
    if (r.consumed > 0) {
        std::memmove(raw_.get(), raw_.get() + r.consumed, rawLength_ - r.consumed);
        rawLength_ -= r.consumed;
    }
}

// Every loss goes through ConnectionList, which may destroy this socket or start a reconnection.
// That is why callers return right after calling it.
void CClientSock::lost(const char* message) { ConnectionList::ConnectionLost(this, message); }


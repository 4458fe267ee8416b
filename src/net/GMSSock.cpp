// The messenger connection.
#include "net/GMSSock.h"

#include <cstring>
#include <vector>

#include "core/ZNReport.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/NetInfo.h"
#include "platform/Clock.h"
#include "platform/Services.h"

CGMSSock::CGMSSock() : recv_(new uint8_t[kBufferSize]), send_(new uint8_t[kBufferSize]) {
    ZNReport::message("CGMSSock::CGMSSock(): begin.\n");
    // The host's address comes through CNetInfo, whose lookup runs once per process, so further
    // messenger sockets cost no new lookup.
    localAddress = CNetInfo::LocalAddress();
}

CGMSSock::~CGMSSock() = default;

bool CGMSSock::Connect(uint32_t address, uint16_t port) {
    // Any earlier handle is closed and both buffers emptied first, so bytes queued or
    // half-received on a previous connection never reach the new one.
    Close();
    recvLength_ = sendLength_ = 0;
    handle_ = platform::SocketOpenTcp();
    if (handle_ == platform::kNoSocket) return false;
    platform::SocketSetNoDelay(handle_);
    // The connect blocks for at most 10000 ms; the socket turns non-blocking only once it
    // succeeds, and a failed connect leaves the object unconnected.
    if (!platform::SocketConnect(handle_, address, port, 10000)) {
        Close();
        return false;
    }
    SetNonBlocking();
    return true;
}

bool CGMSSock::SendMessage(const char16_t* text, size_t units) {
    // Two bytes per unit plus two for the terminator: three units need 8 bytes.
    size_t n = 2 * (units + 1);
    // Testing units against the buffer size first keeps 2 * (units + 1) from wrapping; the second
    // test holds sendLength_ at or below kBufferSize.
    if (units > kBufferSize || n > kBufferSize - sendLength_) {
        ZNReport::warning("CGMSSock::SendMessage: a message of %zu units does not fit the send buffer; dropped.\n", units);
        return false;
    }
    uint8_t* p = send_.get() + sendLength_;
    for (size_t i = 0; i < units; ++i) {
        p[2 * i] = uint8_t(text[i] >> 8);
        p[2 * i + 1] = uint8_t(text[i]);
    }
    p[2 * units] = p[2 * units + 1] = 0;
    sendLength_ += n;
    return true;
}

bool CGMSSock::Flush() {
    if (handle_ == platform::kNoSocket || sendLength_ == 0) return false;
    long k = platform::SocketSend(handle_, send_.get(), sendLength_);
    if (k < 0) {
        connectionLost("socket error in send");
        return false;
    }
    // A partial send moves the unsent tail to the front; the true result tells the caller that
    // bytes still wait.
    std::memmove(send_.get(), send_.get() + k, sendLength_ - size_t(k));
    sendLength_ -= size_t(k);
    sendRate.Add(platform::GetClock().TickCount(), size_t(k));
    return sendLength_ > 0;
}

void CGMSSock::SelectPoll() {
    if (handle_ == platform::kNoSocket) {
        if (!ConnectionList::Hooks().IsQuitting()) connectionLost("dunno, select with invalid socket");
        return;
    }
    // Writability is asked for only while output is pending.
    platform::SocketPollResult state = platform::SocketPoll(handle_, sendLength_ > 0);
    if (!state.ok) return;
    if (state.error) {
        connectionLost("exception state on socket");
        return;
    }
    if (state.readable) {
        while (recvLength_ < kBufferSize) {
            size_t room = kBufferSize - recvLength_;
            long k = platform::SocketReceive(handle_, recv_.get() + recvLength_, room);
            // A result of -2 ends this read and keeps the connection; zero or any other negative
            // result loses it.
            if (k == -2) break;
            if (k <= 0) {
                if (k < 0) CNetInfo::ReportError(platform::SocketLastError());
                connectionLost("Exiting due to closed connection.");
                return;
            }
            receiveRate.Add(platform::GetClock().TickCount(), size_t(k));
            recvLength_ += size_t(k);
            // A read that does not fill the free room ends the loop; a full one reads again until
            // the buffer is full.
            if (size_t(k) < room) break;
        }
    }
    if (state.writable) Flush();
    // Flush may have lost and closed the connection, so messages are cut only while the handle is
    // still open.
    if (handle_ != platform::kNoSocket && recvLength_ > 0) cutMessages();
}

void CGMSSock::cutMessages() {
    const uint8_t* buf = recv_.get();
    size_t pos = 0;
    std::vector<char16_t> text;
    // Zero units between messages are skipped; a message is complete at its zero unit.
    for (;;) {
        while (pos + 1 < recvLength_ && buf[pos] == 0 && buf[pos + 1] == 0) pos += 2;
        // Example: bytes 00 41 00 00 give end 2, a one-unit message U+0041, and pos 4.
        size_t end = pos;
        while (end + 1 < recvLength_ && (buf[end] | buf[end + 1]) != 0) end += 2;
        // An unterminated tail is kept at the front and completed by later reads.
        if (end + 1 >= recvLength_) break;  // no terminator yet
        text.clear();
        for (size_t i = pos; i < end; i += 2) text.push_back(char16_t(buf[i] << 8 | buf[i + 1]));
        ConnectionList::Hooks().MessengerMessage(text.data(), text.size());
        pos = end + 2;
        // A messenger handler that closed the socket stops the cutting.
        if (handle_ == platform::kNoSocket) break;
    }
    // A buffer filled by one endless message can never complete: it is discarded.
    if (pos == 0 && recvLength_ == kBufferSize) {
        ZNReport::warning("CGMSSock::cutMessages: a message longer than the buffer; discarded.\n");
        recvLength_ = 0;
        return;
    }
    std::memmove(recv_.get(), buf + pos, recvLength_ - pos);
    recvLength_ -= pos;
}

void CGMSSock::connectionLost(const char* message) {
    Close();
    recvLength_ = sendLength_ = 0;
    CClientSock* main = ConnectionList::mainSocket;
    // The lost connection is retried only while the main server socket is connected and a login
    // server has been chosen.
    if (!main || !main->IsConnected() || !ConnectionList::Hooks().LoginServerChosen()) return;
    int64_t now = platform::GetClock().CalendarTime();
    // At most one attempt per 60 units of the calendar clock; while lastAttempt_ is kNever the
    // attempt always passes.
    if (lastAttempt_ != kNever && now - lastAttempt_ < 60) return;
    lastAttempt_ = now;
    // The messenger service is reached through its own login; the attempt opens no socket
    // here and the object stays unconnected until that service connects it.
    ZNReport::message("CGMSSock::ConnectionLost: %s; messenger connection attempt on port %d.\n", message,
                      int(kMessengerPort));
}

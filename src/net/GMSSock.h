// The messenger connection: a second socket that carries zero-terminated UTF-16 text
// messages, polled once per main-loop pass beside the server connections.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "net/SocketBase.h"

class CGMSSock : public CSocket {
public:
    static constexpr size_t kBufferSize = 65536;
    static constexpr uint16_t kMessengerPort = 5300;

    CGMSSock();
    ~CGMSSock() override;

    // A plain connection: no seed, no transforms.
    bool Connect(uint32_t address, uint16_t port);
    // Appends one message (the units and a terminating zero unit, each unit most significant
    // byte first); false when it does not fit.
    bool SendMessage(const char16_t* text, size_t units);
    bool Flush();
    // One pass: poll, receive, cut complete messages and hand them to the messenger, send.
    void SelectPoll();

    uint32_t localAddress = 0;
    size_t ReceiveLength() const { return recvLength_; }
    size_t SendLength() const { return sendLength_; }

    // Calendar time of the last reconnection attempt; for tests.
    static void ResetAttemptTime() { lastAttempt_ = kNever; }
    static int64_t LastAttemptTime() { return lastAttempt_; }

private:
    void cutMessages();
    void connectionLost(const char* message);

    static constexpr int64_t kNever = INT64_MIN;
    static inline int64_t lastAttempt_ = kNever;

    std::unique_ptr<uint8_t[]> recv_;
    std::unique_ptr<uint8_t[]> send_;
    size_t recvLength_ = 0;
    size_t sendLength_ = 0;
};

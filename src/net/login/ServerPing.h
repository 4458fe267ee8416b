// The UDP ping of the listed shards: 20 rounds of one 40-byte datagram per shard, and the
// replies gathered for 8 seconds from the end of the sending. It runs as steps of the main
// loop so the client keeps drawing and polling meanwhile.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Socket.h"

class ServerPing {
public:
    static constexpr int kRounds = 20;
    static constexpr uint16_t kPort = 12000;
    static constexpr size_t kDatagram = 40;
    static constexpr uint32_t kNoReplyMs = 200;
    static constexpr uint32_t kReplyWindowMs = 8000;
    static constexpr uint32_t kSendRetryMs = 4000;

    ~ServerPing();

    // The local port bound and the servers' port; both 12000 unless a test moves them.
    uint16_t localPort = kPort;
    uint16_t remotePort = kPort;
    // How long replies are taken after the sending; 8 seconds unless a test shortens it.
    uint32_t replyWindowMs = kReplyWindowMs;

    enum class StartResult { Running, SocketFailed, BindFailed };
    // Sends every round to the addresses (host order, one per list position). Messages for
    // the player ("Couldn't send for 4 seconds.") are appended to messages.
    StartResult Start(const std::vector<uint32_t>& addresses, std::vector<std::string>& messages);
    // Takes the replies that have arrived; true once the ping has ended (all replies in, or
    // the reply window over). A reply from an address other than the one pinged at its
    // position is dropped unseen; a malformed one adds "Bogus return ping".
    bool Step(std::vector<std::string>& messages);
    bool Running() const { return socket_ != platform::kNoSocket; }

    // Per position: the sum over the rounds of the latencies, a round without one counting
    // 200 ms (the latencies of the last ping; after a failed bind those of the one before).
    std::vector<uint32_t> Totals() const;

private:
    void finish();

    platform::SocketHandle socket_ = platform::kNoSocket;
    std::vector<uint32_t> addresses_;
    std::vector<uint32_t> sentAt_;   // [position * kRounds + round]
    std::vector<uint32_t> latency_;  // 0: none
    uint32_t windowStart_ = 0;
    size_t replies_ = 0;
};

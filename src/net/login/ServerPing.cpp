// The server ping.
#include "net/login/ServerPing.h"

#include "platform/Clock.h"
#include "platform/Services.h"

// Closes the socket through finish, so a ping dropped mid-run leaves no socket open.
ServerPing::~ServerPing() { finish(); }

void ServerPing::finish() {
    if (socket_ != platform::kNoSocket) platform::SocketClose(socket_);
    socket_ = platform::kNoSocket;
}

ServerPing::StartResult ServerPing::Start(const std::vector<uint32_t>& addresses, std::vector<std::string>& messages) {
    // Closes a previous ping's socket; the failures below return before addresses_ and latency_
    // are replaced, so Totals still reports the earlier ping.
    finish();
    platform::SocketHandle s = platform::SocketOpenUdp();
    if (s == platform::kNoSocket) return StartResult::SocketFailed;
    if (!platform::SocketBind(s, localPort)) {
        platform::SocketClose(s);
        return StartResult::BindFailed;
    }
    platform::SocketSetBlocking(s, false);
    socket_ = s;
    addresses_ = addresses;
    const size_t count = addresses.size();
    // Flat arrays indexed position * kRounds + round: position 3, round 5 is slot 65; 0 means not
    // sent or not answered.
    sentAt_.assign(count * kRounds, 0);
    latency_.assign(count * kRounds, 0);
    replies_ = 0;
    auto& clock = platform::GetClock();
    // A socket that could not send for 4 seconds will not do better in the next rounds; the
    // rest of the sending is skipped so the main loop is held up at most once.
    bool gaveUp = false;
    for (int round = 0; round < kRounds && !gaveUp; ++round) {
        for (size_t i = 0; i < count && !gaveUp; ++i) {
            uint8_t d[kDatagram] = {};
            // Bytes 0-1 carry the port high byte first, byte 2 the position (only its low 8 bits)
            // and byte 3 the round; the rest stay zero.
            d[0] = uint8_t(kPort >> 8);
            d[1] = uint8_t(kPort & 0xFF);
            d[2] = uint8_t(i);
            d[3] = uint8_t(round);
            const uint32_t first = clock.TickCount();
            // The socket is non-blocking, so a full send buffer is retried every millisecond until
            // the whole datagram is accepted or 4 seconds pass.
            while (platform::SocketSendTo(s, d, sizeof d, addresses[i], remotePort) != long(sizeof d)) {
                if (clock.TickCount() - first >= kSendRetryMs) {
                    messages.push_back("Couldn't send for 4 seconds.");
                    gaveUp = true;
                    break;
                }
                clock.Sleep(1);
            }
            if (!gaveUp) sentAt_[i * kRounds + round] = clock.TickCount();
        }
    }
    // The reply window is timed from here, after the sending, not from the start of Start.
    windowStart_ = clock.TickCount();
    return StartResult::Running;
}

bool ServerPing::Step(std::vector<std::string>& messages) {
    // Calling after the end is harmless: it reports ended at once.
    if (socket_ == platform::kNoSocket) return true;
    const size_t count = addresses_.size();
    auto& clock = platform::GetClock();
    while (replies_ < count * kRounds) {
        uint8_t d[kDatagram];
        uint32_t from = 0;
        long k = platform::SocketReceiveFrom(socket_, d, sizeof d, &from);
        if (k < 0) break;  // nothing waiting (or an error: the window still ends the ping)
        if (k != long(sizeof d)) continue;
        const uint8_t position = d[2], round = d[3];
        // Replies naming position 128 or above are treated as malformed.
        const bool valid = position < 128 && position < count && round < kRounds;
        if (valid && addresses_[position] != from) continue;  // not from the server pinged there
        // Malformed replies count toward the expected total, and a duplicate reply counts again,
        // so the ping can end before every slot is answered.
        ++replies_;
        if (!valid) {
            messages.push_back("Bogus return ping");
            continue;
        }
        uint32_t latency = clock.TickCount() - sentAt_[position * kRounds + round];
        // 0 means no reply, so a reply within the same tick is stored as 1 ms.
        latency_[position * kRounds + round] = latency ? latency : 1;
    }
    if (replies_ >= count * kRounds || clock.TickCount() - windowStart_ >= replyWindowMs) {
        finish();
        return true;
    }
    return false;
}

std::vector<uint32_t> ServerPing::Totals() const {
    std::vector<uint32_t> totals(addresses_.size(), 0);
    for (size_t i = 0; i < totals.size(); ++i)
        for (int round = 0; round < kRounds; ++round) {
            uint32_t l = i * kRounds + round < latency_.size() ? latency_[i * kRounds + round] : 0;
            // Example: 18 rounds at 30 ms and 2 unanswered give 18 * 30 + 2 * 200 = 940.
            totals[i] += l ? l : kNoReplyMs;
        }
    return totals;
}

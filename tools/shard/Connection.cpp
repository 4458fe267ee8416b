// Connection buffers and the socket reads and writes behind them.
#include "Connection.h"

#include "Compressor.h"
#include "PacketTable.h"
#include "ShardLog.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace shard {

namespace {
// A client that sends more than this without it forming requests is cut off by framing
// long before; the cap only bounds memory.
constexpr size_t kMaxInput = 4 * kMaxRequestLength;
}  // namespace

// Values outside the enumeration give "?".
const char* StageName(Stage stage) {
    switch (stage) {
    case Stage::AwaitSeed: return "seed";
    case Stage::AwaitAccountLogin: return "account login";
    case Stage::ServerList: return "server list";
    case Stage::Relayed: return "relayed";
    case Stage::AwaitGameLogin: return "game login";
    case Stage::CharacterList: return "character list";
    case Stage::InWorld: return "in world";
    }
    return "?";
}

Connection::Connection(int fd, uint32_t id, ConnectionKind kind, uint32_t peer, uint64_t nowMs)
    : lastHeardMs(nowMs), fd_(fd), id_(id), kind_(kind), peer_(peer) {}

// The connection owns its socket and closes it once; copying is deleted so no second owner can
// close it again.
Connection::~Connection() {
    if (fd_ >= 0) close(fd_);
}

// Reads until the socket would block, so the socket must be non-blocking. Once the buffer holds
// kMaxInput bytes, reading stops and true is returned with the rest left in the socket; a single
// read can overshoot the cap by up to 8191 bytes.
bool Connection::Receive(std::string& reason) {
    uint8_t buffer[8192];
    while (input_.size() < kMaxInput) {
        ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            input_.insert(input_.end(), buffer, buffer + n);
            continue;
        }
        if (n == 0) {
            reason = "closed by the client";
            return false;
        }
        // An interrupted call is retried; a would-block means everything available has been read.
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        reason = std::string("receive failed: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// The log records the packet as built, before compression, so it stays readable.
void Connection::Send(const Bytes& packet, ShardLog& log) {
    log.Packet(id_, false, packet.data(), packet.size());
    if (compressed_)
        CompressPacket(packet.data(), packet.size(), output_);
    else
        output_.insert(output_.end(), packet.begin(), packet.end());
}

// MSG_NOSIGNAL makes a closed peer give an error instead of SIGPIPE. Only the written prefix is
// erased, so a partial write keeps the rest for the next call; a failure or a zero-byte send
// discards the whole queue and returns false.
bool Connection::Flush() {
    size_t done = 0;
    while (done < output_.size()) {
        ssize_t n = send(fd_, output_.data() + done, output_.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        output_.clear();
        return false;
    }
    output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(done));
    return true;
}

}  // namespace shard

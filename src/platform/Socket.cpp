// POSIX backend of the socket service.
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace platform {

namespace {

// Only failing calls write it, so it keeps the code of the most recent failure on this thread even
// after later calls succeed.
thread_local int lastError = kSockOk;

void setError(int err) { lastError = SocketErrorFromErrno(err); }

// Both arguments arrive in host order and are converted to network order here.
sockaddr_in makeAddress(uint32_t address, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address);
    return sa;
}

}  // namespace

int SocketLastError() { return lastError; }

// Several system errors share one code: ECONNRESET and EPIPE both give 10054, EBADF and ENOTSOCK
// both give 10038.
int SocketErrorFromErrno(int err) {
    switch (err) {
        case 0: return kSockOk;
        case EINTR: return kSockInterrupted;
        case EACCES:
        case EPERM: return kSockAccessDenied;
        case EFAULT: return kSockBadAddress;
        case EINVAL: return kSockInvalidArgument;
        case EMFILE:
        case ENFILE: return kSockTooManyOpen;
        // Where EWOULDBLOCK equals EAGAIN, as on Linux, a second case label would be a duplicate
        // and not compile, hence the guard.
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            return kSockWouldBlock;
        case EINPROGRESS: return kSockInProgress;
        case EALREADY: return kSockAlready;
        case ENOTSOCK:
        case EBADF: return kSockNotSocket;
        case EMSGSIZE: return kSockMessageSize;
        case EPROTOTYPE: return kSockWrongProtocol;
        case EOPNOTSUPP: return kSockNotSupported;
        case EAFNOSUPPORT: return kSockFamilyNotSupported;
        case EADDRINUSE: return kSockAddressInUse;
        case EADDRNOTAVAIL: return kSockAddressNotAvailable;
        case ENETDOWN: return kSockNetworkDown;
        case ENETUNREACH: return kSockNetworkUnreachable;
        case ENETRESET: return kSockNetworkReset;
        case ECONNABORTED: return kSockConnectionAborted;
        case ECONNRESET:
        case EPIPE: return kSockConnectionReset;
        case ENOBUFS:
        case ENOMEM: return kSockNoBuffers;
        case EISCONN: return kSockAlreadyConnected;
        case ENOTCONN: return kSockNotConnected;
        case ESHUTDOWN: return kSockShutDown;
        case ETIMEDOUT: return kSockTimedOut;
        case ECONNREFUSED: return kSockRefused;
        case EHOSTUNREACH:
        case EHOSTDOWN: return kSockHostUnreachable;
        default: return kSockUnknown;
    }
}

SocketHandle SocketOpenTcp() {
    // SOCK_CLOEXEC keeps the socket from being inherited by programs this process starts.
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) setError(errno);
    return s < 0 ? kNoSocket : s;
}

bool SocketConnect(SocketHandle s, uint32_t address, uint16_t port, uint32_t timeoutMs) {
    // A non-blocking connect bounded by poll, so that an unreachable host costs at most the
    // timeout instead of the system's minutes; the caller's blocking mode is restored after.
    int flags = ::fcntl(s, F_GETFL, 0);
    // The original flags are kept so the restore below puts back the caller's mode on every later
    // path.
    if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) {
        setError(errno);
        return false;
    }
    sockaddr_in sa = makeAddress(address, port);
    int rc = ::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    bool ok = rc == 0;
    // EINPROGRESS is the normal result of a non-blocking connect; any other failure ends the
    // attempt at once.
    if (!ok && errno == EINPROGRESS) {
        pollfd p{s, POLLOUT, 0};
        int n;
        do {
            n = ::poll(&p, 1, int(timeoutMs));
        } while (n < 0 && errno == EINTR);
        // Zero means the timeout ran out; there is no errno for that, so the code is set directly.
        if (n == 0) {
            lastError = kSockTimedOut;
        } else if (n < 0) {
            setError(errno);
        } else {
            int err = 0;
            socklen_t len = sizeof err;
            // Writability only says the attempt has ended; SO_ERROR holds its outcome, e.g.
            // ECONNREFUSED, which maps to 10061.
            if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) < 0) err = errno;
            ok = err == 0;
            if (!ok) setError(err);
        }
    } else if (!ok) {
        setError(errno);
    }
    ::fcntl(s, F_SETFL, flags);
    return ok;
}

bool SocketSetNoDelay(SocketHandle s) {
    int on = 1;
    if (::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0) return true;
    setError(errno);
    return false;
}

bool SocketSetBlocking(SocketHandle s, bool blocking) {
    int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0) {
        setError(errno);
        return false;
    }
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    if (::fcntl(s, F_SETFL, flags) == 0) return true;
    setError(errno);
    return false;
}

// MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE (10054) instead of raising SIGPIPE.
// Interrupted sends are retried, and a would-block returns 0 without touching the last error.
long SocketSend(SocketHandle s, const void* data, size_t n) {
    ssize_t k;
    do {
        k = ::send(s, data, n, MSG_NOSIGNAL);
    } while (k < 0 && errno == EINTR);
    if (k >= 0) return long(k);
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    setError(errno);
    return -1;
}

// Would-block returns -2 so it cannot be confused with 0, the peer's orderly close.
long SocketReceive(SocketHandle s, void* data, size_t n) {
    ssize_t k;
    do {
        k = ::recv(s, data, n, 0);
    } while (k < 0 && errno == EINTR);
    if (k >= 0) return long(k);
    if (errno == EAGAIN || errno == EWOULDBLOCK) return -2;
    setError(errno);
    return -1;
}

SocketPollResult SocketPoll(SocketHandle s, bool wantWrite) {
    SocketPollResult r;
    // Timeout 0: the poll reports the current state and never waits.
    pollfd p{s, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
    int n = ::poll(&p, 1, 0);
    if (n < 0) {
        setError(errno);
        return r;
    }
    r.ok = true;
    // A hang-up with data or an orderly close still reads as readable: the receive then
    // sees the bytes or the zero-byte read. Only a real error state is an exception.
    r.readable = (p.revents & (POLLIN | POLLHUP)) != 0;
    r.writable = (p.revents & POLLOUT) != 0;
    // A hang-up alone is already counted as readable above, so only POLLERR or POLLNVAL set this.
    r.error = (p.revents & (POLLERR | POLLNVAL)) != 0;
    return r;
}

// A kNoSocket handle from a failed open may be passed here.
void SocketClose(SocketHandle s) {
    if (s != kNoSocket) ::close(s);
}

// A null or empty name returns an empty list without asking the resolver. The hints limit results
// to IPv4 stream records, so an address does not come back once per socket type.
std::vector<uint32_t> SocketLookupAllAddresses(const char* name) {
    std::vector<uint32_t> out;
    if (!name || !*name) return out;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &res) != 0) return out;
    for (addrinfo* a = res; a; a = a->ai_next)
        if (a->ai_family == AF_INET)
            out.push_back(ntohl(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr));
    ::freeaddrinfo(res);
    return out;
}

// Removes repeats while keeping first-seen order: [A, B, A] becomes [A, B].
std::vector<uint32_t> SocketLookupHost(const char* name) {
    std::vector<uint32_t> out;
    for (uint32_t addr : SocketLookupAllAddresses(name)) {
        bool seen = false;
        for (uint32_t x : out) seen = seen || x == addr;
        if (!seen) out.push_back(addr);
    }
    return out;
}

uint32_t SocketLocalAddress() {
    char host[256] = {};
    // The buffer is zeroed and one byte is held back, so the name stays terminated even if it is
    // cut short. Failure here or an empty lookup both give 0.
    if (::gethostname(host, sizeof host - 1) != 0) return 0;
    std::vector<uint32_t> addrs = SocketLookupHost(host);
    return addrs.empty() ? 0 : addrs.front();
}

SocketHandle SocketOpenUdp() {
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) setError(errno);
    return s < 0 ? kNoSocket : s;
}

bool SocketBind(SocketHandle s, uint16_t port) {
    // INADDR_ANY takes every local interface; a port of 0 lets the system pick one, which
    // SocketLocalPort reads back.
    sockaddr_in sa = makeAddress(INADDR_ANY, port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return true;
    setError(errno);
    return false;
}

uint16_t SocketLocalPort(SocketHandle s) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
    return ntohs(sa.sin_port);
}

long SocketSendTo(SocketHandle s, const void* data, size_t n, uint32_t address, uint16_t port) {
    sockaddr_in sa = makeAddress(address, port);
    ssize_t k = ::sendto(s, data, n, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (k >= 0) return long(k);
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    setError(errno);
    return -1;
}

long SocketReceiveFrom(SocketHandle s, void* data, size_t n, uint32_t* address) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ssize_t k = ::recvfrom(s, data, n, 0, reinterpret_cast<sockaddr*>(&sa), &len);
    if (k >= 0) {
        // The sender's address is written only when a datagram was received.
        if (address) *address = ntohl(sa.sin_addr.s_addr);
        return long(k);
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) return -2;
    setError(errno);
    return -1;
}

SocketHandle SocketListenLoopback(uint16_t& port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        setError(errno);
        return kNoSocket;
    }
    int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // SO_REUSEADDR lets a fixed port be bound again while an earlier socket on it is still
    // closing.
    sockaddr_in sa = makeAddress(INADDR_LOOPBACK, port);
    socklen_t len = sizeof sa;
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(s, 8) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        // The error is recorded before close, since close could change errno.
        setError(errno);
        ::close(s);
        return kNoSocket;
    }
    port = ntohs(sa.sin_port);
    return s;
}

SocketHandle SocketAccept(SocketHandle listener, uint32_t timeoutMs) {
    pollfd p{listener, POLLIN, 0};
    // A timeout or poll failure returns kNoSocket without updating the last error.
    if (::poll(&p, 1, int(timeoutMs)) <= 0) return kNoSocket;
    int s = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) setError(errno);
    return s < 0 ? kNoSocket : s;
}

}  // namespace platform

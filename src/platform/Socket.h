// The sockets the network layer needs: TCP streams with a bounded connect, no-delay,
// non-blocking send and receive and a zero-timeout poll; host-name lookup; a UDP socket for
// the server ping. Errors come back as the sockets-library codes the client reports
// (10035 "would block", 10061 "refused", ...), so the network code never sees errno.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

using SocketHandle = int;
constexpr SocketHandle kNoSocket = -1;

// The sockets-library error codes the client knows a text for.
enum SocketError : int {
    kSockOk = 0,
    kSockInterrupted = 10004,
    kSockAccessDenied = 10013,
    kSockBadAddress = 10014,
    kSockInvalidArgument = 10022,
    kSockTooManyOpen = 10024,
    kSockWouldBlock = 10035,
    kSockInProgress = 10036,
    kSockAlready = 10037,
    kSockNotSocket = 10038,
    kSockMessageSize = 10040,
    kSockWrongProtocol = 10041,
    kSockNotSupported = 10045,
    kSockFamilyNotSupported = 10047,
    kSockAddressInUse = 10048,
    kSockAddressNotAvailable = 10049,
    kSockNetworkDown = 10050,
    kSockNetworkUnreachable = 10051,
    kSockNetworkReset = 10052,
    kSockConnectionAborted = 10053,
    kSockConnectionReset = 10054,
    kSockNoBuffers = 10055,
    kSockAlreadyConnected = 10056,
    kSockNotConnected = 10057,
    kSockShutDown = 10058,
    kSockTimedOut = 10060,
    kSockRefused = 10061,
    kSockHostUnreachable = 10065,
    kSockNotStarted = 10093,
    kSockUnknown = -1,
};

// The code of the last failed socket call on this thread.
int SocketLastError();
// Maps a system error number to the code above (kSockUnknown when it has none).
int SocketErrorFromErrno(int err);

// Result of one zero-timeout poll.
struct SocketPollResult {
    bool ok = false;  // the poll itself worked
    bool readable = false;
    bool writable = false;
    bool error = false;  // error or hang-up state on the socket
};

// TCP.
SocketHandle SocketOpenTcp();
// Connects to an IPv4 address (host order) and port, waiting at most timeoutMs.
bool SocketConnect(SocketHandle s, uint32_t address, uint16_t port, uint32_t timeoutMs);
bool SocketSetNoDelay(SocketHandle s);
bool SocketSetBlocking(SocketHandle s, bool blocking);
// Sends what the socket takes now: the bytes taken (0 when it would block), or -1 on error.
long SocketSend(SocketHandle s, const void* data, size_t n);
// Receives: bytes read (> 0), 0 when the peer has closed, -1 on error, -2 when nothing waits.
long SocketReceive(SocketHandle s, void* data, size_t n);
// Polls without waiting; asks for writability only when wantWrite is set.
SocketPollResult SocketPoll(SocketHandle s, bool wantWrite);
void SocketClose(SocketHandle s);

// Host lookup: the IPv4 addresses of a name, host order, in the resolver's order.
std::vector<uint32_t> SocketLookupHost(const char* name);
// Every address record of a name, host order, in the resolver's order, repeats kept: the
// list a caller rotates through, where a name listed twice takes two turns.
std::vector<uint32_t> SocketLookupAllAddresses(const char* name);
// This host's address: the first address of the host's own name, 0 when unknown.
uint32_t SocketLocalAddress();

// UDP, for the server ping.
SocketHandle SocketOpenUdp();
bool SocketBind(SocketHandle s, uint16_t port);
// The local port a socket is bound to (0 when unknown).
uint16_t SocketLocalPort(SocketHandle s);
long SocketSendTo(SocketHandle s, const void* data, size_t n, uint32_t address, uint16_t port);
// Like SocketReceive; fills the sender's address (host order) when given.
long SocketReceiveFrom(SocketHandle s, void* data, size_t n, uint32_t* address);

// Loopback listener for tests and local bridges: binds 127.0.0.1 on the port (0 picks one)
// and listens; the bound port is returned through port.
SocketHandle SocketListenLoopback(uint16_t& port);
// Accepts one waiting connection, waiting at most timeoutMs; kNoSocket when none came.
SocketHandle SocketAccept(SocketHandle listener, uint32_t timeoutMs);

}  // namespace platform

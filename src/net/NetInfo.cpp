// Sockets library start and end, and the error-code texts.
#include "net/NetInfo.h"

#include "core/ZNReport.h"
#include "platform/Socket.h"

namespace {
// The source path and line that socket traces carry.
constexpr const char* kSocketSource = "client/src/shared/base/socklib";
// Every socket error trace carries this one fixed line together with kSocketSource, whatever the
// code.
constexpr int kErrorTextLine = 616;

// One code and its fixed text; ErrorText returns the first entry whose code matches.
struct ErrorTextEntry {
    int code;
    const char* text;
};

// The texts are string literals, so the pointers ErrorText returns stay valid for the whole
// process.
const ErrorTextEntry kErrorTexts[] = {
    {10004, "A blocking operation was interrupted."},
    {10013, "An attempt was made to access a socket in a way forbidden by its access permissions."},
    {10014, "The system detected an invalid pointer address in attempting to use a pointer argument in a call."},
    {10022, "An invalid argument was supplied."},
    {10024, "Too many open sockets."},
    {10035, "A non-blocking socket operation could not be completed immediately."},
    {10036, "A blocking operation is currently executing."},
    {10037, "An operation was attempted on a non-blocking socket that already had an operation in progress."},
    {10038, "An operation was attempted on something that is not a socket."},
    {10040, "A message sent on a datagram socket was larger than the internal message buffer or some other network limit."},
    {10041, "A protocol was specified in the socket function call that does not support the semantics of the socket type requested."},
    {10045, "The attempted operation is not supported for the type of object referenced."},
    {10047, "An address incompatible with the requested protocol was used."},
    {10048, "Only one usage of each socket address (protocol/network address/port) is normally permitted."},
    {10049, "The requested address is not valid in its context."},
    {10050, "A socket operation encountered a dead network."},
    {10051, "A socket operation was attempted to an unreachable network."},
    {10052, "The connection has been broken due to keep-alive activity detecting a failure while the operation was in progress."},
    {10053, "An established connection was aborted by the software in your host machine."},
    {10054, "An existing connection was forcibly closed by the remote host."},
    {10055, "An operation on a socket could not be performed because the system lacked sufficient buffer space or because a queue was full."},
    {10056, "A connect request was made on an already connected socket."},
    {10057, "A request to send or receive data was disallowed because the socket is not connected."},
    {10058, "A request to send or receive data was disallowed because the socket had already been shut down."},
    {10060, "A connection attempt failed because the connected party did not properly respond after a period of time."},
    {10061, "The attempt to connect was forcefully rejected."},
    {10065, "A socket operation was attempted to an unreachable host."},
    {10093, "A successful WSAStartup must occur before using this function."},
};
}  // namespace

CNetInfo::CNetInfo() {
    // The POSIX sockets need no start; the count keeps the library's started state for the
    // callers that check it.
    ++startCount_;
}

// Each destroyed object undoes one start; IsStarted turns false only when the count falls back to
// zero.
CNetInfo::~CNetInfo() { --startCount_; }

uint32_t CNetInfo::LocalAddress() {
    // A function-local static is initialized once, on the first call, and the language makes that
    // initialization safe across threads; a failed lookup's 0 is likewise kept for the rest of the
    // process.
    static const uint32_t address = platform::SocketLocalAddress();
    return address;
}

// Linear search: 10054 returns the forcibly-closed text, while 10059, absent from the table, falls
// through to the unknown text.
const char* CNetInfo::ErrorText(int code) {
    for (const ErrorTextEntry& e : kErrorTexts)
        if (e.code == code) return e.text;
    // Any code missing from the table, zero and negative codes included, gets this one text.
    return "UNKNOWN ERROR.";
}

// The trace carries the text with the fixed source path and line, never the code number itself.
void CNetInfo::ReportError(int code) { ZNReport::trace(kSocketSource, kErrorTextLine, ErrorText(code)); }

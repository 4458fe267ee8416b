// Listening sockets and accepted connections.
#include "Listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace shard {

// Closes the socket only while Open has left a valid descriptor.
Listener::~Listener() {
    if (fd_ >= 0) close(fd_);
}

bool Listener::Open(uint32_t address, uint16_t port, std::string& error) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    int one = 1;
    // SO_REUSEADDR lets a restarted process bind the port while old connections still linger in
    // TIME_WAIT.
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address);
    // The backlog is 16 pending connections. The error text is built before close runs, so
    // strerror still reports the bind or listen failure.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd_, 16) != 0) {
        error = "cannot listen on " + FormatAddress(address) + ":" + std::to_string(port) + ": " + std::strerror(errno);
        close(fd_);
        // Resetting fd_ keeps the destructor from closing the descriptor a second time.
        fd_ = -1;
        return false;
    }
    socklen_t len = sizeof sa;
    // Reads back the bound port, so Port() gives the real one when port 0 asked for any free port.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    return true;
}

int Listener::Accept(uint32_t& peer) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    int fd = accept4(fd_, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Every accept4 failure, including no waiting connection, gives -1 and leaves peer unchanged.
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    peer = ntohl(sa.sin_addr.s_addr);
    return fd;
}

bool ParseAddress(const std::string& text, uint32_t& address) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
    address = ntohl(a.s_addr);
    return true;
}

// Host-order value to dotted text: 0x7F000001 gives 127.0.0.1.
std::string FormatAddress(uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 255) + "." +
           std::to_string(address >> 8 & 255) + "." + std::to_string(address & 255);
}

}  // namespace shard

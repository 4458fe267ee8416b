// A listening TCP socket on one address and port, non-blocking.
#pragma once

#include <cstdint>
#include <string>

namespace shard {

class Listener {
public:
    Listener() = default;
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // address is a dotted IPv4 address (host order); port 0 picks a free port.
    bool Open(uint32_t address, uint16_t port, std::string& error);
    int Fd() const { return fd_; }
    uint16_t Port() const { return port_; }
    // A new non-blocking connection with no-delay set, or -1 when none is waiting.
    // peer receives the remote IPv4 address in host order.
    int Accept(uint32_t& peer);

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Parses a dotted IPv4 address into host order.
bool ParseAddress(const std::string& text, uint32_t& address);
std::string FormatAddress(uint32_t address);

}  // namespace shard

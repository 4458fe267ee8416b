// A loopback UDP echo for the ping tests, on plain POSIX sockets so that it can answer
// from an address of its choosing.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace zntest {

inline int UdpSocket(const char* address, uint16_t port) {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, address, &sa.sin_addr);
    if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(s);
        return -1;
    }
    return s;
}

inline uint16_t PortOf(int s) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

// Answers every datagram it receives to the client's port, through a socket bound to
// replyFrom; position 1 is never answered and the round byte of position 2 is spoiled.
class Echo {
public:
    explicit Echo(const char* replyFrom) {
        in_ = UdpSocket("0.0.0.0", 0);
        out_ = UdpSocket(replyFrom, 0);
        timeval tv{0, 20000};
        setsockopt(in_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        thread_ = std::thread([this] { run(); });
    }
    ~Echo() {
        stop_ = true;
        thread_.join();
        close(in_);
        close(out_);
    }
    uint16_t Port() const { return PortOf(in_); }
    uint16_t clientPort = 0;

private:
    void run() {
        while (!stop_) {
            uint8_t d[40];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(in_, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n != 40 || d[2] == 1) continue;
            if (d[2] == 2) d[3] = 25;
            from.sin_port = htons(clientPort);
            sendto(out_, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
        }
    }
    int in_ = -1, out_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

inline uint16_t FreeUdpPort() {
    int s = UdpSocket("0.0.0.0", 0);
    uint16_t port = PortOf(s);
    close(s);
    return port;
}

}  // namespace zntest

// The settings the network layer reads, filled by the caller from the configuration
// directives at start-up (the network layer does not parse configuration files itself).
#pragma once
#include <cstdint>
#include <string>

// The three constants of the keystream applied to bytes sent to an editing server. They are
// settings rather than literals so that a deployment can match its editing server.
struct KeystreamConstants {
    uint32_t m1 = 0x2E8B4D17;
    uint32_t m2 = 0x9C3A61F5;
    uint32_t m3 = 0x5B7D0E93;
};

struct NetSettings {
    // "EditServer": the address of a world-editing server; empty when none is configured.
    std::string editServer;
    KeystreamConstants keystream;
    // Upper bound of a blocking connect, instead of the platform's own minutes-long default.
    uint32_t connectTimeoutMs = 10000;

    bool EditServerConfigured() const { return !editServer.empty(); }
};

// The process-wide network settings.
NetSettings& GetNetSettings();

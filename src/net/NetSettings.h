// The network layer's own settings (the keystream constants and the connect bound); the
// configuration directives themselves ("EditServer") are read from the configuration.
#pragma once
#include <cstdint>

// The three constants of the keystream applied to bytes sent to an editing server. They are
// settings rather than literals so that a deployment can match its editing server.
struct KeystreamConstants {
    uint32_t m1 = 0x2E8B4D17;
    uint32_t m2 = 0x9C3A61F5;
    uint32_t m3 = 0x5B7D0E93;
};

struct NetSettings {
    KeystreamConstants keystream;
    // Upper bound of a blocking connect, instead of the platform's own minutes-long default.
    uint32_t connectTimeoutMs = 10000;

    // An editing server is configured ("EditServer").
    static bool EditServerConfigured();
};

// The process-wide network settings.
NetSettings& GetNetSettings();

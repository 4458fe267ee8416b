// The packet dispatcher: handlers registered by id, the handling of one framed packet
// (side-connection filter, statistics, handler or the unknown-packet message), the last
// packet id, and sending a built packet on a socket.
#pragma once
#include <cstddef>
#include <cstdint>

class CClientSock;
class CPacketReader;
class CPacketWriter;

// A packet handler: reads the packet through the reader; the dispatcher reports a packet
// that the handler read past its end. context is the value given at registration.
using PacketHandlerFn = void (*)(void* context, CClientSock& from, CPacketReader& packet);

class PacketManager {
public:
    static void startup();
    static void shutdown();

    // Registers the handler of an incoming id (replacing any earlier one); ids the client
    // does not receive, and the pause packet that the framing owns, are refused.
    static bool RegisterHandler(uint8_t id, PacketHandlerFn fn, void* context = nullptr);
    static void UnregisterHandler(uint8_t id);
    static void UnregisterAll();

    // Handles one complete packet received on a connection that is not paused.
    static void Handle(CClientSock& from, const uint8_t* packet, size_t length);

    // Sends a built packet: completes it, counts it and appends it to the socket's send
    // buffer. Fails when there is no socket or the packet cannot be completed.
    static bool Send(CClientSock* socket, CPacketWriter& packet);

    static uint8_t LastPacketId() { return lastPacketId_; }
    static void SetLastPacketId(uint8_t id) { lastPacketId_ = id; }

private:
    struct Entry {
        PacketHandlerFn fn = nullptr;
        void* context = nullptr;
    };
    static Entry handlers_[256];
    static inline uint8_t lastPacketId_ = 0;
};

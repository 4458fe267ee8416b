// The bounds-checked reader through which every handler reads a received packet. Positions
// count from the start of the body (after the id, or after the length field of a variable
// packet). A read past the end returns zeros and puts the reader into a failed state that
// the caller checks once at the end; no read ever leaves the packet.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/PacketTable.h"

class CPacketReader {
public:
    // packet points at the id byte; length is the whole packet, header included.
    CPacketReader(const uint8_t* packet, size_t length) : packet_(packet), length_(length) {
        size_t header = length > 0 && PacketTable::IsKnownId(packet[0]) && PacketTable::IsVariable(packet[0]) ? 3 : 1;
        if (length_ < header) {
            failed_ = true;
            header = length_;
        }
        body_ = pos_ = header;
    }
    // For the framer, which already knows the header size (1 or 3) of a whole packet.
    CPacketReader(const uint8_t* packet, size_t length, size_t header)
        : packet_(packet), length_(length), body_(header), pos_(header) {}

    uint8_t Id() const { return packet_[0]; }
    size_t Length() const { return length_; }
    const uint8_t* Packet() const { return packet_; }
    size_t BodySize() const { return length_ - body_; }

    uint8_t Get8();
    uint16_t Get16();
    uint32_t Get32();
    // The address of the next n bytes, or nullptr (and the failed state) when fewer remain.
    const uint8_t* GetPointer(size_t n);
    // A fixed-width single-byte text field: up to the first zero, at most width bytes; no
    // terminator is needed on the wire.
    std::string GetText(size_t width);
    // Copies a fixed-width text field into dst (at most dstSize - 1 bytes, always
    // terminated) and returns the copied length.
    size_t GetText(char* dst, size_t dstSize, size_t width);
    void Skip(size_t n);

    size_t Position() const { return pos_ - body_; }
    // Moves to a body position; a position past the end fails.
    void SetPosition(size_t p);
    size_t Remaining() const { return length_ - pos_; }
    bool Failed() const { return failed_; }

private:
    bool take(size_t n) {
        if (failed_ || n > length_ - pos_) {
            failed_ = true;
            return false;
        }
        return true;
    }

    const uint8_t* packet_;
    size_t length_;
    size_t body_;
    size_t pos_;
    bool failed_ = false;
};

// Bounds-checked reading of a received packet.
#include "net/PacketReader.h"

#include <cstring>


uint8_t CPacketReader::Get8() {
    // After any failed take every getter returns zero or empty and the position no longer moves.
    if (!take(1)) return 0;
    return packet_[pos_++];
}

uint16_t CPacketReader::Get16() {
    if (!take(2)) return 0;
    // Most significant byte first: bytes 01 02 read as 0x0102.
    uint16_t v = uint16_t(packet_[pos_] << 8 | packet_[pos_ + 1]);
    pos_ += 2;
    return v;
}

uint32_t CPacketReader::Get32() {
    if (!take(4)) return 0;
    const uint8_t* p = packet_ + pos_;
    pos_ += 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

const uint8_t* CPacketReader::GetPointer(size_t n) {
    if (!take(n)) return nullptr;
    const uint8_t* p = packet_ + pos_;
    pos_ += n;
    return p;
}

std::string CPacketReader::GetText(size_t width) {
    const uint8_t* p = GetPointer(width);
    if (!p) return {};
    const void* zero = std::memchr(p, 0, width);
    size_t n = zero ? size_t(static_cast<const uint8_t*>(zero) - p) : width;
    return std::string(reinterpret_cast<const char*>(p), n);
}

size_t CPacketReader::GetText(char* dst, size_t dstSize, size_t width) {
    // A zero-size destination still consumes the field, so the following reads stay aligned.
    if (dstSize == 0) {
        Skip(width);
        return 0;
    }
    dst[0] = 0;
    const uint8_t* p = GetPointer(width);
    if (!p) return 0;
    const void* zero = std::memchr(p, 0, width);
    size_t n = zero ? size_t(static_cast<const uint8_t*>(zero) - p) : width;
    // Example: a 30-byte field holding 20 characters copied into 10 bytes yields 9 characters and
    // a terminator.
    if (n > dstSize - 1) n = dstSize - 1;
    std::memcpy(dst, p, n);
    dst[n] = 0;
    return n;
}

void CPacketReader::Skip(size_t n) {
    if (take(n)) pos_ += n;
}

void CPacketReader::SetPosition(size_t p) {
    // p counts from the body and may equal its size, the end position; beyond that, or once
    // failed, the position stays put.
    if (failed_ || p > length_ - body_) {
        failed_ = true;
        return;
    }
    pos_ = body_ + p;
}

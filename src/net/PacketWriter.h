// The packet writer: builds one outgoing packet. Begin puts the id and leaves room for the
// length field of a variable id; the Put operations write big-endian integers and bytes at
// the write position. Finish fills the length field of a variable packet and pads a fixed
// packet that was filled short to its table length, so the server's framing never loses
// step.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class CPacketWriter {
public:
    static constexpr size_t kMaxLength = 0xFFFF;  // the 16-bit length field

    CPacketWriter() = default;
    explicit CPacketWriter(uint8_t id) { Begin(id); }

    void Begin(uint8_t id);
    void Put8(uint8_t v);
    void Put16(uint16_t v);
    void Put32(uint32_t v);
    void PutBytes(const void* bytes, size_t n);
    // n UTF-16 units, each written most significant byte first.
    void PutText16(const char16_t* units, size_t n);
    // A fixed-width single-byte text field: the text cut to width, padded with zeros.
    void PutText(std::string_view text, size_t width);
    // A single-byte text with its terminating zero.
    void PutString(std::string_view text);
    // Writes zeros.
    void PutZeros(size_t n);

    size_t Position() const { return pos_; }
    void SetPosition(size_t p);

    uint8_t Id() const { return buf_.empty() ? 0 : buf_[0]; }
    // The packet overflowed its maximum length, or was written before Begin.
    bool Failed() const { return failed_; }

    // Completes the packet: the length is the write position; a variable packet gets its
    // length field, a fixed packet filled short is padded with zeros. Fails (and the packet
    // must not be sent) when the writer failed or a fixed packet was overfilled.
    bool Finish();
    const uint8_t* Data() const { return buf_.data(); }
    size_t Length() const { return length_; }

private:
    uint8_t* reserve(size_t n);

    std::vector<uint8_t> buf_;
    size_t pos_ = 0;
    size_t length_ = 0;
    bool failed_ = true;
};

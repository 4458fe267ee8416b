// Building outgoing packets.
#include "net/PacketWriter.h"

#include <cstring>

#include "core/ZNReport.h"
#include "net/PacketTable.h"

void CPacketWriter::Begin(uint8_t id) {
    buf_.clear();
    // An unknown id marks the writer failed at once. The failure is sticky, so every later Put
    // writes nothing and Finish refuses the packet.
    failed_ = !PacketTable::IsKnownId(id);
    length_ = 0;
    bool variable = !failed_ && PacketTable::IsVariable(id);
    // A variable id gets the id byte plus two zero bytes, which Finish later fills with the
    // length; a fixed id gets only the id byte. For example, a variable packet starts as {id, 0,
    // 0} with pos_ at 3.
    buf_.assign(variable ? 3 : 1, 0);
    buf_[0] = id;
    pos_ = buf_.size();
}

uint8_t* CPacketWriter::reserve(size_t n) {
    // The test is written as n > kMaxLength - pos_ so it cannot wrap; pos_ never exceeds
    // kMaxLength, because SetPosition and this check keep it there. Once set, failed_ stays set.
    if (failed_ || n > kMaxLength - pos_) {
        failed_ = true;
        return nullptr;
    }
    // The buffer only grows, and only when writing past its current end. After SetPosition moves
    // back, earlier bytes are overwritten in place rather than cut off.
    if (buf_.size() < pos_ + n) buf_.resize(pos_ + n);
    uint8_t* p = buf_.data() + pos_;
    pos_ += n;
    return p;
}

void CPacketWriter::Put8(uint8_t v) {
    if (uint8_t* p = reserve(1)) p[0] = v;
}

void CPacketWriter::Put16(uint16_t v) {
    if (uint8_t* p = reserve(2)) {
        // Big-endian: 0x1234 is stored as 0x12 then 0x34.
        p[0] = uint8_t(v >> 8);
        p[1] = uint8_t(v);
    }
}

void CPacketWriter::Put32(uint32_t v) {
    if (uint8_t* p = reserve(4)) {
        p[0] = uint8_t(v >> 24);
        p[1] = uint8_t(v >> 16);
        p[2] = uint8_t(v >> 8);
        p[3] = uint8_t(v);
    }
}

void CPacketWriter::PutBytes(const void* bytes, size_t n) {
    if (n == 0) return;
    if (uint8_t* p = reserve(n)) std::memcpy(p, bytes, n);
}

void CPacketWriter::PutText16(const char16_t* units, size_t n) {
    // Checked before doubling, so 2 * n cannot overflow before reserve sees it.
    if (n > kMaxLength / 2) {
        failed_ = true;
        return;
    }
    if (uint8_t* p = reserve(2 * n)) {
        for (size_t i = 0; i < n; ++i) {
            p[2 * i] = uint8_t(units[i] >> 8);
            p[2 * i + 1] = uint8_t(units[i]);
        }
    }
}

void CPacketWriter::PutText(std::string_view text, size_t width) {
    uint8_t* p = reserve(width);
    if (!p) return;
    // Text longer than width is cut with no terminating zero. For "abc" and width 5 the field is
    // a, b, c, 0, 0.
    size_t n = text.size() < width ? text.size() : width;
    std::memcpy(p, text.data(), n);
    std::memset(p + n, 0, width - n);
}

void CPacketWriter::PutString(std::string_view text) {
    PutBytes(text.data(), text.size());
    // If PutBytes failed, failed_ stays set and this Put8 writes nothing either.
    Put8(0);
}

void CPacketWriter::PutZeros(size_t n) {
    if (uint8_t* p = reserve(n)) std::memset(p, 0, n);
}

void CPacketWriter::SetPosition(size_t p) {
    // After Begin, the position may never move before the id byte nor past the 16-bit limit; a
    // position before Begin fails because failed_ starts true.
    if (failed_ || p > kMaxLength || p < (buf_.empty() ? 0 : 1)) {
        failed_ = true;
        return;
    }
    if (buf_.size() < p) buf_.resize(p);
    pos_ = p;
}

bool CPacketWriter::Finish() {
    if (failed_ || buf_.empty()) {
        ZNReport::error("CPacketWriter::Finish: packet 0x%02X overflowed its buffer, not sent.\n", unsigned(Id()));
        return false;
    }
    uint8_t id = buf_[0];
    if (PacketTable::IsVariable(id)) {
        // The length counts the id and length bytes. A variable packet with one Put16 after Begin
        // ends at pos_ 5 and gets buf_[1] = 0x00, buf_[2] = 0x05.
        length_ = pos_;
        buf_[1] = uint8_t(length_ >> 8);
        buf_[2] = uint8_t(length_);
        return true;
    }
    size_t tableLength = PacketTable::kLength[id];
    if (pos_ > tableLength) {
        ZNReport::error("CPacketWriter::Finish: packet 0x%02X filled with %zu bytes, its length is %zu; not sent.\n",
                        unsigned(id), pos_, tableLength);
        return false;
    }
    // A fixed packet filled short is padded: the server frames it by its table length.
    if (buf_.size() < tableLength) buf_.resize(tableLength, 0);
    // Example: with table length 7 and pos_ 4, bytes 4 to 6 are zeroed; bytes written beyond pos_
    // before a SetPosition back are cleared too.
    std::memset(buf_.data() + pos_, 0, tableLength - pos_);
    length_ = tableLength;
    return true;
}

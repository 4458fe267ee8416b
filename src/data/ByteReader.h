// A bounds-checked reader over a byte span for data-file records and staff packets: every
// read checks the bytes left, and a short read puts the reader into a failed state (reads
// then give 0) that the caller checks once at the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    size_t left() const { return ok_ ? size_ - pos_ : 0; }
    const uint8_t* current() const { return data_ + pos_; }

    bool Skip(size_t n) {
        if (!Need(n)) return false;
        pos_ += n;
        return true;
    }
    bool Seek(size_t at) {
        if (!ok_ || at > size_) return ok_ = false;
        pos_ = at;
        return true;
    }
    uint8_t Get8() { return Need(1) ? data_[pos_++] : 0; }
    uint16_t Get16LE() { return uint16_t(GetLE(2)); }
    uint32_t Get32LE() { return uint32_t(GetLE(4)); }
    uint16_t Get16BE() { return uint16_t(GetBE(2)); }
    uint32_t Get32BE() { return uint32_t(GetBE(4)); }
    bool GetBytes(void* out, size_t n) {
        if (!Need(n)) return false;
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }

private:
    bool Need(size_t n) {
        if (!ok_ || n > size_ - pos_) return ok_ = false;
        return true;
    }
    uint64_t GetLE(int n) {
        if (!Need(size_t(n))) return 0;
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | data_[pos_ + size_t(i)];
        pos_ += size_t(n);
        return v;
    }
    uint64_t GetBE(int n) {
        if (!Need(size_t(n))) return 0;
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | data_[pos_ + size_t(i)];
        pos_ += size_t(n);
        return v;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Little-endian value at a place the caller has already checked.
inline int32_t LoadLE32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
inline uint16_t LoadLE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void StoreLE32(uint8_t* p, int32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

// A bounds-checked reader over one request; a short read sets the failed flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace shard {

class PacketReader {
public:
    PacketReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t Size() const { return size_; }
    uint8_t Id() const { return size_ ? data_[0] : 0; }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return pos_ <= size_ ? size_ - pos_ : 0; }
    bool Failed() const { return failed_; }
    void Seek(size_t pos) { Take(0, pos); }

    uint8_t Get8() { const uint8_t* p = Take(1); return p ? p[0] : 0; }
    uint16_t Get16() {
        const uint8_t* p = Take(2);
        return p ? static_cast<uint16_t>(p[0] << 8 | p[1]) : 0;
    }
    uint32_t Get32() {
        const uint8_t* p = Take(4);
        return p ? static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                       static_cast<uint32_t>(p[2]) << 8 | p[3]
                 : 0;
    }
    // A fixed-width text field: the bytes up to the first zero (all of them when none).
    std::string GetText(size_t width) {
        const uint8_t* p = Take(width);
        if (!p) return {};
        size_t n = 0;
        while (n < width && p[n] != 0) ++n;
        return std::string(reinterpret_cast<const char*>(p), n);
    }
    // Whether a fixed-width text field holds a terminating zero.
    static bool HasTerminator(const uint8_t* field, size_t width) {
        for (size_t i = 0; i < width; ++i)
            if (field[i] == 0) return true;
        return false;
    }
    const uint8_t* GetBytes(size_t n) { return Take(n); }

private:
    const uint8_t* Take(size_t n, size_t at = SIZE_MAX) {
        size_t start = at == SIZE_MAX ? pos_ : at;
        if (failed_ || start > size_ || n > size_ - start) {
            failed_ = true;
            return nullptr;
        }
        pos_ = start + n;
        return data_ + start;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace shard

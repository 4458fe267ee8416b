// The shard's log and the password masking of the packet log.
#include "ShardLog.h"

#include <cstdarg>
#include <ctime>

namespace shard {

namespace {
// Longest part of a packet written to the log; the rest is summarised.
constexpr size_t kMaxLoggedBytes = 512;
// Character list slots: from offset 4, five slots of 60 bytes, the password in 30..59.
constexpr size_t kSlotsStart = 4, kSlotSize = 60, kSlotPassword = 30, kSlotCount = 5;
}  // namespace

bool IsPasswordByte(uint8_t id, bool fromClient, size_t offset) {
    if (fromClient) {
        switch (id) {
        case 0x80: return offset >= 31 && offset < 61;  // account login
        case 0x91: return offset >= 35 && offset < 65;  // game server login
        case 0x83: return offset >= 1 && offset < 31;   // delete character
        default: return false;
        }
    }
    if (id == 0xA9 || id == 0x86) {
        if (offset < kSlotsStart || offset >= kSlotsStart + kSlotCount * kSlotSize) return false;
        return (offset - kSlotsStart) % kSlotSize >= kSlotPassword;
    }
    return false;
}

void ShardLog::Line(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Write(std::string(buffer) + "\n");
}

void ShardLog::Packet(uint32_t connection, bool received, const uint8_t* data, size_t length) {
    if (length == 0) return;
    char head[64];
    snprintf(head, sizeof head, "conn %u %s 0x%02X (%zu):", connection, received ? "recv" : "send",
             data[0], length);
    std::string text = head;
    static const char kHex[] = "0123456789ABCDEF";
    size_t shown = length < kMaxLoggedBytes ? length : kMaxLoggedBytes;
    for (size_t i = 0; i < shown; ++i) {
        text += ' ';
        if (IsPasswordByte(data[0], received, i)) {
            text += "**";
        } else {
            text += kHex[data[i] >> 4];
            text += kHex[data[i] & 15];
        }
    }
    if (shown < length) text += " ...";
    Write(text + "\n");
}

void ShardLog::Write(const std::string& text) {
    if (capture_) {
        *capture_ += text;
        return;
    }
    if (file_) {
        // Wall-clock time of day, to line the log up with the client's.
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        std::tm tm{};
        localtime_r(&ts.tv_sec, &tm);
        std::fprintf(file_, "%02d:%02d:%02d.%03ld ", tm.tm_hour, tm.tm_min, tm.tm_sec, ts.tv_nsec / 1000000);
        std::fputs(text.c_str(), file_);
        std::fflush(file_);
    }
}

}  // namespace shard

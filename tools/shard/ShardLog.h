// The shard's log: one text line per event, and the packet log with secrets masked.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace shard {

class ShardLog {
public:
    // Lines go to file (not owned; stderr by default). When capture is set they are
    // appended to it instead, which the tests read back.
    explicit ShardLog(std::FILE* file = stderr) : file_(file) {}
    void CaptureTo(std::string* capture) { capture_ = capture; }
    void SetFile(std::FILE* file) { file_ = file; }

    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // One packet as hex; bytes of password fields are written as "**".
    void Packet(uint32_t connection, bool received, const uint8_t* data, size_t length);

private:
    void Write(const std::string& text);

    std::FILE* file_;
    std::string* capture_ = nullptr;
};

// Whether byte offset i of a packet with this id and direction holds a password byte.
bool IsPasswordByte(uint8_t id, bool fromClient, size_t offset);

}  // namespace shard

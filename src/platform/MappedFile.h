// Memory-mapped files: a read-only view of a whole data file (random-access advice, since
// records are read by index rather than in order), a read-write mapping of a scratch file
// of fixed size, and an in-memory form of the read-only view for tests and fuzzing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { Close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the whole file read-only. An empty file opens with no bytes. On failure returns
    // false and sets *errorCode to the system error number.
    bool Open(const std::string& path, int* errorCode = nullptr);
    // Serves the given bytes as if they were the file's contents.
    void OpenMemory(std::vector<uint8_t> bytes);
    void Close();

    bool isOpen() const { return open_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool open_ = false;
    bool mapped_ = false;
    std::vector<uint8_t> memory_;
};

// A shared read-write mapping of a file that is created (or extended) to the given size.
class WritableMappedFile {
public:
    WritableMappedFile() = default;
    ~WritableMappedFile() { Close(); }
    WritableMappedFile(const WritableMappedFile&) = delete;
    WritableMappedFile& operator=(const WritableMappedFile&) = delete;

    bool Open(const std::string& path, size_t size, int* errorCode = nullptr);
    void Flush();
    // Flushes, then unmaps.
    void Close();

    bool isOpen() const { return data_ != nullptr; }
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace platform

// CMMF and CMMF_Wr: the memory-mapped files the data cache rests on. CMMF maps a data file
// read-only; CMMF_Wr maps the scratch cache file read-write at the size its creator gives.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/MappedFile.h"

class CMMF {
public:
    CMMF() = default;
    explicit CMMF(const char* name) { setName(name); }
    void setName(const char* name);
    const std::string& name() const { return name_; }

    // Maps the whole file; null when it cannot be opened (after a message box) or is empty.
    const uint8_t* Open();
    // Serves the given bytes under this name, for tests.
    const uint8_t* OpenMemory(std::vector<uint8_t> bytes);
    void Close() { file_.Close(); }
    bool isOpen() const { return file_.isOpen(); }

    // Copies length bytes from offset; copies nothing and returns 0 when the range does not
    // lie inside the file.
    int32_t Read(int64_t offset, int32_t length, void* destination) const;

    const uint8_t* base() const { return file_.data(); }
    int32_t size() const { return int32_t(file_.size()); }

private:
    std::string name_;
    platform::MappedFile file_;
};

class CMMF_Wr {
public:
    CMMF_Wr(const char* name, int32_t size) : name_(name ? name : ""), size_(size) {}
    ~CMMF_Wr() { file_.Close(); }
    uint8_t* Open();
    void Close() { file_.Close(); }
    uint8_t* base() const { return file_.data(); }
    int32_t size() const { return size_; }

private:
    std::string name_;
    int32_t size_;
    platform::WritableMappedFile file_;
};

// Shared fixture of the generator tests: one generated folder per test run, read back from disk.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace datagen_test {

// Folder generated once by the first call (default set, no fault).
const std::string& GeneratedFolder();
std::vector<uint8_t> ReadFile(const std::string& path);
// Reads a file of the generated folder; fails the test when it is missing.
const std::vector<uint8_t>& File(const std::string& name);
std::string TempFolder(const std::string& tag);

uint32_t U32(const std::vector<uint8_t>& b, size_t pos);
uint16_t U16(const std::vector<uint8_t>& b, size_t pos);
int32_t I32(const std::vector<uint8_t>& b, size_t pos);

struct IndexRecord {
    int32_t offset, length;
    uint32_t extra;
};
IndexRecord Index(const std::vector<uint8_t>& idx, size_t record);
// The bytes of record n of an index/content pair; empty when absent.
std::vector<uint8_t> Record(const std::string& index, const std::string& content, size_t n, uint32_t* extra = nullptr);

// Manifest value of a key ("" when absent).
std::string ManifestValue(const std::string& folder, const std::string& key);

}  // namespace datagen_test

// Shared fixture of the generator tests: one generated folder per test run, read back from disk.
#pragma once

#include <gtest/gtest.h>

#include "DataSet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace datagen_test {

// The default set (no fault), generated once per test program and held in memory.
const datagen::DataSet& Generated();
// The same set written to a folder, once, by the first call; removed at exit.
const std::string& GeneratedFolder();
std::vector<uint8_t> ReadFile(const std::string& path);
// The bytes of a file of the default set; fails the test when there is no such file.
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

// Manifest value of a key ("" when absent): of the manifest in a folder, or of the default set.
std::string ManifestValue(const std::string& folder, const std::string& key);
std::string Manifest(const std::string& key);

}  // namespace datagen_test

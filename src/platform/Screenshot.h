// Screenshots: a picture of 0xAARRGGBB pixels written as a PNG file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Writes the picture (width × height words, rows top to bottom); false when it cannot.
bool SavePng(const std::string& path, const std::vector<uint32_t>& argb, int width, int height);

}  // namespace platform

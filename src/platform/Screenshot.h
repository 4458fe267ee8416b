// Screenshots: a picture of 0xAARRGGBB pixels written as a PNG file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Encodes the picture (width × height words, rows top to bottom) as PNG bytes; false when
// it cannot.
bool EncodePng(const std::vector<uint32_t>& argb, int width, int height, std::vector<uint8_t>& png);

// Writes the picture to the path, replacing any file there whole; false when it cannot.
bool SavePng(const std::string& path, const std::vector<uint32_t>& argb, int width, int height);

// Writes the picture to the first free "<stem><n>.png", n counting from 0 below `limit`.
// Each name is created exclusively, so a file or link already there (or made by another
// process at the same moment) is never overwritten: the next number is tried. Returns the
// path written, or empty when no number was free or the file could not be written.
std::string SaveNewPng(const std::string& stem, const std::vector<uint32_t>& argb, int width, int height,
                       int limit = 10000);

}  // namespace platform

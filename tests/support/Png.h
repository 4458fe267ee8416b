// Reads a PNG file into 0xAARRGGBB words, for tests that look at the client's screenshots.
#pragma once
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zntest {

inline bool LoadPng(const std::string& path, std::vector<uint32_t>& argb, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA;
    width = int(image.width);
    height = int(image.height);
    argb.assign(size_t(width) * size_t(height), 0);
    bool ok = png_image_finish_read(&image, nullptr, argb.data(), width * 4, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

}  // namespace zntest
